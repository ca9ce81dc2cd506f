// The Direct3D object, device creation and reset, reference counts,
// resources, locks and the validation of draws.
#include <cstring>

#include "d3d9/d3d9_support.h"

namespace d3d9test {
namespace {

// ---- The adapter ------------------------------------------------------------------

class D3d9Adapter : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(d3d_ = Direct3DCreate9(D3D_SDK_VERSION), nullptr); }
  // TearDown expects the final Release to return 0. A test in this fixture that takes extra
  // references on d3d_ must drop them before it ends, or this check fails.
  void TearDown() override { EXPECT_EQ(d3d_->Release(), 0u); }
  // Holds the single reference taken in SetUp and dropped in TearDown.
  IDirect3D9* d3d_ = nullptr;
};

// Only versions 31 and 32 yield an object. Versions 30 and 0 give a null pointer, not an error
// code.
TEST(D3d9Create, AcceptsOnlyTheKnownSdkVersions) {
  EXPECT_EQ(Direct3DCreate9(30), nullptr);
  EXPECT_EQ(Direct3DCreate9(0), nullptr);
  // Each new object starts with a count of 1. AddRef reports 2, then the two Releases report 1 and
  // 0, so nothing else holds a reference.
  for (UINT version : {31u, 32u}) {
    IDirect3D9* d3d = Direct3DCreate9(version);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->AddRef(), 2u);
    EXPECT_EQ(d3d->Release(), 1u);
    EXPECT_EQ(d3d->Release(), 0u);
  }
}

TEST_F(D3d9Adapter, OneAdapterWithItsIdentifierAndDesktop) {
  EXPECT_EQ(d3d_->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER9 id;
  // Filling with 0x7F means a string the call leaves unterminated runs to the end of the array, so
  // the strlen bound below catches a missing terminator.
  std::memset(&id, 0x7F, sizeof id);
  ASSERT_EQ(d3d_->GetAdapterIdentifier(0, D3DENUM_WHQL_LEVEL, &id), D3D_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  // The description's terminator must lie inside the field, so its length stays below the array
  // size.
  EXPECT_LT(std::strlen(id.Description), sizeof id.Description);
  EXPECT_GT(std::strlen(id.Driver), 0u);
  // Index 1 is past the single adapter, so the call is refused even with a valid output pointer.
  EXPECT_EQ(d3d_->GetAdapterIdentifier(1, 0, &id), D3DERR_INVALIDCALL);

  D3DDISPLAYMODE mode;
  ASSERT_EQ(d3d_->GetAdapterDisplayMode(0, &mode), D3D_OK);
  // The device tests rely on this 1024x768 X8R8G8B8 desktop mode; windowed devices report it
  // through GetDisplayMode.
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.Height, 768u);
  EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(d3d_->GetAdapterDisplayMode(0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3d9Adapter, ModesOfTheLadderInTheDisplayFormats) {
  // The ladder in enumeration order, smallest first: mode index i of EnumAdapterModes is expected
  // to be sizes[i].
  const UINT sizes[4][2] = {{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    // Both display formats list the same four sizes, and each mode reports the format it was asked
    // for.
    ASSERT_EQ(d3d_->GetAdapterModeCount(0, format), 4u);
    for (UINT i = 0; i < 4; ++i) {
      D3DDISPLAYMODE mode;
      ASSERT_EQ(d3d_->EnumAdapterModes(0, format, i, &mode), D3D_OK);
      EXPECT_EQ(mode.Width, sizes[i][0]);
      EXPECT_EQ(mode.Height, sizes[i][1]);
      EXPECT_EQ(mode.Format, format);
    }
    D3DDISPLAYMODE mode;
    // Index 4 is one past the last of the four modes.
    EXPECT_EQ(d3d_->EnumAdapterModes(0, format, 4, &mode), D3DERR_INVALIDCALL);
  }
  // Formats other than the two display formats list no modes, including the one with an alpha
  // channel.
  for (D3DFORMAT format : {D3DFMT_X1R5G5B5, D3DFMT_A2R10G10B10, D3DFMT_A8R8G8B8})
    EXPECT_EQ(d3d_->GetAdapterModeCount(0, format), 0u) << format;
  // Adapter 1 does not exist, and the count call reports that as zero modes rather than an error.
  EXPECT_EQ(d3d_->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 0u);
}

TEST_F(D3d9Adapter, FormatChecks) {
  for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
    // The adapter format equals the back-buffer format and the last argument is FALSE (full
    // screen); each display format is accepted.
    EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, f, f, FALSE), D3D_OK) << f;
    // Each depth-only format must be usable as a depth-stencil surface and must match both display
    // formats.
    for (D3DFORMAT depth : {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D32}) {
      EXPECT_EQ(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL,
                                        D3DRTYPE_SURFACE, depth),
                D3D_OK);
      EXPECT_EQ(d3d_->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, f, f, depth), D3D_OK);
    }
    // D24S8 is refused. EXPECT_LT 0 accepts any failing HRESULT, since failure codes are negative.
    EXPECT_LT(d3d_->CheckDeviceFormat(0, D3DDEVTYPE_HAL, f, D3DUSAGE_DEPTHSTENCIL,
                                      D3DRTYPE_SURFACE, D3DFMT_D24S8),
              0);
  }
  EXPECT_LT(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE), 0);
  EXPECT_LT(d3d_->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A2R10G10B10, D3DFMT_A2R10G10B10, FALSE), 0);
  // The reference device type is unavailable, while the software type is accepted for the same
  // formats.
  EXPECT_LT(d3d_->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), 0);
  EXPECT_EQ(d3d_->CheckDeviceType(0, D3DDEVTYPE_SW, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE), D3D_OK);
}

