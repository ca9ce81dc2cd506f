// Window and system forwards of the core runtime.
#include "core/mvWindowFuncs.h"

// RegisterClassExA returns an atom, and 0 means failure.
bool mvRegisterClassEx(const WNDCLASSEXA* windowClass) { return RegisterClassExA(windowClass) != 0; }

HICON mvLoadIcon(HINSTANCE instance, const char* name) { return LoadIconA(instance, name); }

HCURSOR mvLoadCursor(HINSTANCE instance, const char* name) { return LoadCursorA(instance, name); }

LRESULT mvDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// The result is the earlier visibility, not success, so false does not mean the call failed.
bool mvShowWindow(HWND window, int showCommand) { return ShowWindow(window, showCommand) != FALSE; }

bool mvUpdateWindow(HWND window) { return UpdateWindow(window) != FALSE; }

bool mvGetClientRect(HWND window, RECT* rect) { return GetClientRect(window, rect) != FALSE; }

// AdjustWindowRect takes the menu flag as a BOOL, so the bool is turned into TRUE or FALSE.
bool mvGrowClientToWindow(RECT* rect, uint32_t style, bool hasMenu) {
  return AdjustWindowRect(rect, style, hasMenu ? TRUE : FALSE) != FALSE;
}

// A null rect returns false and writes nothing.
bool mvSetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (rect == nullptr) return false;
  *rect = RECT{left, top, right, bottom};
  return true;
}

HWND mvGetDesktopWindow() { return GetDesktopWindow(); }

// mvGetVersionEx and mvGetVersionExA make the same call, so either one can be used.
bool mvGetVersionEx(OSVERSIONINFOA* info) { return GetVersionExA(info) != FALSE; }

bool mvGetVersionExA(OSVERSIONINFOA* info) { return GetVersionExA(info) != FALSE; }

void mvGlobalMemoryStatus(MEMORYSTATUS* status) { GlobalMemoryStatus(status); }
