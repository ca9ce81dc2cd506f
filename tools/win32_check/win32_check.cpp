// Interactive check of the Win32 stand-in's window, messages and input.
//
//   win32_check [--frames N]
//
// Opens a 640 x 480 window with the game's windowed style, then logs every
// message its procedure receives, and the asynchronous state of Escape,
// Alt, Enter and P whenever it changes. Keys while it runs:
//   C      hide / show the system pointer
//   M      put the pointer at the window centre (as the game does each frame)
//   S      grow / shrink the window (WM_SIZE follows)
//   F      switch between the windowed and the full-screen style
//   Escape or closing the window: destroy it, which ends the program
// --frames N ends the program after N frames (about 10 ms each), so that it
// can run unattended, for example headless.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"

namespace {

// Drives one window through a frame loop of about 10 ms. main registers a class whose procedure,
// checkProcedure, prints every message and acts on key releases. Each frame, main drains the
// queue, translating and dispatching each message, then polls four keys for changes. resize and
// switchStyle flip the file-scope flags gBig and gFullScreen, reapply size or style, and log the
// new rectangles. The run ends when WM_QUIT arrives (WM_DESTROY posts it) or when the frame limit
// is reached.
constexpr DWORD kWindowedStyle = 0x90CA0000u;
constexpr DWORD kFullScreenStyle = 0x90080000u;
bool gBig = false;
bool gFullScreen = false;
bool gPointerShown = true;

// Unlisted codes are still logged, under the generic name "message".
const char* messageName(UINT message) {
  switch (message) {
    case WM_DESTROY: return "WM_DESTROY";
    case WM_SIZE: return "WM_SIZE";
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case WM_CLOSE: return "WM_CLOSE";
    case WM_ACTIVATEAPP: return "WM_ACTIVATEAPP";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    case WM_SYSCHAR: return "WM_SYSCHAR";
    case WM_COMMAND: return "WM_COMMAND";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MOUSEWHEEL: return "WM_MOUSEWHEEL";
    default: return "message";
  }
}

// Prints the outer rectangle in screen coordinates and the client size; a client rectangle starts
// at 0,0, so only its right and bottom are shown.
void logRectangles(HWND window) {
  RECT outer;
  RECT client;
  if (GetWindowRect(window, &outer) && GetClientRect(window, &client)) {
    std::printf("  window %d,%d-%d,%d  client %dx%d\n", outer.left, outer.top, outer.right, outer.bottom,
                client.right, client.bottom);
  }
}

void centrePointer(HWND window) {
  RECT outer;
  RECT client;
  if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return;
  // The target is the outer origin plus half the client size; for example, outer at 0,0 with a
  // 640x480 client gives 320,240.
  SetCursorPos(outer.left + client.right / 2, outer.top + client.bottom / 2);
  POINT pointer;
  // Reads the position back so the log shows where the pointer actually landed.
  GetCursorPos(&pointer);
  std::printf("  pointer at %d,%d\n", pointer.x, pointer.y);
}

void resize(HWND window) {
  gBig = !gBig;
  // Alternates 640x480 and 800x600 client sizes; AdjustWindowRect adds the current style's frame,
  // so the client area, not the outer window, gets that size.
  RECT outer = {0, 0, gBig ? 800 : 640, gBig ? 600 : 480};
  AdjustWindowRect(&outer, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE);
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  logRectangles(window);
}

void switchStyle(HWND window) {
  gFullScreen = !gFullScreen;
  // Only the style changes; the outer rectangle is reapplied as read, and SWP_FRAMECHANGED makes
  // the frame be recomputed for the new style.
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(gFullScreen ? kFullScreenStyle : kWindowedStyle));
  RECT outer;
  GetWindowRect(window, &outer);
  SetWindowPos(window, HWND_NOTOPMOST, outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top,
               SWP_SHOWWINDOW | SWP_FRAMECHANGED);
  logRectangles(window);
}