TEST_F(D3d9Adapter, CapabilitiesChooseHardwareVertexProcessing) {
  D3DCAPS9 caps;
  ASSERT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_GE(caps.VertexShaderVersion, D3DVS_VERSION(1, 1));
  // D3DVS_VERSION puts 0xFFFE in the top 16 bits, so this checks that the value has the form of a
  // version token, not only that it is large enough.
  EXPECT_EQ(caps.VertexShaderVersion & 0xFFFF0000u, 0xFFFE0000u);
  // StateCallsCheckTheirArguments treats register 95 as the last valid one, which fits exactly 96
  // constants.
  EXPECT_GE(caps.MaxVertexShaderConst, 96u);
  EXPECT_TRUE(caps.SrcBlendCaps & D3DPBLENDCAPS_SRCALPHA);
  EXPECT_TRUE(caps.DestBlendCaps & D3DPBLENDCAPS_INVSRCALPHA);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFLINEAR);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MAGFLINEAR);
  EXPECT_TRUE(caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR);
  // POW2 is clear, so non-power-of-two textures such as the 100x64 one in
  // TextureLevelsLockWithPitchOfTheirWidth can be created.
  EXPECT_FALSE(caps.TextureCaps & D3DPTEXTURECAPS_POW2);
  EXPECT_GE(caps.MaxTextureBlendStages, 3u);
  EXPECT_GE(caps.MaxStreams, 1u);
  // Exactly 4096, which is why CreateTexture refuses a width of 4097 later.
  EXPECT_EQ(caps.MaxTextureWidth, 4096u);
  // Asking for reference-device caps reports NOTAVAILABLE, matching CheckDeviceType above.
  EXPECT_EQ(d3d_->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
}

TEST_F(D3d9Adapter, CreateDeviceRefusesWhatItCannotMake) {
  // good is a full-screen 800x600 set-up that succeeds. Each case copies it and changes at most
  // one thing, so a failure points at that change.
  D3DPRESENT_PARAMETERS good = {};
  good.BackBufferWidth = 800;
  good.BackBufferHeight = 600;
  good.BackBufferFormat = D3DFMT_X8R8G8B8;
  good.SwapEffect = D3DSWAPEFFECT_DISCARD;
  good.Windowed = FALSE;
  good.EnableAutoDepthStencil = TRUE;
  good.AutoDepthStencilFormat = D3DFMT_D16;
  // change is null for cases that vary only the device type or behaviour flags and keep the base
  // parameters.
  struct Case {
    const char* what;
    D3DDEVTYPE type;
    DWORD behavior;
    void (*change)(D3DPRESENT_PARAMETERS*);
    HRESULT expected;
  } cases[] = {
      {"hardware", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr, D3D_OK},
      {"software processing", D3DDEVTYPE_HAL, D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr, D3D_OK},
      {"no processing flag", D3DDEVTYPE_HAL, 0, nullptr, D3DERR_INVALIDCALL},
      {"two processing flags", D3DDEVTYPE_HAL,
       D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING, nullptr,
       D3DERR_INVALIDCALL},
      {"reference device", D3DDEVTYPE_REF, D3DCREATE_HARDWARE_VERTEXPROCESSING, nullptr,
       D3DERR_NOTAVAILABLE},
      {"unlisted full-screen size", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) { p->BackBufferWidth = 640; }, D3DERR_INVALIDCALL},
      {"full-screen 16-bit format", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) { p->BackBufferFormat = D3DFMT_X1R5G5B5; }, D3DERR_INVALIDCALL},
      {"stencil depth format", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) { p->AutoDepthStencilFormat = D3DFMT_D24S8; },
       D3DERR_INVALIDCALL},
      {"multisampling", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) { p->MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2); },
       D3DERR_INVALIDCALL},
      {"windowed without a size", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) {
         // Windowed with width 0 is refused, even though windowed creation fills in a missing
         // format elsewhere.
         p->Windowed = TRUE;
         p->BackBufferWidth = 0;
       },
       D3DERR_INVALIDCALL},
      {"windowed odd size, desktop format", D3DDEVTYPE_HAL, D3DCREATE_HARDWARE_VERTEXPROCESSING,
       [](D3DPRESENT_PARAMETERS* p) {
         // Windowed back buffers are not matched against the mode ladder, so 333x17 is accepted,
         // and UNKNOWN takes the desktop format.
         p->Windowed = TRUE;
         p->BackBufferWidth = 333;
         p->BackBufferHeight = 17;
         p->BackBufferFormat = D3DFMT_UNKNOWN;
       },
       D3D_OK},
  };
  for (const Case& c : cases) {
    D3DPRESENT_PARAMETERS p = good;
    if (c.change) c.change(&p);
    // Starting from a non-null pointer lets the failing cases check that CreateDevice writes null
    // to the output.
    IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(0x1);
    EXPECT_EQ(d3d_->CreateDevice(0, c.type, nullptr, c.behavior, &p, &device), c.expected) << c.what;
    if (c.expected == D3D_OK) {
      ASSERT_NE(device, nullptr);
      // A created device holds no other references, so the test's single Release frees it.
      EXPECT_EQ(device->Release(), 0u);
    } else {
      EXPECT_EQ(device, nullptr) << c.what;
    }
  }
}

