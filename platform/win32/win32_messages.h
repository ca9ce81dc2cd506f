// The message queue of the Win32 stand-in. SDL events are translated into
// the Win32 messages a window procedure expects and queued in arrival order,
// save that a button message is queued when the key state takes its change,
// with the place its button had, and a key message when the key state shows
// its key's first waiting change: key messages keep their own order (see
// GetAsyncKeyState):
//   window close request           WM_CLOSE
//   focus gained / lost            WM_ACTIVATEAPP (1 / 0) to every window,
//                                  then WM_SETFOCUS / WM_KILLFOCUS
//   key press / repeat / release   WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN /
//                                  WM_SYSKEYUP while Alt is held, for Alt
//                                  itself and for F10
//   pointer motion                 WM_MOUSEMOVE (client coordinates)
//   buttons                        WM_[LRM]BUTTONDOWN / UP (client coordinates)
//   wheel                          WM_MOUSEWHEEL (120 per notch, screen
//                                  coordinates)
//   size change from outside       WM_SIZE
// TranslateMessage adds the character messages. Messages sent by the
// stand-in itself (WM_DESTROY, WM_SIZE from SetWindowPos, activation on
// first show) reach the procedure synchronously, as on Windows.
#pragma once

#include "platform/win32/win32_types.h"
#include "platform/win32/win32_window.h"

#define WM_NULL 0x0000u
#define WM_DESTROY 0x0002u
#define WM_SIZE 0x0005u
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_CLOSE 0x0010u
#define WM_QUIT 0x0012u
#define WM_ERASEBKGND 0x0014u
#define WM_ACTIVATEAPP 0x001Cu
#define WM_KEYDOWN 0x0100u
#define WM_KEYUP 0x0101u
#define WM_CHAR 0x0102u
#define WM_SYSKEYDOWN 0x0104u
#define WM_SYSKEYUP 0x0105u
#define WM_SYSCHAR 0x0106u
#define WM_COMMAND 0x0111u
#define WM_MOUSEMOVE 0x0200u
#define WM_LBUTTONDOWN 0x0201u
#define WM_LBUTTONUP 0x0202u
#define WM_RBUTTONDOWN 0x0204u
#define WM_RBUTTONUP 0x0205u
#define WM_MBUTTONDOWN 0x0207u
#define WM_MBUTTONUP 0x0208u
#define WM_MOUSEWHEEL 0x020Au
#define WM_USER 0x0400u

// WM_SIZE kinds.
#define SIZE_RESTORED 0

// Mouse-message key flags (low word of wParam).
#define MK_LBUTTON 0x0001u
#define MK_RBUTTON 0x0002u
#define MK_SHIFT 0x0004u
#define MK_CONTROL 0x0008u
#define MK_MBUTTON 0x0010u

#define WHEEL_DELTA 120

// PeekMessageA removal flags.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u

#define MAKELPARAM(low, high) \
  (static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(low))) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))
#define MAKEWPARAM(low, high) \
  (static_cast<WPARAM>((static_cast<DWORD>(static_cast<WORD>(low))) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))
#define GET_X_LPARAM(l) (static_cast<int>(static_cast<int16_t>(LOWORD(l))))
#define GET_Y_LPARAM(l) (static_cast<int>(static_cast<int16_t>(HIWORD(l))))
#define GET_WHEEL_DELTA_WPARAM(w) (static_cast<int16_t>(HIWORD(w)))

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

// Takes SDL's pending events into the queue, then looks for the first
// message for the window (null: any; (HWND)-1: only those without a
// window) in the id range (0, 0: all). The quit message comes only when no
// other message is waiting. With PM_REMOVE the message leaves the queue.
BOOL PeekMessageA(MSG* message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeFlags);
// For key-down messages, queues the character (WM_CHAR, or WM_SYSCHAR with
// Alt) as the next message. Characters follow the US layout of the
// virtual-key codes, with Shift and Caps Lock as they stood when the key
// message was taken from the queue. Ctrl with a letter gives the control
// characters 1 to 26, with any other key no character. Nonzero for every
// key message.
BOOL TranslateMessage(const MSG* message);
// Calls the procedure of the message's window; 0 without a window.
LRESULT DispatchMessageA(const MSG* message);
// Queues a message for a window (null: for the thread). False for a handle
// that is not a window.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Asks for WM_QUIT with the exit code in wParam.
void PostQuitMessage(int exitCode);
