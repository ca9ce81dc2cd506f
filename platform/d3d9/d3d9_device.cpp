/*
 * The software Direct3D object and device. The object reports one adapter, a fixed ladder of
 * full-screen modes and the formats it accepts. CreateDevice checks its flags and hands off to
 * Device::Create, which builds the swap chain, resets every state, applies the window mode and
 * starts the raster threads, in that order. A draw runs PrepareDraw (checks, input fetch list,
 * pipeline snapshot), then ShadeVertices (runs the vertex program for each vertex) and then
 * DrawAssembled, which either queues the work on RasterThreads or draws at once through
 * rasterizer_. Present, Reset, GetFrontBufferData and the pixel and depth readers call
 * FinishDrawing first, so they see every draw issued before them.
 */
#include "platform/d3d9/d3d9_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "platform/win32/win32_present.h"

namespace d3d9 {
namespace {

// One full-screen size. A non-windowed swap chain must match one of these exactly, and
// EnumAdapterModes indexes them by mode number.
struct ModeSize {
  UINT width;
  UINT height;
};

// Full-screen sizes offered for each display format: the resolution ladder.
const ModeSize kModeSizes[] = {{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
// Counted from the array, so a size added to the ladder widens GetAdapterModeCount and the
// EnumAdapterModes range along with it; the ladder shown gives 4.
constexpr UINT kModeCount = sizeof(kModeSizes) / sizeof(kModeSizes[0]);

// Every size on the ladder is offered in both formats, so GetAdapterModeCount gives 4 for either
// of them and 0 for any other.
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5; }

// The formats a back buffer may be declared in. The chain's images are created from width and
// height only, so the format does not change their storage.
bool IsBackBufferFormat(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 ||
         f == D3DFMT_X1R5G5B5;
}

// In BuildSwapChain, D16 gets 16-bit storage and the other two formats get 32-bit storage.
bool IsDepthFormat(D3DFORMAT f) {
  return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D32;
}

// Both types get the same software device; the type only shows up in the caps' DeviceType.
bool IsDeviceType(D3DDEVTYPE t) { return t == D3DDEVTYPE_HAL || t == D3DDEVTYPE_SW; }

void SetIdentity(D3DMATRIX* m) {
  std::memset(m, 0, sizeof *m);
  for (int i = 0; i < 4; ++i) m->m[i][i] = 1.0f;
}

// Only view, projection and world are kept. Any other transform, such as a texture transform, gets
// -1, and SetTransform and GetTransform refuse it.
int TransformSlot(D3DTRANSFORMSTATETYPE state) {
  switch (state) {
    case D3DTS_VIEW: return 0;
    case D3DTS_PROJECTION: return 1;
    case D3DTS_WORLD: return 2;
    default: return -1;
  }
}

// Computed in 64 bits so that 3 × a large count cannot wrap. For 10 primitives a triangle list
// needs 30 vertices and a strip or fan needs 12. Point lists and unknown types give 0, but
// PrepareDraw refuses them before this is reached.
UINT64 VerticesFor(D3DPRIMITIVETYPE type, UINT primitives) {
  const UINT64 n = primitives;
  switch (type) {
    case D3DPT_LINELIST: return 2 * n;
    case D3DPT_LINESTRIP: return n + 1;
    case D3DPT_TRIANGLELIST: return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n + 2;
    default: return 0;
  }
}

// Reads one declaration element as the four components a shader input sees.
void ReadElement(const uint8_t* p, BYTE type, float* out) {
  // Components a shorter type does not supply stay 0, and w stays 1, so a FLOAT3 position reads as
  // (x, y, z, 1).
  out[0] = 0.0f;
  out[1] = 0.0f;
  out[2] = 0.0f;
  out[3] = 1.0f;
  switch (type) {
    case D3DDECLTYPE_FLOAT1: std::memcpy(out, p, 4); break;
    case D3DDECLTYPE_FLOAT2: std::memcpy(out, p, 8); break;
    case D3DDECLTYPE_FLOAT3: std::memcpy(out, p, 12); break;
    case D3DDECLTYPE_FLOAT4: std::memcpy(out, p, 16); break;
    // The packed ARGB DWORD is spread into register order r, g, b, a, each scaled to 0..1:
    // 0x80FF0000 reads as (1, 0, 0, 0.502).
    case D3DDECLTYPE_D3DCOLOR: {
      DWORD c;
      std::memcpy(&c, p, 4);
      out[0] = static_cast<float>((c >> 16) & 0xFFu) / 255.0f;
      out[1] = static_cast<float>((c >> 8) & 0xFFu) / 255.0f;
      out[2] = static_cast<float>(c & 0xFFu) / 255.0f;
      out[3] = static_cast<float>(c >> 24) / 255.0f;
      break;
    }
    // Any other declaration type leaves the (0, 0, 0, 1) default in the register.
    default: break;
  }
}

// Clamps to [0, 1]. A NaN fails the v > 0 test and becomes 0.
inline float Saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

// Both Direct3D::GetDeviceCaps and Device::GetDeviceCaps fill from here, so the two always agree.
// Only DeviceType differs between HAL and SW.
void FillCaps(D3DDEVTYPE type, D3DCAPS9* caps) {
  *caps = D3DCAPS9{};
  caps->DeviceType = type;
  caps->AdapterOrdinal = 0;
  caps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  caps->RasterCaps = 0;
  const DWORD blends = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                       D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA |
                       D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_DESTALPHA |
                       D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                       D3DPBLENDCAPS_INVDESTCOLOR;
  caps->SrcBlendCaps = blends;
  caps->DestBlendCaps = blends;
  caps->TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR |
                            D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR |
                            D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  caps->MaxTextureWidth = kMaxTextureSize;
  caps->MaxTextureHeight = kMaxTextureSize;
  caps->TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                        D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_MULTIPLYADD;
  // The low bits of FVFCaps give the number of texture coordinate sets, which is one per stage
  // here.
  caps->FVFCaps = kMaxStages;
  caps->MaxTextureBlendStages = kMaxStages;
  caps->MaxSimultaneousTextures = kMaxStages;
  caps->MaxActiveLights = 0;
  // One stream, matching SetStreamSource, which accepts stream 0 only.
  caps->MaxStreams = 1;
  // Shader model 1.1 with vs11::kConstCount constants, the same bound SetVertexShaderConstantF
  // checks. There are no pixel shaders and no lights.
  caps->VertexShaderVersion = D3DVS_VERSION(1, 1);
  caps->MaxVertexShaderConst = vs11::kConstCount;
  caps->PixelShaderVersion = 0;
}

// ---- The Direct3D object ---------------------------------------------------------------

HRESULT Direct3D::GetAdapterIdentifier(UINT adapter, DWORD flags,
                                       D3DADAPTER_IDENTIFIER9* identifier) {
  if (adapter != 0 || !identifier) return D3DERR_INVALIDCALL;
  *identifier = D3DADAPTER_IDENTIFIER9{};
  std::snprintf(identifier->Driver, sizeof identifier->Driver, "%s", "mvd3d9");
  std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                "Morvane software rasteriser");
  std::snprintf(identifier->DeviceName, sizeof identifier->DeviceName, "%s", "\\\\.\\DISPLAY1");
  identifier->WHQLLevel = 1;
  return D3D_OK;
}

UINT Direct3D::GetAdapterModeCount(UINT adapter, D3DFORMAT format) {
  // Any other adapter or format reports 0 modes, so an enumeration loop over it ends at once.
  if (adapter != 0 || !IsDisplayFormat(format)) return 0;
  return kModeCount;
}

HRESULT Direct3D::EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode,
                                   D3DDISPLAYMODE* displayMode) {
  // The mode number indexes the ladder: mode 2 is 1280×960, returned in the format asked for.
  if (adapter != 0 || !displayMode || !IsDisplayFormat(format) || mode >= kModeCount)
    return D3DERR_INVALIDCALL;
  displayMode->Width = kModeSizes[mode].width;
  displayMode->Height = kModeSizes[mode].height;
  displayMode->RefreshRate = kRefreshRate;
  displayMode->Format = format;
  return D3D_OK;
}

HRESULT Direct3D::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) {
  if (adapter != 0 || !displayMode) return D3DERR_INVALIDCALL;
  // The desktop mode is a constant and does not depend on whether any device exists or is in full
  // screen.
  displayMode->Width = kDesktopWidth;
  displayMode->Height = kDesktopHeight;
  displayMode->RefreshRate = kRefreshRate;
  displayMode->Format = kDesktopFormat;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (!IsDeviceType(type)) return D3DERR_NOTAVAILABLE;
  // Windowed, the adapter format must be the desktop format and the back buffer may be in any
  // listed back-buffer format.
  if (windowed) {
    if (adapterFormat != kDesktopFormat) return D3DERR_NOTAVAILABLE;
    return IsBackBufferFormat(backBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  // In full screen the back buffer must be in the display format itself, so an R5G6B5 adapter with
  // an X8R8G8B8 back buffer is refused.
  if (!IsDisplayFormat(adapterFormat) || adapterFormat != backBufferFormat)
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                    DWORD usage, D3DRESOURCETYPE resourceType,
                                    D3DFORMAT checkFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (!IsDeviceType(type) || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // A depth usage is only offered for a surface in one of the three depth formats.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return resourceType == D3DRTYPE_SURFACE && IsDepthFormat(checkFormat) ? D3D_OK
                                                                          : D3DERR_NOTAVAILABLE;
  // Textures and surfaces come only in the two 32-bit formats. Volumes, cubes and buffers are not
  // offered at all.
  if (resourceType == D3DRTYPE_TEXTURE || resourceType == D3DRTYPE_SURFACE)
    return checkFormat == D3DFMT_A8R8G8B8 || checkFormat == D3DFMT_X8R8G8B8
               ? D3D_OK
               : D3DERR_NOTAVAILABLE;
  return D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat,
                                         D3DFORMAT depthStencilFormat) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  // Any listed back-buffer format pairs with any of the three depth formats.
  if (!IsDeviceType(type) || !IsDisplayFormat(adapterFormat) ||
      !IsBackBufferFormat(renderTargetFormat) || !IsDepthFormat(depthStencilFormat))
    return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT Direct3D::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (!IsDeviceType(type)) return D3DERR_NOTAVAILABLE;
  FillCaps(type, caps);
  return D3D_OK;
}

HRESULT Direct3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS* params,
                               IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (adapter != 0 || !params) return D3DERR_INVALIDCALL;
  if (!IsDeviceType(type)) return D3DERR_NOTAVAILABLE;
  // Exactly one kind of vertex processing must be asked for.
  const DWORD processing = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                            D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                            D3DCREATE_MIXED_VERTEXPROCESSING);
  // For example, software and hardware flags together give a mask equal to neither, and no flag
  // gives 0; both are refused.
  if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
      processing != D3DCREATE_MIXED_VERTEXPROCESSING)
    return D3DERR_INVALIDCALL;
  HRESULT result = D3D_OK;
  // Create writes its own failure code, such as E_OUTOFMEMORY or D3DERR_INVALIDCALL, into result.
  Device* created = Device::Create(type, focusWindow, params, &result);
  if (!created) return result;
  *device = created;
  return D3D_OK;
}

