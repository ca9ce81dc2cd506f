// The window manager on the window stand-in (headless): window creation
// from the display settings, the cached rectangles, the pointer measured
// from the outer corner, placing, the key table and the release. Each test
// runs in a child process: destroying the window ends the engine there.
#include "engine/MvW32WindowMgr.h"
#include "engine_test_support.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_window.h"

namespace {

using namespace enginetest;

// Frame of the window style on the stand-in: 3 pixels on every side and a
// 19-pixel caption; the window has no menu, so no menu bar.
const int kOuterWidth = 800 + 3 + 3;
// Worked out: 600 client rows plus the 19-pixel caption and 3 pixels above and below give 625
// outer rows, and 800 + 3 + 3 gives 806 outer columns; every placement test below builds its
// rectangles from these two values.
const int kOuterHeight = 600 + 19 + 3 + 3;

// Each test gets a fresh staged tree with the default TestConfig, so the 800 by 600 client size
// that every expectation here assumes comes from those defaults.
class EngineWindowMgr : public ::testing::Test {
protected:
  // main.cfg has to exist before the child starts, because PrepareEngine in the child opens it and
  // asserts that it is valid.
  void SetUp() override { tree.WriteConfig(TestConfig()); }

  // In the child: the log and settings the window manager reads, then a
  // manager with its window.
  void Create(MvW32WindowMgr& manager) {
    // Init runs only after PrepareEngine has loaded the display settings into the cache and opened
    // log.txt, which is where Init's window-class and window lines go.
    PrepareEngine(tree);
    ASSERT_TRUE(manager.Init());
    ASSERT_NE(manager.GetHandle(), nullptr);
  }

  StagedTree tree;
};

TEST_F(EngineWindowMgr, InitCreatesTheWindowWithTheConfiguredClientArea) {
  // The parent requires exit status 0 from the child; the window and the engine end with the
  // manager inside the child, so no other test in this process sees them.
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              EXPECT_EQ(manager.WindowStyle(), 0x90CA0000u);
              RECT outer = {};
              ASSERT_TRUE(GetWindowRect(manager.GetHandle(), &outer));
              EXPECT_EQ(outer.left, 0);
              EXPECT_EQ(outer.top, 0);
              // The window starts at the origin with the outer size 806 by 625, which is the
              // configured client area grown by the frame.
              EXPECT_EQ(outer.right - outer.left, kOuterWidth);
              EXPECT_EQ(outer.bottom - outer.top, kOuterHeight);
              // No menu, no menu bar: the client area is the configured size.
              const RECT client = manager.GetClientArea();
              // Worked out: 806 - 6 = 800 and 625 - 25 = 600, so nothing beyond the frame is taken
              // from the client area.
              EXPECT_EQ(client.right - client.left, 800);
              EXPECT_EQ(client.bottom - client.top, 600);
              const RECT desktop = manager.GetDesktopArea();
              // The test fixes no desktop size, so only a positive extent is required.
              EXPECT_GT(desktop.right - desktop.left, 0);
              EXPECT_GT(desktop.bottom - desktop.top, 0);
            }),
            0);
  // log.txt is read in the parent after the child has ended; Block requires the parent-window line
  // to come directly after the window-class line.
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(Block(log, {"Registering window class", "Creating parent window"}));
}

TEST_F(EngineWindowMgr, KeyTableMapsSpaceAndDigits) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              const struct {
                int code;
                char expected;
              } cases[] = {{20, ' '}, {30, '0'}, {35, '5'}, {39, '9'}, {0, 0},    {19, 0},
                           {21, 0},   {29, 0},   {40, 0},   {-1, 0},  {1000, 0}};
              for (const auto& keyCase : cases) {
                EXPECT_EQ(manager.ScanCodeToASCII(keyCase.code), keyCase.expected) << "code " << keyCase.code;
              }
            }),
            0);
}

TEST_F(EngineWindowMgr, PointerIsMeasuredFromTheOuterCorner) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              // Worked example: the outer corner moves to (100, 50), so the cursor at (300, 200)
              // reads as (200, 150), and (10, 20) lands at (110, 70); both directions use the
              // outer corner, not the client corner, which lies 3 and 22 pixels further in.
              RECT area = {100, 50, 100 + kOuterWidth, 50 + kOuterHeight};
              manager.SetPosition(manager.GetHandle(), &area);
              ASSERT_TRUE(SetCursorPos(300, 200));
              int x = 0;
              int y = 0;
              manager.GetMousePos(x, y);
              EXPECT_EQ(x, 200);
              EXPECT_EQ(y, 150);
              manager.SetMousePos(10, 20);
              POINT pointer = {};
              ASSERT_TRUE(GetCursorPos(&pointer));
              EXPECT_EQ(pointer.x, 110);
              EXPECT_EQ(pointer.y, 70);
            }),
            0);
}

