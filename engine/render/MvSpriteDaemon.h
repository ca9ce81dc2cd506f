// Sprite batching. All screen-space drawing of the engine (controls,
// cursors, text glyphs, fade tiles, icons) is queued here: each sprite
// becomes a four-vertex quad in one shared vertex buffer and six indices in
// one shared index buffer; consecutive quads with the same effector form a
// batch, and DrawAll draws the batches once per frame, from the render
// device's EndRender. Sprites are therefore drawn after everything else of
// the frame, in the order they were queued.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "core/MvARGB.h"

class MvRenderBase;
class MvVertexBufferBase;
class MvIndexBufferBase;

// One run of consecutive quads with the same effector.
struct SPRITEBATCH {
  int32_t count;      // quads
  uint32_t effector;  // effector id; 0xFFFFFFFF (-1) for no open batch
  int32_t first;      // index of its first quad in the queue
};

// A pre-transformed sprite vertex, vertex format 0x144 (transformed
// position, colour, one texture-coordinate pair).
struct MvSpriteVertex {
  float x;    // pixels from the left
  float y;    // pixels from the top
  float z;    // depth
  float rhw;  // 1 / z
  uint32_t colour;  // 0xAARRGGBB
  float u;
  float v;
};
static_assert(sizeof(MvSpriteVertex) == 28, "sprite vertex is 28 bytes");

class MvSpriteDaemon {
public:
  enum : uint32_t {
    kVertexFormat = 0x144,
    kQuadVertexBytes = 4 * sizeof(MvSpriteVertex),  // 112
    kQuadIndexBytes = 6 * sizeof(uint16_t),         // 12
  };
  enum : int32_t {
    kDefaultQueueSize = 1024,
    // Largest effector id that is queued without complaint.
    kMaxSaneEffector = 50000,
  };

  // No buffers, empty queue of 1024 quads.
  MvSpriteDaemon();
  // A copy would share the buffers that each deletes.
  MvSpriteDaemon(const MvSpriteDaemon&) = delete;
  MvSpriteDaemon& operator=(const MvSpriteDaemon&) = delete;
  // Destroy, then the arrays are released.
  virtual ~MvSpriteDaemon();

  // Destroy, then asks the render device (MvEngine::Render) for a managed
  // static vertex buffer of queue size x 112 bytes, format 0x144, and a
  // 16-bit index buffer of queue size x 12 bytes in the default pool, and
  // empties the queue. True when both buffers exist; a missing one is asked
  // for again by the next QueueSprite.
  bool Init();
  // Releases and deletes both buffers and empties the quad and batch
  // arrays; the counters stay. Called before a device reset.
  void Destroy();
  // Queues one sprite: x, y, w, h fractions of the surface (y downwards), fx
  // the effector id, z the depth (also 1 / rhw), colour of all four corners,
  // rotDeg degrees about the centre, (uMin, vMin) - (uMax, vMax) the texture
  // rectangle. False when the queue is full ("ERROR: Max queue size of %i
  // was exceeded in MvSpriteDaemon. Plz increase initial size.") or a buffer
  // write fails.
  bool QueueSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour,
                   float rotDeg, float uMin, float vMin, float uMax, float vMax);
  // Draws every batch of the frame (when render is not null) and empties
  // the queue.
  void DrawAll(MvRenderBase* render);

  int GetQueueSize() const { return queueSize; }
  int GetQueuedQuads() const { return queuedQuads; }
  // Closed batches of this frame, and the batch list's length (its entries
  // are reused from frame to frame).
  int GetBatchesInUse() const { return batchesInUse; }
  int GetBatchListLength() const { return batches.GetCount(); }
  MvVertexBufferBase* GetVertexBuffer() const { return vertexBuffer; }
  MvIndexBufferBase* GetIndexBuffer() const { return indexBuffer; }

protected:
  // Stores a closed batch, reusing the list entry at batches in use.
  void AddBatch(const SPRITEBATCH& batch);

  MvVertexBufferBase* vertexBuffer;  // owned
  MvIndexBufferBase* indexBuffer;    // owned
  TSArray<MvSpriteVertex> quadVertices;
  TSArray<uint16_t> quadIndices;
  TDArray<SPRITEBATCH> batches;
  SPRITEBATCH openBatch;
  int32_t queueSize;
  int32_t queuedQuads;
  int32_t batchesInUse;
};
