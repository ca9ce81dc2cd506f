// Enumeration of the software device's adapter and modes, the choice of
// mode from the configuration, and the texts of the enumeration log.
#include "render_plugin_core_support.h"

namespace {

using renderplugintest::RenderDeviceFixture;

// Each format number maps to its name. Numbers with no name (35, 1 and all ones here) give the
// text "INVALID_FORMAT" rather than null, so EXPECT_STREQ always compares two strings. Streaming
// c.format names the failing case.
TEST(RenderPluginTexts, FormatNames) {
  const struct {
    uint32_t format;
    const char* name;
  } cases[] = {
      {0, "D3DFMT_UNKNOWN"},         {21, "D3DFMT_A8R8G8B8"},     {22, "D3DFMT_X8R8G8B8"},
      {23, "D3DFMT_R5G6B5"},         {24, "D3DFMT_X1R5G5B5"},     {71, "D3DFMT_D32"},
      {77, "D3DFMT_D24X8"},          {80, "D3DFMT_D16"},          {102, "D3DFMT_INDEX32"},
      {D3DFMT_DXT5, "D3DFMT_DXT5"},  {D3DFMT_UYVY, "D3DFMT_UYVY"}, {35, "INVALID_FORMAT"},
      {1, "INVALID_FORMAT"},         {0xFFFFFFFFu, "INVALID_FORMAT"},
  };
  for (const auto& c : cases) EXPECT_STREQ(MvD3DFormatName(c.format), c.name) << c.format;
}

TEST(RenderPluginTexts, BehaviourFlagsInFixedOrder) {
  // The text has one "-NAME-" token for each set flag. In the 0xF6 case the tokens follow a fixed
  // order of names. A bit with no name, such as 0x1, adds nothing, so that result is empty.
  EXPECT_STREQ(MvD3DBehaviorFlagsText(0x40).c_str(), "-HW_VP-");
  EXPECT_STREQ(MvD3DBehaviorFlagsText(0x20).c_str(), "-SW_VP-");
  EXPECT_STREQ(MvD3DBehaviorFlagsText(0xF6).c_str(), "-FPU_PRESERVE--HW_VP--MIXED_VP--MULTITHREADED--PURE--SW_VP-");
  EXPECT_EQ(MvD3DBehaviorFlagsText(0x1).GetLength(), 0);
}

TEST(RenderPluginTexts, DeviceTypeNames) {
  // Only device types 1 to 3 have names; values outside that range, 0 and 4 here, give "UNKNOWN".
  EXPECT_STREQ(MvD3DDeviceTypeName(1), "HAL");
  EXPECT_STREQ(MvD3DDeviceTypeName(2), "REF");
  EXPECT_STREQ(MvD3DDeviceTypeName(3), "SW");
  EXPECT_STREQ(MvD3DDeviceTypeName(0), "UNKNOWN");
  EXPECT_STREQ(MvD3DDeviceTypeName(4), "UNKNOWN");
}

using RenderPluginEnum = RenderDeviceFixture;

TEST_F(RenderPluginEnum, ModeListIsSortedByFormatDescendingThenSize) {
  // The fixture's defaults apply: windowed, an 800 x 600 window, a 1024 x 768 screen and a 16-bit
  // Z-buffer. InitAPI must succeed before any adapter data can be read.
  ASSERT_TRUE(device->InitAPI());
  ASSERT_EQ(device->SelectedAdapter(), 0);
  const D3DDeviceInfo& info = device->Adapter(0).devices[0];
  const uint32_t sizes[4][2] = {{800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
  // There are eight modes, two formats times four sizes. The R5G6B5 group comes first and the
  // X8R8G8B8 group last, each in ascending size, so mode m has size sizes[m % 4]. For example, m =
  // 5 is X8R8G8B8 at 1024 x 768.
  ASSERT_EQ(info.numModes, 8u);
  for (uint32_t m = 0; m < info.numModes; ++m) {
    const D3DDisplayModeInfo& mode = info.modes[m];
    EXPECT_EQ(mode.format, m < 4 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8) << m;
    EXPECT_EQ(mode.width, sizes[m % 4][0]) << m;
    EXPECT_EQ(mode.height, sizes[m % 4][1]) << m;
    EXPECT_EQ(mode.refreshRate, 0u);
    EXPECT_EQ(mode.behaviorFlags, static_cast<uint32_t>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    // D16 follows from the fixture's 16-bit Z-buffer setting.
    EXPECT_EQ(mode.depthStencilFormat, D3DFMT_D16);
  }
  EXPECT_STREQ(info.description.c_str(), "HAL");
  // The device is windowed because the fixture configures StartFullScreen as 0.
  EXPECT_TRUE(info.windowed);
  EXPECT_EQ(device->Adapter(0).numDevices, 1u);

  // The resolution list holds each size once, in the order of the first
  // group.
  TDArray<MvRect>& list = device->Resolutions();
  // Sizes repeated across the two format groups are dropped, so eight modes give four rectangles.
  // Each rectangle has left 0, right equal to the width and bottom equal to the height.
  ASSERT_EQ(list.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i].right, static_cast<float>(sizes[i][0]));
    EXPECT_EQ(list[i].bottom, static_cast<float>(sizes[i][1]));
    EXPECT_EQ(list[i].left, 0.0f);
  }
  int width = 0, height = 0;
  // GetResolution reads entry 1 of that list, the second size.
  device->GetResolution(1, width, height);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  // The log line carries the mode count and the device description.
  EXPECT_TRUE(HasLine("\t\tDetected 8 display modes on HAL adapter"));
}

TEST_F(RenderPluginEnum, ChoiceFollowsTheConfiguredSize) {
  const struct {
    int startFullScreen;
    int windowWidth, windowHeight, screenWidth, screenHeight, safe;
    uint32_t width, height;
  } cases[] = {
      // Windowed: the last mode no larger than the window; X8R8G8B8 sorts last.
      {0, 1024, 768, 1600, 1200, 0, 1024, 768},
      {0, 1100, 900, 1600, 1200, 0, 1024, 768},
      // Full screen: the screen size.
      {1, 800, 600, 1280, 1024, 0, 1280, 960},
      // Safe mode asks for 800 x 600 in either state.
      {0, 1600, 1200, 1600, 1200, 1, 800, 600},
      {1, 1600, 1200, 1600, 1200, 1, 800, 600},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh device, because a second InitAPI on the same device is refused. The
    // cache persists between cases, so every key a case relies on is set again.
    device = std::make_unique<MvD3DRenDev>();
    Configure(c.windowWidth, c.windowHeight, c.screenWidth, c.screenHeight, c.startFullScreen);
    cache.SetInteger("Engine", "Safe", c.safe);
    ASSERT_TRUE(device->InitAPI());
    EXPECT_EQ(device->Windowed(), c.startFullScreen == 0);
    const D3DDeviceInfo& info = device->Adapter(0).devices[0];
    const D3DDisplayModeInfo& mode = info.modes[info.currentMode];
    EXPECT_EQ(mode.width, c.width);
    EXPECT_EQ(mode.height, c.height);
    EXPECT_EQ(mode.format, D3DFMT_X8R8G8B8);
    // InitAPI leaves the Safe flag at 0 in the cache after it has been honoured.
    EXPECT_EQ(Setting("Engine", "Safe"), 0);
    // The chosen size is written back to the keys of the active state. With safe mode the screen
    // keys also get 800 x 600, even when the device is windowed.
    const char* widthKey = c.startFullScreen ? "ScreenWidth" : "WindowWidth";
    const char* heightKey = c.startFullScreen ? "ScreenHeight" : "WindowHeight";
    EXPECT_EQ(Setting("Display", widthKey), static_cast<int>(c.width));
    EXPECT_EQ(Setting("Display", heightKey), static_cast<int>(c.height));
    if (c.safe) {
      EXPECT_EQ(Setting("Display", "ScreenWidth"), 800);
      EXPECT_EQ(Setting("Display", "ScreenHeight"), 600);
    }
  }
  // The log is shared by all cases, but the final selection lines come from the last case, safe
  // full screen, so they show 800 x 600.
  EXPECT_TRUE(HasLine("\t\tSelected HAL device on " + std::string(device->Adapter(0).identifier.Description) +
                      ", display mode:"));
  EXPECT_TRUE(HasLine("\t\t\t800x600\tD3DFMT_X8R8G8B8\t-HW_VP-\tD3DFMT_D16"));
}

// A size below every mode the device offers is corrected at the first
// start, windowed or in full screen, to the smallest mode it offers, with
// a line; no safe-mode restart is needed.
TEST_F(RenderPluginEnum, SizeBelowEveryModeIsCorrectedAtTheFirstStart) {
  for (int fullScreen : {0, 1}) {
    SCOPED_TRACE(fullScreen);
    device = std::make_unique<MvD3DRenDev>();
    // 640 x 480 is smaller than every mode, the smallest of which is 800 x 600.
    Configure(640, 480, 640, 480, fullScreen);
    cache.SetInteger("Engine", "Safe", 0);
    ASSERT_TRUE(device->InitAPI());
    const D3DDeviceInfo& info = device->Adapter(0).devices[0];
    const D3DDisplayModeInfo& mode = info.modes[info.currentMode];
    EXPECT_EQ(mode.width, 800u);
    EXPECT_EQ(mode.height, 600u);
    EXPECT_EQ(Setting("Display", fullScreen ? "ScreenWidth" : "WindowWidth"), 800);
    EXPECT_EQ(Setting("Display", fullScreen ? "ScreenHeight" : "WindowHeight"), 600);
    EXPECT_EQ(Setting("Engine", "Safe"), 0);
  }
  EXPECT_TRUE(HasLine("WARNING: The display size 640x480 is not offered by the device; using 800x600"));
  // The absence of this line shows that the failure path for a suggested resolution is never
  // taken.
  EXPECT_FALSE(HasLine("\t\tWARNING: Failed to select the suggested resolution of 640x480"));
  // The full start opens at once at 800 x 600.
  Configure(640, 480, 640, 480, 0);
  device = std::make_unique<MvD3DRenDev>();
  SetClient(800, 600);
  // Init runs the full start. An 800 x 600 back buffer with Safe still 0 shows that no restart
  // occurred.
  EXPECT_TRUE(device->Init());
  EXPECT_EQ(device->BackBufferDesc().Width, 800u);
  EXPECT_EQ(device->BackBufferDesc().Height, 600u);
  EXPECT_EQ(Setting("Engine", "Safe"), 0);
}

TEST_F(RenderPluginEnum, DepthChoiceIsWrittenBack) {
  const struct {
    int useW, useZ, bits;
    bool usingZ, usingW;
    int expectedBits;
    D3DFORMAT depthFormat;
  } cases[] = {
      {0, 1, 24, true, false, 24, D3DFMT_D24X8},
      {0, 1, 32, true, false, 32, D3DFMT_D32},
      // The software device has no W-buffer: a Z-buffer instead.
      {1, 0, 16, true, false, 16, D3DFMT_D16},
      {0, 0, 16, false, false, 16, D3DFMT_UNKNOWN},
  };
  for (const auto& c : cases) {
    device = std::make_unique<MvD3DRenDev>();
    cache.SetInteger("Render", "UseWBuffer", c.useW);
    cache.SetInteger("Render", "UseZBuffer", c.useZ);
    cache.SetInteger("Render", "DepthBufferBitDepth", c.bits);
    ASSERT_TRUE(device->InitAPI());
    // The case inputs are streamed so that a failure names its case.
    EXPECT_EQ(device->UsingZBuffer(), c.usingZ) << c.useW << c.useZ << c.bits;
    EXPECT_EQ(device->UsingWBuffer(), c.usingW);
    EXPECT_EQ(Setting("Render", "UseZBuffer"), c.usingZ ? 1 : 0);
    EXPECT_EQ(Setting("Render", "UseWBuffer"), c.usingW ? 1 : 0);
    EXPECT_EQ(Setting("Render", "DepthBufferBitDepth"), c.expectedBits);
    const D3DDeviceInfo& info = device->Adapter(0).devices[0];
    EXPECT_EQ(info.modes[info.currentMode].depthStencilFormat, c.depthFormat);
  }
}

TEST_F(RenderPluginEnum, CapabilityFieldsFromTheSoftwareDevice) {
  ASSERT_TRUE(device->InitAPI());
  EXPECT_TRUE(device->NonPow2Textures());
  // Only lower bounds are checked for blend stages and streams, because the exact counts come from
  // the software device.
  EXPECT_GE(device->MaxBlendStages(), 2u);
  EXPECT_GE(device->MaxStreams(), 1u);
  EXPECT_EQ(device->LinearMinFilter(), 1);
  EXPECT_EQ(device->LinearMagFilter(), 1);
  EXPECT_EQ(device->LinearMipFilter(), 1);
  EXPECT_TRUE(device->Adapter(0).devices[0].hardwareTnL);
  EXPECT_TRUE(device->Adapter(0).devices[0].hardwareVP);
}

TEST_F(RenderPluginEnum, SecondInitAPIIsRefused) {
  GIsDebug = true;
  ASSERT_TRUE(device->InitAPI());
  // The second call on the same device returns false and logs the warning with GIsDebug on.
  EXPECT_FALSE(device->InitAPI());
  EXPECT_TRUE(HasLine("WARNING: Direct3D9 object already created, leaving MvD3DRenDev::InitAPI()"));
}

}  // namespace
