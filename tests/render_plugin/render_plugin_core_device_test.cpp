// The render device's lifecycle, device creation, resize, full-screen
// toggle, render-state shadows, frames and the screenshot, on the software
// Direct3D 9 device.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/render/MvEffector.h"
#include "engine/render/MvLight.h"

#include "engine/MvPlugins.h"
#include "platform/win32/win32_window.h"
#include "render_plugin_core_support.h"
#include "render_plugin_proxy_device.h"

namespace {

using renderplugintest::RenderDeviceFixture;

// Extends the shared fixture with a helper that starts the device and two readers that query the
// real Direct3D device, so tests can compare what the plug-in recorded with what the device
// actually holds.
class RenderPluginDevice : public RenderDeviceFixture {
protected:
  // A started device in a window of 800 x 600.
  void Start() {
    // The client size is set before Init so the back buffer is created at 800 x 600, the size
    // later tests compare against; a failing ASSERT here leaves only Start, not the calling test.
    SetClient(800, 600);
    ASSERT_TRUE(device->Init());
    ASSERT_NE(device->D3DDevice(), nullptr);
  }

  // Reads the state from the Direct3D device itself rather than from the plug-in's shadows; a
  // failing call is reported by the EXPECT and the seeded value is returned unchanged.
  DWORD DeviceRenderState(D3DRENDERSTATETYPE state) {
    DWORD value = 0xDEADBEEFu;
    EXPECT_EQ(device->D3DDevice()->GetRenderState(state, &value), D3D_OK);
    return value;
  }

  // Same as DeviceRenderState, for one texture stage's state as the device holds it.
  DWORD DeviceStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    DWORD value = 0xDEADBEEFu;
    EXPECT_EQ(device->D3DDevice()->GetTextureStageState(stage, type, &value), D3D_OK);
    return value;
  }
};

// The device comes straight from the plug-in's entry point without Init, so these checks pin its
// defaults: no current shader (-1) and clip distances of 5 and 50000.
TEST_F(RenderPluginDevice, EntryPointsCreateAndDeleteADevice) {
  MvRenderBase* made = fnGetRenderingDevice();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<MvD3DRenDev*>(made), nullptr);
  EXPECT_EQ(made->GetCurrShader(), -1);
  EXPECT_EQ(made->NearZ(), 5.0f);
  EXPECT_EQ(made->FarZ(), 50000.0f);
  fnDeleteRenderingDevice(made);
  // The destructor ran Exit once.
  EXPECT_TRUE(HasLine("Rendering device and resources safely released"));
  // Deleting a null device must be tolerated; the test passes only if this call returns without
  // crashing.
  fnDeleteRenderingDevice(nullptr);
}

TEST_F(RenderPluginDevice, InitCreatesTheDeviceAndExitRunsOnce) {
  Start();
  EXPECT_NE(device->TextureMgr(), nullptr);
  EXPECT_NE(device->FXMgr(), nullptr);
  EXPECT_NE(device->SpriteDaemon(), nullptr);
  EXPECT_NE(device->FontMgr(), nullptr);
  EXPECT_NE(device->LineVB(), nullptr);
  EXPECT_EQ(device->BackBufferDesc().Width, 800u);
  EXPECT_EQ(device->BackBufferDesc().Height, 600u);
  EXPECT_EQ(device->PresentParams().PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_DEFAULT));
  EXPECT_TRUE(device->PresentParams().EnableAutoDepthStencil);

  EXPECT_TRUE(device->Exit());
  EXPECT_EQ(device->D3DDevice(), nullptr);
  EXPECT_EQ(device->D3DObject(), nullptr);
  EXPECT_EQ(device->TextureMgr(), nullptr);
  EXPECT_EQ(device->FXMgr(), nullptr);
  EXPECT_EQ(device->LineVB(), nullptr);
  EXPECT_EQ(device->ShaderCacheCount(), 0);
  // A second Exit reports false, since nothing is left to release.
  EXPECT_FALSE(device->Exit());
  // A request line counts only when an empty log line comes right before it, so each Exit call is
  // counted once; both calls request exit, but only the first logs a release.
  int requests = 0;
  int released = 0;
  const std::vector<std::string> lines = LogLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == "Rendering device requesting exit" && i > 0 && lines[i - 1].empty()) ++requests;
    if (lines[i] == "Rendering device and resources safely released") ++released;
  }
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(released, 1);
}

