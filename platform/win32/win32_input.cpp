// Keyboard and pointer of the Win32 stand-in: SDL key and mouse events to
// virtual-key codes and messages, key state, the pointer and scripted input.
#include "platform/win32/win32_input.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window_state.h"

namespace {

// Asynchronous state: follows the events as they are translated.
bool gKeyDown[256];
// Times the program has found its message queue empty: the ends of the
// pumps that begin its frames.
int64_t gEmptyQueues = 0;
// gEmptyQueues when each key last changed, indexed like gKeyDown by the
// code the event sets (the side code for modifiers). A key that never
// changed counts as changed long ago.
struct KeyChange {
  int64_t at = -2;
};
KeyChange gLastChange[256];
// Synchronous state: follows the key messages as they leave the queue, so
// that a character gets the Shift that was held when its key went down.
struct SyncState {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool capsLock = false;
};
SyncState gSync;

// The pointer as the program sees it, in screen pixels (in full screen:
// pixels of the picture on the screen). SetCursorPos puts it anywhere;
// pointer events move it: while the system pointer is shown it follows the
// real pointer's place, and while it is hidden it adds up the relative
// movements, so that a program which centres the pointer every frame and
// measures it again reads the true movement on every video driver.
POINT gVirtualPointer = {0, 0};
// Parts of a pixel left over from movements scaled into picture pixels.
double gPendingX = 0.0;
double gPendingY = 0.0;
bool gCursorShown = true;
// The relative mouse mode asked of SDL (for a hidden pointer).
bool gRelativeMode = false;
// The SDL window place the real pointer was last warped to: the motion
// that reports it arriving there leaves the program's place as it is (the
// two scales may not turn the place back into exactly the same pixel).
bool gWarpPending = false;
int gWarpX = 0;
int gWarpY = 0;
// Where scripted motion last put SDL's pointer, per SDL window, so that a
// scripted move to a place also carries the movement to it.
Uint32 gLastInjectedWindow = 0;
int gLastInjectedX = 0;
int gLastInjectedY = 0;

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

// The codes a key event sets: its virtual key (0 for keys without one),
// its side code (modifiers only, else 0) and the one its state is kept
// under.
struct KeyCodes {
  int virtualKey;
  int sideKey;
  int code;
};

KeyCodes keyCodesOf(const SDL_KeyboardEvent& event) {
  const int virtualKey = virtualKeyFor(event.keysym.sym, event.keysym.scancode);
  const int sideKey = sideKeyFor(event.keysym.sym);
  return KeyCodes{virtualKey, sideKey, sideKey != 0 ? sideKey : virtualKey};
}

void setKey(bool (&keys)[256], int virtualKey, int sideKey, bool down) {
  if (sideKey == 0) {
    keys[virtualKey] = down;
    return;
  }
  keys[sideKey] = down;
  const int left = sideKey & ~1;  // VK_L* are even, VK_R* the next code
  keys[virtualKey] = keys[left] || keys[left + 1];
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

// The screen the pointer moves on: the picture of a window that covers
// the screen, else the desktop. False when its size is unknown.
bool screenSize(int* width, int* height) {
  for (const W32WindowPtr& w : w32AllWindows()) {
    SDL_Rect area;
    if (!w->destroying && w->sdl != nullptr && w32FullScreenPicture(*w, width, height, &area)) return true;
  }
  return w32DesktopSize(width, height) && *width > 0 && *height > 0;
}

// Keeps the pointer on the screen, as Windows does.
POINT clampToScreen(int x, int y) {
  int width = 0;
  int height = 0;
  if (screenSize(&width, &height)) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
  }
  return POINT{x, y};
}

// The screen place of a place in the SDL window: the client area's place
// in a window; in full screen the picture's pixel under it (the black bars
// beside the picture count as its nearest edge).
POINT screenPointOf(const W32Window& window, int sdlX, int sdlY) {
  int width = 0;
  int height = 0;
  SDL_Rect area;
  if (w32FullScreenPicture(window, &width, &height, &area)) {
    const int64_t x = static_cast<int64_t>(sdlX - area.x) * width / area.w;
    const int64_t y = static_cast<int64_t>(sdlY - area.y) * height / area.h;
    return POINT{static_cast<LONG>(std::clamp<int64_t>(x, 0, width - 1)),
                 static_cast<LONG>(std::clamp<int64_t>(y, 0, height - 1))};
  }
  const POINT origin = w32ClientOrigin(window);
  return POINT{origin.x + sdlX, origin.y + sdlY};
}

// A movement of the real pointer in SDL window pixels, in screen pixels:
// the same in a window, scaled to the picture in full screen (what is left
// of a pixel is kept for the next movement).
void moveBy(const W32Window& window, int sdlDx, int sdlDy) {
  double dx = sdlDx;
  double dy = sdlDy;
  int width = 0;
  int height = 0;
  SDL_Rect area;
  if (w32FullScreenPicture(window, &width, &height, &area)) {
    dx = dx * width / area.w;
    dy = dy * height / area.h;
  }
  gPendingX += dx;
  gPendingY += dy;
  const double wholeX = std::trunc(gPendingX);
  const double wholeY = std::trunc(gPendingY);
  gPendingX -= wholeX;
  gPendingY -= wholeY;
  gVirtualPointer = clampToScreen(gVirtualPointer.x + static_cast<int>(wholeX),
                                  gVirtualPointer.y + static_cast<int>(wholeY));
}

// A pointer event at an SDL window place: the shown pointer is where the
// real one is; the hidden one was moved by the motion events alone.
void followPointer(const W32Window& window, int sdlX, int sdlY) {
  if (!gCursorShown) return;
  const bool warpArrived = gWarpPending && sdlX == gWarpX && sdlY == gWarpY;
  gWarpPending = false;
  if (warpArrived) return;
  const POINT at = screenPointOf(window, sdlX, sdlY);
  gVirtualPointer = clampToScreen(at.x, at.y);
  gPendingX = gPendingY = 0.0;
}

// The pointer in a window's client coordinates, for mouse messages.
LPARAM clientPointer(const W32Window& window) {
  const POINT origin = w32ClientOrigin(window);
  return MAKELPARAM(gVirtualPointer.x - origin.x, gVirtualPointer.y - origin.y);
}

// Puts the real pointer where the program put the shown one, so that the
// next place reported is measured from there (drivers that cannot warp
// report the place they are given).
void warpRealPointer() {
  if (!gCursorShown || !w32VideoRunning()) return;
  const W32WindowPtr w = w32FocusWindow();
  if (!w || w->sdl == nullptr) return;
  int width = 0;
  int height = 0;
  SDL_Rect area;
  int x = 0;
  int y = 0;
  if (w32FullScreenPicture(*w, &width, &height, &area)) {
    // The middle of the picture pixel on the screen.
    x = area.x + static_cast<int>((2 * static_cast<int64_t>(gVirtualPointer.x) + 1) * area.w / (2 * width));
    y = area.y + static_cast<int>((2 * static_cast<int64_t>(gVirtualPointer.y) + 1) * area.h / (2 * height));
  } else {
    const POINT origin = w32ClientOrigin(*w);
    x = gVirtualPointer.x - origin.x;
    y = gVirtualPointer.y - origin.y;
    if (x < 0 || y < 0 || x >= w->clientWidth || y >= w->clientHeight) return;  // not over the window
  }
  gWarpPending = true;
  gWarpX = x;
  gWarpY = y;
  SDL_WarpMouseInWindow(w->sdl, x, y);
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


// ---- Keys and buttons in the order a person gave them ----------------------------
// Key and button events wait here until the rule of the key state lets
// them change it (see w32TakeKeyEvent). A button's message is posted when
// it is applied; key messages keep the order the keys came in (see
// "Key messages" below).

// Events one key may keep waiting, so that of a burst of taps at most four
// are read. A person tapping faster than the program's frames would
// otherwise see the key act for ever longer after the hand stopped.
constexpr int kMaxWaitingPerKey = 8;
constexpr uint64_t kNever = UINT64_MAX;

struct WaitingInput {
  uint64_t order = 0;  // arrival
  // Changes of the same key waiting when it came: 0 for a key's first
  // change, more for the later changes of a burst.
  int rank = 0;
  int code = 0;  // the key state's index (the side code of a modifier, the button's code)
  bool down = false;
  bool button = false;
  SDL_KeyboardEvent key{};
  // A button's message, made when the button changed: its window, its
  // place in the window's client area and on the screen.
  HWND window = nullptr;
  LPARAM place = 0;
  POINT pointer{0, 0};
};

std::vector<WaitingInput> gWaiting;
uint64_t gArrivals = 0;
// The arrival of the press each key is down by.
uint64_t gPressOrder[256];

bool isButtonCode(int code) { return code == VK_LBUTTON || code == VK_RBUTTON || code == VK_MBUTTON; }

// Generic modifier codes follow their sides.
bool isGenericCode(int code) { return code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU; }

void applyKey(const WaitingInput& input) {
  const KeyCodes key = keyCodesOf(input.key);
  const bool wasDown = gKeyDown[key.code];
  if (wasDown != input.down) gLastChange[key.code].at = gEmptyQueues;
  if (input.down && !wasDown) gPressOrder[key.code] = input.order;
  setKey(gKeyDown, key.virtualKey, key.sideKey, input.down);
}

// ---- Key messages ----------------------------------------------------------------
// A key event's message is made as the event comes, from the keys as the
// events came (a key pressed while Alt was down is a system key), and the
// messages are posted in the order their events came, so that typed text
// keeps the order of its keys and each character gets the Shift held as
// its key went down. A message waits for the key state no further than its
// key's first change: the event's own, or the key's change that was
// waiting when the event came, unless that is itself a later change of a
// burst. It is posted once that change shows. So a key's messages never
// come after its state has changed, and a release never reaches the
// program before the state has shown the press it ends, save the later
// taps of a burst: their messages follow the tap before them at once, and
// the state shows them one a frame (beyond the taps it reads, not at all).
// No burst holds up another key's messages.

// No event's arrival: a message that waits for nothing.
constexpr uint64_t kNoArrival = 0;

struct KeyMessage {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint64_t waitsFor = kNoArrival;  // the arrival of the waiting change it waits for
};

std::deque<KeyMessage> gKeyMessages;
// The keys as their events came, indexed like gKeyDown.
bool gCameDown[256];

bool isWaiting(uint64_t order) {
  return std::any_of(gWaiting.begin(), gWaiting.end(), [&](const WaitingInput& w) { return w.order == order; });
}

// Posts the key messages whose time has come, in the order they came.
void postKeyMessages() {
  while (!gKeyMessages.empty() && !isWaiting(gKeyMessages.front().waitsFor)) {
    const KeyMessage& m = gKeyMessages.front();
    if (w32FindWindow(m.window)) w32Post(m.window, m.message, m.wParam, m.lParam);
    gKeyMessages.pop_front();
  }
}

// The message of a key event that came, to be posted once the change it
// waits for shows; the keys as they came follow the event.
void makeKeyMessage(const SDL_KeyboardEvent& event, const KeyCodes& key, uint64_t waitsFor) {
  const bool down = event.type == SDL_KEYDOWN;
  const bool wasDown = gCameDown[key.code];
  // Keys pressed with Alt (and Alt itself, and F10) are system keys, unless
  // Ctrl is held too (Ctrl+Alt is how some layouts type characters).
  const bool altContext = key.virtualKey == VK_MENU || gCameDown[VK_MENU];
  const bool system = (altContext || key.virtualKey == VK_F10) && !gCameDown[VK_CONTROL];
  setKey(gCameDown, key.virtualKey, key.sideKey, down);
  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  DWORD lParam = 1;  // repeat count
  if (system && altContext) lParam |= kAltContextBit;
  if (wasDown || !down) lParam |= kPreviousStateBit;
  if (!down) lParam |= kTransitionBit;
  KeyMessage m;
  m.window = w->handle;
  m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = static_cast<WPARAM>(key.virtualKey);
  m.lParam = static_cast<LPARAM>(lParam);
  m.waitsFor = waitsFor;
  gKeyMessages.push_back(m);
}

// gEmptyQueues when a button last changed, and the arrival of its event:
// the program reads the modifiers when it handles the click, in the frame
// after the change, so a modifier that changes after it waits until then.
int64_t gButtonChangeAt = -2;
uint64_t gButtonOrder = 0;

void applyButton(const WaitingInput& input) {
  gKeyDown[input.code] = input.down;
  gButtonChangeAt = gEmptyQueues;
  gButtonOrder = input.order;
  if (input.window == nullptr || !w32FindWindow(input.window)) return;
  UINT message = 0;
  switch (input.code) {
    case VK_LBUTTON: message = input.down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: message = input.down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: message = input.down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
  }
  w32PostAt(input.window, message, mouseKeyFlags(), input.place, input.pointer);
}

// Whether the key's last change has stayed for a whole frame.
bool changeSeen(int code, bool byPump) { return gEmptyQueues - gLastChange[code].at >= (byPump ? 1 : 2); }

// Whether an event of the same key came before this one and still waits.
bool keyWaitsBefore(std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    if (gWaiting[i].code == gWaiting[index].code) return true;
  }
  return false;
}

// Whether an event of another key that was its key's first waiting change
// came before this one and still waits: those keep the order they came in.
bool firstWaitsBefore(std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    const WaitingInput& w = gWaiting[i];
    if (!w.button && w.rank == 0 && w.code != gWaiting[index].code) return true;
  }
  return false;
}

