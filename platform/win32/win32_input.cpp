// Keyboard and pointer of the Win32 stand-in: SDL key and mouse events to
// virtual-key codes and messages, key state, the pointer and scripted input.
#include "platform/win32/win32_input.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window_state.h"

namespace {

// Asynchronous state: follows the events as they are translated.
bool gKeyDown[256];
// Synchronous state: follows the key messages as they leave the queue, so
// that a character gets the Shift that was held when its key went down.
struct SyncState {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool capsLock = false;
};
SyncState gSync;

POINT gVirtualPointer = {0, 0};
bool gCursorShown = true;

constexpr DWORD kAltContextBit = 1u << 29;
constexpr DWORD kPreviousStateBit = 1u << 30;
constexpr DWORD kTransitionBit = 1u << 31;

// Virtual-key code of an SDL key: by its symbol in the current layout, as
// Windows maps keys, else by its position for layouts without Latin letters.
int virtualKeyFor(SDL_Keycode sym, SDL_Scancode scancode) {
  if (sym >= SDLK_a && sym <= SDLK_z) return 'A' + (sym - SDLK_a);
  if (sym >= SDLK_0 && sym <= SDLK_9) return '0' + (sym - SDLK_0);
  if (sym >= SDLK_F1 && sym <= SDLK_F12) return VK_F1 + (sym - SDLK_F1);
  switch (sym) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PRINTSCREEN: return VK_SNAPSHOT;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: return VK_APPS;
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_1: return VK_NUMPAD0 + 1;
    case SDLK_KP_2: return VK_NUMPAD0 + 2;
    case SDLK_KP_3: return VK_NUMPAD0 + 3;
    case SDLK_KP_4: return VK_NUMPAD0 + 4;
    case SDLK_KP_5: return VK_NUMPAD0 + 5;
    case SDLK_KP_6: return VK_NUMPAD0 + 6;
    case SDLK_KP_7: return VK_NUMPAD0 + 7;
    case SDLK_KP_8: return VK_NUMPAD0 + 8;
    case SDLK_KP_9: return VK_NUMPAD9;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_SEMICOLON: return VK_OEM_1;
    case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_SLASH: return VK_OEM_2;
    case SDLK_BACKQUOTE: return VK_OEM_3;
    case SDLK_LEFTBRACKET: return VK_OEM_4;
    case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_QUOTE: return VK_OEM_7;
    default: break;
  }
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  if (scancode == SDL_SCANCODE_0) return '0';
  return 0;
}

// Left/right code of a modifier key, 0 for other keys.
int sideKeyFor(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT: return VK_LSHIFT;
    case SDLK_RSHIFT: return VK_RSHIFT;
    case SDLK_LCTRL: return VK_LCONTROL;
    case SDLK_RCTRL: return VK_RCONTROL;
    case SDLK_LALT: return VK_LMENU;
    case SDLK_RALT: return VK_RMENU;
    default: return 0;
  }
}

void setKey(int virtualKey, int sideKey, bool down) {
  if (sideKey == 0) {
    gKeyDown[virtualKey] = down;
    return;
  }
  gKeyDown[sideKey] = down;
  const int left = sideKey & ~1;  // VK_L* are even, VK_R* the next code
  gKeyDown[virtualKey] = gKeyDown[left] || gKeyDown[left + 1];
}

// Input goes to the event's window, else to the window with the focus.
W32WindowPtr targetOf(Uint32 sdlWindowId) {
  if (W32WindowPtr w = w32FindWindowBySdlId(sdlWindowId)) return w;
  return w32FocusWindow();
}