// ---- Device creation, reset and presentation ------------------------------------------------

HRESULT Device::BuildSwapChain(D3DPRESENT_PARAMETERS* params, SwapChain* chain) {
  // Checks the parameters, fills in defaults and builds a complete new chain on the side. Only on
  // success are the completed parameters written back and the chain moved in. A failure leaves
  // both *params and *chain untouched, so Reset keeps running on the old chain.
  if (!params) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS p = *params;
  // At most one back buffer, no multisampling, and a swap effect from DISCARD to COPY.
  if (p.BackBufferCount > 1 || p.MultiSampleType != D3DMULTISAMPLE_NONE ||
      p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY)
    return D3DERR_INVALIDCALL;
  // A count of 0 means 1, and the caller sees the 1 in its parameters.
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.Windowed) {
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = kDesktopFormat;
    if (!IsBackBufferFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
    // There is no window size to take a missing size from.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0 ||
        p.BackBufferWidth > kMaxBackBufferSize || p.BackBufferHeight > kMaxBackBufferSize)
      return D3DERR_INVALIDCALL;
  } else {
    // In full screen the size must be exactly a ladder size: 1024×768 passes, 1024×600 is refused.
    bool listed = false;
    for (const ModeSize& m : kModeSizes)
      listed = listed || (m.width == p.BackBufferWidth && m.height == p.BackBufferHeight);
    if (!listed || !IsDisplayFormat(p.BackBufferFormat)) return D3DERR_INVALIDCALL;
  }
  if (p.EnableAutoDepthStencil && !IsDepthFormat(p.AutoDepthStencilFormat))
    return D3DERR_INVALIDCALL;

  SwapChain next;
  next.params = p;
  next.back = Image::Create(p.BackBufferWidth, p.BackBufferHeight);
  next.front = Image::Create(p.BackBufferWidth, p.BackBufferHeight);
  // The front image has the back image's size; it holds the last presented frame.
  if (!next.back || !next.front) return E_OUTOFMEMORY;
  if (p.EnableAutoDepthStencil) {
    // Multiplied in size_t so that large windowed sizes cannot overflow a UINT.
    const size_t count = size_t{p.BackBufferWidth} * p.BackBufferHeight;
    // A float depth carries 24 bits, so D32 keeps the precision of D24X8;
    // D16 is stored in 16 bits.
    if (p.AutoDepthStencilFormat == D3DFMT_D16) {
      next.depth16.reset(new (std::nothrow) uint16_t[count]);
      if (!next.depth16) return E_OUTOFMEMORY;
      // depthScale is the stored value of depth 1.0. The buffer starts at the far value, so the
      // first LESSEQUAL test passes everywhere.
      next.depthScale = 65535.0f;
      std::fill(next.depth16.get(), next.depth16.get() + count, uint16_t{65535});
    } else {
      next.depth.reset(new (std::nothrow) uint32_t[count]);
      if (!next.depth) return E_OUTOFMEMORY;
      // 2^24 − 1. The 32-bit buffer holds 24-bit depths, and Clear rounds z × this scale.
      next.depthScale = 16777215.0f;
      std::fill(next.depth.get(), next.depth.get() + count,
                static_cast<uint32_t>(next.depthScale));
    }
  }
  *params = p;
  *chain = std::move(next);
  return D3D_OK;
}