// ---- The device ---------------------------------------------------------------------

using D3d9Device = DeviceTest;

// The back buffer matches the fixture's kWidth x kHeight in X8R8G8B8, and its Release returns 0
// once the test's reference is dropped.
TEST_F(D3d9Device, BackBufferAndDisplayModeDescribeTheSwapChain) {
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, kWidth);
  EXPECT_EQ(desc.Height, kHeight);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(back->Release(), 0u);
  // There is one back buffer and one swap chain, so index 1 of either is refused.
  EXPECT_EQ(device_->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3DERR_INVALIDCALL);

  D3DDISPLAYMODE mode;
  ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);  // windowed: the desktop
  EXPECT_EQ(mode.Height, 768u);
  // Reset to full screen at 1280x960, a size from the ladder; after it, the display mode follows
  // the back buffer instead of the desktop.
  D3DPRESENT_PARAMETERS full = WindowedParams(1280, 960);
  full.Windowed = FALSE;
  ASSERT_EQ(device_->Reset(&full), D3D_OK);
  ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1280u);  // full screen: the mode
  EXPECT_EQ(mode.Height, 960u);
  D3DCAPS9 caps;
  ASSERT_EQ(device_->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.DeviceType, D3DDEVTYPE_HAL);
}

// Render, stage, sampler, constant and viewport state are all changed first, so each default read
// back afterwards proves Reset replaced it.
TEST_F(D3d9Device, ResetReturnsEveryStateToItsDefault) {
  const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device_->SetRenderState(D3DRS_ZENABLE, D3DZB_USEW);
  device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_ADD);
  device_->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
  device_->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_TEXTURE);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  device_->SetVertexShaderConstantF(10, ones, 2);
  // A viewport far from the default, so the check after Reset can tell it was replaced by one
  // covering the whole 100x50 back buffer.
  D3DVIEWPORT9 small = {1, 2, 3, 4, 0.25f, 0.5f};
  ASSERT_EQ(device_->SetViewport(&small), D3D_OK);

  D3DPRESENT_PARAMETERS p = WindowedParams(100, 50);
  // Without an automatic depth buffer, ZENABLE defaults to FALSE. The end of the test resets again
  // with one and expects TRUE.
  p.EnableAutoDepthStencil = FALSE;
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  struct StateCase {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } states[] = {{D3DRS_CULLMODE, D3DCULL_CCW},          {D3DRS_ALPHABLENDENABLE, FALSE},
                {D3DRS_ZENABLE, D3DZB_FALSE},           {D3DRS_ZWRITEENABLE, TRUE},
                {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},        {D3DRS_ALPHATESTENABLE, FALSE},
                {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},       {D3DRS_SRCBLEND, D3DBLEND_ONE},
                {D3DRS_DESTBLEND, D3DBLEND_ZERO},       {D3DRS_LIGHTING, TRUE}};
  // Each query starts from 12345, so a Get that succeeds without writing its output fails the
  // comparison.
  for (const StateCase& s : states) {
    DWORD value = 12345;
    ASSERT_EQ(device_->GetRenderState(s.state, &value), D3D_OK);
    EXPECT_EQ(value, s.value) << "render state " << s.state;
  }
  struct StageCase {
    DWORD stage;
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  } stages[] = {{0, D3DTSS_COLOROP, D3DTOP_MODULATE},     {0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                {1, D3DTSS_COLOROP, D3DTOP_DISABLE},      {1, D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                {0, D3DTSS_COLORARG1, D3DTA_TEXTURE},     {0, D3DTSS_COLORARG2, D3DTA_CURRENT},
                {1, D3DTSS_COLORARG0, D3DTA_CURRENT},     {2, D3DTSS_TEXCOORDINDEX, 2}};
  // Stage 0 defaults to modulate of texture and current, and stage 1 to disabled. TEXCOORDINDEX of
  // stage n defaults to n, as stage 2 shows.
  for (const StageCase& s : stages) {
    DWORD value = 12345;
    ASSERT_EQ(device_->GetTextureStageState(s.stage, s.type, &value), D3D_OK);
    EXPECT_EQ(value, s.value) << "stage " << s.stage << " state " << s.type;
  }
  DWORD filter = 0;
  device_->GetSamplerState(0, D3DSAMP_MINFILTER, &filter);
  // MINFILTER was set to linear before Reset and returns to point.
  EXPECT_EQ(filter, static_cast<DWORD>(D3DTEXF_POINT));
  float constants[8];
  device_->GetVertexShaderConstantF(10, constants, 2);
  // Registers 10 and 11 were set to 1.0, and Reset zeroes all eight floats.
  for (float c : constants) EXPECT_EQ(c, 0.0f);
  D3DVIEWPORT9 vp;
  device_->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  // The viewport now covers the new back buffer: origin 0, 100x50, MaxZ 1.
  EXPECT_EQ(vp.Width, 100u);
  EXPECT_EQ(vp.Height, 50u);
  EXPECT_EQ(vp.MaxZ, 1.0f);
  // With an automatic depth buffer ZENABLE defaults to TRUE.
  ASSERT_EQ(device_->Reset(&(p = WindowedParams(100, 50))), D3D_OK);
  DWORD z = 0;
  device_->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
}

// A refused Reset must touch nothing: the cull mode set beforehand stays NONE and the back buffer
// keeps width kWidth.
TEST_F(D3d9Device, FailedResetLeavesTheDeviceAsItWas) {
  device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Width 0 in windowed mode is refused here just as CreateDevice refuses it. A null parameter
  // pointer is refused the same way.
  D3DPRESENT_PARAMETERS bad = WindowedParams(0, 10);
  EXPECT_EQ(device_->Reset(&bad), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->Reset(nullptr), D3DERR_INVALIDCALL);
  DWORD cull = 0;
  device_->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  EXPECT_EQ(desc.Width, kWidth);
  back->Release();
}

// A DEFAULT-pool buffer bound as a stream keeps its contents across Reset. The test writes 0xAB,
// resets to 32x32 and reads byte 15 back.
TEST_F(D3d9Device, ResourcesOfEveryPoolSurviveAReset) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(16, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &vb, nullptr),
            D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  std::memset(data, 0xAB, 16);
  vb->Unlock();
  device_->SetStreamSource(0, vb, 0, 16);
  D3DPRESENT_PARAMETERS p = WindowedParams(32, 32);
  ASSERT_EQ(device_->Reset(&p), D3D_OK);
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(static_cast<uint8_t*>(data)[15], 0xAB);
  vb->Unlock();
  // Release reports 0 although the buffer is still bound as stream 0; as the reference-count test
  // shows, bindings do not appear in the returned count.
  EXPECT_EQ(vb->Release(), 0u);
}