WPARAM mouseKeyFlags() {
  WPARAM flags = 0;
  if (gKeyDown[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (gKeyDown[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (gKeyDown[VK_MBUTTON]) flags |= MK_MBUTTON;
  if (gKeyDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (gKeyDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// Keeps the pointer on the desktop, as Windows does.
POINT clampToDesktop(int x, int y) {
  int width = 0;
  int height = 0;
  if (w32DesktopSize(&width, &height) && width > 0 && height > 0) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
  }
  return POINT{x, y};
}

void followPointer(const W32Window& window, int clientX, int clientY) {
  if (!w32PointerIsVirtual()) return;
  const POINT origin = w32ClientOrigin(window);
  gVirtualPointer = clampToDesktop(origin.x + clientX, origin.y + clientY);
}

int buttonKeyFor(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return VK_LBUTTON;
    case SDL_BUTTON_RIGHT: return VK_RBUTTON;
    case SDL_BUTTON_MIDDLE: return VK_MBUTTON;
    default: return 0;
  }
}

Uint8 sdlButtonFor(int buttonKey) {
  switch (buttonKey) {
    case VK_LBUTTON: return SDL_BUTTON_LEFT;
    case VK_RBUTTON: return SDL_BUTTON_RIGHT;
    case VK_MBUTTON: return SDL_BUTTON_MIDDLE;
    default: return 0;
  }
}

Uint32 sdlButtonMask() {
  Uint32 mask = 0;
  if (gKeyDown[VK_LBUTTON]) mask |= SDL_BUTTON_LMASK;
  if (gKeyDown[VK_RBUTTON]) mask |= SDL_BUTTON_RMASK;
  if (gKeyDown[VK_MBUTTON]) mask |= SDL_BUTTON_MMASK;
  return mask;
}

// The window scripted input goes to; null when it is not a window.
W32WindowPtr injectionTarget(HWND window) {
  if (!w32StartVideo()) return nullptr;
  W32WindowPtr w = w32FindWindow(window);
  return (w && w->sdl != nullptr) ? w : nullptr;
}

bool push(SDL_Event& event) { return SDL_PushEvent(&event) == 1; }

bool pushWindowEvent(HWND window, Uint8 kind) {
  W32WindowPtr w = injectionTarget(window);
  if (!w) return false;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_WINDOWEVENT;
  event.window.timestamp = SDL_GetTicks();
  event.window.windowID = SDL_GetWindowID(w->sdl);
  event.window.event = kind;
  return push(event);
}

struct CharacterPair {
  int virtualKey;
  char plain;
  char shifted;
};

// US layout of the punctuation keys.
constexpr CharacterPair kPunctuation[] = {
    {VK_OEM_1, ';', ':'},      {VK_OEM_PLUS, '=', '+'},  {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'},  {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'},      {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'},
};

}  // namespace

// ---- Shared with the rest of the stand-in ---------------------------------------

void w32TranslateKey(const SDL_KeyboardEvent& event) {
  const int virtualKey = virtualKeyFor(event.keysym.sym, event.keysym.scancode);
  if (virtualKey == 0) return;
  const int sideKey = sideKeyFor(event.keysym.sym);
  const bool down = event.type == SDL_KEYDOWN;
  const bool wasDown = gKeyDown[sideKey != 0 ? sideKey : virtualKey];
  setKey(virtualKey, sideKey, down);

  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  // Keys pressed with Alt (and Alt itself, and F10) are system keys, unless
  // Ctrl is held too (Ctrl+Alt is how some layouts type characters).
  const bool altContext = virtualKey == VK_MENU || gKeyDown[VK_MENU];
  const bool system = (altContext || virtualKey == VK_F10) && !gKeyDown[VK_CONTROL];
  DWORD lParam = 1;  // repeat count
  if (system && altContext) lParam |= kAltContextBit;
  if (wasDown || !down) lParam |= kPreviousStateBit;
  if (!down) lParam |= kTransitionBit;
  const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  w32Post(w->handle, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(lParam));
}

void w32TranslateMouseMotion(const SDL_MouseMotionEvent& event) {
  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  followPointer(*w, event.x, event.y);
  w32Post(w->handle, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(event.x, event.y));
}

void w32TranslateMouseButton(const SDL_MouseButtonEvent& event) {
  const int buttonKey = buttonKeyFor(event.button);
  if (buttonKey == 0) return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  gKeyDown[buttonKey] = down;
  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  followPointer(*w, event.x, event.y);
  UINT message = 0;
  switch (buttonKey) {
    case VK_LBUTTON: message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
  }
  w32Post(w->handle, message, mouseKeyFlags(), MAKELPARAM(event.x, event.y));
}

void w32TranslateMouseWheel(const SDL_MouseWheelEvent& event) {
  int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
  if (notches == 0) return;
  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  // The delta travels as a signed 16-bit word.
  notches = std::clamp(notches, -INT16_MAX / WHEEL_DELTA, INT16_MAX / WHEEL_DELTA);
  const POINT pointer = w32PointerPosition();
  w32Post(w->handle, WM_MOUSEWHEEL, MAKEWPARAM(mouseKeyFlags(), notches * WHEEL_DELTA),
          MAKELPARAM(pointer.x, pointer.y));
}

void w32ClearKeyState() {
  std::fill(std::begin(gKeyDown), std::end(gKeyDown), false);
  gSync.shift = gSync.control = gSync.alt = false;
}

POINT w32PointerPosition() {
  if (w32VideoRunning() && !w32PointerIsVirtual()) {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return POINT{x, y};
  }
  return gVirtualPointer;
}

void w32NoteTakenMessage(const MSG& message) {
  bool down = false;
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: down = true; break;
    case WM_KEYUP:
    case WM_SYSKEYUP: down = false; break;
    default: return;
  }
  switch (message.wParam) {
    case VK_SHIFT: gSync.shift = down; break;
    case VK_CONTROL: gSync.control = down; break;
    case VK_MENU: gSync.alt = down; break;
    case VK_CAPITAL:
      if (down && (static_cast<DWORD>(message.lParam) & kPreviousStateBit) == 0) gSync.capsLock = !gSync.capsLock;
      break;
    default: break;
  }
}

int w32CharacterFor(UINT virtualKey) {
  const bool shift = gSync.shift;
  const bool control = gSync.control && !gSync.alt;
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    if (control) return static_cast<int>(virtualKey - 'A' + 1);
    return shift != gSync.capsLock ? static_cast<int>(virtualKey) : static_cast<int>(virtualKey - 'A' + 'a');
  }
  if (control) return 0;
  if (virtualKey >= '0' && virtualKey <= '9') {
    static const char kShiftedDigits[] = ")!@#$%^&*(";
    return shift ? kShiftedDigits[virtualKey - '0'] : static_cast<int>(virtualKey);
  }
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) return static_cast<int>('0' + (virtualKey - VK_NUMPAD0));
  switch (virtualKey) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
  }
  for (const CharacterPair& pair : kPunctuation) {
    if (pair.virtualKey == static_cast<int>(virtualKey)) return shift ? pair.shifted : pair.plain;
  }
  return 0;
}

void w32SetCapsLock(bool on) { gSync.capsLock = on; }

void w32ApplyCursorState() {
  if (w32VideoRunning()) SDL_ShowCursor(gCursorShown ? SDL_ENABLE : SDL_DISABLE);
}

// ---- Win32 calls --------------------------------------------------------------------

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  w32TakeSdlEvents();
  return gKeyDown[virtualKey] ? INT16_MIN : 0;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  w32TakeSdlEvents();
  *point = w32PointerPosition();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  const POINT target = clampToDesktop(x, y);
  gVirtualPointer = target;
  if (w32VideoRunning() && !w32PointerIsVirtual()) SDL_WarpMouseGlobal(target.x, target.y);
  return TRUE;
}

