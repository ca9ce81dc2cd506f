// The engine's abstract render device. Everything the engine and the game
// draw goes through one MvRenderBase that the render plug-in creates; the
// engine itself never talks to a graphics API.
//
// The order of the virtual operations below is a binary contract with the
// render plug-in, which is built from this header and implements them in
// this order. Never reorder, insert or remove a virtual operation here.
//
// The class also gives bodies to a few drawing operations built only on the
// pure ones (screen sprites, fade and colour tiles, wire circles and
// cylinders, the ground grid, text, projection and its inverse) and owns the
// three engine-side presentation managers: the sprite daemon, the font
// manager and the light manager, plus the per-frame billboard cache.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvARGB.h"
#include "core/MvObject.h"
#include "core/MvPlane.h"
#include "core/MvVector.h"
#include "core/mvLog.h"
#include "engine/MvFrustum.h"
#include "platform/win32/win32_types.h"

class MvSpriteDaemon;
class MvFontMgr;
class MvLightMgr;
class MvTextureMgrBase;
class MvEffectorMgr;
class MvVertexBufferBase;
class MvIndexBufferBase;

// ---- Render enumerations ----------------------------------------------------
// The values are fixed: the plug-in switches on them. Every enumeration is
// 32 bits wide so that it has the same size on both sides of the interface.

// What PreRender clears.
enum ePreRenderClearFlag : int32_t {
  PRCF_ClearNothing = 0,
  // The target to black, and the depth buffer to 1.0 when a Z- or W-buffer
  // is in use. Any value other than 1 clears nothing.
  PRCF_ClearAll = 1,
};

// Memory pool of a buffer; any other value (the engine passes 1) is the
// device's default pool.
enum eMemPool : int32_t {
  MP_Default = 1,
  MP_SystemMem = 2,
  MP_Managed = 3,
};

// Buffer usage; any value other than 1 (the engine passes 0) is static.
enum eResUsage : int32_t {
  RU_Static = 0,
  RU_Dynamic = 1,
};

// Index format, as the Direct3D index format codes; other values are
// refused. 0 is the format of a buffer that has not been set up yet.
enum eIDXFormat : int32_t {
  IDX_Unset = 0,
  IDX_16 = 101,
  IDX_32 = 102,
};

// Which texture cache an id refers to; other values are refused.
enum eTextureType : int32_t {
  TT_Static = 1,   // loaded by name
  TT_Dynamic = 2,  // created by the program
};

// A texture pixel format, given as a Direct3D 9 format code.
enum eResFormat : int32_t {
  RF_A8R8G8B8 = 21,
};

// Face culling; any other value is refused with "ERROR: Invalid poly cull
// mode".
enum ePolyCullMode : int32_t {
  PCM_None = 1,
  PCM_CCW = 2,  // faces wound counter-clockwise are culled
};

// Horizontal placement of text relative to its x.
enum eFontFormatFlags : int32_t {
  FFF_Left = 0,
  FFF_Centre = 1,
  FFF_Right = 2,
};

// Representation of an effect script.
enum eFXRep : int32_t {
  FXR_ShaderScript = 1,  // a block of a shader-script file
};

// Result of filling an index buffer.
enum eLockResult : int32_t {
  LR_Failed = 0,
  LR_Appended = 1,   // behind the indices already in the buffer
  LR_Discarded = 2,  // buffer discarded and refilled from the start
};

// Primitive types of DrawPrimitive: the Direct3D primitive type numbers.
enum : uint32_t {
  MVPT_LineList = 2,
  MVPT_TriangleList = 4,
  MVPT_TriangleStrip = 5,
};

// Vertex-format bits (Direct3D flexible vertex format) used by the engine.
enum : uint32_t {
  MVFVF_XYZ = 0x2,      // position, 12 bytes
  MVFVF_XYZRHW = 0x4,   // transformed position, 16 bytes
  MVFVF_NORMAL = 0x10,  // normal, 12 bytes
  MVFVF_DIFFUSE = 0x40, // colour, 4 bytes
  MVFVF_TEX1 = 0x100,   // one texture coordinate pair, 8 bytes
  MVFVF_TEX2 = 0x200,   // two pairs, 16 bytes
};

// Status of the frame and draw operations: 0 on success, negative on
// failure (a 32-bit Direct3D result code).
typedef int32_t MvRenderResult;

