// The core runtime's window and system forwards, by what they do: frames
// around client areas, the desktop, window classes and windows, the
// system's version and memory.
#include <sys/utsname.h>

#include <cstdio>
#include <string>

#include "core/mvWindowFuncs.h"
#include "window_test_support.h"

namespace {

using windowtest::kWindowedStyle;
using windowtest::receivedOf;
using windowtest::WindowTest;

// The frame the engine's window gets around its client area: the fixed
// frame and caption of the windowed style, nothing for the full-screen
// style, plus the menu bar when one is assumed.
TEST(WindowForwards, GrowClientToWindowAddsTheStylesFrameAndTheMenuBar) {
  struct Case {
    DWORD style;
    bool menu;
    RECT grown;
  };
  const Case cases[] = {
      {kWindowedStyle, false, {-3, -22, 803, 603}},
      {kWindowedStyle, true, {-3, -42, 803, 603}},
      {windowtest::kFullScreenStyle, false, {0, 0, 800, 600}},
      {windowtest::kFullScreenStyle, true, {0, -20, 800, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.style << (c.menu ? " with menu" : ""));
    RECT rect = {0, 0, 800, 600};
    ASSERT_TRUE(mvGrowClientToWindow(&rect, c.style, c.menu));
    EXPECT_EQ(rect.left, c.grown.left);
    EXPECT_EQ(rect.top, c.grown.top);
    EXPECT_EQ(rect.right, c.grown.right);
    EXPECT_EQ(rect.bottom, c.grown.bottom);
  }
  EXPECT_FALSE(mvGrowClientToWindow(nullptr, kWindowedStyle, true));
}

using WindowForwardsTest = WindowTest;

// A window made with the grown rectangle has the client area it was grown
// from; grown with a menu bar it has none, so its client area is taller by
// the bar (the engine's window).
TEST_F(WindowForwardsTest, AWindowOfTheGrownRectangleHasTheClientAreaGrownFrom) {
  for (bool menu : {false, true}) {
    SCOPED_TRACE(menu ? "grown with a menu bar" : "grown without");
    RECT outer = {0, 0, 800, 600};
    ASSERT_TRUE(mvGrowClientToWindow(&outer, kWindowedStyle, menu));
    HWND window = CreateWindowExA(0, windowtest::kClassName, "grown", kWindowedStyle, 0, 0, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    windows_.push_back(window);
    RECT client = {};
    ASSERT_TRUE(mvGetClientRect(window, &client));
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, menu ? 600 + W32_MENU_BAR_HEIGHT : 600);
  }
}

TEST(WindowForwards, SetRectFillsAllFourSides) {
  RECT rect = {0, 0, 0, 0};
  ASSERT_TRUE(mvSetRect(&rect, -1, 2, 300, 400));
  EXPECT_EQ(rect.left, -1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 300);
  EXPECT_EQ(rect.bottom, 400);
  EXPECT_FALSE(mvSetRect(nullptr, 0, 0, 1, 1));
}

// The desktop's client rectangle is the display, from the top-left corner:
// the headless driver's display is 1024 x 768, and the pointer cannot
// leave it.
TEST(WindowForwards, DesktopClientRectangleIsTheDisplay) {
  RECT desktop = {-1, -1, -1, -1};
  ASSERT_TRUE(mvGetClientRect(mvGetDesktopWindow(), &desktop));
  EXPECT_EQ(desktop.left, 0);
  EXPECT_EQ(desktop.top, 0);
  const char* driver = w32VideoDriver();
  ASSERT_NE(driver, nullptr);
  if (std::string(driver) == "offscreen") {
    EXPECT_EQ(desktop.right, 1024);
    EXPECT_EQ(desktop.bottom, 768);
  } else {
    EXPECT_GT(desktop.right, 0);
    EXPECT_GT(desktop.bottom, 0);
  }
  ASSERT_TRUE(SetCursorPos(desktop.right + 50, desktop.bottom + 50));
  POINT pointer = {};
  ASSERT_TRUE(GetCursorPos(&pointer));
  EXPECT_EQ(pointer.x, desktop.right - 1);
  EXPECT_EQ(pointer.y, desktop.bottom - 1);
}

TEST(WindowForwards, ResourcesAndClassRegistration) {
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(0x400000));
  EXPECT_EQ(mvLoadIcon(instance, MAKEINTRESOURCEA(101)), nullptr);
  EXPECT_NE(mvLoadCursor(nullptr, IDC_ARROW), nullptr);
  WNDCLASSEXA record = {};
  record.cbSize = sizeof record;
  record.style = CS_HREDRAW | CS_VREDRAW;
  record.lpfnWndProc = windowtest::recordingProcedure;
  record.hInstance = instance;
  record.hCursor = mvLoadCursor(nullptr, IDC_ARROW);
  static int run = 0;  // fresh names when the test is repeated in one process
  const std::string name = "Forward test class " + std::to_string(++run);
  record.lpszClassName = name.c_str();
  EXPECT_TRUE(mvRegisterClassEx(&record));
  EXPECT_FALSE(mvRegisterClassEx(&record));
  // A window of the class sends its messages to the class's procedure.
  windowtest::received().clear();
  HWND window = CreateWindowExA(0, name.c_str(), "registered", kWindowedStyle, 0, 0, 100, 100, nullptr, nullptr,
                                instance, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(DestroyWindow(window));
  const auto destroyed = receivedOf({WM_DESTROY});
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].window, window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(WindowForwardsTest, ShowUpdateAndDefaultProcedureReachTheWindow) {
  HWND window = createWindow(kWindowedStyle & ~WS_VISIBLE, 200, 100);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(mvShowWindow(window, SW_MAXIMIZE));
  EXPECT_TRUE(mvShowWindow(window, SW_SHOWNORMAL));
  EXPECT_TRUE(mvUpdateWindow(window));
  RECT client;
  ASSERT_TRUE(mvGetClientRect(window, &client));
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);

  EXPECT_EQ(mvDefWindowProc(window, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(receivedOf({WM_DESTROY}).size(), 1u);
  EXPECT_FALSE(mvUpdateWindow(window));
  EXPECT_FALSE(mvGetClientRect(window, &client));
}

TEST(SystemForwards, VersionReportsTheNtFamilyWithTheKernelRelease) {
  utsname names;
  ASSERT_EQ(uname(&names), 0);
  unsigned major = 0;
  unsigned minor = 0;
  ASSERT_EQ(std::sscanf(names.release, "%u.%u", &major, &minor), 2);
  for (bool (*query)(OSVERSIONINFOA*) : {mvGetVersionEx, mvGetVersionExA}) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(query(&info));
    EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
    EXPECT_EQ(info.dwMajorVersion, major);
    EXPECT_EQ(info.dwMinorVersion, minor);
    info.dwOSVersionInfoSize = sizeof info - 1;
    EXPECT_FALSE(query(&info));
    EXPECT_FALSE(query(nullptr));
  }
}

TEST(SystemForwards, MemoryStatusReportsPhysicalMemory) {
  MEMORYSTATUS status = {};
  mvGlobalMemoryStatus(&status);
  EXPECT_EQ(status.dwLength, sizeof status);
  EXPECT_GT(status.dwTotalPhys, 0u);
  EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
  EXPECT_LE(status.dwMemoryLoad, 100u);
  EXPECT_GT(status.dwTotalVirtual, 0u);
}

}  // namespace