TEST_F(D3d9Device, SceneBracketsAreChecked) {
  EXPECT_EQ(device_->BeginScene(), D3DERR_INVALIDCALL);  // the fixture began one
  // The scene the fixture opened closes once, and a second EndScene finds no open scene.
  EXPECT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->EndScene(), D3DERR_INVALIDCALL);
  // Draws outside a scene are refused.
  IDirect3DVertexBuffer9* vb = Buffer(std::vector<uint8_t>(84).data(), 84);
  device_->SetVertexShader(Shader(kTextSprite));
  device_->SetVertexDeclaration(Declaration(ScreenDeclaration()));
  device_->SetStreamSource(0, vb, 0, 28);
  // The draw is refused after EndScene and succeeds once BeginScene opens a new scene, with the
  // same pipeline bound.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->BeginScene(), D3D_OK);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
}

TEST_F(D3d9Device, StateCallsCheckTheirArguments) {
  // Render-state value 0 and 300 are both refused as states the device does not have.
  EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(0), 1), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
  // Stage 4 is past the four stages 0 to 3 that SetTexture accepts below; the stage-state type 40
  // is refused as well.
  EXPECT_EQ(device_->SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_ADD), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTextureStageState(2, static_cast<D3DTEXTURESTAGESTATETYPE>(40), 0),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetSamplerState(4, D3DSAMP_MAGFILTER, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetTexture(4, nullptr), D3DERR_INVALIDCALL);
  for (DWORD stage = 0; stage < 4; ++stage) EXPECT_EQ(device_->SetTexture(stage, nullptr), D3D_OK);
  EXPECT_EQ(device_->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
  // Only stream 0 exists; unbinding it with null is accepted.
  EXPECT_EQ(device_->SetStreamSource(1, nullptr, 0, 0), D3DERR_INVALIDCALL);
  float c[4] = {};
  // A start of 95 with count 1 touches only register 95, while count 2 reaches 96. A start of
  // 0xFFFFFFFF with count 2 sums to 1 in 32-bit arithmetic, so the range check cannot rest on that
  // sum alone.
  EXPECT_EQ(device_->SetVertexShaderConstantF(95, c, 1), D3D_OK);
  EXPECT_EQ(device_->SetVertexShaderConstantF(95, c, 2), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->SetVertexShaderConstantF(0xFFFFFFFFu, c, 2), D3DERR_INVALIDCALL);
  // X 10 plus width 60 ends at 70, past the back buffer's width.
  D3DVIEWPORT9 tooWide = {10, 0, 60, 10, 0.0f, 1.0f};
  EXPECT_EQ(device_->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  // No stencil can be cleared, since device creation refuses every stencil format.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // A count of 1 with a null rectangle list is refused.
  EXPECT_EQ(device_->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
  // A depth of 2.0 is outside the 0 to 1 range.
  EXPECT_EQ(device_->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 2.0f, 0), D3DERR_INVALIDCALL);
  D3DMATRIX world = {};
  // A value in the translation row of the world matrix reads back unchanged.
  world.m[3][0] = 5.0f;
  EXPECT_EQ(device_->SetTransform(D3DTS_WORLD, &world), D3D_OK);
  D3DMATRIX read = {};
  EXPECT_EQ(device_->GetTransform(D3DTS_WORLD, &read), D3D_OK);
  EXPECT_EQ(read.m[3][0], 5.0f);
}

// ---- Reference counts ------------------------------------------------------------------

TEST_F(D3d9Device, ReleaseReportsTheCountAndNeverGoesBelowZero) {
  IDirect3DIndexBuffer9* ib = nullptr;
  // A managed 12-byte buffer of six 16-bit indices, starting with a count of 1.
  ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                       nullptr),
            D3D_OK);
  EXPECT_EQ(ib->AddRef(), 2u);
  EXPECT_EQ(ib->Release(), 1u);
  // Bound: the hidden binding keeps it alive after the count reaches 0.
  device_->SetIndices(ib);
  // The caller's last reference gives 0 even though the binding keeps the buffer alive.
  EXPECT_EQ(ib->Release(), 0u);
  EXPECT_EQ(ib->Release(), 0u);  // a "release until 0" loop stops here
  uint16_t* data = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, reinterpret_cast<void**>(&data), 0), D3D_OK);  // still valid memory
  // Index 5 is the last of the six 16-bit indices in 12 bytes.
  data[5] = 7;
  ib->Unlock();
  device_->SetIndices(nullptr);  // frees it
}