// One queued billboard: its world transform, effector and vertex buffer.
// The buffer is not owned; records live only between the map's object
// drawing and drawAllBillboards, during which nothing is destroyed.
class MvBBCache {
public:
  MvBBCache() : effector(0), buffer(nullptr) {}
  MvBBCache(const MvCoords& inTransform, uint32_t inEffector, MvVertexBufferBase* inBuffer)
      : transform(inTransform), effector(inEffector), buffer(inBuffer) {}
  MvBBCache(const MvBBCache&) = default;
  MvBBCache& operator=(const MvBBCache&) = default;

  MvCoords transform;
  uint32_t effector;
  MvVertexBufferBase* buffer;
};

class MvRenderBase : public MvSubSystem {
public:
  // No managers, the window data zeroed, near 5.0, far 50000.0, ground grid
  // off in ARGB(128, 200, 200, 200), empty billboard cache and resolution
  // list.
  MvRenderBase();
  // A copy would share the managers that each Exit deletes.
  MvRenderBase(const MvRenderBase&) = delete;
  MvRenderBase& operator=(const MvRenderBase&) = delete;

  // ---- Virtual operations, in contract order --------------------------------

  // 1. Releases the lists; deletes none of the managers (that is Exit's work)
  // nor anything the plug-in owns.
  ~MvRenderBase() override;
  // 2. Creates the sprite daemon (and Inits it), the font manager (and Inits
  // it: the default font) and the light manager, each only when absent;
  // true. The plug-in brings up its device first, then calls this body.
  bool Init() override;
  // 3. Deletes the sprite daemon, font manager and light manager; true.
  bool Exit() override;
  // 4. Begins a frame (clear, view, lights, ground grid); negative on
  // failure.
  virtual MvRenderResult PreRender(ePreRenderClearFlag flag) = 0;
  // 5. Draws the queued sprites (the sprite daemon's DrawAll), ends the frame
  // and presents it.
  virtual MvRenderResult EndRender() = 0;
  // 6. Creates the graphics API object and enumerates adapters and modes.
  virtual bool InitAPI() = 0;
  // 7. Releases what InitAPI made.
  virtual bool ExitAPI() = 0;
  // 8. (Re)creates or resets the device for the current settings.
  virtual bool Reset() = 0;
  // 9. Switches between windowed and full screen when flip is true, and
  // re-applies the display mode in any case.
  virtual bool ToggleFullScreen(bool flip) = 0;
  // 10. Blend state for alpha-blended drawing; true.
  virtual bool SetAlpha(bool enable) = 0;
  // 11. Stores the parent window's position in the saved window x and y.
  virtual void SaveCurrWinPos() = 0;
  // 12. After a window resize: releases size-dependent resources, resets
  // the device and recreates them; false when the reset fails.
  virtual bool UpdateDimensions() = 0;
  // 13. A vertex buffer of sizeBytes for the vertex format fvf into *out,
  // with FVFFlags set; false with *out untouched on failure.
  virtual bool CreateVertexBuffer(MvVertexBufferBase** out, uint32_t sizeBytes, uint32_t fvf, eMemPool pool,
                                  eResUsage usage) = 0;
  // 14. An index buffer into *out with its size, format and index count set.
  virtual bool CreateIndexBuffer(MvIndexBufferBase** out, uint32_t sizeBytes, eIDXFormat format,
                                 eMemPool pool) = 0;
  // 15. Indexed draw of primCount primitives, once per pass of the current
  // effector; negative on failure.
  virtual MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, MvIndexBufferBase* ib,
                                       uint32_t stride, uint32_t fvf, int numVertices, int primCount,
                                       uint32_t baseVertex, uint32_t startIndex) = 0;
  // 16. Non-indexed draw of primCount primitives from the start of vb.
  virtual MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, uint32_t stride,
                                       int primCount) = 0;
  // 17. Binds a texture of the given cache to a texture stage.
  virtual bool SetTexture(uint32_t textureIndex, eTextureType type, uint32_t stage) = 0;
  // 18. Makes an effector current for the following draws; callers ignore
  // the result.
  virtual bool SetEffector(uint32_t id) = 0;
  // 19. World transform of the following draws; null is the identity.
  virtual void SetTransform(MvCoords* frame) = 0;
  // 20. Camera frame of the following draws.
  virtual void SetView(MvCoords* frame) = 0;
  // 21. Binds a vertex buffer as input stream number stream; the second
  // argument is the vertex format from which the stride follows.
  virtual bool SetStream(uint32_t stream, uint32_t fvf, MvVertexBufferBase* vb) = 0;
  // 22. Id of the current effector.
  virtual int GetCurrShader() = 0;
  // 23-25. Size of the drawing surface in pixels, and width / height.
  virtual uint32_t GetWidth() = 0;
  virtual uint32_t GetHeight() = 0;
  virtual float GetAspectRatio() = 0;
  // 26-27. The near and far distance fields.
  virtual float& NearZ() = 0;
  virtual float& FarZ() = 0;
  // 28. Queues a screen sprite: position and size are fractions of the
  // screen, z the depth, rotDeg degrees about the centre, (uMin, vMin) -
  // (uMax, vMax) the texture rectangle. Effector ids below 3 (the built-in
  // effects) are refused with false; without a sprite daemon
  // "WARNING: Sprite requested before sprite daemon initialised!" and false.
  virtual bool DrawSprite(float x, float y, float w, float h, uint32_t fx, float z, const MvARGB& colour,
                          float rotDeg, float uMin, float vMin, float uMax, float vMax);
  // 29. Wire circle of 24 segments around centre in the plane's
  // orientation.
  virtual void Draw3DCircle(MvVector* centre, MvPlane* plane, float radius, MvARGB colour);
  // 30. Wire cylinder: both end circles and two outline lines. Nothing for
  // a null centre or axis or a colour of alpha 0.
  virtual void Draw3DCylinder(MvVector* centre, MvVector* axis, float radius, float height, MvARGB colour);
  // 31. Full-screen black tile at alpha clamped to 0..1 ("ShaderBlackBack").
  virtual void DrawFadeTile(float alpha, float z);
  // 32. Full-screen tile in the colour's red, green and blue at alpha
  // clamped to 0..1 ("ShaderColourBack"); the colour's alpha is not used.
  virtual void DrawColourTile(float alpha, float z, MvARGB colour);
  // 33. One world-space line with the line effect.
  virtual bool Draw3DLine(MvVector* from, MvVector* to, MvARGB colour) = 0;
  // 34. Text through the font manager; nothing without one.
  virtual void DrawText(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* text);
  // 35. Formatted text, cut to 259 characters, then as DrawText.
  virtual void DrawTextf(float x, float y, const MvARGB& colour, eFontFormatFlags flags, const char* format,
                         ...) MV_PRINTF_FORMAT(6, 7);
  // 36. Compiles a vertex-shader text into a device shader and declaration.
  virtual bool CompileShader(MvStringT<char>& source, void** shader, void** declaration) = 0;
  // 37. The device's standard render states.
  virtual bool SetRenderStates() = 0;
  // 38. Face culling.
  virtual void SetPolyCullMode(ePolyCullMode mode) = 0;
  // 39. Saves the front buffer as a BMP file; nothing in this class.
  virtual void takeScreenshot(const MvStringT<char>& path);
  // 40. Number of entries in the resolution list.
  virtual int GetNumResolutions();
  // 41. Width and height of entry i, truncated to integers; 0, 0 for an
  // index outside the list.
  virtual void GetResolution(int i, int& width, int& height);
  // 42-50. Test drawing; nothing in the system calls them.
  virtual void NuDiffuse() = 0;
  virtual void NuDiffuseTex1() = 0;
  virtual void NuDiffuseTex1Unlit() = 0;
  virtual void NuRealDiffuseTex1Scroll(float offset) = 0;
  virtual void NuRealDiffuseTex1RotScale() = 0;
  virtual void NuRealDiffuseTex2() = 0;
  virtual void NuCheatEnvMapping() = 0;
  virtual void NuAlphaCheck() = 0;
  virtual void NuBumpMapping() = 0;

  // ---- Engine-side operations -------------------------------------------------

  // World point to pixel through the application camera. Both outputs are
  // written; true only when the pixel lies on the surface. No test is made
  // for points behind the camera. Without a camera, for a point in the
  // camera's plane (local z near 0) or a surface of zero size the pixel is
  // (-1, -1) and the result false.
  bool Project(const MvVector& p, int& sx, int& sy);
  // The same as fractions of the surface (pixel / size); (-1, -1) where the
  // pixel form gives no pixel.
  bool Project(const MvVector& p, float& fx, float& fy);
  // Pixel to the unit direction of the view ray through it. False, dir
  // untouched, outside [0, W] x [0, H], without a camera or with a surface
  // of zero size.
  bool DeProject(int sx, int sy, MvVector* dir);
  // Debug aid: the 20000-wide square in the plane y = 0 with its two centre
  // lines in colour, then the three axes, 100 long, in red, green and blue.
  void DrawGroundGrid(MvARGB colour);
  // Queues one billboard record for drawAllBillboards; cache entries are
  // reused from frame to frame.
  void drawBillboard(const MvBBCache& record);
  // Draws the frame's billboard records from the farthest to the nearest
  // (distance from the camera's origin; equal distances keep their order)
  // and empties the frame.
  void drawAllBillboards();

  // ---- Accessors ---------------------------------------------------------------
  MvSpriteDaemon* SpriteDaemon() { return spriteDaemon; }
  MvFontMgr* FontMgr() { return fontMgr; }
  MvLightMgr* LightMgr() { return lightMgr; }
  // The plug-in's managers; the plug-in stores them here in its Init and
  // deletes them in its Exit.
  MvTextureMgrBase*& TextureMgr() { return textureMgr; }
  MvEffectorMgr*& FXMgr() { return fxMgr; }

  uint32_t& WindowStyle() { return windowStyle; }
  void SetClientArea(const RECT& area) { clientArea = area; }
  RECT GetClientArea() const { return clientArea; }
  HWND& ParentHandle() { return parentWindow; }
  bool& Windowed() { return windowed; }
  void SetSavedWinPos(int32_t x, int32_t y) {
    savedWinX = x;
    savedWinY = y;
  }
  int32_t GetSavedXPos() const { return savedWinX; }
  int32_t GetSavedYPos() const { return savedWinY; }
  bool& UsingWBuffer() { return useWBuffer; }
  bool& UsingZBuffer() { return useZBuffer; }
  int32_t& DepthBufferBitDepth() { return depthBufferBits; }

  // The ground-grid flag; the device draws the grid each frame while set.
  bool& DrawGroundGrid() { return drawGroundGrid; }
  MvARGB& GroundGridColour() { return groundGridColour; }
  MvFrustum& Frustum() { return frustum; }
  // Display resolutions the device offers, as width x height rectangles;
  // filled by the plug-in.
  TDArray<MvRect>& Resolutions() { return resolutions; }
  // Billboard records queued this frame, and the cache's length (its
  // entries are reused from frame to frame).
  int GetBillboardsThisFrame() const { return billboardsThisFrame; }
  int GetBillboardCacheLength() const { return billboardCache.GetCount(); }