TEST_F(RenderPluginDevice, ResetBeforeEnumerationFails) {
  EXPECT_FALSE(device->Reset());
  EXPECT_TRUE(HasLine("WARNING: MvD3DRenDev::Reset() called before device enumeration, returning failure"));
  // Without a created device the toggle fails as Reset does, while a resize succeeds.
  EXPECT_FALSE(device->ToggleFullScreen(false));
  // A resize before the device exists has nothing to do and is no failure.
  EXPECT_TRUE(device->UpdateDimensions());
}

TEST_F(RenderPluginDevice, WidthFollowsTheClientAreaInAWindowAndTheBackBufferInFullScreen) {
  Start();
  // The client area changes without telling the device: GetWidth and GetHeight read the window, so
  // they follow at once, and 640 / 400 gives 1.6.
  SetClient(640, 400);
  EXPECT_EQ(device->GetWidth(), 640u);
  EXPECT_EQ(device->GetHeight(), 400u);
  EXPECT_FLOAT_EQ(device->GetAspectRatio(), 1.6f);
  // UpdateDimensions resets the device so the back buffer takes the client's new 640 x 400.
  ASSERT_TRUE(device->UpdateDimensions());
  // The back buffer takes the window's new size: what the game lays out is
  // what is drawn.
  EXPECT_EQ(device->BackBufferDesc().Width, 640u);
  EXPECT_EQ(device->BackBufferDesc().Height, 400u);
  // A window without size keeps the last ratio.
  SetClient(0, 0);
  EXPECT_FLOAT_EQ(device->GetAspectRatio(), 1.6f);

  // In full screen the size comes from the back buffer in the 1024 x 768 mode, so the ratio
  // becomes 4:3 whatever the window is.
  ASSERT_TRUE(device->ToggleFullScreen(true));
  EXPECT_FALSE(device->Windowed());
  EXPECT_EQ(device->GetWidth(), 1024u);
  EXPECT_EQ(device->GetHeight(), 768u);
  EXPECT_FLOAT_EQ(device->GetAspectRatio(), 1024.0f / 768.0f);
}

