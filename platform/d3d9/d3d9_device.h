// The Direct3D object (one software adapter) and the device that draws into
// memory. Internal to the stand-in: callers use the interfaces of d3d9.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9_raster.h"
#include "platform/d3d9/d3d9_raster_threads.h"
#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_vs11.h"

namespace d3d9 {

// The desktop of the single adapter: a fixed mode, so that windowed
// screenshots and logs do not depend on the machine.
constexpr UINT kDesktopWidth = 1024;
constexpr UINT kDesktopHeight = 768;
constexpr UINT kRefreshRate = 60;
constexpr D3DFORMAT kDesktopFormat = D3DFMT_X8R8G8B8;
constexpr UINT kMaxBackBufferSize = 8192;
// Draw limits, as a device reports them: more is refused.
constexpr UINT kMaxPrimitiveCount = 0x100000;
constexpr UINT kMaxVertexIndex = 0xFFFFFF;

class Direct3D final : public RefCounted<IDirect3D9> {
 public:
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags,
                               D3DADAPTER_IDENTIFIER9* identifier) override;
  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override;
  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                           D3DDISPLAYMODE* displayMode) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat,
                                 D3DFORMAT depthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override;
};

class Device final : public RefCounted<IDirect3DDevice9> {
 public:
  // Null with *result set when the parameters are refused or memory runs out.
  static Device* Create(D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS* params,
                        HRESULT* result);
  // Returns the device window to its place when this device made it cover
  // the screen.
  ~Device() override;

  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* source, const RECT* dest, HWND destWindowOverride,
                  const RGNDATA* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT GetFrontBufferData(UINT swapChain, IDirect3DSurface9* surface) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* sharedHandle) override;

  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;

  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** declaration) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data,
                                   UINT vector4fCount) override;
  HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                          UINT stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                               UINT numVertices, UINT startIndex, UINT primitiveCount) override;

  // Pixels the rasteriser has written, and pixels inside the primitives it
  // drew, since the device was made (for measurements). Finishes queued
  // drawing first.
  uint64_t filledPixels();
  uint64_t coveredPixels();
  // The stored depth values of the back buffer's depth buffer, row by row
  // (empty without one), once queued drawing has finished: for tests.
  std::vector<uint32_t> DepthValues();
  // Threads the device rasterises with (1: on the calling thread).
  int rasterThreads() const { return threads_ ? threads_->threads() : 1; }
  // The queue and its threads, null when drawing is immediate: for tests
  // and measurements.
  RasterThreads* rasterQueue() { return threads_.get(); }

 private:
  static constexpr int kRenderStateCount = 256;
  static constexpr int kStageStateCount = 33;
  static constexpr int kSamplerStateCount = 14;

  struct SwapChain {
    D3DPRESENT_PARAMETERS params;
    std::shared_ptr<Image> back;
    std::shared_ptr<Image> front;  // the last presented frame
    bool presented = false;
    std::unique_ptr<uint32_t[]> depth;
    std::unique_ptr<uint16_t[]> depth16;  // D16: 16-bit depth in place of depth
    float depthScale = 0.0f;
  };

  // How one shader input is read from a vertex.
  struct InputFetch {
    int reg;
    UINT offset;
    BYTE type;
  };

  Device(D3DDEVTYPE type, HWND focusWindow) : type_(type), focusWindow_(focusWindow) {}
  // The window frames go to: the device window, else the focus window.
  HWND DeviceWindow() const;
  // Full screen on or off for the device window after a creation or reset.
  void ApplyWindowMode();
  static HRESULT BuildSwapChain(D3DPRESENT_PARAMETERS* params, SwapChain* chain);
  void ResetStates();
  HRESULT PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT64* vertexCount);
  void BuildPipeline(PipelineSetup* setup) const;
  void ShadeVertices(const UINT* vertexIndices, size_t count, size_t first);
  void DrawAssembled(D3DPRIMITIVETYPE type, UINT primitiveCount, const UINT* order);
  // Starts the queue and its raster threads (RasterThreadCount) for the
  // swap chain, unless drawing is immediate (ImmediateDrawing).
  void StartThreads();
  // Runs the drawing queued on the raster threads and waits for it.
  void FinishDrawing() {
    if (threads_) threads_->Finish();
  }

  D3DDEVTYPE type_;
  HWND focusWindow_;
  HWND fullScreenWindow_ = nullptr;  // the window this device made cover the screen
  SwapChain chain_;
  bool inScene_ = false;

  DWORD renderStates_[kRenderStateCount];
  DWORD stageStates_[kMaxStages][kStageStateCount];
  DWORD samplerStates_[kMaxStages][kSamplerStateCount];
  D3DMATRIX transforms_[3];
  float constants_[vs11::kConstCount][4];
  D3DVIEWPORT9 viewport_;

  Binding<Texture> textures_[kMaxStages];
  Binding<VertexBuffer> stream_;
  UINT streamOffset_ = 0;
  UINT streamStride_ = 0;
  Binding<IndexBuffer> indices_;
  Binding<VertexDeclaration> declaration_;
  Binding<VertexShader> shader_;

  // Per-draw working memory, kept to avoid allocations per frame.
  std::vector<RasterVertex> shaded_;
  std::vector<UINT> order_;
  std::vector<UINT> vertexList_;
  std::vector<InputFetch> fetch_;
  std::vector<D3DRECT> clearRects_;
  vs11::Machine machine_;
  Rasterizer rasterizer_;  // draws at once on the calling thread when there is no queue
  // The queue and its raster threads (see d3d9_raster_threads.h); last, so
  // that they stop before the memory they draw into goes.
  std::unique_ptr<RasterThreads> threads_;
};

// Fills the capabilities of the software adapter for a device type.
void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps);

}  // namespace d3d9
