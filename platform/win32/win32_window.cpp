// Window classes, windows, rectangles, activation, menus, icons and cursors
// of the Win32 stand-in.
#include "platform/win32/win32_window.h"

#include <strings.h>

#include <algorithm>
#include <map>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_log.h"
#include "platform/win32/win32_window_state.h"

namespace {

// A registered class: the atom comes from registration order, and the procedure is copied into
// each window made from the class.
struct WindowClass {
  std::string name;
  ATOM atom;
  WNDPROC procedure;
};

// Handles are plain numbers, never addresses, so that a stale handle can
// only miss the table and never reach freed memory.
constexpr uintptr_t kDesktopHandle = 0x10000;
// Handles start above the desktop's number and grow by kHandleStep. gNextHandle only ever grows,
// so a destroyed window's number is never handed out again.
constexpr uintptr_t kFirstWindowHandle = 0x10010;
constexpr uintptr_t kHandleStep = 4;
// First class gets 0xC000, the second 0xC001, and so on.
constexpr ATOM kFirstAtom = 0xC000;

// Classes are never removed, so a class's index in this vector and its atom stay in step.
std::vector<WindowClass> gClasses;
// A std::map keyed by handle number, so walking it visits windows in creation order; that order
// decides which window inherits focus and the order of WM_ACTIVATEAPP.
std::map<uintptr_t, W32WindowPtr> gWindows;
uintptr_t gNextHandle = kFirstWindowHandle;
bool gProgramActive = false;
// Window holding the focus; it is set only while gProgramActive is true, and null after
// deactivation.
HWND gFocus = nullptr;
char gArrowCursor;  // its address is the arrow cursor's handle

uintptr_t handleValue(HWND window) { return reinterpret_cast<uintptr_t>(window); }
HWND desktopHandle() { return reinterpret_cast<HWND>(kDesktopHandle); }

// An atom passed as a name matches by number. A string matches without regard to case, so "Main"
// and "MAIN" are the same class.
const WindowClass* findClass(LPCSTR name) {
  if (name == nullptr) return nullptr;
  for (const WindowClass& c : gClasses) {
    if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                             : strcasecmp(c.name.c_str(), name) == 0) {
      return &c;
    }
  }
  return nullptr;
}

// Frame amounts on each side of the client area for a style.
RECT frameMargins(DWORD style, bool hasMenu) {
  LONG edge = 0;
  // The first matching bit wins: a sizing frame beats a dialog frame, which beats a thin border.
  if (style & WS_THICKFRAME) {
    edge = W32_SIZING_FRAME;
  } else if (style & WS_DLGFRAME) {  // WS_CAPTION includes WS_DLGFRAME
    edge = W32_FIXED_FRAME;
  } else if (style & WS_BORDER) {
    edge = W32_THIN_BORDER;
  }
  LONG top = edge;
  // Both bits of WS_CAPTION must be set, so WS_BORDER alone gets no caption. WS_CAPTION |
  // WS_THICKFRAME gives the sizing edge on each side plus the caption on top.
  if ((style & WS_CAPTION) == WS_CAPTION) top += W32_CAPTION_HEIGHT;
  if (hasMenu) top += W32_MENU_BAR_HEIGHT;
  return RECT{edge, top, edge, edge};
}

bool hasFrame(DWORD style) { return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) != 0; }

// Uses frameStyle, not style, and never counts a menu bar. A rectangle smaller than its frame
// yields a 0 client extent, never a negative one.
void computeClient(W32Window& w) {
  const RECT m = frameMargins(w.frameStyle, false);
  w.clientWidth = std::max<LONG>(0, (w.outer.right - w.outer.left) - m.left - m.right);
  w.clientHeight = std::max<LONG>(0, (w.outer.bottom - w.outer.top) - m.top - m.bottom);
}

// SDL windows cannot be empty; a 0-pixel client area is kept 1 pixel wide.
int sdlExtent(LONG extent) { return std::max<int>(1, extent); }

