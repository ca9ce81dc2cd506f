// Full screen on a real X server without a window manager (a private Xvfb
// display), with the real engine and the DxRender plug-in: nobody there
// grants a window's request for full screen, so the window stand-in covers
// the screen with the window itself. What the test checks is what the X
// server has, through a connection of its own: the game's window over the
// whole screen while the game lays out and draws the full-screen size, and
// the window exactly where and as large as it was once Alt+Enter brings it
// back.
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/MvW32WindowMgr.h"
#include "engine/engine_test_support.h"
#include "engine/render/MvRenderBase.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"
#include "playthrough_x11/X11Session.h"
#include "render_plugin/render_plugin_engine_support.h"

// After the project's headers: Xlib's macros (None, Bool, Status) must not
// reach them.
#include <X11/Xlib.h>

namespace {

using namespace enginetest;
using namespace renderenginetest;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Geometry& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

std::string Text(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + " at " + std::to_string(g.x) + "," +
         std::to_string(g.y);
}

// The X server's view of the display, through the test's own connection.
class XServerView {
public:
  explicit XServerView(const std::string& display) : connection_(XOpenDisplay(display.c_str())) {}
  ~XServerView() {
    if (connection_) XCloseDisplay(connection_);
  }
  XServerView(const XServerView&) = delete;
  XServerView& operator=(const XServerView&) = delete;

  bool Open() const { return connection_ != nullptr; }

  Geometry ScreenSize() const {
    const Screen* screen = DefaultScreenOfDisplay(connection_);
    return Geometry{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
  }

  // The one viewable top-level window (the game's: the display is the
  // test's own and has no window manager); nothing when there is not
  // exactly one.
  std::optional<Geometry> GameWindow() const {
    XSync(connection_, False);
    Window root = DefaultRootWindow(connection_);
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(connection_, root, &rootReturn, &parent, &children, &count)) return std::nullopt;
    std::vector<Geometry> shown;
    for (unsigned int i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(connection_, children[i], &attributes) && attributes.map_state == IsViewable) {
        shown.push_back(Geometry{attributes.x, attributes.y, attributes.width, attributes.height});
      }
    }
    if (children) XFree(children);
    if (shown.size() != 1) return std::nullopt;
    return shown[0];
  }

private:
  Display* connection_;
};

// One frame as the host runs it: messages, keys, step and a drawn and shown
// picture.
void Frame(MvApplication* app) {
  PumpMessages();
  Engine().ProcessGlobalUserInput();
  Engine().Step(0.02f);
  MvRenderBase* render = Engine().Render();
  render->PreRender(PRCF_ClearAll);
  app->Draw(render);
  render->EndRender();
}

void AltEnter(MvApplication* app) {
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Left Alt", true));
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Return", true));
  Frame(app);
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Return", false));
  ASSERT_TRUE(w32InjectKey(GameWindowHandle(), "Left Alt", false));
  Frame(app);
}

// Runs frames until the X server shows the game's window with the wanted
// geometry; false when it did not within a generous limit. seen is the
// last geometry the server had.
bool FramesUntilShown(MvApplication* app, const XServerView& server, const Geometry& wanted, Geometry& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  do {
    Frame(app);
    const std::optional<Geometry> now = server.GameWindow();
    seen = now ? *now : Geometry{};
    if (now && *now == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

TEST(RenderPluginX11, FullScreenWithoutAWindowManagerCoversTheScreenAndComesBackExactly) {
  const std::string xvfb = mvtest::FindOnPath("Xvfb");
  if (xvfb.empty()) {
    GTEST_SKIP() << "Skipped: full screen on a real X server needs Xvfb on PATH (Debian package xvfb; "
                    "scripts/deps.sh installs it)";
  }
  StagedTree tree;
  mvtest::VirtualDisplay display;
  if (!display.Start(xvfb, "1024x768x24", (tree.Root() / "xvfb.txt").string(), 15000)) {
    GTEST_SKIP() << "Skipped: the virtual X display could not start: " << display.Error();
  }
  TestConfig config;
  config.renderDevice = "DxRender";
  tree.WriteConfig(config);
  StagedTree::Copy(MV_DXRENDER_PLUGIN, tree.Plugins() / "DxRender.so");

  ASSERT_EQ(RunInChild([&] {
              setenv("DISPLAY", display.Display().c_str(), 1);
              setenv("SDL_VIDEODRIVER", "x11", 1);
              const XServerView server(display.Display());
              ASSERT_TRUE(server.Open()) << "no connection to " << display.Display();
              ASSERT_TRUE(StartEngine(tree));
              ASSERT_STREQ(w32VideoDriver(), "x11");
              MvApplication* app = SetTestApp();
              ASSERT_NE(app, nullptr);
              MvRenderBase* render = Engine().Render();
              ASSERT_NE(render, nullptr);

              // In a window: the client area of 800 x 600 is the X window.
              Frame(app);
              const std::optional<Geometry> windowed = server.GameWindow();
              ASSERT_TRUE(windowed) << "the game's window is not on the X server";
              EXPECT_EQ(windowed->width, 800);
              EXPECT_EQ(windowed->height, 600);
              RECT outerBefore = {};
              ASSERT_TRUE(GetWindowRect(GameWindowHandle(), &outerBefore));

              for (int trip = 0; trip < 2; ++trip) {
                SCOPED_TRACE("round trip " + std::to_string(trip));
                AltEnter(app);
                ASSERT_FALSE(render->Windowed());
                // The window covers the screen, and the picture shown there is
                // the size the game lays out.
                Geometry seen;
                EXPECT_TRUE(FramesUntilShown(app, server, server.ScreenSize(), seen))
                    << "in full screen the game's window is " << Text(seen) << ", the screen "
                    << Text(server.ScreenSize());
                int pictureWidth = 0, pictureHeight = 0;
                ASSERT_TRUE(w32ShownPictureSize(GameWindowHandle(), &pictureWidth, &pictureHeight));
                EXPECT_EQ(render->GetWidth(), 1024u);
                EXPECT_EQ(render->GetHeight(), 768u);
                EXPECT_EQ(pictureWidth, 1024);
                EXPECT_EQ(pictureHeight, 768);

                AltEnter(app);
                ASSERT_TRUE(render->Windowed());
                EXPECT_TRUE(FramesUntilShown(app, server, *windowed, seen))
                    << "back in a window the game's window is " << Text(seen) << ", it was " << Text(*windowed);
                RECT outer = {};
                ASSERT_TRUE(GetWindowRect(GameWindowHandle(), &outer));
                EXPECT_EQ(outer.left, outerBefore.left);
                EXPECT_EQ(outer.top, outerBefore.top);
                EXPECT_EQ(outer.right, outerBefore.right);
                EXPECT_EQ(outer.bottom, outerBefore.bottom);
                const RECT client = Engine().OSGUI()->GetClientArea();
                EXPECT_EQ(client.right - client.left, 800);
                EXPECT_EQ(client.bottom - client.top, 600);
                int width = 0, height = 0;
                EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowWidth", width));
                EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowHeight", height));
                EXPECT_EQ(width, 800);
                EXPECT_EQ(height, 600);
              }
              Engine().Exit();
            }),
            0);
}

}  // namespace