// The arrival of the key's first waiting release after the given arrival;
// kNever when its release has not come yet.
uint64_t releaseAfter(int code, uint64_t after) {
  for (const WaitingInput& w : gWaiting) {
    if (w.code == code && !w.down && w.order > after) return w.order;
  }
  return kNever;
}

// The state of a key by its last event waiting from before the given
// arrival; false when none waits from before it.
bool waitingStateBefore(int code, uint64_t order, bool* down) {
  bool found = false;
  for (const WaitingInput& w : gWaiting) {
    if (w.order >= order) break;
    if (w.code != code) continue;
    *down = w.down;
    found = true;
  }
  return found;
}

// Whether every modifier whose changes from before the event still wait
// shows as it was when the event came (a modifier that changed since only
// waits for the event).
bool modifiersAsWhen(uint64_t order) {
  for (int code = VK_LSHIFT; code <= VK_RMENU; ++code) {
    bool down = false;
    if (waitingStateBefore(code, order, &down) && gKeyDown[code] != down) return false;
  }
  return true;
}

void eraseWaiting(uint64_t order) {
  for (auto it = gWaiting.begin(); it != gWaiting.end(); ++it) {
    if (it->order == order) {
      gWaiting.erase(it);
      return;
    }
  }
}

// Whether a press fits the keys shown down: each was held together with
// it (the other went down before this one came up, and this one before
// the other came up), so that no chord is read that the hands never made.
bool pressFits(const WaitingInput& press) {
  const uint64_t ownRelease = releaseAfter(press.code, press.order);
  for (int other = 0; other < 256; ++other) {
    if (other == press.code || !gKeyDown[other] || isButtonCode(other) || isGenericCode(other)) continue;
    if (!(press.order < releaseAfter(other, 0) && gPressOrder[other] < ownRelease)) return false;
  }
  return true;
}

