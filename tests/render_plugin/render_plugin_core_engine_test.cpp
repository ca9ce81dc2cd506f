// The real engine, headless, with the built DxRender plug-in staged in the
// plug-ins folder and named by [Render] Device: start-up, frames, Print
// Screen and shut-down.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/MvW32WindowMgr.h"
#include "engine/engine_test_support.h"
#include "engine/render/MvRenderBase.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"
#include "render_plugin/render_plugin_engine_support.h"

namespace {

using namespace enginetest;
using namespace renderenginetest;

class RenderPluginEngine : public ::testing::Test {
protected:
  void SetUp() override {
    TestConfig config;
    config.renderDevice = "DxRender";
    tree.WriteConfig(config);
    StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");
  }
  std::vector<std::string> Log() const { return ReadLines(tree.LogPath()); }
  StagedTree tree;
};

// One frame as the host runs it.
void Frame(MvApplication* app) {
  PumpMessages();
  Engine().ProcessGlobalUserInput();
  Engine().Step(0.02f);
  DrawAndShow(app);
}

uint32_t Le32(const std::vector<unsigned char>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

TEST_F(RenderPluginEngine, StartsRunsFramesAndShutsDown) {
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(tree));
              MvApplication* app = SetTestApp();
              ASSERT_NE(app, nullptr);
              MvRenderBase* render = Engine().Render();
              ASSERT_NE(render, nullptr);
              EXPECT_EQ(render->GetWidth(), 800u);
              EXPECT_EQ(render->GetHeight(), 600u);
              EXPECT_EQ(render->GetNumResolutions(), 4);
              for (int frame = 0; frame < 3; ++frame) Frame(app);
              Engine().Exit();
            }),
            0);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(InOrder(log, {"Creating Rendering device", "Enumerating D3D adapters:", "\tDetected 1 D3D adapter(s)",
                            "\t\tDetected 8 display modes on HAL adapter",
                            "\t\t\t800x600\tD3DFMT_X8R8G8B8\t-HW_VP-\tD3DFMT_D16", "Rendering device initiated",
                            "Rendering device requesting exit", "Rendering device and resources safely released"}));
  EXPECT_EQ(CountLines(log, "Rendering device and resources safely released"), 1);
  EXPECT_EQ(CountLines(log, "ERROR: Failed to initiate Render device"), 0);
}

// What a round trip to full screen and back must leave as it was: the
// window, the configured window size and the back buffer (the mode the
// device last switched to, from its debug line).
struct WindowState {
  RECT client;
  RECT outer;
  int configWidth;
  int configHeight;
  std::string backBuffer;
};

std::string LastSwitch(const std::vector<std::string>& log) {
  std::string last;
  for (const std::string& line : log) {
    if (line.rfind("DEBUG: Switching to ", 0) == 0) last = line.substr(std::string("DEBUG: Switching to ").size());
  }
  return last;
}

WindowState CurrentState(const StagedTree& tree) {
  WindowState state{};
  state.client = Engine().OSGUI()->GetClientArea();
  EXPECT_TRUE(GetWindowRect(GameWindowHandle(), &state.outer));
  EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowWidth", state.configWidth));
  EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowHeight", state.configHeight));
  state.backBuffer = LastSwitch(ChildLog(tree));
  return state;
}

void ExpectSameState(const WindowState& before, const WindowState& after) {
  EXPECT_EQ(after.client.right - after.client.left, before.client.right - before.client.left);
  EXPECT_EQ(after.client.bottom - after.client.top, before.client.bottom - before.client.top);
  EXPECT_EQ(after.outer.left, before.outer.left);
  EXPECT_EQ(after.outer.top, before.outer.top);
  EXPECT_EQ(after.outer.right, before.outer.right);
  EXPECT_EQ(after.outer.bottom, before.outer.bottom);
  EXPECT_EQ(after.configWidth, before.configWidth);
  EXPECT_EQ(after.configHeight, before.configHeight);
  EXPECT_EQ(after.backBuffer, before.backBuffer);
}

