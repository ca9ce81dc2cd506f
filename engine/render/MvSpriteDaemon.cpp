// Sprite batching: one shared vertex buffer and one shared index buffer per
// frame, quads grouped into runs of one effector, drawn at the end of the
// frame.
#include "engine/render/MvSpriteDaemon.h"

#include <cstring>

#include "core/MvLogFile.h"
#include "core/MvVector.h"
#include "engine/MvEngine.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"

namespace {

// Used with rotDeg / 360.0 to turn degrees into radians: 90 degrees gives a quarter of kTwoPi.
const double kTwoPi = 6.2831854820251465;
// rhw is 1 / z; a depth of 0 would make it infinite.
const float kMinRhwDepth = 1e-6f;
// No batch open.
const uint32_t kNoEffector = 0xFFFFFFFFu;

// A closed slot: no quads and the no-effector marker, which QueueSprite and DrawAll test to see
// whether a batch is open.
SPRITEBATCH EmptyBatch() {
  SPRITEBATCH batch;
  batch.count = 0;
  batch.effector = kNoEffector;
  batch.first = 0;
  return batch;
}

}  // namespace

MvSpriteDaemon::MvSpriteDaemon()
    : vertexBuffer(nullptr),
      indexBuffer(nullptr),
      openBatch(EmptyBatch()),
      queueSize(kDefaultQueueSize),
      queuedQuads(0),
      batchesInUse(0) {}

MvSpriteDaemon::~MvSpriteDaemon() { MvSpriteDaemon::Destroy(); }

bool MvSpriteDaemon::Init() {
  // Destroy first, so that calling Init again releases the old buffers instead of leaking them.
  Destroy();
  if (MvRenderBase* render = Engine().Render()) {
    MvVertexBufferBase* vb = nullptr;
    if (render->CreateVertexBuffer(&vb, static_cast<uint32_t>(queueSize) * kQuadVertexBytes, kVertexFormat,
                                   MP_Managed, RU_Static)) {
      vertexBuffer = vb;
    }
    MvIndexBufferBase* ib = nullptr;
    if (render->CreateIndexBuffer(&ib, static_cast<uint32_t>(queueSize) * kQuadIndexBytes, IDX_16,
                                  MP_Default)) {
      indexBuffer = ib;
    }
  }

  // Four vertices and six indices of scratch space, refilled by QueueSprite for each quad.
  quadVertices.SetSize(4);
  quadIndices.SetSize(6);
  const float u[4] = {0.001f, 0.999f, 0.999f, 0.001f};
  const float v[4] = {0.001f, 0.001f, 0.999f, 0.999f};
  for (int i = 0; i < 4; ++i) {
    MvSpriteVertex& vertex = quadVertices[i];
    vertex.z = 0.001f;
    vertex.rhw = 999.99994f;
    vertex.colour = MvARGB(102, 255, 255, 255).GetDWORD();
    vertex.u = u[i];
    vertex.v = v[i];
  }

  // Init also empties the queue, so quads queued before a lazy Init from QueueSprite are dropped.
  openBatch = EmptyBatch();
  queuedQuads = 0;
  batchesInUse = 0;
  return vertexBuffer && indexBuffer;
}

void MvSpriteDaemon::Destroy() {
  mvDeleteBuffer(vertexBuffer);
  mvDeleteBuffer(indexBuffer);
  quadVertices.Free();
  quadIndices.Free();
  batches.RemoveAll();
}

