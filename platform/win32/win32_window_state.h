// Shared inner workings of the window half of the Win32 stand-in: the
// window records, video start-up, activation, the queue and input
// translation. Only the stand-in's own sources include this header.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"

struct W32Window {
  HWND handle = nullptr;
  WNDPROC procedure = nullptr;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  // The style the client area was last computed with; a style set with
  // SetWindowLongA reaches the frame at SetWindowPos(SWP_FRAMECHANGED).
  DWORD frameStyle = 0;
  RECT outer = {0, 0, 0, 0};
  LONG clientWidth = 0;
  LONG clientHeight = 0;
  // Size of the last picture shown in the window (w32PresentFrame); 0
  // before the first. In full screen the pointer is measured in its pixels.
  int pictureWidth = 0;
  int pictureHeight = 0;
  // Full screen that the stand-in made itself, with no window manager to
  // grant the request: the SDL window is placed over the whole screen while
  // the rectangles keep what the program set, as in SDL's full screen.
  bool coversScreen = false;
  bool destroying = false;  // WM_DESTROY is on its way
  bool destroyed = false;   // gone: nothing more is sent to it
  SDL_Window* sdl = nullptr;
};
using W32WindowPtr = std::shared_ptr<W32Window>;

// ---- Windows (win32_window.cpp) ------------------------------------------------
// Null for a handle that is not a live window (also for the desktop).
W32WindowPtr w32FindWindow(HWND handle);
W32WindowPtr w32FindWindowBySdlId(Uint32 sdlWindowId);
std::vector<W32WindowPtr> w32AllWindows();
bool w32IsVisible(const W32Window& window);
// Screen position of the client area's top-left corner.
POINT w32ClientOrigin(const W32Window& window);
// Follow a size or position that changed outside the program (window
// manager): the outer rectangle follows, a new client size posts WM_SIZE.
void w32FollowSdlSize(const W32WindowPtr& window);
void w32FollowSdlPosition(const W32WindowPtr& window);

// Activation: the program is active while one of its windows has the focus.
// Becoming active sends (or posts) WM_ACTIVATEAPP 1 to every window, then
// WM_SETFOCUS to the window; becoming inactive sends WM_ACTIVATEAPP 0 to
// every window, then WM_KILLFOCUS to the window that had the focus, and
// clears the key state.
void w32SetProgramActive(const W32WindowPtr& window, bool active, bool sendNow);
// The window with the focus, else null.
W32WindowPtr w32FocusWindow();

// Whether the window covers the screen: in SDL's full screen or placed over
// the screen by the stand-in itself.
bool w32CoversScreen(const W32Window& window);
// Full screen without a window manager: places the SDL window over the
// whole screen of its display (or returns it to the window's rectangles).
// False when the display's bounds are unknown.
bool w32CoverScreenItself(const W32WindowPtr& window, bool cover);

// ---- Window manager (win32_window_manager.cpp) -------------------------------------
// Whether a window manager runs that takes a window to full screen when
// asked. On X11 the request is a message to the window manager (the EWMH
// state _NET_WM_STATE_FULLSCREEN), which nobody takes up on a bare X server;
// the other video drivers do full screen themselves.
bool w32WindowManagerDoesFullScreen(SDL_Window* window);

// ---- Video (win32_video.cpp) -----------------------------------------------------
// Starts SDL video once: the driver SDL_VIDEODRIVER names or, with a
// display, SDL's choice; without a display, or when those fail, offscreen
// and then dummy. False when nothing starts (logged once).
bool w32StartVideo();
bool w32VideoRunning();
bool w32DesktopSize(int* width, int* height);

// ---- Pictures (win32_present.cpp) ------------------------------------------------
// Whether the window covers the screen; when it does, the picture's size
// (the last one shown, else the SDL window's) and where it lands on the SDL
// window: the largest rectangle of its shape, centred (letterboxed).
bool w32FullScreenPicture(const W32Window& window, int* pictureWidth, int* pictureHeight, SDL_Rect* area);

// ---- Queue (win32_messages.cpp) --------------------------------------------------
LRESULT w32Send(const W32WindowPtr& window, UINT message, WPARAM wParam, LPARAM lParam);
void w32Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a button message that carries the pointer's place and motion of its
// own time (an input event posted later than it came).
void w32PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, POINT pointer,
                  const W32PointerMotion& motion);
void w32RemovePostedFor(HWND window);
// Takes SDL's pending events in the order they came and translates them
// into queued messages and key state. Pointer, wheel and window events are
// translated at once; key and button events go through the input rule of
// the key state (w32TakeKeyEvent, w32TakeMouseButton), which may keep some
// of them for a later call. byPump: the call comes from the message pump
// (PeekMessageA), not from a read of the state.
void w32TakeSdlEvents(bool byPump);

// ---- Input (win32_input.cpp) -------------------------------------------------------
// Key and button events wait in the key state's lanes until its rules let
// them show (GetAsyncKeyState says which); their messages are made as they
// come and posted in the order they came, each once the change it waits
// for has shown.
void w32TakeKeyEvent(const SDL_KeyboardEvent& event);
void w32TakeMouseButton(const SDL_MouseButtonEvent& event);
// Shows what waits and whose time has come, once every event that has come
// is taken, and posts the messages that then may go. byPump: called by the
// message pump, not by a read of the state.
void w32ApplyWaitingInput(bool byPump);
void w32TranslateMouseMotion(const SDL_MouseMotionEvent& event);
void w32TranslateMouseWheel(const SDL_MouseWheelEvent& event);
void w32ClearKeyState();
// The program found its message queue empty (the end of a frame's pump).
void w32NoteQueueEmpty();
// The pointer without taking new events first.
POINT w32PointerPosition();
// Key messages taken from the queue update the state TranslateMessage uses.
void w32NoteTakenMessage(const MSG& message);
// The character of a key-down message's virtual key, 0 for none.
int w32CharacterFor(UINT virtualKey);
void w32SetCapsLock(bool on);
// Re-applies the shown/hidden pointer state once video runs.
void w32ApplyCursorState();
