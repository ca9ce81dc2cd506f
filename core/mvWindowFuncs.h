// Window and system forwards of the core runtime: every library reaches
// the operating system's window calls through these.
#pragma once

#include <cstdint>

#include "platform/win32/win32_system_info.h"
#include "platform/win32/win32_window.h"

// True when the class was registered.
bool mvRegisterClassEx(const WNDCLASSEXA* windowClass);
// Name is a resource name or MAKEINTRESOURCEA(id).
HICON mvLoadIcon(HINSTANCE instance, const char* name);
HCURSOR mvLoadCursor(HINSTANCE instance, const char* name);
LRESULT mvDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// True when the window was visible before the call.
bool mvShowWindow(HWND window, int showCommand);
bool mvUpdateWindow(HWND window);
bool mvGetClientRect(HWND window, RECT* rect);
// Grows a client rectangle in place to the window rectangle of that style,
// with a menu bar when hasMenu is set.
bool mvGrowClientToWindow(RECT* rect, uint32_t style, bool hasMenu);
bool mvSetRect(RECT* rect, int32_t left, int32_t top, int32_t right, int32_t bottom);
HWND mvGetDesktopWindow();
// Both are the same version query.
bool mvGetVersionEx(OSVERSIONINFOA* info);
bool mvGetVersionExA(OSVERSIONINFOA* info);
void mvGlobalMemoryStatus(MEMORYSTATUS* status);