TEST_F(RenderPluginEngine, AltEnterSwitchesToFullScreenAndBack) {
  ASSERT_EQ(RunInChild([&] {
              GIsDebug = true;  // the device names each mode it switches to
              ASSERT_TRUE(StartEngine(tree));
              MvApplication* app = SetTestApp();
              ASSERT_NE(app, nullptr);
              MvRenderBase* render = Engine().Render();
              ASSERT_NE(render, nullptr);
              // The configured mode applied once (as activation does), so
              // that the log names the back buffer before any toggle.
              ASSERT_TRUE(render->ToggleFullScreen(false));
              Frame(app);
              const WindowState before = CurrentState(tree);
              EXPECT_EQ(before.configWidth, 800);
              EXPECT_EQ(before.configHeight, 600);
              EXPECT_EQ(before.backBuffer, "800x600");

              for (int trip = 0; trip < 2; ++trip) {
                SCOPED_TRACE(trip);
                int startFullScreen = -1;
                PressAltEnter();
                EXPECT_FALSE(render->Windowed());
                EXPECT_EQ(render->GetWidth(), 1024u);
                EXPECT_EQ(render->GetHeight(), 768u);
                ASSERT_TRUE(ChildCache().GetInteger("Display", "StartFullScreen", startFullScreen));
                EXPECT_EQ(startFullScreen, 1);
                Frame(app);

                PressAltEnter();
                EXPECT_TRUE(render->Windowed());
                EXPECT_EQ(render->GetWidth(), 800u);
                ASSERT_TRUE(ChildCache().GetInteger("Display", "StartFullScreen", startFullScreen));
                EXPECT_EQ(startFullScreen, 0);
                // Any resize the window manager posted is taken in here.
                Frame(app);
                Frame(app);
                // The window, the settings and the back buffer are back.
                ExpectSameState(before, CurrentState(tree));
              }
              Engine().Exit();
            }),
            0);
  const std::vector<std::string> log = Log();
  EXPECT_EQ(CountLines(log, "WARNING: Critical failure in window resize, the application will now exit"), 0);
  EXPECT_EQ(CountLines(log, "WARNING: Failed to Reset D3DDevice in ToggleFullScreen()"), 0);
}