void placeSdlWindow(W32Window& w) {
  // Covering the screen, the SDL window stays where it is until it leaves
  // full screen (SDL's own full screen likewise keeps such a placement for
  // later).
  if (w.sdl == nullptr || w.coversScreen) return;
  // The SDL window mirrors the client area only: its border and resizability follow the frame
  // style, and its size and position follow the client size and origin.
  SDL_SetWindowBordered(w.sdl, hasFrame(w.frameStyle) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(w.sdl, (w.frameStyle & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowSize(w.sdl, sdlExtent(w.clientWidth), sdlExtent(w.clientHeight));
  const POINT origin = w32ClientOrigin(w);
  SDL_SetWindowPosition(w.sdl, origin.x, origin.y);
}

// First match in handle order; a window being destroyed is never chosen.
W32WindowPtr anotherVisibleWindow(HWND except) {
  for (const auto& entry : gWindows) {
    if (entry.second->handle != except && !entry.second->destroying && w32IsVisible(*entry.second)) {
      return entry.second;
    }
  }
  return nullptr;
}

// A window that becomes visible while the program has no focus takes it.
void becameVisible(const W32WindowPtr& w, bool activate) {
  if (w->sdl != nullptr) SDL_ShowWindow(w->sdl);
  // Activation goes out synchronously. A program that is already active keeps its focus where it
  // is.
  if (activate && !gProgramActive) w32SetProgramActive(w, true, true);
}

void becameHidden(const W32WindowPtr& w) {
  if (w->sdl != nullptr) SDL_HideWindow(w->sdl);
  // Only hiding the focused window matters. Focus moves silently to another visible window;
  // without one, the program deactivates with sent messages.
  if (gFocus != w->handle) return;
  if (W32WindowPtr other = anotherVisibleWindow(w->handle)) {
    gFocus = other->handle;
  } else {
    w32SetProgramActive(w, false, true);
  }
}

// A destroyed window gives its focus to another visible window; without
// one the program is simply inactive (no message goes to a dying window).
void forgetFocus(const W32WindowPtr& w) {
  // Unlike becameHidden, no message is sent here. The state is reset directly and the key state
  // cleared, because the window is already out of the table.
  if (gFocus != w->handle) return;
  if (W32WindowPtr other = anotherVisibleWindow(w->handle)) {
    gFocus = other->handle;
  } else {
    gFocus = nullptr;
    gProgramActive = false;
    w32ClearKeyState();
  }
}

// The desktop is the SDL desktop display size at the origin; this fails when video cannot start.
bool desktopRect(RECT* rect) {
  int width = 0;
  int height = 0;
  if (!w32DesktopSize(&width, &height)) return false;
  *rect = RECT{0, 0, width, height};
  return true;
}

}  // namespace

// ---- Shared with the rest of the stand-in ---------------------------------------

W32WindowPtr w32FindWindow(HWND handle) {
  // A null, stale or desktop handle finds nothing. During WM_DESTROY the window is still found,
  // with destroying set.
  auto found = gWindows.find(handleValue(handle));
  return found == gWindows.end() ? nullptr : found->second;
}

W32WindowPtr w32FindWindowBySdlId(Uint32 sdlWindowId) {
  for (const auto& entry : gWindows) {
    // Windows without an SDL window are skipped; this is a linear search over all windows.
    if (entry.second->sdl != nullptr && SDL_GetWindowID(entry.second->sdl) == sdlWindowId) {
      return entry.second;
    }
  }
  return nullptr;
}

std::vector<W32WindowPtr> w32AllWindows() {
  // A copy, so a loop that delivers messages is unaffected if a procedure creates or destroys
  // windows meanwhile.
  std::vector<W32WindowPtr> all;
  for (const auto& entry : gWindows) all.push_back(entry.second);
  return all;
}

bool w32IsVisible(const W32Window& window) { return (window.style & WS_VISIBLE) != 0; }

POINT w32ClientOrigin(const W32Window& window) {
  const RECT m = frameMargins(window.frameStyle, false);
  return POINT{window.outer.left + m.left, window.outer.top + m.top};
}

bool w32CoversScreen(const W32Window& window) {
  if (window.sdl == nullptr) return false;
  return window.coversScreen || (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool w32CoverScreenItself(const W32WindowPtr& window, bool cover) {
  if (window->sdl == nullptr) return false;
  // The flag is cleared before placeSdlWindow, which does nothing while the window covers the
  // screen; the SDL window then returns to the Win32 rectangles.
  if (!cover) {
    window->coversScreen = false;
    placeSdlWindow(*window);
    return true;
  }
  const int display = SDL_GetWindowDisplayIndex(window->sdl);
  SDL_Rect bounds;
  // An unknown display index (negative) falls back to display 0.
  if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) != 0) {
    w32Log("Win32 stand-in: the screen's size is unknown, the window stays as it is (%s)", SDL_GetError());
    return false;
  }
  // Set before moving, so the size and position SDL reports next leave the Win32 rectangles alone,
  // since the follow functions return early.
  window->coversScreen = true;
  SDL_SetWindowBordered(window->sdl, SDL_FALSE);
  SDL_SetWindowPosition(window->sdl, bounds.x, bounds.y);
  SDL_SetWindowSize(window->sdl, bounds.w, bounds.h);
  SDL_RaiseWindow(window->sdl);
  return true;
}

void w32FollowSdlSize(const W32WindowPtr& window) {
  if (window->sdl == nullptr) return;
  // A full-screen window covers the screen whatever its rectangles say
  // (win32_present.h): they keep what the program set.
  if (w32CoversScreen(*window)) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  if (width == sdlExtent(window->clientWidth) && height == sdlExtent(window->clientHeight)) return;
  const RECT m = frameMargins(window->frameStyle, false);
  // Left and top stay put; the frame is wrapped around the new client size. A 640-pixel width with
  // 4-pixel side margins gives outer width 648.
  window->outer.right = window->outer.left + m.left + width + m.right;
  window->outer.bottom = window->outer.top + m.top + height + m.bottom;
  window->clientWidth = width;
  window->clientHeight = height;
  // Posted, not sent, so the procedure sees the resize in queue order with the other SDL events.
  w32Post(window->handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

void w32FollowSdlPosition(const W32WindowPtr& window) {
  if (window->sdl == nullptr) return;
  if (w32CoversScreen(*window)) return;
  int x = 0;
  int y = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  const POINT origin = w32ClientOrigin(*window);
  const LONG dx = x - origin.x;
  const LONG dy = y - origin.y;
  // The outer rectangle shifts by the client origin's offset and keeps its size.
  window->outer = RECT{window->outer.left + dx, window->outer.top + dy, window->outer.right + dx,
                       window->outer.bottom + dy};
}

void w32SetProgramActive(const W32WindowPtr& window, bool active, bool sendNow) {
  // sendNow chooses between calling the procedure at once and queueing behind pending messages.
  auto deliver = [sendNow](const W32WindowPtr& target, UINT message, WPARAM wParam) {
    if (sendNow) {
      w32Send(target, message, wParam, 0);
    } else {
      w32Post(target->handle, message, wParam, 0);
    }
  };
  if (active) {
    if (gProgramActive) {
      // Already active: only the focus moves, and no WM_ACTIVATEAPP or WM_SETFOCUS is sent.
      gFocus = window->handle;  // focus moved between the program's windows
      return;
    }
    gProgramActive = true;
    gFocus = window->handle;
    for (const W32WindowPtr& w : w32AllWindows()) deliver(w, WM_ACTIVATEAPP, TRUE);
    deliver(window, WM_SETFOCUS, 0);
    return;
  }
  if (!gProgramActive) return;
  gProgramActive = false;
  // Looked up before gFocus is cleared, so WM_KILLFOCUS reaches the window that really lost focus.
  // The key state is cleared before any procedure runs.
  const W32WindowPtr lost = w32FindWindow(gFocus);
  gFocus = nullptr;
  w32ClearKeyState();
  for (const W32WindowPtr& w : w32AllWindows()) deliver(w, WM_ACTIVATEAPP, FALSE);
  if (lost) deliver(lost, WM_KILLFOCUS, 0);
}

W32WindowPtr w32FocusWindow() { return w32FindWindow(gFocus); }

// ---- Window classes ----------------------------------------------------------------

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) {
  if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA)) {
    w32Log("Win32 stand-in: RegisterClassExA: missing record or wrong cbSize");
    return 0;
  }
  const LPCSTR name = windowClass->lpszClassName;
  // Integer-resource names are refused: every class needs a string name that findClass can match.
  if (windowClass->lpfnWndProc == nullptr || name == nullptr || IS_INTRESOURCE(name) || name[0] == '\0') {
    w32Log("Win32 stand-in: RegisterClassExA: a class needs a procedure and a name");
    return 0;
  }
  // Duplicates are judged without regard to case, as in findClass.
  if (findClass(name) != nullptr) {
    w32Log("Win32 stand-in: RegisterClassExA: class \"%s\" is already registered", name);
    return 0;
  }
  const ATOM atom = static_cast<ATOM>(kFirstAtom + gClasses.size());
  gClasses.push_back(WindowClass{name, atom, windowClass->lpfnWndProc});
  return atom;
}

// ---- Windows -----------------------------------------------------------------------

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     void* createParam) {
  const WindowClass* windowClass = findClass(className);
  if (windowClass == nullptr) {
    w32Log("Win32 stand-in: CreateWindowExA: the window class is not registered");
    return nullptr;
  }
  // Only top-level windows without menus are made.
  if (parent != nullptr || menu != nullptr) {
    w32Log("Win32 stand-in: CreateWindowExA: child windows and menus are not supported");
    return nullptr;
  }
  // Video starts on the first window; a failure to start makes every creation fail.
  if (!w32StartVideo()) return nullptr;

  auto w = std::make_shared<W32Window>();
  w->procedure = windowClass->procedure;
  w->title = title != nullptr ? title : "";
  w->style = style;
  w->exStyle = exStyle;
  // frameStyle is the style the frame is measured from. It changes only with SetWindowPos and
  // SWP_FRAMECHANGED, so SetWindowLongA alone does not alter the client size.
  w->frameStyle = style;
  w->outer = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
  computeClient(*w);

  // Created hidden and shown below if WS_VISIBLE was asked for, which also activates the program
  // when it has no focus.
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!hasFrame(style)) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  const POINT origin = w32ClientOrigin(*w);
  w->sdl = SDL_CreateWindow(w->title.c_str(), origin.x, origin.y, sdlExtent(w->clientWidth),
                            sdlExtent(w->clientHeight), flags);
  if (w->sdl == nullptr) {
    w32Log("Win32 stand-in: CreateWindowExA: %s", SDL_GetError());
    return nullptr;
  }
  // The number is taken only after SDL succeeds, so a failed creation uses none.
  w->handle = reinterpret_cast<HWND>(gNextHandle);
  gNextHandle += kHandleStep;
  gWindows[handleValue(w->handle)] = w;
  if (w32IsVisible(*w)) becameVisible(w, true);
  return w->handle;
}

