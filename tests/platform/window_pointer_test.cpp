// The pointer as a program that centres it every frame and measures it
// again sees it, with motion injected as SDL reports it: the shown pointer
// follows the real one's place; the hidden one adds up the real pointer's
// movements; in full screen both are measured in the pixels of the picture,
// through its letterboxing.
#include <cstdint>
#include <vector>

#include "platform/win32/win32_present.h"
#include "window_test_support.h"

namespace {

using windowtest::kFullScreenStyle;
using windowtest::kWindowedStyle;
using windowtest::received;
using windowtest::receivedOf;
using windowtest::WindowTest;

class PointerTest : public WindowTest {
protected:
  void TearDown() override {
    for (HWND window : windows_) w32SetFullScreen(window, false);
    ShowCursor(TRUE);
    WindowTest::TearDown();
  }

  static POINT Pointer() {
    POINT pointer = {-1, -1};
    EXPECT_TRUE(GetCursorPos(&pointer));
    return pointer;
  }

  static RECT Desktop() {
    RECT desktop = {0, 0, 0, 0};
    EXPECT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    return desktop;
  }

  // A window covering the screen, as a program puts it there: the
  // full-screen style at 0, 0, the SDL window full-screen, a picture of
  // width x height shown.
  HWND FullScreenWindow(int width, int height) {
    HWND window = createWindow(kWindowedStyle, 320, 240, 40, 50);
    EXPECT_NE(window, nullptr);
    if (!window) return nullptr;
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, width, height, SWP_SHOWWINDOW | SWP_FRAMECHANGED);
    EXPECT_TRUE(w32SetFullScreen(window, true));
    const std::vector<uint32_t> picture(static_cast<size_t>(width) * height, 0xFF336699u);
    EXPECT_TRUE(w32PresentFrame(window, width, height, width * 4, picture.data()));
    return window;
  }
};

TEST_F(PointerTest, AHiddenPointerInAWindowMovesByTheMovementNotToThePlace) {
  HWND window = createWindow(kWindowedStyle, 320, 240, 40, 50);
  ASSERT_NE(window, nullptr);
  ShowCursor(FALSE);
  // The program centres the pointer, the mouse moves one pixel to the
  // right: SDL reports a place (anywhere in the window) and the movement.
  ASSERT_TRUE(SetCursorPos(200, 150));
  ASSERT_TRUE(w32InjectMouseMotion(window, 5, 7, 1, 0));
  POINT pointer = Pointer();
  EXPECT_EQ(pointer.x, 201);
  EXPECT_EQ(pointer.y, 150);
  ASSERT_TRUE(SetCursorPos(200, 150));
  ASSERT_TRUE(w32InjectMouseMotion(window, 300, 2, -3, 2));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, 197);
  EXPECT_EQ(pointer.y, 152);
  // Movements still queued when the program centres the pointer count from
  // the new centre.
  ASSERT_TRUE(w32InjectMouseMotion(window, 1, 1, 4, -1));
  ASSERT_TRUE(SetCursorPos(200, 150));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, 204);
  EXPECT_EQ(pointer.y, 149);
  // A button neither moves the hidden pointer; its message carries the
  // pointer's client place.
  received().clear();
  ASSERT_TRUE(SetCursorPos(200, 150));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 9, 9));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 9, 9));
  EXPECT_EQ(Pointer().x, 200);
  windowtest::pumpMessages();
  const auto clicks = receivedOf({WM_LBUTTONDOWN});
  ASSERT_EQ(clicks.size(), 1u);
  const POINT origin = clientOrigin(window, kWindowedStyle);
  EXPECT_EQ(GET_X_LPARAM(clicks[0].lParam), 200 - origin.x);
  EXPECT_EQ(GET_Y_LPARAM(clicks[0].lParam), 150 - origin.y);
}

TEST_F(PointerTest, AShownPointerInAWindowIsWhereTheRealOneIs) {
  HWND window = createWindow(kWindowedStyle, 320, 240, 40, 50);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SetCursorPos(200, 150));
  ASSERT_TRUE(w32InjectMouseMotion(window, 100, 60, 3, 3));
  const POINT origin = clientOrigin(window, kWindowedStyle);
  const POINT pointer = Pointer();
  EXPECT_EQ(pointer.x, origin.x + 100);
  EXPECT_EQ(pointer.y, origin.y + 60);
}