// The game's picture is the whole window: the client area, the picture
// shown in it (the back buffer, presented unscaled) and the size the game
// lays its screens out over (GetWidth, GetHeight) are one size. In a window
// that is the configured size at the start and after full-screen round
// trips, and the window's new size after a resize (kept through the next
// round trip and the mode re-applied on activation); in full screen it is
// the configured screen size.
TEST(RenderPluginWindowSize, ClientAreaPictureAndLayoutAreOneSize) {
  const struct {
    int width, height;
    int resizedWidth, resizedHeight;
  } sizes[] = {{800, 600, 1024, 768}, {1024, 768, 960, 640}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    StagedTree tree;
    TestConfig config;
    config.renderDevice = "DxRender";
    config.windowWidth = size.width;
    config.windowHeight = size.height;
    tree.WriteConfig(config);
    StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");
    ASSERT_EQ(RunInChild([&] {
                ASSERT_TRUE(StartEngine(tree));
                MvApplication* app = SetTestApp();
                ASSERT_NE(app, nullptr);
                MvRenderBase* render = Engine().Render();
                ASSERT_NE(render, nullptr);
                // A frame drawn and shown, then the three sizes.
                const auto expectOneSize = [&](int width, int height) {
                  Frame(app);
                  const RECT client = Engine().OSGUI()->GetClientArea();
                  int pictureWidth = 0;
                  int pictureHeight = 0;
                  ASSERT_TRUE(w32ShownPictureSize(GameWindowHandle(), &pictureWidth, &pictureHeight));
                  if (render->Windowed()) {
                    EXPECT_EQ(client.right - client.left, width);
                    EXPECT_EQ(client.bottom - client.top, height);
                  }
                  EXPECT_EQ(pictureWidth, width);
                  EXPECT_EQ(pictureHeight, height);
                  EXPECT_EQ(render->GetWidth(), static_cast<uint32_t>(width));
                  EXPECT_EQ(render->GetHeight(), static_cast<uint32_t>(height));
                };
                const auto roundTrips = [&](int width, int height) {
                  for (int trip = 0; trip < 2; ++trip) {
                    SCOPED_TRACE("round trip " + std::to_string(trip));
                    PressAltEnter();
                    ASSERT_FALSE(render->Windowed());
                    expectOneSize(1024, 768);
                    PressAltEnter();
                    ASSERT_TRUE(render->Windowed());
                    expectOneSize(width, height);
                  }
                };
                {
                  SCOPED_TRACE("at the start");
                  expectOneSize(size.width, size.height);
                }
                roundTrips(size.width, size.height);

                SCOPED_TRACE("after a resize");
                RECT outer = {};
                ASSERT_TRUE(GetWindowRect(GameWindowHandle(), &outer));
                const RECT client = Engine().OSGUI()->GetClientArea();
                const int frameWidth = (outer.right - outer.left) - (client.right - client.left);
                const int frameHeight = (outer.bottom - outer.top) - (client.bottom - client.top);
                ASSERT_TRUE(SetWindowPos(GameWindowHandle(), nullptr, outer.left, outer.top, size.resizedWidth + frameWidth,
                                         size.resizedHeight + frameHeight, SWP_NOZORDER | SWP_NOACTIVATE));
                expectOneSize(size.resizedWidth, size.resizedHeight);
                roundTrips(size.resizedWidth, size.resizedHeight);
                // Activation applies the configured mode twice.
                ASSERT_TRUE(render->ToggleFullScreen(false));
                ASSERT_TRUE(render->ToggleFullScreen(false));
                expectOneSize(size.resizedWidth, size.resizedHeight);
                Engine().Exit();
              }),
              0);
  }
}

// A screenshot of an earlier run that a crash left unfinished (its new
// file) is removed when the next is written; a file the player named alike
// stays.
TEST_F(RenderPluginEngine, PrintScreenWritesABitmapIntoTheScreenshotsFolder) {
  const fs::path folder = tree.Media() / "Screenshots";
  ASSERT_TRUE(fs::create_directory(folder));
  std::ofstream(folder / "earlier.bmp.~mvnew-AbCd0123EfGh") << "BM cut short";
  std::ofstream(folder / "mine.bmp.tmp20261217") << "the player's";
  ASSERT_EQ(RunInChild([&] {
              ASSERT_TRUE(StartEngine(tree));
              MvApplication* app = SetTestApp();
              ASSERT_NE(app, nullptr);
              Frame(app);
              ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "PrintScreen", true));
              Engine().ProcessGlobalUserInput();
              ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "PrintScreen", false));
              Engine().Exit();
            }),
            0);
  std::vector<fs::path> shots;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename() != "mine.bmp.tmp20261217") shots.push_back(entry.path());
  }
  EXPECT_TRUE(fs::exists(folder / "mine.bmp.tmp20261217"));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.find("Screenshots\\earlier.bmp.~mvnew-AbCd0123EfGh: a new file an earlier run "
                                             "left unfinished") != std::string::npos;
                          }),
            1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].extension(), ".bmp");
  std::ifstream in(shots[0], std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 54u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(Le32(bytes, 2), bytes.size());
  const uint32_t width = Le32(bytes, 18);
  const int32_t height = static_cast<int32_t>(Le32(bytes, 22));
  EXPECT_GT(width, 0u);
  EXPECT_NE(height, 0);
  const uint32_t bits = static_cast<uint32_t>(bytes[28]) | (static_cast<uint32_t>(bytes[29]) << 8);
  const uint32_t rowBytes = ((width * bits / 8) + 3u) & ~3u;
  const uint32_t rows = static_cast<uint32_t>(height < 0 ? -height : height);
  EXPECT_EQ(bytes.size(), Le32(bytes, 10) + static_cast<size_t>(rowBytes) * rows);
}

}  // namespace