TEST_F(RenderPluginDevice, ToggleTwiceReturnsToTheWindowAndRecordsTheState) {
  Start();
  ASSERT_TRUE(device->ToggleFullScreen(true));
  EXPECT_FALSE(device->Windowed());
  EXPECT_EQ(Setting("Display", "StartFullScreen"), 1);
  // Full screen presents immediately with an X8R8G8B8 back buffer, where the windowed device kept
  // the default interval seen after Init.
  EXPECT_EQ(device->PresentParams().PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
  EXPECT_FALSE(device->PresentParams().Windowed);
  EXPECT_EQ(device->PresentParams().BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(device->BackBufferDesc().Width, 1024u);
  EXPECT_EQ(device->BackBufferDesc().Height, 768u);

  // With true, each call switches state, so the same call returns to the window, writes 0 to the
  // setting and restores the 800 x 600 back buffer.
  ASSERT_TRUE(device->ToggleFullScreen(true));
  EXPECT_TRUE(device->Windowed());
  EXPECT_EQ(Setting("Display", "StartFullScreen"), 0);
  EXPECT_TRUE(device->PresentParams().Windowed);
  EXPECT_EQ(device->BackBufferDesc().Width, 800u);
  EXPECT_EQ(device->BackBufferDesc().Height, 600u);
}

// A window of the windowed style for the device to render into.
HWND MakeDeviceWindow() {
  // The class is registered once per process; if registration fails, registered stays false and
  // the next call tries again.
  static bool registered = false;
  const char* const kClass = "Render plug-in device test";
  if (!registered) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = kClass;
    registered = RegisterClassExA(&windowClass) != 0;
  }
  // Creates a top-level window with the same style value the test then gives the device; a null
  // handle means failure, and the caller asserts on it.
  return CreateWindowExA(0, kClass, "device", 0x90CA0000u, 40, 50, 806, 625, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(RenderPluginDevice, AFailedToggleRollsBackEverythingItChanged) {
  HWND window = MakeDeviceWindow();
  ASSERT_NE(window, nullptr);
  // The device is pointed at this window and told its style, so the toggle has a real window whose
  // style it changes and must restore.
  device->ParentHandle() = window;
  device->WindowStyle() = 0x90CA0000u;
  Start();
  const D3DDeviceInfo& info = device->Adapter(0).devices[0];

  // The failure is tried once from a window and once from full screen: the successful retry at the
  // end of the first pass leaves the device in full screen for the second.
  for (bool fromWindow : {true, false}) {
    SCOPED_TRACE(fromWindow ? "from a window" : "from full screen");
    const LONG styleBefore = GetWindowLongA(window, GWL_STYLE);
    const uint32_t modeBefore = info.currentMode;
    const int startBefore = Setting("Display", "StartFullScreen");
    const D3DPRESENT_PARAMETERS paramsBefore = device->PresentParams();
    // A saved window position is planted so the checks after the failure show the toggle did not
    // overwrite it.
    device->SetSavedWinPos(11, 22);
    {
      // The proxy wraps the real device only inside this block; failNextResets makes the next
      // Reset fail, after which the toggle resets once more to the old parameters, so the count is
      // 2.
      renderplugintest::ScopedProxyDevice proxy(*device);
      proxy->failNextResets = 1;
      EXPECT_FALSE(device->ToggleFullScreen(true));
      EXPECT_EQ(proxy->resets, 2) << "the failed reset, then the one back";
    }
    EXPECT_TRUE(HasLine("WARNING: Failed to Reset D3DDevice in ToggleFullScreen()"));
    EXPECT_EQ(device->Windowed(), fromWindow);
    EXPECT_EQ(info.windowed, fromWindow);
    EXPECT_EQ(info.currentMode, modeBefore);
    EXPECT_EQ(device->PresentParams().Windowed, paramsBefore.Windowed);
    EXPECT_EQ(device->PresentParams().BackBufferWidth, paramsBefore.BackBufferWidth);
    EXPECT_EQ(device->PresentParams().PresentationInterval, paramsBefore.PresentationInterval);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE), styleBefore);
    EXPECT_EQ(Setting("Display", "StartFullScreen"), startBefore);
    EXPECT_EQ(device->GetSavedXPos(), 11);
    EXPECT_EQ(device->GetSavedYPos(), 22);
    EXPECT_EQ(device->BackBufferDesc().Width, paramsBefore.BackBufferWidth);

    // The device still works: the toggle succeeds when tried again.
    ASSERT_TRUE(device->ToggleFullScreen(true));
    EXPECT_EQ(device->Windowed(), !fromWindow);
    EXPECT_EQ(Setting("Display", "StartFullScreen"), fromWindow ? 1 : 0);
    // WS_VISIBLE is masked off both sides, so only the rest of the style is compared against the
    // full-screen or windowed value as given.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & ~WS_VISIBLE,
              (fromWindow ? 0x90080000u : 0x90CA0000u) & ~WS_VISIBLE);
  }
  // The device is destroyed before its window, so it shuts down while the window handle still
  // exists.
  device.reset();
  DestroyWindow(window);
}

