// Helpers for the window tests: a procedure that records what it receives,
// a fixture that owns its windows, and a message pump.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"

namespace windowtest {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

inline std::vector<Received>& received() {
  static std::vector<Received> all;
  return all;
}

// Exit code the recording procedure posts when its window is destroyed.
inline int& quitCodeOnDestroy() {
  static int code = 0;
  return code;
}

inline LRESULT recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received().push_back(Received{window, message, wParam, lParam});
  if (message == WM_DESTROY) {
    PostQuitMessage(quitCodeOnDestroy());
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

constexpr const char* kClassName = "Window test class";
constexpr DWORD kWindowedStyle = 0x90CA0000u;  // pop-up, visible, caption, system menu, minimise box
constexpr DWORD kFullScreenStyle = 0x90080000u;

inline void registerTestClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = recordingProcedure;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  registered = RegisterClassExA(&windowClass) != 0;
  ASSERT_TRUE(registered);
}

// Messages of the given ids, in the order received.
inline std::vector<Received> receivedOf(std::initializer_list<UINT> ids) {
  std::vector<Received> picked;
  for (const Received& r : received()) {
    for (UINT id : ids) {
      if (r.message == id) picked.push_back(r);
    }
  }
  return picked;
}

inline std::vector<Received> keyMessages() {
  return receivedOf({WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR});
}

// Takes, translates and dispatches every waiting message. Returns true when
// the quit message came; its exit code goes to *quitCode.
inline bool pumpMessages(int* quitCode = nullptr) {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      if (quitCode != nullptr) *quitCode = static_cast<int>(message.wParam);
      return true;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return false;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTestClass();
    drain();
    received().clear();
    quitCodeOnDestroy() = 0;
  }

  void TearDown() override {
    for (HWND window : windows_) DestroyWindow(window);
    drain();
  }

  // A window whose client area is width x height, outer corner at (x, y).
  HWND createWindow(DWORD style, int width, int height, int x = 0, int y = 0) {
    RECT outer = {0, 0, width, height};
    AdjustWindowRect(&outer, style, FALSE);
    HWND window = CreateWindowExA(0, kClassName, "Window test", style, x, y, outer.right - outer.left,
                                  outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
    if (window != nullptr) windows_.push_back(window);
    return window;
  }

  static void drain() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  // Screen position of a window's client corner, from its rectangles.
  static POINT clientOrigin(HWND window, DWORD style) {
    RECT outer;
    EXPECT_TRUE(GetWindowRect(window, &outer));
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRect(&frame, style, FALSE);
    return POINT{outer.left - frame.left, outer.top - frame.top};
  }

  std::vector<HWND> windows_;
};

}  // namespace windowtest
