// The window procedure of the main window class: every message of the
// engine's window goes to the engine's MsgProc.
#pragma once

#include "platform/win32/win32_types.h"

// Returns Engine().MsgProc with the same four arguments.
LRESULT mvW32RootWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
