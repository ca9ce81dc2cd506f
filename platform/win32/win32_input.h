// Keyboard and pointer of the Win32 stand-in: asynchronous key state by
// virtual-key code, the pointer position and the system pointer's display.
//
// Key state follows the SDL key and button events the program receives, so
// it covers the keyboard while a window of the program has the focus; it is
// cleared when the focus is lost (held keys would otherwise stick).
// The pointer is the program's own, on every video driver: SetCursorPos
// puts it anywhere and GetCursorPos reads it back. While the system pointer
// is shown it follows the real pointer's place (SetCursorPos also moves the
// real pointer where the driver can); while it is hidden it adds up the
// real pointer's movements (SDL's relative mouse mode where the driver has
// it), so a program that centres the pointer every frame and measures it
// again reads the true movement. In a window a screen pixel is a desktop
// pixel; while a window covers the screen (full screen), the screen is the
// picture shown in it: places and movements are measured in the picture's
// pixels through its letterboxing.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"
#include "platform/win32/win32_window.h"

typedef int16_t SHORT;

// Virtual-key codes.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F4 0x73
#define VK_F10 0x79
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA       // ;:
#define VK_OEM_PLUS 0xBB    // =+
#define VK_OEM_COMMA 0xBC   // ,<
#define VK_OEM_MINUS 0xBD   // -_
#define VK_OEM_PERIOD 0xBE  // .>
#define VK_OEM_2 0xBF       // /?
#define VK_OEM_3 0xC0       // `~
#define VK_OEM_4 0xDB       // [{
#define VK_OEM_5 0xDC       // backslash |
#define VK_OEM_6 0xDD       // ]}
#define VK_OEM_7 0xDE       // '"

// High bit (0x8000) set while the key or button is down. Generic codes
// (VK_SHIFT, VK_CONTROL, VK_MENU) are down while either side is. Pending
// SDL events are taken in first, in the order they came, so the answer is
// current, with one exception that lets a program which reads its keys
// once a frame see the keys as a person pressed them, however long its
// frames take: a key changes at most once a frame, and each press and
// each release stays until every read of the next frame has seen it. A
// frame ends each time the program finds its message queue empty. So a key
// tapped inside one frame reads down for a frame and up the next, and two
// taps are two presses. No two keys read held together that were not:
// a key pressed right after another's tap waits until that tap has come
// up, and a tap that ended before another key was pressed is dropped while
// that key is held. No key waits on another for more than a frame or two,
// whatever bursts came before it, and of a burst at most four taps are
// read. Buttons change with their events, after the modifiers (Shift,
// Ctrl, Alt) show as they were at the button (a burst of modifier taps
// before it is folded to at most one tap); a modifier changed after a
// button changes only once the frame that handles the click has read it.
// The key and button messages come in the order the keys and buttons were
// given, every tap's, so typed text keeps its order (each character has
// the Shift held as its key went down) and a click comes after the text
// typed before it. A key's release message never comes before this state
// has shown the press it ends, unless an earlier tap of the key came
// first (the later taps of a burst: their messages follow the first tap's
// at once, while this state shows them a frame at a time).
SHORT GetAsyncKeyState(int virtualKey);

// Pointer position in screen pixels; false for a null argument.
BOOL GetCursorPos(POINT* point);

// The pointer's movements as they are taken from the event source, added
// up: a running total of how far the hand moved the pointer, in screen
// pixels (picture pixels in full screen), and a count of the pointer's
// events (movements and buttons) taken, which orders them. SetCursorPos
// moves the pointer but not the total, so between a program's SetCursorPos
// and its GetCursorPos the pointer has moved by the difference of the
// totals. Every button message carries the total at its button's event, so
// that a program which moves a cursor of its own by the pointer's
// movements can tell where that cursor stood when the button changed,
// however late it handles the message and wherever the window went
// meanwhile.
struct W32PointerMotion {
  uint64_t events = 0;
  int64_t x = 0;
  int64_t y = 0;
};
// The total as taken so far (no new events are taken).
W32PointerMotion w32PointerMotion();
// The total carried by the message being dispatched (DispatchMessageA),
// when it is a button message a pointer gave; false otherwise (outside a
// dispatch, or a message the program posted itself).
bool w32DispatchedMessageMotion(W32PointerMotion* motion);
// Moves the pointer; the position is kept within the screen, as on Windows.
BOOL SetCursorPos(int x, int y);
// Shows or hides the system pointer. Windows keeps a display counter; the
// stand-in keeps a plain shown/hidden state, because the program asks every
// frame and a counter would run away. Returns 0 when shown, -1 when hidden.
int ShowCursor(BOOL show);

// ---- Scripted input ----------------------------------------------------------
// Each call pushes the SDL event that a real device would produce for the
// window, so it goes through the same translation as real input when the
// queue is next read. Keys are named as SDL names them ("A", "5", "Escape",
// "Return", "Space", "Left Alt", "Right Ctrl", "Left Shift", "PrintScreen",
// "F4", "Keypad 7", ","). Buttons are VK_LBUTTON, VK_RBUTTON or VK_MBUTTON.
// Positions are the SDL window's coordinates, as a real pointer reports
// them: the client area's in a window, the whole screen's in full screen.
// False for a bad window, an unknown key or button, or when video cannot
// start.
bool w32InjectKey(HWND window, const char* keyName, bool down);
// A motion to (x, y) whose movement is the way from where scripted motion
// last left the pointer in this window (none the first time).
bool w32InjectMouseMove(HWND window, int x, int y);
// A motion to (x, y) that moved the pointer by (dx, dy), in SDL window
// pixels.
bool w32InjectMouseMotion(HWND window, int x, int y, int dx, int dy);
bool w32InjectMouseButton(HWND window, int button, bool down, int x, int y);
bool w32InjectMouseWheel(HWND window, int notches);
bool w32InjectFocus(HWND window, bool gained);
bool w32InjectCloseRequest(HWND window);
