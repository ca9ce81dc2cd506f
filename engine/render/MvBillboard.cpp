// Billboards: a 2 x 2 quad per object, oriented towards the camera each time
// it is drawn and queued in the render device's billboard cache.
#include "engine/render/MvBillboard.h"

#include <cstring>

#include "core/MvLogFile.h"
#include "engine/MvActor.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvTextureBase.h"

namespace {

// The quad in the plane z = 0: two triangles, normals zero, opaque white.
const MvBillboardVertex kQuad[MvBillboard::kNumVertices] = {
    {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 0.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
    {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    {1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 0.0f, 1.0f},
    {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 0.0f},
    {-1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu, 1.0f, 1.0f},
};

MvEffectorMgr* RunningEffects() {
  MvRenderBase* render = Engine().Render();
  return render ? render->FXMgr() : nullptr;
}

}  // namespace

MV_IMPLEMENT_SPAWNABLE(MvBillboard, MvGameObj)

MvBillboard::MvBillboard()
    : vertexBuffer(nullptr),
      currentEffector(0),
      facingEffector(0),
      awayEffector(0),
      scaleX(0.0f),
      scaleY(0.0f),
      style(BBS_FollowCameraHeight | BBS_FollowCameraAround),
      focus(nullptr),
      freezeHorizontalFacing(true) {
  MvBillboard::Init();
}

MvBillboard::MvBillboard(const MvBillboard& other) : MvBillboard() { CopySettings(other); }

MvBillboard& MvBillboard::operator=(const MvBillboard& other) {
  if (this == &other) return *this;
  // A fresh buffer of its own; the source's is never shared.
  mvDeleteBuffer(vertexBuffer);
  MvBillboard::Init();
  CopySettings(other);
  return *this;
}

MvBillboard::~MvBillboard() { MvBillboard::Destroy(); }

void MvBillboard::CopySettings(const MvBillboard& other) {
  currentEffector = other.currentEffector;
  facingEffector = other.facingEffector;
  awayEffector = other.awayEffector;
  scaleX = other.scaleX;
  scaleY = other.scaleY;
  style = other.style;
  freezeHorizontalFacing = other.freezeHorizontalFacing;
  // The focus stays this billboard's own: objects never share frames
  // through pointers to one another.
}

bool MvBillboard::Init() {
  MvGameObj::Init();
  MvRenderBase* render = Engine().Render();
  if (vertexBuffer || !render) {
    GLog.printf("ERROR: Calling Init() on a billboard that's already been initialised");
    return false;
  }
  MvVertexBufferBase* buffer = nullptr;
  if (!render->CreateVertexBuffer(&buffer, kBufferBytes, kVertexFormat, MP_Managed, RU_Static) || !buffer) {
    GLog.printf("ERROR: Failed to initiate billboard");
    return false;
  }
  uint8_t bytes[kBufferBytes];
  std::memcpy(bytes, kQuad, sizeof(bytes));
  if (!buffer->Populate(0, bytes, kBufferBytes)) {
    // No half-made quad is kept: the next Draw asks again.
    mvDeleteBuffer(buffer);
    GLog.printf("ERROR: Failed to initiate billboard");
    return false;
  }
  vertexBuffer = buffer;
  return true;
}

// Only the quad buffer goes: the billboard stays a valid
// object, which its owner may draw again (the quad is made afresh at the
// next Draw). The game-object part is destroyed by its own destructor.
void MvBillboard::Destroy() { mvDeleteBuffer(vertexBuffer); }

void MvBillboard::Serialize(MvBin&) {}

MvCoords& MvBillboard::GetCoords() { return focus ? focus->GetCoords() : coords; }

void MvBillboard::SetEffector(uint32_t id) {
  MvEffectorMgr* effects = RunningEffects();
  if (effects && id < effects->Num()) {
    currentEffector = id;
    return;
  }
  GLog.DebugPrintf("ERROR: Invalid effector IDX passed to MvBillboard::SetEffector(%i)", static_cast<int>(id));
  currentEffector = 0;
}

uint32_t MvBillboard::MakeEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture) {
  MvRenderBase* render = Engine().Render();
  MvEffectorMgr* effects = render ? render->FXMgr() : nullptr;
  if (!effects) return 0;
  const uint32_t known = effects->GetEffector(effectName);
  if (known != 0) return known;
  MvTextureMgrBase* textures = render->TextureMgr();
  if (!textures) return 0;
  MvEffector* effector = effects->CreateEffector(MvStringT<char>("Shader3d"));
  if (!effector) return 0;
  MvRenderPass* pass = effector->GetPass(0);
  if (!pass) {
    delete effector;
    return 0;
  }
  pass->texture = static_cast<int32_t>(textures->GetTexture(texture));
  pass->flags = PASS_AlphaFromDiffuse;
  const int id = effects->AddEffector(effectName, effector);
  return id < 0 ? 0 : static_cast<uint32_t>(id);
}

void MvBillboard::SetFacingEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture) {
  facingEffector = MakeEffector(effectName, texture);
}

void MvBillboard::SetEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture) {
  awayEffector = MakeEffector(effectName, texture);
  FaceAway();
}

MvBBCache MvBillboard::BuildRecord(const MvCoords& camera) {
  MvCoords frame = GetCoords();
  if (focus) frame.origin += focus->GetDrawOffset();

  // The point the quad turns to: the camera, held at the quad's own height
  // and heading where the style says so.
  MvVector target = camera.origin;
  if (!(style & BBS_FollowCameraHeight)) target.y = frame.origin.y;
  if (!(style & BBS_FollowCameraAround)) {
    const MvVector ahead = frame.origin + frame.zAxis;
    target.x = ahead.x;
    target.z = ahead.z;
  }
  MvVector forward = target - frame.origin;
  forward.Normalise();
  frame.zAxis = forward;
  frame.xAxis = MvVector(0.0f, 1.0f, 0.0f) ^ forward;
  frame.yAxis = forward ^ frame.xAxis;

  // Seen from its other side the quad mirrors itself, unless frozen.
  MvVector away = frame.origin - target;
  away.Normalise();
  const float side = camera.xAxis | away;
  const float sx = (side > 0.0f || freezeHorizontalFacing) ? scaleX : -scaleX;

  MvCoords scaled(MvVector(sx, 0.0f, 0.0f), MvVector(0.0f, scaleY, 0.0f), MvVector(0.0f, 0.0f, 1.0f), MvVector());
  scaled *= frame;
  scaled.origin = frame.origin;
  return MvBBCache(scaled, currentEffector, vertexBuffer);
}

void MvBillboard::Draw(MvRenderBase* const render) {
  if (!vertexBuffer) Init();
  MvApplication* app = Engine().App();
  // Nothing to face without a camera, nothing to draw without a quad.
  if (!render || !vertexBuffer || !app) return;
  render->drawBillboard(BuildRecord(app->Camera().GetCoords()));
}