// The unique_ptr frees the device if the swap chain cannot be built, and it is released only after
// every step has run. ResetStates needs the chain's parameters (depth enable, viewport size), and
// StartThreads needs the back buffer's height.
Device* Device::Create(D3DDEVTYPE type, HWND focusWindow, D3DPRESENT_PARAMETERS* params,
                       HRESULT* result) {
  std::unique_ptr<Device> device(new (std::nothrow) Device(type, focusWindow));
  if (!device) {
    *result = E_OUTOFMEMORY;
    return nullptr;
  }
  *result = BuildSwapChain(params, &device->chain_);
  if (FAILED(*result)) return nullptr;
  device->ResetStates();
  device->ApplyWindowMode();
  device->StartThreads();
  return device.release();
}

// Returns every state to its default, at creation and on each Reset. The Z test is on only when
// the chain has an automatic depth buffer.
void Device::ResetStates() {
  std::memset(renderStates_, 0, sizeof renderStates_);
  renderStates_[D3DRS_ZENABLE] = chain_.params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
  renderStates_[D3DRS_ALPHATESTENABLE] = FALSE;
  renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
  renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
  renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
  renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
  renderStates_[D3DRS_ALPHAREF] = 0;
  renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  renderStates_[D3DRS_ALPHABLENDENABLE] = FALSE;
  renderStates_[D3DRS_LIGHTING] = TRUE;

  for (int s = 0; s < kMaxStages; ++s) {
    DWORD* st = stageStates_[s];
    std::memset(st, 0, sizeof stageStates_[s]);
    // Stage 0 modulates texture by current colour and all later stages are disabled, so by default
    // BuildPipeline's stage walk stops after stage 0.
    st[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    st[D3DTSS_COLORARG0] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAARG0] = D3DTA_CURRENT;
    // Each stage starts out reading the texture coordinate set of its own number.
    st[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);

    DWORD* sm = samplerStates_[s];
    std::memset(sm, 0, sizeof samplerStates_[s]);
    sm[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
    sm[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    sm[3] = D3DTADDRESS_WRAP;  // ADDRESSW
    sm[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
    sm[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    sm[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
    sm[10] = 1;  // MAXANISOTROPY

    // Unbinding here is where bound resources whose count already reached 0 are freed on a reset,
    // as d3d9.h's lifetime rules describe.
    textures_[s].Set(nullptr);
  }
  for (D3DMATRIX& m : transforms_) SetIdentity(&m);
  std::memset(constants_, 0, sizeof constants_);
  // The viewport covers the whole back buffer with a depth range of 0 to 1.
  viewport_ = D3DVIEWPORT9{0, 0, chain_.params.BackBufferWidth, chain_.params.BackBufferHeight,
                           0.0f, 1.0f};
  stream_.Set(nullptr);
  streamOffset_ = 0;
  streamStride_ = 0;
  indices_.Set(nullptr);
  declaration_.Set(nullptr);
  shader_.Set(nullptr);
  // A reset ends any open scene, so a draw needs a new BeginScene.
  inScene_ = false;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  FillCaps(type_, caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) {
  if (swapChain != 0 || !mode) return D3DERR_INVALIDCALL;
  // Windowed, the display is the desktop. In full screen the chain's size and format are the mode,
  // and GetFrontBufferData sizes its target from this.
  if (chain_.params.Windowed) {
    mode->Width = kDesktopWidth;
    mode->Height = kDesktopHeight;
    mode->Format = kDesktopFormat;
  } else {
    mode->Width = chain_.params.BackBufferWidth;
    mode->Height = chain_.params.BackBufferHeight;
    mode->Format = chain_.params.BackBufferFormat;
  }
  mode->RefreshRate = kRefreshRate;
  return D3D_OK;
}

// FinishDrawing comes first so queued drawing into the old buffers is complete. A failed build
// returns with the old chain and states as they were. The threads are dropped before the chain is
// replaced because they were built for the old back buffer's height.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* params) {
  FinishDrawing();
  SwapChain next;
  HRESULT hr = BuildSwapChain(params, &next);
  if (FAILED(hr)) return hr;
  threads_.reset();
  chain_ = std::move(next);
  ResetStates();
  ApplyWindowMode();
  StartThreads();
  return D3D_OK;
}

// When ImmediateDrawing() holds, threads_ stays null and every draw and clear runs on the calling
// thread through rasterizer_. Otherwise the queue gets the thread count and the back buffer's
// height.
void Device::StartThreads() {
  threads_.reset();
  if (ImmediateDrawing()) return;
  const int threads = RasterThreadCount();
  // Without the memory or threads for the queue the device draws each
  // primitive at once on the calling thread.
  try {
    threads_ = std::make_unique<RasterThreads>(threads, static_cast<int>(chain_.back->height),
                                               !RasterThreadsSet());
  } catch (const std::exception&) {
    threads_.reset();
  }
}

// Gives back its place only to a window this device made full-screen.
Device::~Device() {
  if (fullScreenWindow_) w32SetFullScreen(fullScreenWindow_, false);
}

HWND Device::DeviceWindow() const {
  return chain_.params.hDeviceWindow ? chain_.params.hDeviceWindow : focusWindow_;
}

// A window that leaves full screen, or is replaced by another device window, is given back its
// place first. The new window is remembered only when w32SetFullScreen succeeds, so the destructor
// and later resets only undo changes this device made.
void Device::ApplyWindowMode() {
  const HWND window = DeviceWindow();
  if (fullScreenWindow_ && (chain_.params.Windowed || fullScreenWindow_ != window)) {
    w32SetFullScreen(fullScreenWindow_, false);
    fullScreenWindow_ = nullptr;
  }
  // Without a window of the stand-in (headless tests) full screen is only
  // the swap chain's state.
  if (!chain_.params.Windowed && window && w32SetFullScreen(window, true))
    fullScreenWindow_ = window;
}

HRESULT Device::Present(const RECT* source, const RECT* dest, HWND destWindowOverride,
                        const RGNDATA* dirtyRegion) {
  // Waits for queued drawing so the frame shown holds every draw. source, dest and dirtyRegion are
  // not read.
  FinishDrawing();
  Image& back = *chain_.back;
  Image& front = *chain_.front;
  if (chain_.params.SwapEffect == D3DSWAPEFFECT_COPY) {
    // The back buffer keeps its picture.
    std::memcpy(front.pixels.get(), back.pixels.get(),
                size_t{back.width} * back.height * sizeof(uint32_t));
  } else {
    // Discard and flip leave the back buffer's content open: the buffers
    // change places (the surface of the back buffer stays the back buffer),
    // which is flipping with one back buffer.
    std::swap(back.pixels, front.pixels);
  }
  // Until the first Present, GetFrontBufferData returns an all-black frame.
  chain_.presented = true;
  const HWND window = destWindowOverride ? destWindowOverride : DeviceWindow();
  // A window that cannot show it (or none at all) simply shows nothing.
  if (window)
    w32PresentFrame(window, static_cast<int>(front.width), static_cast<int>(front.height),
                    static_cast<int>(front.width * 4), front.pixels.get());
  return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                              IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO)
    return D3DERR_INVALIDCALL;
  // Each call makes a new surface over the chain's back image. Present swaps the pixel arrays
  // inside the images rather than the images themselves, so the surface stays the back buffer
  // across presents.
  Surface* s = new (std::nothrow)
      Surface(chain_.back, chain_.params.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
  if (!s) return E_OUTOFMEMORY;
  *surface = s;
  return D3D_OK;
}

HRESULT Device::GetFrontBufferData(UINT swapChain, IDirect3DSurface9* surface) {
  // The target must be a surface of this device in A8R8G8B8 and exactly the display mode's size.
  // Windowed, that size is the desktop's, not the back buffer's.
  Surface* target = dynamic_cast<Surface*>(surface);
  if (swapChain != 0 || !target || target->format() != D3DFMT_A8R8G8B8)
    return D3DERR_INVALIDCALL;
  D3DDISPLAYMODE mode;
  GetDisplayMode(0, &mode);
  Image& out = target->image();
  if (out.width != mode.Width || out.height != mode.Height) return D3DERR_INVALIDCALL;
  // The surface written may be one that queued drawing uses.
  FinishDrawing();
  // What the screen shows: the last frame at the top left, black elsewhere.
  std::fill(out.pixels.get(), out.pixels.get() + size_t{out.width} * out.height, 0xFF000000u);
  if (chain_.presented) {
    const Image& front = *chain_.front;
    // A back buffer smaller than the mode fills the top left; a larger one is cut to the target.
    const UINT w = std::min(front.width, out.width), h = std::min(front.height, out.height);
    for (UINT y = 0; y < h; ++y) {
      const uint32_t* src = front.pixels.get() + size_t{y} * front.width;
      uint32_t* dst = out.pixels.get() + size_t{y} * out.width;
      // Alpha is forced opaque whatever the back buffer's alpha was.
      for (UINT x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
    }
  }
  return D3D_OK;
}

// ---- Resource creation ---------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                              HANDLE* sharedHandle) {
  // Shared handles are not supported: a non-null sharedHandle is refused.
  if (!texture || sharedHandle) return D3DERR_INVALIDCALL;
  HRESULT hr;
  *texture = Texture::Create(width, height, levels, usage, format, pool, &hr);
  return hr;
}

HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
  if (!buffer || sharedHandle) return D3DERR_INVALIDCALL;
  HRESULT hr;
  *buffer = VertexBuffer::Create(length, usage, fvf, pool, &hr);
  return hr;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
  if (!buffer || sharedHandle) return D3DERR_INVALIDCALL;
  HRESULT hr;
  *buffer = IndexBuffer::Create(length, usage, format, pool, &hr);
  return hr;
}

HRESULT Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DSurface9** surface,
                                            HANDLE* sharedHandle) {
  if (!surface || sharedHandle) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // Offscreen surfaces come only in the two 32-bit formats and only in the default, system-memory
  // and scratch pools.
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH)
    return D3DERR_INVALIDCALL;
  // The same size limit as a windowed back buffer.
  if (width == 0 || height == 0 || width > kMaxBackBufferSize || height > kMaxBackBufferSize)
    return D3DERR_INVALIDCALL;
  std::shared_ptr<Image> image = Image::Create(width, height);
  if (!image) return E_OUTOFMEMORY;
  Surface* s = new (std::nothrow) Surface(std::move(image), format, 0, pool);
  if (!s) return E_OUTOFMEMORY;
  *surface = s;
  return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                        IDirect3DVertexDeclaration9** declaration) {
  if (!declaration) return D3DERR_INVALIDCALL;
  HRESULT hr;
  *declaration = VertexDeclaration::Create(elements, &hr);
  return hr;
}

HRESULT Device::CreateVertexShader(const DWORD* code, IDirect3DVertexShader9** shader) {
  if (!shader) return D3DERR_INVALIDCALL;
  *shader = nullptr;
  vs11::Program program;
  // Code that vs11::Decode refuses gives D3DERR_INVALIDCALL, and no shader object is made.
  if (!vs11::Decode(code, &program)) return D3DERR_INVALIDCALL;
  VertexShader* s = new (std::nothrow) VertexShader(std::move(program));
  if (!s) return E_OUTOFMEMORY;
  *shader = s;
  return D3D_OK;
}

// ---- Frame -------------------------------------------------------------------------------

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
  const DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  // At least one of the three known flags must be given and nothing else: TARGET|ZBUFFER passes, 0
  // is refused.
  if ((flags & known) == 0 || (flags & ~known)) return D3DERR_INVALIDCALL;
  if (flags & D3DCLEAR_STENCIL) return D3DERR_INVALIDCALL;  // no stencil formats
  // A Z clear needs a depth buffer of either width.
  if ((flags & D3DCLEAR_ZBUFFER) && !chain_.depth && !chain_.depth16) return D3DERR_INVALIDCALL;
  if (count > 0 && !rects) return D3DERR_INVALIDCALL;
  // Written as a negated range so that a NaN z is refused as well.
  if (!(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;

  Image& back = *chain_.back;
  // Rounded to the stored scale: z 1.0 gives 16777215 in a 32-bit buffer, and z 0.5 gives 32768 in
  // a D16 buffer.
  const uint32_t depth = static_cast<uint32_t>(z * chain_.depthScale + 0.5f);
  // job.rects points into this member vector, so the rectangles outlive the lambda and the locals
  // of this call.
  clearRects_.clear();
  auto clearArea = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
    // Clears stay inside the viewport; an empty or inverted rectangle
    // clears nothing.
    x0 = std::max<LONG>(x0, static_cast<LONG>(viewport_.X));
    y0 = std::max<LONG>(y0, static_cast<LONG>(viewport_.Y));
    x1 = std::min<LONG>(x1, static_cast<LONG>(viewport_.X + viewport_.Width));
    y1 = std::min<LONG>(y1, static_cast<LONG>(viewport_.Y + viewport_.Height));
    if (x0 < x1 && y0 < y1) clearRects_.push_back(D3DRECT{x0, y0, x1, y1});
  };
  if (count == 0) {
    clearArea(0, 0, static_cast<LONG>(back.width), static_cast<LONG>(back.height));
  } else {
    for (DWORD i = 0; i < count; ++i) clearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  }
  // When nothing is left after clipping, the call succeeds without making a job.
  if (clearRects_.empty()) return D3D_OK;
  ClearJob job;
  // Only the buffers the flags name are handed to the job; the other pointer stays null.
  job.color = (flags & D3DCLEAR_TARGET) ? back.pixels.get() : nullptr;
  if (chain_.depth16) {
    job.depth = (flags & D3DCLEAR_ZBUFFER) ? chain_.depth16.get() : nullptr;
    job.depthBytes = 2;
  } else {
    job.depth = (flags & D3DCLEAR_ZBUFFER) ? chain_.depth.get() : nullptr;
    job.depthBytes = 4;
  }
  job.width = static_cast<int>(back.width);
  job.colorValue = color;
  job.depthValue = depth;
  job.rects = clearRects_.data();
  job.rectCount = static_cast<DWORD>(clearRects_.size());
  if (threads_)
    threads_->Clear(job);
  else
    RunClear(job, [](int) { return true; });
  return D3D_OK;
}

HRESULT Device::BeginScene() {
  // The scene is only a flag: a nested BeginScene or an unmatched EndScene fails, and PrepareDraw
  // refuses draws outside a scene.
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT Device::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// ---- States ------------------------------------------------------------------------------

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  const D3DVIEWPORT9& v = *viewport;
  // The viewport must lie inside the back buffer. The sums are 64-bit so they cannot wrap: X 700
  // with Width 200 on an 800-wide buffer is refused. The negated depth tests also refuse NaN.
  if (v.Width == 0 || v.Height == 0 || UINT64{v.X} + v.Width > chain_.back->width ||
      UINT64{v.Y} + v.Height > chain_.back->height || !(v.MinZ >= 0.0f && v.MinZ <= 1.0f) ||
      !(v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
    return D3DERR_INVALIDCALL;
  viewport_ = v;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) {
  if (!viewport) return D3DERR_INVALIDCALL;
  *viewport = viewport_;
  return D3D_OK;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  int slot = TransformSlot(state);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  transforms_[slot] = *matrix;
  return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  int slot = TransformSlot(state);
  if (slot < 0 || !matrix) return D3DERR_INVALIDCALL;
  *matrix = transforms_[slot];
  return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  // State 0 and indices past the table are refused. Any value is stored as given; BuildPipeline
  // decides how it is read.
  if (state == 0 || state >= kRenderStateCount) return D3DERR_INVALIDCALL;
  renderStates_[state] = value;
  return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state == 0 || state >= kRenderStateCount || !value) return D3DERR_INVALIDCALL;
  *value = renderStates_[state];
  return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  if (stage >= static_cast<DWORD>(kMaxStages) || type == 0 || type >= kStageStateCount)
    return D3DERR_INVALIDCALL;
  stageStates_[stage][type] = value;
  return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  if (stage >= static_cast<DWORD>(kMaxStages) || type == 0 || type >= kStageStateCount || !value)
    return D3DERR_INVALIDCALL;
  *value = stageStates_[stage][type];
  return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  if (sampler >= static_cast<DWORD>(kMaxStages) || type == 0 || type >= kSamplerStateCount)
    return D3DERR_INVALIDCALL;
  samplerStates_[sampler][type] = value;
  return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  if (sampler >= static_cast<DWORD>(kMaxStages) || type == 0 || type >= kSamplerStateCount ||
      !value)
    return D3DERR_INVALIDCALL;
  *value = samplerStates_[sampler][type];
  return D3D_OK;
}

HRESULT Device::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  // Only textures made by this device pass the cast. Null unbinds the stage.
  if (stage >= static_cast<DWORD>(kMaxStages)) return D3DERR_INVALIDCALL;
  Texture* t = nullptr;
  if (texture) {
    t = dynamic_cast<Texture*>(texture);
    if (!t) return D3DERR_INVALIDCALL;
  }
  textures_[stage].Set(t);
  return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  VertexDeclaration* d = nullptr;
  if (declaration) {
    d = dynamic_cast<VertexDeclaration*>(declaration);
    if (!d) return D3DERR_INVALIDCALL;
  }
  declaration_.Set(d);
  return D3D_OK;
}

HRESULT Device::SetVertexShader(IDirect3DVertexShader9* shader) {
  VertexShader* s = nullptr;
  if (shader) {
    s = dynamic_cast<VertexShader*>(shader);
    if (!s) return D3DERR_INVALIDCALL;
  }
  shader_.Set(s);
  return D3D_OK;
}

HRESULT Device::SetVertexShaderConstantF(UINT startRegister, const float* data,
                                         UINT vector4fCount) {
  // The sum is 64-bit so that a huge start cannot wrap past the bound. A count of 0 needs no data.
  if (UINT64{startRegister} + vector4fCount > vs11::kConstCount || (vector4fCount && !data))
    return D3DERR_INVALIDCALL;
  std::memcpy(constants_[startRegister], data, sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT Device::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  if (UINT64{startRegister} + vector4fCount > vs11::kConstCount || (vector4fCount && !data))
    return D3DERR_INVALIDCALL;
  std::memcpy(data, constants_[startRegister], sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset,
                                UINT stride) {
  if (stream != 0) return D3DERR_INVALIDCALL;
  VertexBuffer* b = nullptr;
  if (buffer) {
    b = dynamic_cast<VertexBuffer*>(buffer);
    if (!b) return D3DERR_INVALIDCALL;
  }
  stream_.Set(b);
  // Unbinding the stream also zeroes the offset and stride, so the next draw is refused until a
  // stream is bound.
  streamOffset_ = b ? offset : 0;
  streamStride_ = b ? stride : 0;
  return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* buffer) {
  IndexBuffer* b = nullptr;
  if (buffer) {
    b = dynamic_cast<IndexBuffer*>(buffer);
    if (!b) return D3DERR_INVALIDCALL;
  }
  indices_.Set(b);
  return D3D_OK;
}

// ---- Drawing -----------------------------------------------------------------------------

void Device::BuildPipeline(PipelineSetup* setup) const {
  PipelineSetup& p = *setup;
  Image& back = *chain_.back;
  p.target.color = back.pixels.get();
  p.target.width = static_cast<int>(back.width);
  p.target.height = static_cast<int>(back.height);
  p.target.depth = chain_.depth.get();
  p.target.depth16 = chain_.depth16.get();
  p.target.depthScale = chain_.depthScale;
  p.viewportX = static_cast<int>(viewport_.X);
  p.viewportY = static_cast<int>(viewport_.Y);
  p.viewportWidth = static_cast<int>(viewport_.Width);
  p.viewportHeight = static_cast<int>(viewport_.Height);
  p.minZ = viewport_.MinZ;
  p.maxZ = viewport_.MaxZ;
  // W-buffering is not offered; a request for it gets the Z-buffer.
  p.depthTest = renderStates_[D3DRS_ZENABLE] != D3DZB_FALSE;
  p.depthWrite = renderStates_[D3DRS_ZWRITEENABLE] != FALSE;
  p.depthFunc = renderStates_[D3DRS_ZFUNC];
  p.alphaTest = renderStates_[D3DRS_ALPHATESTENABLE] != FALSE;
  p.alphaFunc = renderStates_[D3DRS_ALPHAFUNC];
  // Only the low 8 bits of the alpha reference take part in the test.
  p.alphaRef = static_cast<int>(renderStates_[D3DRS_ALPHAREF] & 0xFFu);
  p.blend = renderStates_[D3DRS_ALPHABLENDENABLE] != FALSE;
  p.srcBlend = renderStates_[D3DRS_SRCBLEND];
  p.destBlend = renderStates_[D3DRS_DESTBLEND];
  p.cullMode = renderStates_[D3DRS_CULLMODE];

  p.stageCount = 0;
  for (int s = 0; s < kMaxStages; ++s) {
    const DWORD* st = stageStates_[s];
    // Counts only the leading enabled stages: if stage 1 is disabled, stage 2 is not used even
    // when it is enabled.
    if (st[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    StageSetup& stage = p.stages[s];
    stage.colorOp = st[D3DTSS_COLOROP];
    stage.colorArg[0] = st[D3DTSS_COLORARG0];
    stage.colorArg[1] = st[D3DTSS_COLORARG1];
    stage.colorArg[2] = st[D3DTSS_COLORARG2];
    stage.alphaOp = st[D3DTSS_ALPHAOP];
    stage.alphaArg[0] = st[D3DTSS_ALPHAARG0];
    stage.alphaArg[1] = st[D3DTSS_ALPHAARG1];
    stage.alphaArg[2] = st[D3DTSS_ALPHAARG2];

    SamplerSetup& sampler = stage.sampler;
    const DWORD* sm = samplerStates_[s];
    const Texture* texture = textures_[s].Get();
    sampler.levelCount = texture ? texture->levelCount() : 0;
    // Level pointers are copied into the setup, so the sampler reads the texture's levels as they
    // are when the draw is prepared.
    for (int l = 0; l < sampler.levelCount; ++l) sampler.levels[l] = texture->level(l);
    sampler.alphaOr = texture ? texture->alphaOr() : 0;
    // Border and mirror-once addressing read as clamp, mirror as wrap.
    sampler.clampU = sm[D3DSAMP_ADDRESSU] >= D3DTADDRESS_CLAMP;
    sampler.clampV = sm[D3DSAMP_ADDRESSV] >= D3DTADDRESS_CLAMP;
    sampler.magFilter = sm[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    sampler.minFilter = sm[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    // Linear and anything above it becomes linear, point stays point, and any other value turns
    // mipmapping off.
    sampler.mipFilter = sm[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR
                            ? D3DTEXF_LINEAR
                            : (sm[D3DSAMP_MIPFILTER] == D3DTEXF_POINT ? D3DTEXF_POINT
                                                                      : D3DTEXF_NONE);
    float bias;
    // The bias is a float stored in the DWORD's bits. A NaN (bias != bias) or a value outside ±16
    // falls back to 0.
    std::memcpy(&bias, &sm[D3DSAMP_MIPMAPLODBIAS], 4);
    sampler.lodBias = bias == bias && bias > -16.0f && bias < 16.0f ? bias : 0.0f;
    p.stageCount = s + 1;
  }
}

// Must run before ShadeVertices: it loads the constants, sets the input defaults and builds
// fetch_, which maps each shader input to its declaration element. It also starts the draw on the
// threads or the rasterizer.
HRESULT Device::PrepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT64* vertexCount) {
  if (!inScene_) return D3DERR_INVALIDCALL;
  if (type < D3DPT_LINELIST || type > D3DPT_TRIANGLEFAN) return D3DERR_INVALIDCALL;
  if (primitiveCount == 0 || primitiveCount > kMaxPrimitiveCount) return D3DERR_INVALIDCALL;
  // There is no fixed-function pipeline: draws need a shader and a declaration.
  const VertexShader* shader = shader_.Get();
  const VertexDeclaration* decl = declaration_.Get();
  if (!shader || !decl || !stream_.Get()) return D3DERR_INVALIDCALL;
  // The stride must cover the declaration's extent, so every element read of a vertex stays inside
  // that vertex.
  if (streamStride_ == 0 || streamStride_ < decl->extent()) return D3DERR_INVALIDCALL;
  *vertexCount = VerticesFor(type, primitiveCount);

  const vs11::Program& program = shader->program();
  machine_.LoadConstants(constants_, program);
  // All inputs start at 0. Fed inputs are overwritten for each vertex, and unfed ones get w = 1
  // below.
  std::memset(machine_.reg[vs11::kRegInput], 0, sizeof(float) * 4 * vs11::kInputCount);
  fetch_.clear();
  for (const vs11::InputBinding& in : program.inputs) {
    const D3DVERTEXELEMENT9* found = nullptr;
    for (const D3DVERTEXELEMENT9& e : decl->elements()) {
      // A shader input of POSITION is also fed by a POSITIONT element, provided the usage index
      // matches.
      bool sameUsage = e.Usage == in.usage ||
                       (in.usage == D3DDECLUSAGE_POSITION && e.Usage == D3DDECLUSAGE_POSITIONT);
      if (sameUsage && e.UsageIndex == in.usageIndex) {
        found = &e;
        break;
      }
    }
    const int reg = vs11::kRegInput + in.reg;
    if (found) {
      fetch_.push_back({reg, found->Offset, found->Type});
    } else {
      // An input the declaration does not feed reads (0, 0, 0, 1).
      machine_.reg[reg][3] = 1.0f;
    }
  }
  PipelineSetup setup;
  BuildPipeline(&setup);
  if (threads_) {
    Texture* sampled[kMaxStages];
    for (int s = 0; s < setup.stageCount; ++s) sampled[s] = textures_[s].Get();
    // Along with the setup, the threads receive the textures bound to the active stages.
    threads_->Begin(setup, decl->pretransformed(), sampled, setup.stageCount);
  } else {
    rasterizer_.Begin(setup, decl->pretransformed());
  }
  return D3D_OK;
}

// For each vertex, takes the index from the list or uses first + i, fetches its elements, runs the
// program and fills a RasterVertex. f[0..3] is the position, taken raw from a POSITIONT element
// rather than from the shader. f[4..7] is the colour in b, g, r, a order, each clamped. f[8 + 2s]
// and f[9 + 2s] are the u and v of stage s.
void Device::ShadeVertices(const UINT* vertexIndices, size_t count, size_t first) {
  const VertexBuffer& vb = *stream_.Get();
  const VertexDeclaration& decl = *declaration_.Get();
  const vs11::Program& program = shader_.Get()->program();
  const uint8_t* base = vb.memory().bytes() + streamOffset_;
  int positionT = -1;
  // If several POSITIONT elements exist, the last one wins.
  for (const D3DVERTEXELEMENT9& e : decl.elements())
    if (e.Usage == D3DDECLUSAGE_POSITIONT) positionT = e.Offset;
  int texSource[kMaxStages];
  // Only the low 3 bits of TEXCOORDINDEX choose the output texture register; higher flag bits are
  // dropped. Stage 1 with index 0 reads oT0.
  for (int s = 0; s < kMaxStages; ++s)
    texSource[s] = vs11::kRegOutTex + static_cast<int>(stageStates_[s][D3DTSS_TEXCOORDINDEX] & 7u);

  shaded_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t index = vertexIndices ? vertexIndices[i] : first + i;
    const uint8_t* vertex = base + index * streamStride_;
    machine_.ClearForVertex();
    for (const InputFetch& f : fetch_) ReadElement(vertex + f.offset, f.type, machine_.reg[f.reg]);
    machine_.Run(program);

    RasterVertex& out = shaded_[i];
    if (positionT >= 0) {
      std::memcpy(out.f, vertex + positionT, 16);
    } else {
      std::memcpy(out.f, machine_.reg[vs11::kRegOutPos], 16);
    }
    const float* d = machine_.reg[vs11::kRegOutColor];
    // The components are swapped: a shader colour of (1, 0.5, 0, 2) is stored as 0, 0.5, 1, 1.
    out.f[4] = Saturate(d[2]);
    out.f[5] = Saturate(d[1]);
    out.f[6] = Saturate(d[0]);
    out.f[7] = Saturate(d[3]);
    for (int s = 0; s < kMaxStages; ++s) {
      out.f[8 + 2 * s] = machine_.reg[texSource[s]][0];
      out.f[9 + 2 * s] = machine_.reg[texSource[s]][1];
    }
  }
}

void Device::DrawAssembled(D3DPRIMITIVETYPE type, UINT primitiveCount, const UINT* order) {
  // With no order, the shaded vertices are used in sequence. Otherwise order_ indexes shaded_ for
  // each vertex the primitives use.
  if (threads_)
    threads_->Draw(type, primitiveCount, shaded_.data(), shaded_.size(), order,
                   order ? order_.size() : 0);
  else
    AssemblePrimitives(&rasterizer_, type, primitiveCount, shaded_.data(), order);
}

// Waits for drawing, then returns each depth widened to 32 bits in row order. The result is empty
// when there is no depth buffer.
std::vector<uint32_t> Device::DepthValues() {
  FinishDrawing();
  std::vector<uint32_t> values;
  if (!chain_.depth && !chain_.depth16) return values;
  const size_t count = size_t{chain_.back->width} * chain_.back->height;
  values.reserve(count);
  for (size_t i = 0; i < count; ++i)
    values.push_back(chain_.depth16 ? chain_.depth16[i] : chain_.depth[i]);
  return values;
}

// Sums the immediate rasterizer's count and the threads' count, since either may have drawn since
// the last reset.
uint64_t Device::filledPixels() {
  FinishDrawing();
  return rasterizer_.pixelsWritten() + (threads_ ? threads_->pixelsWritten() : 0);
}

uint64_t Device::coveredPixels() {
  FinishDrawing();
  return rasterizer_.pixelsCovered() + (threads_ ? threads_->pixelsCovered() : 0);
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  UINT64 vertexCount = 0;
  HRESULT hr = PrepareDraw(type, primitiveCount, &vertexCount);
  if (FAILED(hr)) return hr;
  const UINT size = stream_.Get()->memory().size();
  // The number of whole vertices after the offset; an offset at or past the end gives 0. Size
  // 1000, offset 40, stride 32 gives 30.
  const UINT64 capacity = streamOffset_ >= size ? 0 : (size - streamOffset_) / streamStride_;
  // Starting at vertex 10, a 10-triangle list needs 30 vertices: 40 > 30, so the draw is refused.
  if (UINT64{startVertex} + vertexCount > capacity) return D3DERR_INVALIDCALL;
  ShadeVertices(nullptr, static_cast<size_t>(vertexCount), startVertex);
  DrawAssembled(type, primitiveCount, nullptr);
  return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex,
                                     UINT minVertexIndex, UINT numVertices, UINT startIndex,
                                     UINT primitiveCount) {
  // minVertexIndex and numVertices are hints only: every index is checked.
  UINT64 indexCount = 0;
  HRESULT hr = PrepareDraw(type, primitiveCount, &indexCount);
  if (FAILED(hr)) return hr;
  const IndexBuffer* ib = indices_.Get();
  if (!ib) return D3DERR_INVALIDCALL;
  const UINT indexSize = ib->indexSize();
  // Every index read must lie in the buffer: a 600-byte 16-bit buffer holds 300 indices.
  if (UINT64{startIndex} + indexCount > ib->memory().size() / indexSize) return D3DERR_INVALIDCALL;
  const UINT size = stream_.Get()->memory().size();
  const int64_t capacity =
      streamOffset_ >= size ? 0 : static_cast<int64_t>((size - streamOffset_) / streamStride_);

  const uint8_t* indexBytes = ib->memory().bytes() + size_t{startIndex} * indexSize;
  vertexList_.resize(static_cast<size_t>(indexCount));
  int64_t lowest = INT64_MAX, highest = -1;
  for (size_t i = 0; i < vertexList_.size(); ++i) {
    uint32_t index;
    if (indexSize == 2) {
      uint16_t small;
      std::memcpy(&small, indexBytes + 2 * i, 2);
      index = small;
    } else {
      std::memcpy(&index, indexBytes + 4 * i, 4);
    }
    // The base may be negative. The sum is formed in 64 bits, and each vertex must lie inside the
    // stream and within kMaxVertexIndex.
    const int64_t vertex = int64_t{baseVertexIndex} + index;
    if (vertex < 0 || vertex >= capacity || vertex > kMaxVertexIndex) return D3DERR_INVALIDCALL;
    vertexList_[i] = static_cast<UINT>(vertex);
    lowest = std::min(lowest, vertex);
    highest = std::max(highest, vertex);
  }
  const UINT64 range = static_cast<UINT64>(highest - lowest + 1);
  order_.resize(vertexList_.size());
  // For a dense range, range ≤ max(65536, 2 × indexCount). For example, 300 indices over vertices
  // 0..999 give a range of 1000, so 1000 vertices are shaded from lowest and order holds index −
  // lowest. Six indices that include 0 and 200000 give a range of 200001, so each index is shaded
  // by itself.
  if (range <= std::max<UINT64>(65536, 2 * indexCount)) {
    // Shade the used range once; shared vertices are shaded once.
    ShadeVertices(nullptr, static_cast<size_t>(range), static_cast<size_t>(lowest));
    for (size_t i = 0; i < order_.size(); ++i)
      order_[i] = vertexList_[i] - static_cast<UINT>(lowest);
  } else {
    // Scattered indices: shade each one by itself.
    ShadeVertices(vertexList_.data(), vertexList_.size(), 0);
    for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<UINT>(i);
  }
  DrawAssembled(type, primitiveCount, order_.data());
  return D3D_OK;
}

}  // namespace d3d9

// ---- Entry points --------------------------------------------------------------------------

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  // Only SDK versions 31 and 32 get an object; any other gets null.
  if (sdkVersion != 31 && sdkVersion != 32) return nullptr;
  return new (std::nothrow) d3d9::Direct3D();
}