LRESULT checkProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is cast to DWORD so that %08x prints its low 32 bits.
  std::printf("%-15s wParam=0x%08x lParam=0x%08x", messageName(message), wParam, static_cast<DWORD>(lParam));
  // Covers every button message numbered from WM_LBUTTONDOWN to WM_MBUTTONUP; coordinates are read
  // as signed values.
  if (message == WM_MOUSEMOVE || (message >= WM_LBUTTONDOWN && message <= WM_MBUTTONUP)) {
    std::printf("  (%d, %d)", GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  } else if (message == WM_MOUSEWHEEL) {
    std::printf("  delta %d", GET_WHEEL_DELTA_WPARAM(wParam));
  } else if (message == WM_CHAR && wParam >= 32 && wParam < 127) {
    std::printf("  '%c'", static_cast<char>(wParam));
  }
  std::printf("\n");
  switch (message) {
    case WM_DESTROY:
      // Posting quit here is what lets main's loop see WM_QUIT and return 0.
      PostQuitMessage(0);
      return 0;
    // Commands act on release, so auto-repeated WM_KEYDOWN messages cannot trigger them
    // repeatedly.
    case WM_KEYUP:
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      if (wParam == 'C') {
        gPointerShown = !gPointerShown;
        // ShowCursor returns the display counter after the change.
        std::printf("  ShowCursor -> %d\n", ShowCursor(gPointerShown ? TRUE : FALSE));
      }
      if (wParam == 'M') centrePointer(window);
      if (wParam == 'S') resize(window);
      if (wParam == 'F') switchStyle(window);
      break;
    default:
      break;
  }
  // Every message, handled key-ups included, still reaches DefWindowProcA, so closing the window
  // still ends in WM_DESTROY.
  return DefWindowProcA(window, message, wParam, lParam);
}

// Tests the high bit of GetAsyncKeyState (key down) and prints only changes; last starts all up
// and persists across calls.
void logKeyStateChanges() {
  static const struct {
    int code;
    const char* name;
  } keys[] = {{VK_ESCAPE, "Escape"}, {VK_MENU, "Alt"}, {VK_RETURN, "Enter"}, {'P', "P"}};
  static bool last[4] = {};
  for (int i = 0; i < 4; ++i) {
    const bool down = (GetAsyncKeyState(keys[i].code) & 0x8000) != 0;
    if (down != last[i]) std::printf("  key state: %s %s\n", keys[i].name, down ? "down" : "up");
    last[i] = down;
  }
}

}  // namespace

int main(int argc, char** argv) {
  long frames = -1;
  // Any other argument form keeps frames at -1, meaning no limit; text strtol cannot parse gives
  // 0, which skips every frame.
  if (argc == 3 && std::strcmp(argv[1], "--frames") == 0) frames = std::strtol(argv[2], nullptr, 10);
  // Line buffering makes each log line appear at once even when output is piped.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = checkProcedure;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.lpszClassName = "Win32 check";
  if (RegisterClassExA(&windowClass) == 0) return 1;

  RECT outer = {0, 0, 640, 480};
  AdjustWindowRect(&outer, kWindowedStyle, FALSE);
  std::printf("creating the window (video driver %s)\n", w32VideoDriver() ? w32VideoDriver() : "none");
  HWND window = CreateWindowExA(0, "Win32 check", "Win32 check", kWindowedStyle, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, nullptr, nullptr);
  if (window == nullptr) return 1;
  logRectangles(window);

  for (long frame = 0; frames < 0 || frame < frames; ++frame) {
    MSG message;
    // Drains pending messages without blocking, so key polling and the 10 ms pacing continue.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // WM_QUIT's wParam carries the code given to PostQuitMessage.
        std::printf("WM_QUIT         exit code %u\n", message.wParam);
        return static_cast<int>(message.wParam);
      }
      // TranslateMessage produces the WM_CHAR and WM_SYSCHAR messages from key messages before
      // dispatch.
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    logKeyStateChanges();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::printf("frame limit reached\n");
  // The quit message this destruction posts is never read, since the loop has ended.
  DestroyWindow(window);
  return 0;
}
