// Billboards: textured quads that stand in the world and turn towards the
// camera; scripted entities embed one as their portrait. Drawing a
// billboard only queues a record in the render device's billboard cache
// (MvRenderBase::drawBillboard); the map then calls
// MvRenderBase::drawAllBillboards, which draws the frame's records from far
// to near so that alpha-blended quads overlap correctly.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "core/MvVector.h"
#include "engine/MvClassFactory.h"
#include "engine/MvGameObj.h"
#include "engine/render/MvRenderBase.h"

// One vertex of the billboard quad, vertex format 0x152 (position, normal,
// colour, one texture-coordinate pair).
struct MvBillboardVertex {
  float x, y, z;
  float nx, ny, nz;
  uint32_t colour;  // 0xAARRGGBB
  float u, v;
};
static_assert(sizeof(MvBillboardVertex) == 36, "billboard vertex is 36 bytes");

// Style bits of a billboard.
enum : uint32_t {
  BBS_FollowCameraHeight = 1,  // tilt to follow the camera's height
  BBS_FollowCameraAround = 2,  // turn to follow the camera about the vertical
};

class MvBillboard : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvBillboard, MvGameObj)

  enum : uint32_t {
    kVertexFormat = 0x152,
    kNumVertices = 6,
    kBufferBytes = kNumVertices * sizeof(MvBillboardVertex),  // 216
  };

  // Effectors 0, scales 0 (invisible), style 3, no focus, facing frozen;
  // then Init (the quad's buffer, when a render device exists).
  MvBillboard();
  // A copy gets a buffer of its own (never the source's) and copies the
  // effectors, scales, style and freeze flag; the focus is not copied.
  MvBillboard(const MvBillboard& other);
  MvBillboard& operator=(const MvBillboard& other);
  ~MvBillboard() override;

  // MvGameObj::Init, then the quad's vertex buffer. False ("ERROR: Calling
  // Init() on a billboard that's already been initialised") when the
  // buffer exists already or no render device exists; false ("ERROR:
  // Failed to initiate billboard") when the buffer cannot be filled.
  bool Init() override;
  // Releases and deletes the vertex buffer, nothing more: the billboard
  // stays valid.
  void Destroy() override;
  // Writes and reads nothing, not even the game-object part.
  void Serialize(MvBin& bin) override;
  // Queues one record with render's drawBillboard (runs Init first when
  // there is no buffer yet).
  void Draw(MvRenderBase* const render) override;
  // The focus's frame when a focus is set, else the billboard's own.
  MvCoords& GetCoords() override;

  // The current effector when id < the effector manager's Num(); otherwise
  // debug "ERROR: Invalid effector IDX passed to MvBillboard::SetEffector(%i)"
  // and effector 0.
  void SetEffector(uint32_t id);
  // The facing effector: effectName's id when registered, else a copy of
  // "Shader3d" showing texture with flags 4, registered under effectName.
  void SetFacingEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture);
  // The same for the away effector, then FaceAway.
  void SetEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture);
  void FaceCamera() { currentEffector = facingEffector; }
  void FaceAway() { currentEffector = awayEffector; }
  // Mirrors the quad: scale x = -scale x.
  void FlipHorizontal() { scaleX = -scaleX; }
  // Follows another object's frame plus its draw offset; not owned.
  void SetFocus(MvGameObj* object) { focus = object; }
  // False lets the quad mirror itself when seen from its other side.
  void SetFreezeHorizontalFacing(bool freeze) { freezeHorizontalFacing = freeze; }

  float& ScaleX() { return scaleX; }
  float& ScaleY() { return scaleY; }
  uint32_t& Style() { return style; }
  uint32_t GetCurrentEffector() const { return currentEffector; }
  uint32_t GetFacingEffector() const { return facingEffector; }
  uint32_t GetAwayEffector() const { return awayEffector; }
  MvVertexBufferBase* GetVertexBuffer() const { return vertexBuffer; }

  // The record Draw would queue, built against the given camera frame.
  MvBBCache BuildRecord(const MvCoords& camera);

protected:
  // Effector registered under effectName, or a new "Shader3d" copy showing
  // texture, registered under it.
  uint32_t MakeEffector(const MvStringT<char>& effectName, const MvStringT<char>& texture);
  // Copies the drawing settings (not the buffer, not the focus).
  void CopySettings(const MvBillboard& other);

  MvVertexBufferBase* vertexBuffer;  // owned
  uint32_t currentEffector;
  uint32_t facingEffector;
  uint32_t awayEffector;
  float scaleX;
  float scaleY;
  uint32_t style;
  MvGameObj* focus;  // not owned
  bool freezeHorizontalFacing;
};
