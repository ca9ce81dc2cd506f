// The render device of the DxRender plug-in: the engine's MvRenderBase
// implemented on Direct3D 9. The engine creates and deletes it only through
// the plug-in's two entry points (fnGetRenderingDevice and
// fnDeleteRenderingDevice).
//
// Core (MvD3DRenDev.cpp, MvD3DEnum.cpp, MvD3DDeviceCreate.cpp,
// MvD3DFrame.cpp): lifecycle, enumeration, device creation and reset,
// full-screen toggle, frame rendering and render states.
// Drawing (MvD3DBuffers.cpp), vertex shaders (MvD3DShader.cpp) and test
// quads (MvD3DTestQuads.cpp) implement the remaining members declared here.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/render/MvRenderBase.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_types.h"

// Limits of the enumeration records.
enum : uint32_t {
  MV_D3D_MAX_ADAPTERS = 5,
  MV_D3D_MAX_DEVICES = 5,
  MV_D3D_MAX_MODES = 256,
};

// One usable display mode of a device.
struct D3DDisplayModeInfo {
  uint32_t width = 0;
  uint32_t height = 0;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  uint32_t refreshRate = 0;
  uint32_t behaviorFlags = 0;  // D3DCREATE_* vertex-processing flag
  D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
};

// One enumerated device type of an adapter.
struct D3DDeviceInfo {
  D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
  D3DCAPS9 caps{};
  MvStringT<char> description;
  D3DDisplayModeInfo modes[MV_D3D_MAX_MODES];
  uint32_t numModes = 0;
  uint32_t currentMode = 0;
  bool windowed = false;
  D3DMULTISAMPLE_TYPE multiSampleType = D3DMULTISAMPLE_NONE;
  bool hardwareTnL = false;
  bool hardwareVP = false;
};

// One adapter with its enumerated devices.
struct D3DAdapterInfo {
  D3DADAPTER_IDENTIFIER9 identifier{};
  D3DDISPLAYMODE desktopMode{};
  uint32_t numDevices = 0;
  D3DDeviceInfo devices[MV_D3D_MAX_DEVICES];
  uint32_t currentDevice = 0;
};

// Last value sent to the device for one render state.
struct MvRenderStateShadow {
  D3DRENDERSTATETYPE state;
  uint32_t value;
};

// Last values sent to the device for one texture-stage state, on stages 0
// and 1; MV_STAGE_STATE_UNSET marks a stage never set.
enum : uint32_t { MV_STAGE_STATE_UNSET = 666 };
struct MvStageStateShadow {
  uint32_t stage0;
  uint32_t stage1;
  D3DTEXTURESTAGESTATETYPE type;
};

// Log texts of enumeration: format name ("D3DFMT_..." or "INVALID_FORMAT"),
// behaviour-flag text and device-type name ("HAL", "REF", "SW", "UNKNOWN").
const char* MvD3DFormatName(uint32_t format);
MvStringT<char> MvD3DBehaviorFlagsText(uint32_t flags);
const char* MvD3DDeviceTypeName(uint32_t deviceType);

class MvD3DRenDev : public MvRenderBase {
public:
  MvD3DRenDev();
  ~MvD3DRenDev() override;

  // ---- Lifecycle (MvD3DRenDev.cpp) ------------------------------------------
  bool Init() override;
  bool Exit() override;
  bool InitAPI() override;
  bool ExitAPI() override;

  // ---- Frame (MvD3DFrame.cpp) -----------------------------------------------
  MvRenderResult PreRender(ePreRenderClearFlag flag) override;
  MvRenderResult EndRender() override;

  // ---- Device creation and window (MvD3DDeviceCreate.cpp) -------------------
  bool Reset() override;
  bool ToggleFullScreen(bool flip) override;
  bool SetAlpha(bool enable) override;  // MvD3DRenDev.cpp
  void SaveCurrWinPos() override;
  bool UpdateDimensions() override;