int ShowCursor(BOOL show) {
  gCursorShown = show != FALSE;
  w32ApplyCursorState();
  return gCursorShown ? 0 : -1;
}

// ---- Scripted input -------------------------------------------------------------------

bool w32InjectKey(HWND window, const char* keyName, bool down) {
  W32WindowPtr w = injectionTarget(window);
  if (!w || keyName == nullptr) return false;
  const SDL_Keycode sym = SDL_GetKeyFromName(keyName);
  if (sym == SDLK_UNKNOWN) return false;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.timestamp = SDL_GetTicks();
  event.key.windowID = SDL_GetWindowID(w->sdl);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return push(event);
}

bool w32InjectMouseMove(HWND window, int x, int y) {
  W32WindowPtr w = injectionTarget(window);
  if (!w) return false;
  if (!w32PointerIsVirtual()) {
    const POINT origin = w32ClientOrigin(*w);
    SDL_WarpMouseGlobal(origin.x + x, origin.y + y);
  }
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEMOTION;
  event.motion.timestamp = SDL_GetTicks();
  event.motion.windowID = SDL_GetWindowID(w->sdl);
  event.motion.state = sdlButtonMask();
  event.motion.x = x;
  event.motion.y = y;
  return push(event);
}

bool w32InjectMouseButton(HWND window, int button, bool down, int x, int y) {
  W32WindowPtr w = injectionTarget(window);
  const Uint8 sdlButton = sdlButtonFor(button);
  if (!w || sdlButton == 0) return false;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.timestamp = SDL_GetTicks();
  event.button.windowID = SDL_GetWindowID(w->sdl);
  event.button.button = sdlButton;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  return push(event);
}

bool w32InjectMouseWheel(HWND window, int notches) {
  W32WindowPtr w = injectionTarget(window);
  if (!w) return false;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEWHEEL;
  event.wheel.timestamp = SDL_GetTicks();
  event.wheel.windowID = SDL_GetWindowID(w->sdl);
  event.wheel.y = notches;
  event.wheel.preciseY = static_cast<float>(notches);
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  return push(event);
}

bool w32InjectFocus(HWND window, bool gained) {
  return pushWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
}

bool w32InjectCloseRequest(HWND window) { return pushWindowEvent(window, SDL_WINDOWEVENT_CLOSE); }