// The Direct3D object and the device are released before their resources. Resources created
// earlier stay usable, and a bound texture dies with the device.
TEST(D3d9Lifetime, ChildrenOutliveTheDeviceAndTheDeviceOutlivesBoundChildren) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // No format and no buffer count are given. Windowed creation fills both in, as the two checks
  // after CreateDevice confirm.
  D3DPRESENT_PARAMETERS p = {};
  p.BackBufferWidth = 16;
  p.BackBufferHeight = 16;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p,
                              &device),
            D3D_OK);
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);  // filled in for windowed
  EXPECT_EQ(p.BackBufferCount, 1u);
  IDirect3DTexture9* kept = nullptr;
  IDirect3DTexture9* bound = nullptr;
  // Level count 0 asks for the full chain: 4x4, 2x2 and 1x1 make three levels.
  ASSERT_EQ(device->CreateTexture(4, 4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &kept, nullptr),
            D3D_OK);
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &bound, nullptr),
            D3D_OK);
  EXPECT_EQ(kept->GetLevelCount(), 3u);
  device->SetTexture(0, bound);
  EXPECT_EQ(bound->Release(), 0u);  // freed with the device
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  // The plug-in releases the device and the Direct3D object first.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(d3d->Release(), 0u);
  D3DSURFACE_DESC desc;
  // Level 2 of the 4x4 chain is 1x1, and it can still be read after the device is gone.
  EXPECT_EQ(kept->GetLevelDesc(2, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1u);
  // The back-buffer reference taken before the device went away still reports a width of 16.
  EXPECT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  // Each child held only the test's reference, so each Release returns 0.
  EXPECT_EQ(kept->Release(), 0u);
  EXPECT_EQ(back->Release(), 0u);
}

// ---- Resources and locks ----------------------------------------------------------------