  // ---- Buffers and drawing (MvD3DBuffers.cpp) -------------------------------
  bool CreateVertexBuffer(MvVertexBufferBase** out, uint32_t sizeBytes, uint32_t fvf, eMemPool pool,
                          eResUsage usage) override;
  bool CreateIndexBuffer(MvIndexBufferBase** out, uint32_t sizeBytes, eIDXFormat format,
                         eMemPool pool) override;
  MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, MvIndexBufferBase* ib, uint32_t stride,
                               uint32_t fvf, int numVertices, int primCount, uint32_t baseVertex,
                               uint32_t startIndex) override;
  MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, uint32_t stride, int primCount) override;
  bool SetTexture(uint32_t textureIndex, eTextureType type, uint32_t stage) override;

  // ---- Frame (MvD3DFrame.cpp) -----------------------------------------------
  bool SetEffector(uint32_t id) override;
  void SetTransform(MvCoords* frame) override;
  void SetView(MvCoords* frame) override;

  // ---- Buffers and drawing (MvD3DBuffers.cpp) -------------------------------
  bool SetStream(uint32_t stream, uint32_t fvf, MvVertexBufferBase* vb) override;

  // ---- Accessors (MvD3DRenDev.cpp, GetCurrShader in MvD3DFrame.cpp) ---------
  int GetCurrShader() override;
  uint32_t GetWidth() override;
  uint32_t GetHeight() override;
  float GetAspectRatio() override;
  float& NearZ() override;
  float& FarZ() override;

  // ---- Buffers and drawing (MvD3DBuffers.cpp) -------------------------------
  bool Draw3DLine(MvVector* from, MvVector* to, MvARGB colour) override;

  // ---- Vertex shaders (MvD3DShader.cpp) -------------------------------------
  bool CompileShader(MvStringT<char>& source, void** shader, void** declaration) override;

  // ---- Render states (MvD3DFrame.cpp) ---------------------------------------
  bool SetRenderStates() override;
  void SetPolyCullMode(ePolyCullMode mode) override;
  // The front buffer as a BMP at path (D3DXSaveSurfaceToFileA: a file
  // there is replaced only by a whole picture); a failed write is logged.
  void takeScreenshot(const MvStringT<char>& path) override;

  // ---- Test quads (MvD3DTestQuads.cpp) --------------------------------------
  void NuDiffuse() override;
  void NuDiffuseTex1() override;
  void NuDiffuseTex1Unlit() override;
  void NuRealDiffuseTex1Scroll(float offset) override;
  void NuRealDiffuseTex1RotScale() override;
  void NuRealDiffuseTex2() override;
  void NuCheatEnvMapping() override;
  void NuAlphaCheck() override;
  void NuBumpMapping() override;

  // ---- Plug-in internals, public for the plug-in's own classes --------------
  IDirect3DDevice9* D3DDevice() { return iDxRender9; }
  IDirect3D9* D3DObject() { return iD3D9; }
  bool NonPow2Textures() const { return nonPow2Textures; }
  int SelectedAdapter() const { return selectedAdapter; }
  const D3DAdapterInfo& Adapter(uint32_t i) const { return adapters[i]; }
  uint32_t NumAdapters() const { return numAdapters; }
  const D3DPRESENT_PARAMETERS& PresentParams() const { return presentParams; }
  const D3DSURFACE_DESC& BackBufferDesc() const { return backBufferDesc; }
  uint32_t MaxBlendStages() const { return maxBlendStages; }
  uint32_t MaxStreams() const { return maxStreams; }
  int LinearMinFilter() const { return linearMinFilter; }
  int LinearMagFilter() const { return linearMagFilter; }
  int LinearMipFilter() const { return linearMipFilter; }
  const TDArray<MvRenderStateShadow>& RenderStateShadow() const { return renderStateShadow; }
  const TDArray<MvStageStateShadow>& StageStateShadow() const { return stageStateShadow; }
  int ShaderCacheCount() const { return shaderCache.GetCount(); }
  MvVertexBufferBase* LineVB() { return lineVB; }

  // Every render-state and texture-stage-state change of the plug-in goes
  // through these two: a value already sent is not sent again.
  void SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
  void SetTextureStageState(int stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);

  // Binds a vertex declaration and vertex shader on the device; one that is
  // already bound on the current device is not sent again. report logs a
  // failed bind. A failed bind is not remembered, so the next call retries.
  void BindShader(IDirect3DVertexDeclaration9* declaration, IDirect3DVertexShader9* shader, bool report);
  // Forgets what BindShader bound, so that its next call sends both: after
  // the device was created or reset, at the start of every frame, and
  // whenever something binds a declaration or shader on the device directly.
  void ForgetBoundShader() { boundShaderDevice = nullptr; }

protected:
  // Adapter, device and mode enumeration and the choice from the
  // configuration (MvD3DEnum.cpp).
  bool EnumAndCaps();
  bool GetDisplayMode(D3DDISPLAYMODE* mode);
  // Back buffer 0's description into backBufferDesc (MvD3DDeviceCreate.cpp).
  bool RefreshRes();
  // Objects depending on the device, around a device reset; both true.
  bool CreateDependants();
  bool ReleaseDependants();

