// Window classes and windows of the Win32 stand-in, built on SDL2: styles,
// outer and client rectangles, showing, placing, the desktop, menus, icons
// and cursors, and the default window procedure.
//
// A window's outer rectangle is kept in screen pixels; its client area is
// that rectangle less the frame its style implies (see AdjustWindowRectEx).
// The SDL window is the client area: it is placed at the client's screen
// origin and has the client's size. With no display the stand-in runs on
// SDL's offscreen (or dummy) video driver, so every call works headless.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

typedef const char* LPCSTR;
typedef char* LPSTR;
typedef WORD ATOM;
typedef intptr_t INT_PTR;
typedef RECT* LPRECT;
typedef POINT* LPPOINT;

typedef LRESULT (*WNDPROC)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Integer resource ids travel in the name argument, as on Windows.
#define MAKEINTRESOURCEA(id) (reinterpret_cast<LPSTR>(static_cast<uintptr_t>(static_cast<WORD>(id))))
#define IS_INTRESOURCE(name) ((reinterpret_cast<uintptr_t>(name) >> 16) == 0)

#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u

// Show commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// Window-position flags and z-order places.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// Window-long indices.
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)

struct WNDCLASSEXA {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};

// ---- Window classes --------------------------------------------------------
// Registers a class by name (names compare without regard to case). Returns
// the class atom, 0 when the record is malformed or the name is taken.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass);

// ---- Windows ---------------------------------------------------------------
// Creates a top-level window of a registered class (by name or atom). The
// position and size are those of the outer rectangle. With WS_VISIBLE the
// window is shown at once and, when the program had no active window,
// becomes active: WM_ACTIVATEAPP (wParam 1) and WM_SETFOCUS are sent before
// the call returns. Child windows and menus are not supported (null).
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* createParam);
// Sends WM_DESTROY, then removes the window and every message posted to it.
BOOL DestroyWindow(HWND window);
// WM_CLOSE destroys the window and Alt+F4 (WM_SYSKEYDOWN of F4) closes it;
// every other message needs no default action and gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// SW_HIDE hides, every other command shows. The stand-in has no minimised
// or maximised states: the window keeps its size, so no 0 x 0 client area
// ever appears. Returns whether the window was visible before the call.
BOOL ShowWindow(HWND window, int showCommand);
// No paint regions are kept: true for a window, false for a bad handle.
BOOL UpdateWindow(HWND window);
// Moves and sizes the outer rectangle. The client area is recomputed from
// the style when the size changes or SWP_FRAMECHANGED is given; a changed
// client size sends WM_SIZE (SIZE_RESTORED, width, height) before the call
// returns. The z-order place is ignored.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags);
// GWL_STYLE and GWL_EXSTYLE; the previous value is returned (0 on failure).
// A new style takes effect on the frame at the next SetWindowPos with
// SWP_FRAMECHANGED, as on Windows.
LONG SetWindowLongA(HWND window, int index, LONG value);
LONG GetWindowLongA(HWND window, int index);

BOOL GetWindowRect(HWND window, RECT* rect);
BOOL GetClientRect(HWND window, RECT* rect);
// A point of the window's client area (as mouse messages give it) in
// screen pixels; false for a bad window or a null point.
BOOL ClientToScreen(HWND window, POINT* point);
// The restored rectangle equals the window rectangle (no minimise or
// maximise states); showCmd is SW_SHOWNORMAL.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

// Frame metrics of the stand-in (pixels), fixed so that sizes do not depend
// on a desktop theme:
//   caption bar (WS_CAPTION)                 19
//   menu bar (when a menu is assumed)        20
//   fixed dialog frame (WS_DLGFRAME/CAPTION)  3 on every side
//   sizing frame (WS_THICKFRAME)              4 on every side
//   thin border (WS_BORDER alone)             1 on every side
// Extended styles add no frame.
enum : LONG {
  W32_CAPTION_HEIGHT = 19,
  W32_MENU_BAR_HEIGHT = 20,
  W32_FIXED_FRAME = 3,
  W32_SIZING_FRAME = 4,
  W32_THIN_BORDER = 1,
};
// Grows a client rectangle in place to the outer rectangle of that style.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle);

// A handle whose window and client rectangles are the desktop (the primary
// display's size at 0, 0). Its rectangle queries fail when no video driver
// at all can be started.
HWND GetDesktopWindow();

// ---- Menus, icons and cursors -----------------------------------------------
// The program carries no resources on Linux: no menu or icon can be loaded,
// so LoadMenuA and LoadIconA give null, GetMenu gives null and DestroyMenu
// fails. LoadCursorA gives the system arrow for (null, IDC_ARROW), else null.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND window);
BOOL DestroyMenu(HMENU menu);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);

// ---- Stand-in extras ---------------------------------------------------------
// The SDL video driver in use ("x11", "offscreen", ...), starting video when
// it is not running yet; null when no driver can be started.
const char* w32VideoDriver();
// The SDL_Window behind a window (as void*, so that this header needs no SDL
// headers), for the code that presents pictures into it; null for a bad
// handle.
void* w32SdlWindow(HWND window);
// The size of the last picture shown in the window (w32PresentFrame, before
// any scaling to the window); false for a bad handle or before the first.
bool w32ShownPictureSize(HWND window, int* width, int* height);