BOOL DestroyWindow(HWND window) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying) return FALSE;
  // Set before WM_DESTROY: a nested DestroyWindow returns FALSE, and ShowWindow and SetWindowPos
  // refuse the window while its procedure runs.
  w->destroying = true;
  w32Send(w, WM_DESTROY, 0, 0);
  w->destroyed = true;
  // Removed only after WM_DESTROY, so the procedure could still look the window up. Its queued
  // messages go next, then the focus, then the SDL window last.
  gWindows.erase(handleValue(window));
  w32RemovePostedFor(window);
  forgetFocus(w);
  if (w->sdl != nullptr) {
    SDL_DestroyWindow(w->sdl);
    w->sdl = nullptr;
  }
  return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29: Alt was held.
      if (wParam == VK_F4 && (static_cast<DWORD>(lParam) & (1u << 29)) != 0) {
        if (W32WindowPtr w = w32FindWindow(window)) w32Send(w, WM_CLOSE, 0, 0);
      }
      return 0;
    default:
      return 0;
  }
}

BOOL ShowWindow(HWND window, int showCommand) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying) return FALSE;
  const bool wasVisible = w32IsVisible(*w);
  // SW_HIDE hides; every other command shows. Either acts only on a change, and the result is the
  // previous visibility.
  if (showCommand == SW_HIDE) {
    if (wasVisible) {
      w->style &= ~WS_VISIBLE;
      becameHidden(w);
    }
  } else if (!wasVisible) {
    w->style |= WS_VISIBLE;
    // Only the no-activate commands show without taking focus.
    const bool activate = showCommand != SW_SHOWNOACTIVATE && showCommand != SW_SHOWMINNOACTIVE &&
                          showCommand != SW_SHOWNA;
    becameVisible(w, activate);
  }
  return wasVisible ? TRUE : FALSE;
}