private:
  // The mode EnumAndCaps takes for a size: the last one, over the adapters
  // in order and their modes in sorted order, that fits within width x
  // height; chosenAdapter -1 when none does.
  void ChooseMode(int width, int height, int& chosenAdapter, uint32_t& chosenMode) const;
  uint32_t ConfirmFormats(D3DDeviceInfo& device, D3DAdapterInfo& adapter, uint32_t a, uint32_t d,
                          TDArray<D3DFORMAT>& formats, TSArray<bool>& confirmed);
  bool DepthAndRenderFormatOK(D3DDeviceInfo& device, uint32_t a, uint32_t d, D3DFORMAT adapterFormat,
                              D3DFORMAT renderFormat, D3DFORMAT depthFormat);
  // Places the window after a device change: the configured client size
  // centred when windowed, the grown client area in full screen.
  void PositionWindow();
  // In a window the back buffer takes the client area's size, the size the
  // game lays its screens out over (GetWidth, GetHeight), so that what is
  // laid out is what is drawn and shown, unstretched. The size is left as
  // it is in full screen and while the window has no size.
  void FitBackBufferToWindow(D3DPRESENT_PARAMETERS& params) const;
  void ShowSystemCursor();
  // After a device creation or reset the device's states are back at their
  // defaults: sends every recorded shadow value again so that device and
  // shadows agree.
  void ReapplyShadows();

  // The texture-stage states a draw sets for its pass (MvD3DBuffers.cpp):
  // alpha from the vertex colour on the pass's stage when the pass has any
  // flag and, with stageOne, stage 1 as the pass's second stage or disabled.
  void SetPassStates(int passIndex, uint32_t flags, bool stageOne);

  // Vertex shaders (MvD3DShader.cpp).
  bool CreateVertexDecl(const MvStringT<char>& text);
  bool CreateDefaultShaders();

public:
  // Fields, in their fixed order.
  int currentEffector;
  int lastTextureIndex;
  eTextureType lastTextureType;
  D3DPRESENT_PARAMETERS presentParams;
  D3DSURFACE_DESC backBufferDesc;
  D3DAdapterInfo adapters[MV_D3D_MAX_ADAPTERS];
  uint32_t numAdapters;
  IDirect3D9* iD3D9;
  IDirect3DDevice9* iDxRender9;
  int selectedAdapter;
  MvVertexBufferBase* lineVB;
  TDArray<IDirect3DVertexShader9*> shaderCache;
  TDArray<MvStringT<char>> shaderTexts;
  TDArray<IDirect3DVertexDeclaration9*> declCache;
  TDArray<MvStageStateShadow> stageStateShadow;
  TDArray<MvRenderStateShadow> renderStateShadow;
  int linearMinFilter;
  int linearMagFilter;
  int linearMipFilter;
  uint32_t maxBlendStages;
  uint32_t maxStreams;
  bool nonPow2Textures;

  // Per device rather than per process, so that a second device (a test, a
  // reloaded plug-in) builds its own "ShaderBlackBack".
  bool firstFrame;
  // Last finite width / height, answered while the surface has no size.
  float lastAspect;

  // Position of each state's record in renderStateShadow and
  // stageStateShadow, by state number (-1 while it has none), so that the
  // draw calls' many state sets find their record without a search. States
  // numbered beyond these tables are searched for.
  enum : uint32_t { kRenderStateSlots = 256, kStageStateSlots = 64 };
  int renderStateSlot[kRenderStateSlots];
  int stageStateSlot[kStageStateSlots];

  // Number of values SetRenderState and SetTextureStageState have sent. A
  // group of states set together is skipped while the count has not moved
  // since the group was last set: every value in it is still recorded, so
  // setting it again would send nothing. 0 in the marks below means never.
  uint64_t stateChanges;
  uint64_t alphaStatesMark;  // stateChanges after SetAlpha's states
  uint64_t passStatesMark;   // stateChanges after a draw's pass states
  uint32_t passStatesKey;    // which pass states those were

  // What BindShader last bound, and on which device (null: nothing known).
  IDirect3DDevice9* boundShaderDevice;
  IDirect3DVertexDeclaration9* boundDeclaration;
  IDirect3DVertexShader9* boundShader;
};