TEST_F(D3d9Device, BufferLocksStayInsideTheBuffer) {
  IDirect3DVertexBuffer9* vb = nullptr;
  // A 100-byte buffer in system memory; the cases probe each edge of that size.
  ASSERT_EQ(device_->CreateVertexBuffer(100, 0, 0x142, D3DPOOL_SYSTEMMEM, &vb, nullptr), D3D_OK);
  struct Case {
    UINT offset, size;
    HRESULT expected;
  } cases[] = {{0, 0, D3D_OK},        {0, 100, D3D_OK},          {40, 0, D3D_OK},
               {99, 1, D3D_OK},       {100, 0, D3DERR_INVALIDCALL}, {0, 101, D3DERR_INVALIDCALL},
               {60, 41, D3DERR_INVALIDCALL}, {101, 0, D3DERR_INVALIDCALL},
               {8, 0xFFFFFFFCu, D3DERR_INVALIDCALL}, {0xFFFFFFF0u, 0x20, D3DERR_INVALIDCALL}};
  // {0,0} locks all 100 bytes, {40,0} bytes 40 to 99, and {99,1} the last byte. {100,0} starts at
  // the end and {60,41} ends at 101. 8 + 0xFFFFFFFC gives 4 and 0xFFFFFFF0 + 0x20 gives 0x10 in 32
  // bits, so the bounds check must not trust the wrapped sums.
  for (const Case& c : cases) {
    // Starting non-null lets each refused case check that Lock writes null to the output.
    void* data = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(vb->Lock(c.offset, c.size, &data, D3DLOCK_DISCARD), c.expected)
        << c.offset << "+" << c.size;
    if (c.expected == D3D_OK) {
      ASSERT_NE(data, nullptr);
      // A size of 0 means up to the end, so the filled length is 100 minus the offset; offset 40
      // writes 60 bytes.
      std::memset(data, 1, c.size ? c.size : 100 - c.offset);
      EXPECT_EQ(vb->Unlock(), D3D_OK);
    } else {
      EXPECT_EQ(data, nullptr);
    }
  }
  // Each successful lock was unlocked, so one more Unlock is refused.
  EXPECT_EQ(vb->Unlock(), D3DERR_INVALIDCALL);
  // A null output pointer is refused even for a whole-buffer lock.
  EXPECT_EQ(vb->Lock(0, 0, nullptr, 0), D3DERR_INVALIDCALL);
  vb->Release();

  IDirect3DVertexBuffer9* none = reinterpret_cast<IDirect3DVertexBuffer9*>(0x1);
  // A zero-length buffer is refused and the output is nulled.
  EXPECT_EQ(device_->CreateVertexBuffer(0, 0, 0, D3DPOOL_MANAGED, &none, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(none, nullptr);
  IDirect3DIndexBuffer9* ib = nullptr;
  // X8R8G8B8 is not an index format, so the index buffer is refused.
  EXPECT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &ib, nullptr),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(ib, nullptr);
}

TEST_F(D3d9Device, TextureLevelsLockWithPitchOfTheirWidth) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(100, 64, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                   nullptr),
            D3D_OK);
  // Each level halves both sides: widths 100, 50, 25 and heights 64, 32, 16.
  const UINT widths[3] = {100, 50, 25}, heights[3] = {64, 32, 16};
  for (UINT level = 0; level < 3; ++level) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, widths[level]);
    EXPECT_EQ(desc.Height, heights[level]);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    // The pitch is width times 4 bytes with no padding: 400, 200 and 100.
    EXPECT_EQ(locked.Pitch, static_cast<INT>(widths[level] * 4));
    // New textures start zeroed.
    EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[widths[level] * heights[level] - 1], 0u);
    // A locked level cannot be locked again, and a level already unlocked refuses a second
    // UnlockRect.
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(texture->UnlockRect(level), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(level), D3DERR_INVALIDCALL);
  }
  D3DLOCKED_RECT locked;
  // Level 3 does not exist in a three-level texture.
  EXPECT_EQ(texture->LockRect(3, &locked, nullptr, 0), D3DERR_INVALIDCALL);
  // A right edge of 101 exceeds the width of 100.
  RECT outside = {90, 0, 101, 4};
  EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
  // The rectangle covers columns 90 to 99 and rows 2 to 3. pBits then points at its top-left texel
  // (90, 2).
  RECT inside = {90, 2, 100, 4};
  ASSERT_EQ(texture->LockRect(0, &locked, &inside, 0), D3D_OK);
  static_cast<uint32_t*>(locked.pBits)[0] = 0x12345678u;
  texture->UnlockRect(0);
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // With a pitch of 400 bytes, or 100 texels, texel (90, 2) is index 2 * 100 + 90 = 290 of the
  // full lock.
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[2 * 100 + 90], 0x12345678u);
  texture->UnlockRect(0);
  texture->Release();

  struct Bad {
    UINT w, h, levels;
    D3DFORMAT format;
  } bad[] = {{0, 4, 1, D3DFMT_A8R8G8B8},    {4, 0, 1, D3DFMT_A8R8G8B8},
             {4097, 4, 1, D3DFMT_A8R8G8B8}, {4, 4, 4, D3DFMT_A8R8G8B8},
             {4, 4, 1, D3DFMT_R5G6B5},      {4, 4, 1, D3DFMT_DXT1}};
  // Zero width, zero height, width 4097, four levels for a 4x4 texture (which has only three),
  // R5G6B5 and DXT1 are each refused, with the output nulled.
  for (const Bad& b : bad) {
    IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_EQ(device_->CreateTexture(b.w, b.h, b.levels, 0, b.format, D3DPOOL_MANAGED, &t, nullptr),
              D3DERR_INVALIDCALL)
        << b.w << "x" << b.h;
    EXPECT_EQ(t, nullptr);
  }
}

