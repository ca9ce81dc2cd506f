// Asynchronous key state, the pointer, and the headless video choice.
#include <cstdlib>
#include <cstring>

#include "window_test_support.h"

namespace {

using windowtest::kWindowedStyle;
using windowtest::WindowTest;

bool held(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

using KeyStateTest = WindowTest;

TEST_F(KeyStateTest, HeldKeysShowTheHighBitUntilReleased) {
  struct Case {
    const char* key;
    int virtualKey;
    int sideKey;       // 0: none
    int otherSideKey;  // 0: none
  };
  const Case cases[] = {
      {"Left Shift", VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {"Right Shift", VK_SHIFT, VK_RSHIFT, VK_LSHIFT},
      {"Left Ctrl", VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {"Right Alt", VK_MENU, VK_RMENU, VK_LMENU},
      {"Escape", VK_ESCAPE, 0, 0},  {"P", 'P', 0, 0},
      {"PrintScreen", VK_SNAPSHOT, 0, 0}, {".", VK_OEM_PERIOD, 0, 0},
      {"0", '0', 0, 0},
  };
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(held(c.virtualKey));
    ASSERT_TRUE(w32InjectKey(window, c.key, true));
    EXPECT_TRUE(held(c.virtualKey));
    if (c.sideKey != 0) {
      EXPECT_TRUE(held(c.sideKey));
      EXPECT_FALSE(held(c.otherSideKey));
    }
    ASSERT_TRUE(w32InjectKey(window, c.key, false));
    EXPECT_EQ(GetAsyncKeyState(c.virtualKey), 0);
    if (c.sideKey != 0) {
      EXPECT_EQ(GetAsyncKeyState(c.sideKey), 0);
    }
  }
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(KeyStateTest, GenericModifierStaysDownWhileEitherSideIs) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  // Each press is read held before its release, as a program polling its
  // keys sees a press that lasts a few frames.
  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", true));
  ASSERT_TRUE(held(VK_CONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Right Ctrl", true));
  ASSERT_TRUE(held(VK_CONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", false));
  EXPECT_TRUE(held(VK_CONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Right Ctrl", false));
  EXPECT_FALSE(held(VK_CONTROL));
}

// Takes every waiting message: the program's pump at the start of a frame,
// ending on an empty queue.
void PumpFrame() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(KeyStateTest, APressReleasedBeforeAnyReadIsReadHeldForOneFrame) {
  // Down and up taken in one go, as while a frame lasts longer than the
  // press: every read until the next pump sees the key held, the pump after
  // that read releases it. Generic modifiers count as reads of their sides.
  struct Case {
    const char* key;
    int readAs;
    int alsoDown;  // 0: none
  };
  const Case cases[] = {{"P", 'P', 0}, {"Escape", VK_ESCAPE, 0}, {"Left Shift", VK_SHIFT, VK_LSHIFT}};
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(w32InjectKey(window, c.key, true));
    ASSERT_TRUE(w32InjectKey(window, c.key, false));
    PumpFrame();  // both events taken before anything read the key
    EXPECT_TRUE(held(c.readAs));
    EXPECT_TRUE(held(c.readAs)) << "a second reader in the same frame";
    if (c.alsoDown != 0) {
      EXPECT_TRUE(held(c.alsoDown));
    }
    PumpFrame();
    EXPECT_EQ(GetAsyncKeyState(c.readAs), 0);
    if (c.alsoDown != 0) {
      EXPECT_EQ(GetAsyncKeyState(c.alsoDown), 0);
    }
  }
}

TEST_F(KeyStateTest, AShortPressNothingReadsDoesNotLinger) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "1", true));
  ASSERT_TRUE(w32InjectKey(window, "1", false));
  PumpFrame();
  PumpFrame();  // a whole frame passed without a read
  EXPECT_EQ(GetAsyncKeyState('1'), 0);
  // Pressed again, it is a new press, and a press seen held and released
  // after the read is up at once.
  ASSERT_TRUE(w32InjectKey(window, "1", true));
  EXPECT_TRUE(held('1'));
  ASSERT_TRUE(w32InjectKey(window, "1", false));
  EXPECT_EQ(GetAsyncKeyState('1'), 0);
}

TEST_F(KeyStateTest, ScriptedInputRefusesUnknownKeysButtonsAndWindows) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(w32InjectKey(window, "No such key", true));
  EXPECT_FALSE(w32InjectKey(window, nullptr, true));
  EXPECT_FALSE(w32InjectMouseButton(window, VK_ESCAPE, true, 0, 0));
  const HWND bogus = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7777));
  EXPECT_FALSE(w32InjectKey(bogus, "A", true));
  EXPECT_FALSE(w32InjectMouseMove(bogus, 1, 1));
  EXPECT_FALSE(w32InjectCloseRequest(bogus));
}

TEST(Pointer, SetAndGetRoundTripWithinTheDesktop) {
  RECT desktop;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  struct Case {
    int x, y;
    LONG expectedX, expectedY;
  };
  const Case cases[] = {
      {100, 200, 100, 200},
      {-5, -7, 0, 0},
      {100000, 100000, desktop.right - 1, desktop.bottom - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    POINT pointer = {-1, -1};
    ASSERT_TRUE(GetCursorPos(&pointer));
    EXPECT_EQ(pointer.x, c.expectedX);
    EXPECT_EQ(pointer.y, c.expectedY);
  }
  EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST(Pointer, ShowCursorKeepsAShownOrHiddenState) {
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -1);  // no counter running away below -1
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

// Runs in a fresh process: exits 0 when video came up headless by itself.
void startVideoWithoutADisplay() {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const char* driver = w32VideoDriver();
  const bool headless =
      driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  RECT desktop = {0, 0, 0, 0};
  const bool sized = GetClientRect(GetDesktopWindow(), &desktop) && desktop.right > 0;
  std::exit(headless && sized ? 0 : 1);
}

TEST(Video, HeadlessProcessChoosesAHeadlessDriverByItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startVideoWithoutADisplay(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