// In full screen the back buffer is the mode the walk reaches; in a window
// the walk moves the mode all the same, but the back buffer keeps the
// window's client size, the size the game lays out over.
TEST_F(RenderPluginDevice, ToggleWalksToTheConfiguredSize) {
  // Each case gives a configured size and the mode the walk should end on; 1100 x 800 is not
  // listed, and the walk ends on 1280 x 960.
  const struct {
    int width, height;
    uint32_t expectedWidth, expectedHeight;
  } cases[] = {
      {1280, 960, 1280, 960},
      {1600, 1200, 1600, 1200},
      {1024, 768, 1024, 768},
      // No exact size: the walk stops on a neighbour.
      {1100, 800, 1280, 960},
  };
  Start();
  const D3DDeviceInfo& info = device->Adapter(0).devices[0];
  for (const auto& c : cases) {
    // Only the windowed size varies here: the toggle with false keeps the window, the mode index
    // walks to the configured size, and the back buffer stays at the client's 800 x 600.
    Configure(c.width, c.height, 1024, 768, 0);
    ASSERT_TRUE(device->ToggleFullScreen(false)) << c.width;
    EXPECT_TRUE(device->Windowed());
    EXPECT_EQ(info.modes[info.currentMode].width, c.expectedWidth) << c.width;
    EXPECT_EQ(info.modes[info.currentMode].height, c.expectedHeight) << c.width;
    EXPECT_EQ(device->BackBufferDesc().Width, 800u) << c.width;
    EXPECT_EQ(device->BackBufferDesc().Height, 600u) << c.width;
  }
  // Restores the windowed size and switches to full screen once, so the second loop starts in full
  // screen.
  Configure(800, 600, 1024, 768, 0);
  ASSERT_TRUE(device->ToggleFullScreen(true));
  for (const auto& c : cases) {
    // Now the full-screen size varies and the start flag is 1; toggling with false stays in full
    // screen, and the back buffer takes the reached mode, so 1100 x 800 gives 1280 x 960.
    Configure(800, 600, c.width, c.height, 1);
    ASSERT_TRUE(device->ToggleFullScreen(false)) << c.width;
    EXPECT_FALSE(device->Windowed());
    EXPECT_EQ(device->BackBufferDesc().Width, c.expectedWidth) << c.width;
    EXPECT_EQ(device->BackBufferDesc().Height, c.expectedHeight) << c.width;
  }
}

TEST_F(RenderPluginDevice, ToggleToAnUnlistedSizeChangesNothing) {
  Start();
  const D3DDeviceInfo& info = device->Adapter(0).devices[0];
  const uint32_t before = info.currentMode;
  // 640 x 480 is not among the adapter's modes, so the walk finds nothing; the mode index,
  // windowed state, setting and back buffer stay as they were.
  Configure(800, 600, 640, 480, 0);
  EXPECT_FALSE(device->ToggleFullScreen(true));
  EXPECT_TRUE(HasLine("CRITICAL: Toggle fullscreen was unable to find the requested display mode"));
  EXPECT_EQ(info.currentMode, before);
  EXPECT_TRUE(device->Windowed());
  EXPECT_EQ(Setting("Display", "StartFullScreen"), 0);
  EXPECT_EQ(device->BackBufferDesc().Width, 800u);
  // The dependants were not released: the sprite daemon can still queue.
  EXPECT_NE(device->SpriteDaemon(), nullptr);
}

TEST_F(RenderPluginDevice, SetAlphaAlwaysEnablesBlendingAndSurvivesAResize) {
  Start();
  // Blending is enabled whatever the argument: even false sets an alpha test against a reference
  // of 1 with greater-or-equal, and source-alpha over inverse-source-alpha blending.
  EXPECT_TRUE(device->SetAlpha(false));
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHAREF), 1u);
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATEREQUAL));
  EXPECT_EQ(DeviceRenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(DeviceRenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  // A stage-1 state is recorded too, to show that texture-stage shadows are replayed after the
  // reset, not only render states.
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);

  // The reset returns the device's states to their defaults; the recorded
  // shadows are sent again so that device and shadows agree.
  ASSERT_TRUE(device->UpdateDimensions());
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(DeviceStageState(1, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MULTIPLYADD));
  EXPECT_TRUE(device->SetAlpha(true));
  EXPECT_EQ(DeviceRenderState(D3DRS_ALPHABLENDENABLE), 1u);
}