bool canApply(std::size_t index, bool byPump) {
  const WaitingInput& input = gWaiting[index];
  if (keyWaitsBefore(index)) return false;
  if (input.button) return modifiersAsWhen(input.order);
  if (firstWaitsBefore(index)) return false;
  if (gKeyDown[input.code] == input.down) return true;  // a repeat, or the release of a key not down
  if (!changeSeen(input.code, byPump)) return false;
  const bool modifier = input.code >= VK_LSHIFT && input.code <= VK_RMENU;
  if (modifier && input.order > gButtonOrder && gEmptyQueues - gButtonChangeAt < (byPump ? 1 : 2)) return false;
  return !input.down || pressFits(input);
}

// Applies one waiting event whose time has come; false when none has. A
// key's first change goes before the later changes of other keys' bursts,
// which wait behind nothing else (and are left alone unless laterChanges).
bool applyWaitingRound(bool byPump, bool laterChanges) {
  for (const bool firsts : {true, false}) {
    if (!firsts && !laterChanges) break;
    for (std::size_t i = 0; i < gWaiting.size(); ++i) {
      const WaitingInput input = gWaiting[i];
      if ((input.button || input.rank == 0) != firsts || !canApply(i, byPump)) continue;
      eraseWaiting(input.order);
      if (input.button) {
        applyButton(input);
      } else {
        applyKey(input);
        postKeyMessages();
      }
      return true;
    }
  }
  return false;
}

