/*
 * Hands each message of the main window class to the engine's message handler and returns its
 * result unchanged.
 */
#include "engine/MvWindowProc.h"

#include "engine/MvEngine.h"

LRESULT mvW32RootWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Engine().MsgProc(window, message, wParam, lParam);
}