TEST_F(PointerTest, InFullScreenAOnePixelMoveIsOnePixelOfAPictureTheScreensSize) {
  const RECT desktop = Desktop();
  HWND window = FullScreenWindow(desktop.right, desktop.bottom);
  ASSERT_NE(window, nullptr);
  ShowCursor(FALSE);
  ASSERT_TRUE(SetCursorPos(desktop.right / 2, desktop.bottom / 2));
  ASSERT_TRUE(w32InjectMouseMotion(window, 10, 10, 1, 0));
  POINT pointer = Pointer();
  EXPECT_EQ(pointer.x, desktop.right / 2 + 1);
  EXPECT_EQ(pointer.y, desktop.bottom / 2);
  ASSERT_TRUE(w32InjectMouseMotion(window, 10, 10, 0, -1));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, desktop.right / 2 + 1);
  EXPECT_EQ(pointer.y, desktop.bottom / 2 - 1);
}

TEST_F(PointerTest, InFullScreenPlacesAndMovementsGoThroughTheLetterbox) {
  const RECT desktop = Desktop();
  // A wide picture: bars above and below it on the screen.
  const int width = 1280;
  const int height = 720;
  HWND window = FullScreenWindow(width, height);
  ASSERT_NE(window, nullptr);
  const int shownWidth = desktop.right;
  const int shownHeight = static_cast<int>(static_cast<int64_t>(desktop.right) * height / width);
  ASSERT_LE(shownHeight, desktop.bottom) << "the test wants a screen at least as tall as 16:9";
  const int top = (desktop.bottom - shownHeight) / 2;

  // Shown: the place on the screen becomes the picture's pixel under it.
  ASSERT_TRUE(w32InjectMouseMotion(window, shownWidth / 2, top + shownHeight / 2, 0, 0));
  POINT pointer = Pointer();
  EXPECT_EQ(pointer.x, width / 2);
  EXPECT_EQ(pointer.y, height / 2);
  ASSERT_TRUE(w32InjectMouseMotion(window, 0, top / 2, 0, 0));  // on the bar: the nearest edge
  pointer = Pointer();
  EXPECT_EQ(pointer.x, 0);
  EXPECT_EQ(pointer.y, 0);
  ASSERT_TRUE(w32InjectMouseMotion(window, shownWidth - 1, top + shownHeight - 1, 0, 0));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, (shownWidth - 1) * width / shownWidth);
  EXPECT_EQ(pointer.y, (shownHeight - 1) * height / shownHeight);

  // A click there reaches the window at that client place.
  received().clear();
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, shownWidth / 2, top + shownHeight / 2));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, shownWidth / 2, top + shownHeight / 2));
  windowtest::pumpMessages();
  const auto clicks = receivedOf({WM_LBUTTONDOWN});
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(clicks[0].lParam), width / 2);
  EXPECT_EQ(GET_Y_LPARAM(clicks[0].lParam), height / 2);

  // Hidden: the movement on the screen, scaled into the picture; parts of
  // a pixel add up.
  ShowCursor(FALSE);
  ASSERT_TRUE(SetCursorPos(width / 2, height / 2));
  const int screenStep = shownWidth / 8;  // an eighth of the picture's width
  ASSERT_TRUE(w32InjectMouseMotion(window, 5, 5, screenStep, 0));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, width / 2 + static_cast<int>(static_cast<int64_t>(screenStep) * width / shownWidth));
  EXPECT_EQ(pointer.y, height / 2);
  // One screen pixel at a time: the parts of a picture pixel add up.
  ASSERT_TRUE(SetCursorPos(0, 0));
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(w32InjectMouseMotion(window, 5, 5, 1, 1));
  pointer = Pointer();
  EXPECT_EQ(pointer.x, static_cast<int>(64LL * width / shownWidth));
  EXPECT_EQ(pointer.y, static_cast<int>(64LL * height / shownHeight));
}

TEST_F(PointerTest, InFullScreenSetCursorPosStaysOnThePicture) {
  HWND window = FullScreenWindow(640, 480);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(SetCursorPos(5000, -4));
  const POINT pointer = Pointer();
  EXPECT_EQ(pointer.x, 639);
  EXPECT_EQ(pointer.y, 0);
}

}  // namespace