TEST_F(D3d9Device, DeclarationsAreChecked) {
  // Each list breaks one rule: an element in stream 1, a type of 9, an element given POSITION
  // usage, and no element before the end marker.
  std::vector<D3DVERTEXELEMENT9> twoStreams = ColorDeclaration();
  twoStreams[1].Stream = 1;
  std::vector<D3DVERTEXELEMENT9> badType = ColorDeclaration();
  badType[0].Type = 9;
  std::vector<D3DVERTEXELEMENT9> duplicate = ColorDeclaration();
  duplicate[1].Usage = D3DDECLUSAGE_POSITION;
  std::vector<D3DVERTEXELEMENT9> empty = {D3DDECL_END()};
  for (const auto* list : {&twoStreams, &badType, &duplicate, &empty}) {
    IDirect3DVertexDeclaration9* decl = reinterpret_cast<IDirect3DVertexDeclaration9*>(0x1);
    EXPECT_EQ(device_->CreateVertexDeclaration(list->data(), &decl), D3DERR_INVALIDCALL);
    EXPECT_EQ(decl, nullptr);
  }
  // No end marker within 64 elements.
  std::vector<D3DVERTEXELEMENT9> endless(70, ColorDeclaration()[0]);
  // UsageIndex cycles through 0 to 15 so the 70 elements are not all alike; the list still has no
  // end marker.
  for (size_t i = 0; i < endless.size(); ++i) endless[i].UsageIndex = static_cast<BYTE>(i % 16);
  IDirect3DVertexDeclaration9* decl = nullptr;
  EXPECT_EQ(device_->CreateVertexDeclaration(endless.data(), &decl), D3DERR_INVALIDCALL);
  EXPECT_EQ(device_->CreateVertexShader(nullptr, nullptr), D3DERR_INVALIDCALL);
  // Two tokens that do not form a valid shader are refused, and the output is left null.
  const DWORD garbage[] = {0x12345678u, 0x0000FFFFu};
  IDirect3DVertexShader9* shader = nullptr;
  EXPECT_EQ(device_->CreateVertexShader(garbage, &shader), D3DERR_INVALIDCALL);
  EXPECT_EQ(shader, nullptr);
}

// ---- Validation of draws ------------------------------------------------------------------

TEST_F(D3d9Device, DrawsNeverReadPastTheirBuffers) {
  // Rect gives four vertices, so the buffer holds vertices 0 to 3.
  std::vector<ScreenVertex> quad = Rect(0, 0, 8, 8, 0xFFFFFFFFu);
  IDirect3DVertexBuffer9* vb = Buffer(quad.data(), 4 * sizeof(ScreenVertex));
  IDirect3DIndexBuffer9* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(12, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib,
                                       nullptr),
            D3D_OK);
  owned_.push_back(ib);
  uint16_t* idx = nullptr;
  ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 4};  // 4 is past the last vertex
  std::memcpy(idx, indices, sizeof indices);
  ib->Unlock();
  IDirect3DVertexShader9* shader = Shader(kTextSprite);
  IDirect3DVertexDeclaration9* decl = Declaration(ScreenDeclaration());
  device_->SetVertexShader(shader);
  device_->SetVertexDeclaration(decl);
  device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  device_->SetIndices(ib);

  struct Case {
    const char* what;
    HRESULT (*draw)(IDirect3DDevice9*);
    HRESULT expected;
  } cases[] = {
      {"fan of 2", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2); }, D3D_OK},
      {"fan of 3", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3); },
       D3DERR_INVALIDCALL},
      {"list from vertex 2", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1); },
       D3DERR_INVALIDCALL},
      {"huge start", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_LINELIST, 0xFFFFFFFFu, 1); },
       D3DERR_INVALIDCALL},
      {"no primitives", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0); },
       D3DERR_INVALIDCALL},
      {"huge count", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 0xFFFFFFFFu); },
       D3DERR_INVALIDCALL},
      {"points", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_POINTLIST, 0, 1); },
       D3DERR_INVALIDCALL},
      {"indexed, good triangle",
       [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1); },
       D3D_OK},
      {"indexed, index past the vertices",
       [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2); },
       D3DERR_INVALIDCALL},
      {"indexed, base vertex moves past the end",
       [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 1); },
       D3DERR_INVALIDCALL},
      {"indexed, negative base vertex",
       [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -1, 0, 4, 0, 1); },
       D3DERR_INVALIDCALL},
      {"indexed, start past the indices",
       [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 4, 1); },
       D3DERR_INVALIDCALL},
      {"indexed, huge start index",
       [](IDirect3DDevice9* d) {
         return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0xFFFFFFFEu, 1);
       },
       D3DERR_INVALIDCALL},
  };
  // With four vertices, a fan of 2 uses vertices 0 to 3, while a fan of 3 needs 5. A list from
  // vertex 2 needs 2 to 4. Two indexed triangles read index 5, which is 4. Base vertex 2 moves
  // index 2 to vertex 4. Start index 4 needs indices 4 to 6 of a six-index buffer. Point lists are
  // refused.
  for (const Case& c : cases) EXPECT_EQ(c.draw(device_), c.expected) << c.what;

  // Missing pieces of the pipeline.
  device_->SetStreamSource(0, vb, 0, 16);  // stride shorter than the declaration
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  // Each missing piece is put back before the next is removed, so each refused draw fails for one
  // reason alone.
  device_->SetVertexShader(nullptr);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  device_->SetVertexShader(shader);
  device_->SetVertexDeclaration(nullptr);
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);
  device_->SetVertexDeclaration(decl);
  device_->SetIndices(nullptr);
  EXPECT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);
  device_->SetStreamSource(0, vb, 200, sizeof(ScreenVertex));  // offset past the end
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3DERR_INVALIDCALL);
  device_->SetStreamSource(0, nullptr, 0, 0);
  // With no buffer on stream 0, even a one-line draw is refused.
  EXPECT_EQ(device_->DrawPrimitive(D3DPT_LINELIST, 0, 1), D3DERR_INVALIDCALL);
}