// Nothing is painted here; this only checks the handle.
BOOL UpdateWindow(HWND window) { return w32FindWindow(window) ? TRUE : FALSE; }

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w || w->destroying) return FALSE;
  RECT outer = w->outer;
  if (!(flags & SWP_NOMOVE)) {
    // A move keeps the current outer size.
    outer = RECT{x, y, x + (outer.right - outer.left), y + (outer.bottom - outer.top)};
  }
  bool sizeChanged = false;
  if (!(flags & SWP_NOSIZE)) {
    const LONG newWidth = std::max(0, width);
    const LONG newHeight = std::max(0, height);
    // A resize keeps left and top. sizeChanged means the outer size changed, and only then, or on
    // a frame change, is the client recomputed.
    sizeChanged = newWidth != outer.right - outer.left || newHeight != outer.bottom - outer.top;
    outer.right = outer.left + newWidth;
    outer.bottom = outer.top + newHeight;
  }
  const LONG oldClientWidth = w->clientWidth;
  const LONG oldClientHeight = w->clientHeight;
  w->outer = outer;
  // Adopts any style set through SetWindowLongA as the new frame. Dropping WS_CAPTION this way
  // with SWP_NOSIZE grows the client by the removed margins.
  if (flags & SWP_FRAMECHANGED) w->frameStyle = w->style;
  if (sizeChanged || (flags & SWP_FRAMECHANGED)) computeClient(*w);
  // Runs even with SWP_NOMOVE | SWP_NOSIZE, which resynchronises the SDL window with the
  // rectangles.
  placeSdlWindow(*w);

  if ((flags & SWP_SHOWWINDOW) && !w32IsVisible(*w)) {
    w->style |= WS_VISIBLE;
    becameVisible(w, !(flags & SWP_NOACTIVATE));
  } else if ((flags & SWP_HIDEWINDOW) && w32IsVisible(*w)) {
    w->style &= ~WS_VISIBLE;
    becameHidden(w);
  }
  // Hiding can send messages that destroy the window, hence the destroying check. WM_SIZE is sent
  // only when the client size really changed.
  if (!w->destroying && (w->clientWidth != oldClientWidth || w->clientHeight != oldClientHeight)) {
    w32Send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->clientWidth, w->clientHeight));
  }
  return TRUE;
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w) return 0;
  const DWORD newValue = static_cast<DWORD>(value);
  if (index == GWL_STYLE) {
    const DWORD old = w->style;
    // Visibility changes only by showing or hiding.
    w->style = (newValue & ~WS_VISIBLE) | (old & WS_VISIBLE);
    return static_cast<LONG>(old);
  }
  if (index == GWL_EXSTYLE) {
    const DWORD old = w->exStyle;
    w->exStyle = newValue;
    return static_cast<LONG>(old);
  }
  // Other indices change nothing and give 0.
  w32Log("Win32 stand-in: SetWindowLongA: index %d is not supported", index);
  return 0;
}