TEST_F(EngineWindowMgr, SetPositionMovesANegativeEdgeToZeroKeepingTheSize) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              // The rectangle (-15, -10) of size 500 by 400 is shifted by 15 and 10, so it becomes
              // (0, 0, 500, 400); SetPosition writes the shifted rectangle back into the caller's
              // RECT and places the window there.
              RECT area = {-15, -10, -15 + 500, -10 + 400};
              manager.SetPosition(manager.GetHandle(), &area);
              EXPECT_EQ(area.left, 0);
              EXPECT_EQ(area.top, 0);
              EXPECT_EQ(area.right, 500);
              EXPECT_EQ(area.bottom, 400);
              RECT outer = {};
              ASSERT_TRUE(GetWindowRect(manager.GetHandle(), &outer));
              EXPECT_EQ(outer.left, 0);
              EXPECT_EQ(outer.top, 0);
              EXPECT_EQ(outer.right, 500);
              EXPECT_EQ(outer.bottom, 400);
            }),
            0);
}

TEST_F(EngineWindowMgr, SetPositionWithoutAreaCentresTheConfiguredSize) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              RECT area = {5, 5, 300, 300};
              manager.SetPosition(manager.GetHandle(), &area);
              // The first call moves the window away from its start, so this nullptr call visibly
              // places it again: the outer 806 by 625 size goes to ((desktop.right - 806) / 2,
              // (desktop.bottom - 625) / 2), using integer division.
              manager.SetPosition(manager.GetHandle(), nullptr);
              const RECT desktop = manager.GetDesktopArea();
              RECT outer = {};
              ASSERT_TRUE(GetWindowRect(manager.GetHandle(), &outer));
              EXPECT_EQ(outer.right - outer.left, kOuterWidth);
              EXPECT_EQ(outer.bottom - outer.top, kOuterHeight);
              EXPECT_EQ(outer.left, (desktop.right - kOuterWidth) / 2);
              EXPECT_EQ(outer.top, (desktop.bottom - kOuterHeight) / 2);
            }),
            0);
}

TEST_F(EngineWindowMgr, CentreMouseActsOnlyWithTheFocus) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              RECT area = {40, 30, 40 + kOuterWidth, 30 + kOuterHeight};
              manager.SetPosition(manager.GetHandle(), &area);
              // Without the focus, CentreMouse leaves the cursor at (5, 6).
              manager.SetFocus(false);
              ASSERT_TRUE(SetCursorPos(5, 6));
              manager.CentreMouse();
              POINT pointer = {};
              ASSERT_TRUE(GetCursorPos(&pointer));
              EXPECT_EQ(pointer.x, 5);
              EXPECT_EQ(pointer.y, 6);

              // With the focus, the cursor goes to the outer corner plus half the configured
              // client size: 40 + 400 = 440 and 30 + 300 = 330.
              manager.SetFocus(true);
              manager.CentreMouse();
              ASSERT_TRUE(GetCursorPos(&pointer));
              EXPECT_EQ(pointer.x, 40 + 800 / 2);
              EXPECT_EQ(pointer.y, 30 + 600 / 2);
            }),
            0);
}

TEST_F(EngineWindowMgr, ShowingDialogsAndExit) {
  ASSERT_EQ(RunInChild([&] {
              MvW32WindowMgr manager;
              Create(manager);
              EXPECT_TRUE(manager.RefreshWindow());
              EXPECT_TRUE(manager.MaximiseWindow());
              // The filter is made of name and pattern strings separated by NULs; when the dialog
              // is cancelled, the returned path is empty.
              EXPECT_EQ(manager.GetOpenFileName("All\0*.*\0").GetLength(), 0) << "the dialog is cancelled";
              manager.DoDialog(101, nullptr);

              // The handle is copied before Exit because Exit sets GetHandle to nullptr, and the
              // later GetWindowRect needs the old value.
              const HWND window = manager.GetHandle();
              // Exit returns false, yet it still closes the window, clears the handle and empties
              // the key table; a second Exit also returns false.
              EXPECT_FALSE(manager.Exit()) << "a window without a menu leaks by the book";
              RECT outer = {};
              EXPECT_FALSE(GetWindowRect(window, &outer)) << "the window is closed all the same";
              EXPECT_EQ(manager.GetHandle(), nullptr);
              EXPECT_EQ(manager.ScanCodeToASCII(35), 0) << "the key table is emptied";
              EXPECT_FALSE(manager.Exit());
            }),
            0);
  // The exit line appears three times, once for each Exit call and once from the manager's
  // destructor at the end of the lambda; the leak warning appears only once, directly after the
  // first exit line.
  const std::vector<std::string> log = ReadLines(tree.LogPath());
  EXPECT_TRUE(Block(log, {"Operating System GUI requesting exit", "WARNING: Handles leaked resources"}));
  EXPECT_EQ(CountLines(log, "Operating System GUI requesting exit"), 3) << "the second call and the destructor's";
  EXPECT_EQ(CountLines(log, "WARNING: Handles leaked resources"), 1);
}

}  // namespace