TEST_F(D3d9Device, ScatteredIndicesAreShadedOneByOne) {
  // A buffer of 100000 vertices of which an indexed draw uses the first
  // and the last: the result is the same as for neighbouring vertices.
  const UINT count = 100000;
  // All other vertices share the colour and sit at the origin, so only the three indexed ones
  // shape the triangle.
  std::vector<ScreenVertex> vertices(count, ScreenVertex{0, 0, 0.5f, 1, 0xFF00FF00u, 0, 0});
  vertices[0] = {0, 0, 0.5f, 1, 0xFF00FF00u, 0, 0};
  vertices[1] = {32, 0, 0.5f, 1, 0xFF00FF00u, 0, 0};
  // The triangle (0,0), (32,0), (0,32): pixel (5,5) lies inside, while (30,30) lies beyond the
  // edge x + y = 32 and keeps the black clear.
  vertices[count - 1] = {0, 32, 0.5f, 1, 0xFF00FF00u, 0, 0};
  IDirect3DVertexBuffer9* vb = Buffer(vertices.data(), count * sizeof(ScreenVertex));
  IDirect3DIndexBuffer9* ib = nullptr;
  // 32-bit indices, because 99999 does not fit in 16 bits; 12 bytes hold three.
  ASSERT_EQ(device_->CreateIndexBuffer(12, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &ib, nullptr), D3D_OK);
  owned_.push_back(ib);
  uint32_t* idx = nullptr;
  ib->Lock(0, 0, reinterpret_cast<void**>(&idx), 0);
  idx[0] = 0;
  idx[1] = 1;
  idx[2] = count - 1;
  ib->Unlock();
  Clear(0xFF000000u);
  UseDiffuseOnly();
  device_->SetVertexShader(Shader(kTextSprite));
  device_->SetVertexDeclaration(Declaration(ScreenDeclaration()));
  device_->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
  device_->SetIndices(ib);
  // MinIndex 0 and NumVertices equal to count span the whole buffer, including vertex 99999.
  ASSERT_EQ(device_->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, count, 0, 1), D3D_OK);
  EXPECT_EQ(Pixel(5, 5), 0xFF00FF00u);
  EXPECT_EQ(Pixel(30, 30), 0xFF000000u);
}

// ---- Presenting -------------------------------------------------------------------------

TEST_F(D3d9Device, FrontBufferHoldsTheLastPresentedFrameOnTheDesktop) {
  // A 1024x768 target, the desktop size; a 64x64 surface is refused below, so the target must
  // match the desktop.
  IDirect3DSurface9* shot = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(1024, 768, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                 &shot, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->GetFrontBufferData(0, shot), D3D_OK);  // nothing presented yet
  D3DLOCKED_RECT locked;
  ASSERT_EQ(shot->LockRect(&locked, nullptr, 0), D3D_OK);
  // Before any Present, the desktop reads as opaque black.
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[0], 0xFF000000u);
  shot->UnlockRect();

  // The colour has alpha 0; the front-buffer copy reports it with alpha FF.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00123456u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  // Clearing the back buffer after Present must not change what the front buffer holds.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->GetFrontBufferData(0, shot), D3D_OK);
  ASSERT_EQ(shot->LockRect(&locked, nullptr, 0), D3D_OK);
  const uint32_t* pixels = static_cast<uint32_t*>(locked.pBits);
  EXPECT_EQ(pixels[0], 0xFF123456u);                  // the frame, made opaque
  // The frame covers the top-left 64x64 of the desktop: column 63 of row 63 is frame, column 64 is
  // desktop, and the bottom-right desktop pixel stays black.
  EXPECT_EQ(pixels[63 * 1024 + 63], 0xFF123456u);
  EXPECT_EQ(pixels[63 * 1024 + 64], 0xFF000000u);     // the desktop around it
  EXPECT_EQ(pixels[767 * 1024 + 1023], 0xFF000000u);
  shot->UnlockRect();
  EXPECT_EQ(shot->Release(), 0u);

  IDirect3DSurface9* wrong = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &wrong,
                                                 nullptr),
            D3D_OK);
  EXPECT_EQ(device_->GetFrontBufferData(0, wrong), D3DERR_INVALIDCALL);
  wrong->Release();
  // A null destination is refused, as is the surface whose size differs from the desktop.
  EXPECT_EQ(device_->GetFrontBufferData(0, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
}  // namespace d3d9test