TEST_F(RenderPluginDevice, ShadowsRecordOneEntryPerState) {
  Start();
  // The count is taken after Init, which has already recorded states; the three calls to one state
  // then add a single entry holding the last value, 1.
  const int renderStates = device->RenderStateShadow().GetCount();
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  ASSERT_EQ(device->RenderStateShadow().GetCount(), renderStates + 1);
  EXPECT_EQ(device->RenderStateShadow()[renderStates].value, 1u);
  EXPECT_EQ(DeviceRenderState(D3DRS_ZWRITEENABLE), 1u);

  const int stageStates = device->StageStateShadow().GetCount();
  // The same type set on stages 0 and 1 shares one record, with one value per stage.
  device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  ASSERT_EQ(device->StageStateShadow().GetCount(), stageStates + 1);
  const MvStageStateShadow& record = device->StageStateShadow()[stageStates];
  EXPECT_EQ(record.stage0, 0u);
  EXPECT_EQ(record.stage1, 1u);
  // A new type set only on stage 1 starts a new record whose stage-0 value stays
  // MV_STAGE_STATE_UNSET.
  device->SetTextureStageState(1, D3DTSS_ALPHAARG0, 2);
  EXPECT_EQ(device->StageStateShadow()[stageStates + 1].stage0, static_cast<uint32_t>(MV_STAGE_STATE_UNSET));

  device->SetPolyCullMode(PCM_None);
  EXPECT_EQ(DeviceRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
  // Debug is switched on before the out-of-range mode 3, which logs an error and leaves the
  // device's cull mode at none.
  GIsDebug = true;
  device->SetPolyCullMode(static_cast<ePolyCullMode>(3));
  EXPECT_TRUE(HasLine("ERROR: Invalid poly cull mode"));
  EXPECT_EQ(DeviceRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_NONE));
}