// The first and the last of a key's waiting events; null when none waits.
struct KeyLine {
  const WaitingInput* first = nullptr;
  const WaitingInput* last = nullptr;
  int waiting = 0;
};

KeyLine lineOf(int code) {
  KeyLine line;
  for (const WaitingInput& w : gWaiting) {
    if (w.code != code) continue;
    ++line.waiting;
    if (line.first == nullptr) line.first = &w;
    line.last = &w;
  }
  return line;
}

// Whether an event says nothing its key's waiting changes do not: a repeat
// behind a waiting change.
bool saysNothingNew(const WaitingInput& input) {
  const WaitingInput* last = lineOf(input.code).last;
  return last != nullptr && last->down == input.down;
}

// Takes an event that says something new (its arrival set) into the
// waiting line and applies what that lets apply.
void takeWaiting(WaitingInput input, bool byPump) {
  const KeyLine line = lineOf(input.code);
  // Beyond the events a key may keep waiting, a change cancels the last
  // waiting one: a further tap goes whole from the key state (its messages
  // still go). A button waits only for the modifiers' changes before it,
  // which are bounded so.
  if (!input.button && line.waiting >= kMaxWaitingPerKey) {
    eraseWaiting(line.last->order);
    return;
  }
  input.rank = line.waiting;
  gWaiting.push_back(input);
  w32ApplyWaitingInput(byPump, false);
}
}  // namespace