LONG GetWindowLongA(HWND window, int index) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w) return 0;
  if (index == GWL_STYLE) return static_cast<LONG>(w->style);
  if (index == GWL_EXSTYLE) return static_cast<LONG>(w->exStyle);
  w32Log("Win32 stand-in: GetWindowLongA: index %d is not supported", index);
  return 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  // The desktop handle is not in the window table; it answers with the desktop size.
  if (window == desktopHandle()) return desktopRect(rect) ? TRUE : FALSE;
  W32WindowPtr w = w32FindWindow(window);
  if (!w) return FALSE;
  *rect = w->outer;
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  if (rect == nullptr) return FALSE;
  if (window == desktopHandle()) return desktopRect(rect) ? TRUE : FALSE;
  W32WindowPtr w = w32FindWindow(window);
  if (!w) return FALSE;
  *rect = RECT{0, 0, w->clientWidth, w->clientHeight};
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w || point == nullptr) return FALSE;
  // The client origin is the outer corner plus the frame margins; the point is converted in place.
  const POINT origin = w32ClientOrigin(*w);
  point->x += origin.x;
  point->y += origin.y;
  return TRUE;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  W32WindowPtr w = w32FindWindow(window);
  if (!w || placement == nullptr) return FALSE;
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  // Always reported as normally shown, with the outer rectangle as the normal position and no
  // minimised or maximised position.
  placement->showCmd = SW_SHOWNORMAL;
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  placement->rcNormalPosition = w->outer;
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL hasMenu) {
  return AdjustWindowRectEx(rect, style, hasMenu, 0);
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL hasMenu, DWORD exStyle) {
  if (rect == nullptr) return FALSE;
  // exStyle is ignored. {0,0,640,480} grows by the frame on each side and by caption and menu bar
  // on top.
  const RECT m = frameMargins(style, hasMenu != FALSE);
  rect->left -= m.left;
  rect->top -= m.top;
  rect->right += m.right;
  rect->bottom += m.bottom;
  return TRUE;
}

HWND GetDesktopWindow() { return desktopHandle(); }

// ---- Menus, icons and cursors -----------------------------------------------------

HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) { return nullptr; }

HMENU GetMenu(HWND window) { return nullptr; }

BOOL DestroyMenu(HMENU menu) { return FALSE; }

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return nullptr; }

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  // Only the system arrow is known. IDC_ARROW is matched by pointer identity, and the handle is
  // the address of gArrowCursor, so it is the same on every call.
  if (instance == nullptr && name == IDC_ARROW) return reinterpret_cast<HCURSOR>(&gArrowCursor);
  return nullptr;
}

// The SDL window as an untyped pointer; null for an unknown or destroyed window.
void* w32SdlWindow(HWND window) {
  W32WindowPtr w = w32FindWindow(window);
  return w ? w->sdl : nullptr;
}

bool w32ShownPictureSize(HWND window, int* width, int* height) {
  W32WindowPtr w = w32FindWindow(window);
  // The size of the last presented frame; false until a frame has been shown.
  if (!w || w->pictureWidth <= 0 || w->pictureHeight <= 0 || !width || !height) return false;
  *width = w->pictureWidth;
  *height = w->pictureHeight;
  return true;
}