bool MvSpriteDaemon::QueueSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour,
                                 float rotDeg, float uMin, float vMin, float uMax, float vMax) {
  // Buffers are missing after Destroy, for example around a device reset, and are recreated on
  // demand here.
  if (!vertexBuffer || !indexBuffer) Init();
  MvRenderBase* render = Engine().Render();
  if (!vertexBuffer || !indexBuffer || !render) {
    GLog.printf("WARNING: Failed to initiate sprite vertices");
    return false;
  }
  // Checked before any write: quad n is written at byte n x 112, so a full queue would write past
  // the queueSize x 112 byte vertex buffer.
  if (queuedQuads == queueSize) {
    GLog.printf("ERROR: Max queue size of %i was exceeded in MvSpriteDaemon. Plz increase initial size.",
                queueSize);
    return false;
  }

  const float width = static_cast<float>(render->GetWidth());
  const float height = static_cast<float>(render->GetHeight());
  const float left = x * width;
  const float right = (x + w) * width;
  const float top = y * height;
  const float bottom = (y + h) * height;
  // Top-left, top-right, bottom-right, bottom-left.
  MvVector corners[4] = {MvVector(left, top, 0.0f), MvVector(right, top, 0.0f), MvVector(right, bottom, 0.0f),
                         MvVector(left, bottom, 0.0f)};
  if (rotDeg != 0.0f) {
    // The midpoint of the quad in pixels: x 0.25, w 0.5 on an 800-pixel surface gives left 200 and
    // centre 400.
    const MvVector centre(left + w * width / 2.0f, top + h * height / 2.0f, 0.0f);
    const MvVector axis(0.0f, 0.0f, 1.0f);
    const double angle = rotDeg / 360.0 * kTwoPi;
    for (MvVector& corner : corners) {
      // Each corner is moved so the centre is the origin, rotated about z, then moved back.
      corner -= centre;
      corner.AxisAngleRotation(axis, angle);
      corner += centre;
    }
  }

  const float us[4] = {uMin, uMax, uMax, uMin};
  const float vs[4] = {vMin, vMin, vMax, vMax};
  const uint32_t packed = colour.GetDWORD();
  // Depths at or below 1e-6 are clamped, so rhw is at most 1e6 and never infinite.
  const float rhw = 1.0f / (z > kMinRhwDepth ? z : kMinRhwDepth);
  MvSpriteVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    MvSpriteVertex& vertex = quadVertices[i];
    vertex.x = corners[i].x;
    vertex.y = corners[i].y;
    vertex.z = z;
    vertex.rhw = rhw;
    vertex.colour = packed;
    vertex.u = us[i];
    vertex.v = vs[i];
    quad[i] = vertex;
  }
  uint8_t vertexBytes[kQuadVertexBytes];
  std::memcpy(vertexBytes, quad, sizeof(vertexBytes));
  // Each quad takes its own 112-byte slot, so the third quad (n 2) lands at byte offset 224.
  if (!vertexBuffer->Populate(static_cast<uint32_t>(queuedQuads) * kQuadVertexBytes, vertexBytes,
                              kQuadVertexBytes)) {
    GLog.printf("WARNING: Failed to initiate sprite vertices");
    return false;
  }

  const int32_t n = queuedQuads;
  // With at most 1024 quads the largest index is 4 x 1023 + 3 = 4095, which fits in 16 bits.
  const uint16_t base = static_cast<uint16_t>(4 * n);
  // Two triangles, bottom-left/top-left/top-right and bottom-left/top-right/bottom-right; for n 2
  // these are 11, 8, 9, 11, 9, 10.
  const uint16_t indices[6] = {static_cast<uint16_t>(base + 3), base,
                               static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3),
                               static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)};
  uint8_t indexBytes[kQuadIndexBytes];
  for (int i = 0; i < 6; ++i) {
    quadIndices[i] = indices[i];
  }
  std::memcpy(indexBytes, indices, sizeof(indexBytes));
  // The first quad of a frame starts the index buffer over.
  if (indexBuffer->Populate(indexBytes, kQuadIndexBytes, n == 0) == LR_Failed) {
    GLog.printf("WARNING: Failed to initiate sprite indices");
    return false;
  }

  // A quad with the open batch's effector extends it; any other effector closes the open batch and
  // starts one at this quad.
  if (fx == openBatch.effector) {
    ++openBatch.count;
  } else {
    if (openBatch.effector != kNoEffector) AddBatch(openBatch);
    openBatch.count = 1;
    openBatch.effector = fx;
    openBatch.first = n;
  }
  // Only logged: the quad stays queued and batched under this effector.
  if (static_cast<int32_t>(fx) < 0 || fx > static_cast<uint32_t>(kMaxSaneEffector)) {
    GLog.printf("ERROR: Sprite Mgr batching invalid effector");
  }
  ++queuedQuads;
  return true;
}

void MvSpriteDaemon::AddBatch(const SPRITEBATCH& batch) {
  // The list keeps its entries from frame to frame and only grows when a frame has more batches
  // than any before.
  if (batchesInUse < batches.GetCount()) {
    batches[batchesInUse] = batch;
  } else {
    batches.Add(batch);
  }
  ++batchesInUse;
}

void MvSpriteDaemon::DrawAll(MvRenderBase* render) {
  // The open batch is only closed here, so the last run of the frame is drawn too.
  if (openBatch.effector != kNoEffector) AddBatch(openBatch);
  // Without buffers (destroyed for a device reset) there is nothing to draw
  // from.
  if (render && vertexBuffer && indexBuffer) {
    int total = 0;
    const int drawn = batchesInUse < batches.GetCount() ? batchesInUse : batches.GetCount();
    for (int i = 0; i < drawn; ++i) {
      const SPRITEBATCH& batch = batches[i];
      // total counts vertices from the start of the buffer through this batch; batches of 3 and 2
      // quads draw with 12 then 20 vertices, starting at index 0 then 18.
      total += 4 * batch.count;
      render->SetEffector(batch.effector);
      render->DrawPrimitive(MVPT_TriangleList, vertexBuffer, indexBuffer, sizeof(MvSpriteVertex),
                            kVertexFormat, total, 2 * batch.count, 0, static_cast<uint32_t>(batch.first) * 6);
    }
  }
  // The queue is emptied even when nothing could be drawn, so the next frame's first quad starts
  // the index buffer over.
  openBatch = EmptyBatch();
  queuedQuads = 0;
  batchesInUse = 0;
}