// ---- Shared with the rest of the stand-in ---------------------------------------

void w32TakeKeyEvent(const SDL_KeyboardEvent& event, bool byPump) {
  const KeyCodes key = keyCodesOf(event);
  if (key.virtualKey == 0) return;
  WaitingInput input;
  input.code = key.code;
  input.down = event.type == SDL_KEYDOWN;
  input.key = event;
  if (saysNothingNew(input)) return;
  input.order = ++gArrivals;
  // The message waits for the event's own change, or for the key's first
  // change still waiting; for nothing when only the later changes of a
  // burst wait (their messages went on ahead).
  uint64_t waitsFor = input.order;
  if (const WaitingInput* first = lineOf(key.code).first) waitsFor = first->rank == 0 ? first->order : kNoArrival;
  makeKeyMessage(event, key, waitsFor);
  takeWaiting(input, byPump);
  postKeyMessages();
}

void w32TakeMouseButton(const SDL_MouseButtonEvent& event, bool byPump) {
  const int buttonKey = buttonKeyFor(event.button);
  if (buttonKey == 0) return;
  WaitingInput input;
  input.code = buttonKey;
  input.down = event.type == SDL_MOUSEBUTTONDOWN;
  input.button = true;
  // The place is the pointer's when the button changed, whatever moves
  // come before the message is posted.
  if (const W32WindowPtr w = targetOf(event.windowID)) {
    followPointer(*w, event.x, event.y);
    input.window = w->handle;
    input.place = clientPointer(*w);
  }
  input.pointer = gVirtualPointer;
  if (saysNothingNew(input)) return;
  input.order = ++gArrivals;
  takeWaiting(input, byPump);
}

void w32ApplyWaitingInput(bool byPump, bool laterChanges) {
  while (applyWaitingRound(byPump, laterChanges)) {
  }
}

void w32TranslateMouseMotion(const SDL_MouseMotionEvent& event) {
  const W32WindowPtr w = targetOf(event.windowID);
  if (!w) return;
  if (gCursorShown) {
    followPointer(*w, event.x, event.y);
  } else {
    moveBy(*w, event.xrel, event.yrel);
  }
  w32Post(w->handle, WM_MOUSEMOVE, mouseKeyFlags(), clientPointer(*w));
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
  std::fill(std::begin(gLastChange), std::end(gLastChange), KeyChange());
  std::fill(std::begin(gPressOrder), std::end(gPressOrder), 0);
  // Keys let go while the program did not have the focus never come up:
  // their waiting changes go with the state. Buttons keep their clicks.
  gWaiting.erase(std::remove_if(gWaiting.begin(), gWaiting.end(), [](const WaitingInput& w) { return !w.button; }),
                 gWaiting.end());
  // So do the messages still waiting for them, and the keys as they came.
  gKeyMessages.clear();
  std::fill(std::begin(gCameDown), std::end(gCameDown), false);
  gSync.shift = gSync.control = gSync.alt = false;
}