TEST_F(RenderPluginDevice, FrameClearsBeginsAndPresents) {
  Start();
  // Both clear flags begin a scene that EndRender ends and presents; any result of zero or more
  // counts as success.
  EXPECT_GE(device->PreRender(PRCF_ClearAll), 0);
  EXPECT_GE(device->EndRender(), 0);
  EXPECT_GE(device->PreRender(PRCF_ClearNothing), 0);
  EXPECT_GE(device->EndRender(), 0);
  // Without a begun scene the end fails and nothing is presented.
  EXPECT_LT(device->EndRender(), 0);
  // Stage 0 colour states of the frame, through the shadows.
  EXPECT_EQ(DeviceStageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(DeviceStageState(0, D3DTSS_COLORARG1), static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(DeviceStageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
}

TEST_F(RenderPluginDevice, FirstFrameRegistersTheBlackTileOnce) {
  Start();
  MvEffectorMgr* effects = device->FXMgr();
  ASSERT_NE(effects, nullptr);
  // Before the first frame, looking the effector up by name gives 0.
  const uint32_t before = effects->Num();
  EXPECT_EQ(effects->GetEffector(MvStringT<char>("ShaderBlackBack")), 0u);
  ASSERT_GE(device->PreRender(PRCF_ClearAll), 0);
  device->EndRender();
  const uint32_t id = effects->GetEffector(MvStringT<char>("ShaderBlackBack"));
  // The first frame adds exactly one effector, with an id of at least 4, whose first pass takes
  // alpha from the diffuse colour.
  ASSERT_GE(id, 4u);
  ASSERT_EQ(effects->Num(), before + 1);
  MvEffector** blackBack = effects->GetEffector(id);
  ASSERT_NE(blackBack, nullptr);
  ASSERT_NE(*blackBack, nullptr);
  MvRenderPass* pass = (*blackBack)->GetPass(0);
  ASSERT_NE(pass, nullptr);
  EXPECT_NE(pass->flags & PASS_AlphaFromDiffuse, 0u);
  // A second frame finds the name already registered and adds nothing.
  ASSERT_GE(device->PreRender(PRCF_ClearAll), 0);
  device->EndRender();
  EXPECT_EQ(effects->Num(), before + 1);
}

TEST_F(RenderPluginDevice, ViewFillsTheProjectionConstantsAndTheFrustum) {
  Start();
  // Camera at (0, 0, -10) looking along +z; no application: 90 degrees.
  MvCoords camera(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(0, 0, -10));
  device->SetView(&camera);
  // At 90 degrees the tangent of 45 degrees is 1, so the near plane is 2 x 5 x 1 = 10 wide and 10
  // x 600 / 800 = 7.5 high.
  const float n = 5.0f, f = 50000.0f;
  const float w = 2.0f * n * std::tan(45.0f / 360.0f * 6.2831855f);
  const float h = w * 600.0f / 800.0f;
  EXPECT_FLOAT_EQ(device->Frustum().nearDist, n);
  EXPECT_FLOAT_EQ(device->Frustum().farDist, f);
  EXPECT_FLOAT_EQ(device->Frustum().fovH, 90.0f);
  EXPECT_FLOAT_EQ(device->Frustum().nearWidth, w);
  EXPECT_FLOAT_EQ(device->Frustum().nearHeight, h);
  EXPECT_FLOAT_EQ(device->Frustum().position.z, -10.0f);

  float c[16] = {};
  ASSERT_EQ(device->D3DDevice()->GetVertexShaderConstantF(0, c, 4), D3D_OK);
  // Rows of the transpose of view x projection: x scale, y scale, depth.
  EXPECT_FLOAT_EQ(c[0], 2.0f * n / w);
  EXPECT_FLOAT_EQ(c[5], 2.0f * n / h);
  // Depth row: f/(f-n) is about 1.0001, and its last entry is 10 times that minus nf/(f-n), the
  // camera's offset of 10 along z carried through the projection.
  EXPECT_FLOAT_EQ(c[10], f / (f - n));
  EXPECT_FLOAT_EQ(c[11], 10.0f * f / (f - n) - n * f / (f - n));
  // The w row copies view-space z, so it reads 1 and the offset 10.
  EXPECT_FLOAT_EQ(c[14], 1.0f);
  EXPECT_FLOAT_EQ(c[15], 10.0f);

  // A window without size keeps the previous projection and frustum.
  SetClient(0, 0);
  // The camera moves to z = 99, yet with a zero-sized client the frustum position and constant 15
  // keep the values from z = -10.
  MvCoords moved(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(0, 0, 99));
  device->SetView(&moved);
  EXPECT_FLOAT_EQ(device->Frustum().position.z, -10.0f);
  ASSERT_EQ(device->D3DDevice()->GetVertexShaderConstantF(0, c, 4), D3D_OK);
  EXPECT_FLOAT_EQ(c[15], 10.0f);
}

TEST_F(RenderPluginDevice, ShadersSeeTheLastLightOfTheList) {
  Start();
  MvLightMgr* lights = device->LightMgr();
  ASSERT_NE(lights, nullptr);
  MvLightBase* first = new MvLightBase();
  first->SetPosition(MvVector(1, 2, 3));
  first->SetRange(10.0f);
  MvLightBase* gap = new MvLightBase();
  MvLightBase* second = new MvLightBase();
  second->SetPosition(MvVector(4, 5, 6));
  second->SetRange(20.0f);
  lights->AddLight(first);
  const int gapId = lights->AddLight(gap);
  lights->AddLight(second);
  lights->RemoveLight(gapId);  // an empty slot between the two is skipped
  ASSERT_GE(device->PreRender(PRCF_ClearAll), 0);
  device->EndRender();
  float c[16] = {};
  // Constants 8 to 11 hold one light for the shaders; the expected block carries the second
  // light's position 4, 5, 6 and range 20, so the last light in the list is the one used.
  ASSERT_EQ(device->D3DDevice()->GetVertexShaderConstantF(8, c, 4), D3D_OK);
  const float expected[16] = {1, 1, 0, 0.5f, 4, 5, 6, 0, 20, 0, 0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(c[i], expected[i]) << i;
}

TEST_F(RenderPluginDevice, TransformConstantsAreTransposed) {
  Start();
  // A null transform loads the identity: in a 4 x 4 block read row by row, the diagonal falls at
  // indexes 0, 5, 10 and 15, the ones where i % 5 == 0.
  device->SetTransform(nullptr);
  float world[16] = {};
  ASSERT_EQ(device->D3DDevice()->GetVertexShaderConstantF(4, world, 4), D3D_OK);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(world[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

  MvCoords frame(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(7, 8, 9));
  device->SetTransform(&frame);
  ASSERT_EQ(device->D3DDevice()->GetVertexShaderConstantF(4, world, 4), D3D_OK);
  // Transposed: the translation is the last column.
  EXPECT_EQ(world[3], 7.0f);
  EXPECT_EQ(world[7], 8.0f);
  EXPECT_EQ(world[11], 9.0f);
  EXPECT_EQ(world[15], 1.0f);
}

TEST_F(RenderPluginDevice, ScreenshotWritesABitmapOfTheDisplayMode) {
  Start();
  ASSERT_GE(device->PreRender(PRCF_ClearAll), 0);
  ASSERT_GE(device->EndRender(), 0);
  // The name is relative, and the file is read back from the fixture's folder.
  device->takeScreenshot(MvStringT<char>("shot.bmp"));
  std::ifstream in(folder + "/shot.bmp", std::ios::binary);
  ASSERT_TRUE(in.good());
  // A bitmap opens with a 14-byte file header and a 40-byte info header, 54 bytes in all, with the
  // width at offset 18 and the height at 22.
  unsigned char header[54] = {};
  in.read(reinterpret_cast<char*>(header), sizeof(header));
  ASSERT_EQ(in.gcount(), 54);
  EXPECT_EQ(header[0], 'B');
  EXPECT_EQ(header[1], 'M');
  D3DDISPLAYMODE mode{};
  ASSERT_EQ(device->D3DDevice()->GetDisplayMode(0, &mode), D3D_OK);
  // Reads a little-endian 32-bit value; the top byte is widened to unsigned before the shift so it
  // does not land in the sign bit of an int.
  auto le32 = [&](int at) {
    return static_cast<int32_t>(header[at] | (header[at + 1] << 8) | (header[at + 2] << 16) |
                                (static_cast<uint32_t>(header[at + 3]) << 24));
  };
  EXPECT_EQ(le32(18), static_cast<int32_t>(mode.Width));
  // The height is compared by absolute value, because a bitmap may store rows top-down as a
  // negative height; both sizes come from the display mode, not the back buffer.
  EXPECT_EQ(std::abs(le32(22)), static_cast<int32_t>(mode.Height));
}

// A screenshot that cannot be written (here into a folder that is not
// there) is said in the log, with the reason.
TEST_F(RenderPluginDevice, AScreenshotThatCannotBeWrittenIsLogged) {
  Start();
  ASSERT_GE(device->PreRender(PRCF_ClearAll), 0);
  ASSERT_GE(device->EndRender(), 0);
  // The folder named in the path does not exist, so the write fails, and the error line carries
  // the path as given and the system's reason.
  device->takeScreenshot(MvStringT<char>("missing\\shot.bmp"));
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "ERROR: Failed to write the screenshot missing\\shot.bmp (No such file or directory)"),
            lines.end());
}

}  // namespace