protected:
  // Builds (once per device) a full-screen tile effect: a copy of
  // "Shader2d" whose pass 0 shows the texture with alpha from the vertex
  // colour, registered under name. 0 when no effect can be made yet.
  uint32_t TileEffect(int32_t& cachedId, const char* name, const char* texture);

  MvSpriteDaemon* spriteDaemon;  // owned
  MvFontMgr* fontMgr;            // owned
  MvLightMgr* lightMgr;          // owned
  uint32_t windowStyle;
  RECT clientArea;
  HWND parentWindow;
  bool windowed;
  int32_t savedWinX;
  int32_t savedWinY;
  bool useWBuffer;
  bool useZBuffer;
  int32_t depthBufferBits;
  float nearDist;
  float farDist;
  MvTextureMgrBase* textureMgr;  // owned by the plug-in
  MvEffectorMgr* fxMgr;          // owned by the plug-in
  bool drawGroundGrid;
  MvARGB groundGridColour;
  MvFrustum frustum;
  TDArray<MvBBCache> billboardCache;
  TDArray<int> billboardOrder;
  int32_t billboardsThisFrame;
  TDArray<MvRect> resolutions;
  // Ids of the two tile effects of this device; -1 until first built. Kept
  // per device so that a recreated effector manager is never asked for a
  // stale id.
  int32_t fadeTileFX;
  int32_t colourTileFX;
};