void w32NoteQueueEmpty() { ++gEmptyQueues; }

POINT w32PointerPosition() { return gVirtualPointer; }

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

namespace {

// SDL counts no movement for the first motion after it has put the pointer
// at the window's centre (relative mode switched on, the window given the
// focus or entered): it takes it for the pointer's first place. Telling SDL
// that the pointer stands at the centre, as it does, counts that motion
// too. In relative mode this moves nothing and reports no motion.
void countFromCentre(SDL_Window* window) {
  if (window == nullptr || !SDL_GetRelativeMouseMode()) return;
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  SDL_WarpMouseInWindow(window, width / 2, height / 2);
}

// Runs as SDL queues the event, before the motions that follow it are read.
int countFromCentreOnEntry(void*, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                         event->window.event == SDL_WINDOWEVENT_ENTER)) {
    countFromCentre(SDL_GetWindowFromID(event->window.windowID));
  }
  return 1;
}

// On X11 a hidden pointer is measured by its offset from the window's
// centre, where SDL puts it back after every motion, and not by the
// device's own movements: a pointer moved to places (a remote desktop, a
// virtual machine's pointer, a drawing tablet) then moves the program's
// pointer as one moved by steps does, as on Windows, where the program
// centres the pointer every frame and reads its offset. SDL's grab still
// keeps the pointer in the window. Other drivers keep their own relative
// mode (Wayland's pointer cannot be put back).
void measureHiddenPointerFromCentre() {
  static bool watching = false;
  if (!watching) {
    SDL_AddEventWatch(countFromCentreOnEntry, nullptr);
    watching = true;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
}

}  // namespace

void w32ApplyCursorState() {
  if (!w32VideoRunning()) return;
  SDL_ShowCursor(gCursorShown ? SDL_ENABLE : SDL_DISABLE);
  // A hidden pointer is measured by its movements: SDL's relative mode
  // keeps the real pointer inside the window and away from its edges
  // (drivers without it still report the movements of the pointer).
  const bool relative = !gCursorShown;
  if (relative != gRelativeMode) {
    gRelativeMode = relative;
    if (relative) measureHiddenPointerFromCentre();
    SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
    if (relative) countFromCentre(SDL_GetKeyboardFocus());
  }
}

// ---- Win32 calls --------------------------------------------------------------------

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  w32TakeSdlEvents(false);
  return gKeyDown[virtualKey] ? INT16_MIN : 0;
}

BOOL GetCursorPos(POINT* point) {
  if (point == nullptr) return FALSE;
  w32TakeSdlEvents(false);
  *point = w32PointerPosition();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Movements still waiting in SDL's queue are added to the new place when
  // they are taken, so none is lost between a read and this call.
  gVirtualPointer = clampToScreen(x, y);
  gPendingX = gPendingY = 0.0;
  warpRealPointer();
  return TRUE;
}

int ShowCursor(BOOL show) {
  const bool shown = show != FALSE;
  if (shown != gCursorShown) {
    // Movements made in the old state are counted in that state.
    w32TakeSdlEvents(false);
    gCursorShown = shown;
    gPendingX = gPendingY = 0.0;
  }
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
  // The movement from where scripted motion last left the pointer in this
  // window (none for the first).
  const Uint32 id = SDL_GetWindowID(w->sdl);
  const bool known = id == gLastInjectedWindow;
  return w32InjectMouseMotion(window, x, y, known ? x - gLastInjectedX : 0, known ? y - gLastInjectedY : 0);
}

bool w32InjectMouseMotion(HWND window, int x, int y, int dx, int dy) {
  W32WindowPtr w = injectionTarget(window);
  if (!w) return false;
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_MOUSEMOTION;
  event.motion.timestamp = SDL_GetTicks();
  event.motion.windowID = SDL_GetWindowID(w->sdl);
  event.motion.state = sdlButtonMask();
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  gLastInjectedWindow = event.motion.windowID;
  gLastInjectedX = x;
  gLastInjectedY = y;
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
