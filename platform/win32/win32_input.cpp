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
// The pointer's movements as they were taken, added up (see
// w32PointerMotion): what the hand did, whatever SetCursorPos did.
W32PointerMotion gMotion;
// Counts a pointer event's movement of the program's pointer from where it
// stood before.
void countMotion(POINT before) {
  ++gMotion.events;
  gMotion.x += gVirtualPointer.x - before.x;
  gMotion.y += gVirtualPointer.y - before.y;
}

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
  const POINT before = gVirtualPointer;
  gVirtualPointer = clampToScreen(gVirtualPointer.x + static_cast<int>(wholeX),
                                  gVirtualPointer.y + static_cast<int>(wholeY));
  countMotion(before);
}

// A pointer event at an SDL window place: the shown pointer is where the
// real one is; the hidden one was moved by the motion events alone.
void followPointer(const W32Window& window, int sdlX, int sdlY) {
  if (!gCursorShown) return;
  const bool warpArrived = gWarpPending && sdlX == gWarpX && sdlY == gWarpY;
  gWarpPending = false;
  if (warpArrived) return;
  const POINT at = screenPointOf(window, sdlX, sdlY);
  const POINT before = gVirtualPointer;
  gVirtualPointer = clampToScreen(at.x, at.y);
  gPendingX = gPendingY = 0.0;
  countMotion(before);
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


// ---- Keys and buttons as a person gave them --------------------------------------
// Each key has a lane: the changes its state has yet to show, in the order
// they came. The lanes move by these rules, tried each time input is
// taken, the change that came first first:
//  1. A change shows once the messages of every event that came before it
//     have gone (see "Messages" below), so that no key's state is ahead of
//     what its messages and the messages before them have said.
//  2. A key's change shows once its last change has stayed a whole frame
//     (changeSeen), so that a program reading its keys once a frame sees
//     every press and every release: a lane shows a change a frame. A
//     release also waits until every other key shown down has stayed a
//     frame, so that a chord shown is read.
//  3. A press shows only beside keys it was held together with: a key shown
//     down that was let go before the press came goes up first. A tap that
//     ended before a key shown down was pressed waits for that key to come
//     up (its messages go meanwhile, as a burst's later taps' do), and is
//     dropped once that key has been held a whole frame, so that no chord
//     is read that the hands never made and no key's later changes wait on
//     another key's hold.
//  4. A lane keeps at most eight changes: a further change lets the oldest
//     tap waiting go, so that of a burst of taps at most four are read. A
//     later tap of a burst that has not shown eight frames after it came
//     (bursts of several keys, one after another) is dropped.
// Buttons wait in one line of their own, in order, by rule 1; and a button
// waits for the modifiers (Shift, Ctrl, Alt) to show as they were when it
// came: a modifier's taps from before it are dropped as it comes, and the
// time it was let go in between when no key was pressed meanwhile, so that
// one change of it (two at most) is left to show first. A modifier change
// that came after a button waits until the frame that handles the click
// has read it, so that a Shift-click stays one when Shift is let go at
// once.
// A change so waits only for frames to pass and for changes that came
// before it, save a tap waiting for a key pressed after it to come up, on
// which nothing waits: nothing waits for ever, and no change waits on
// another key for more than a frame or two, whatever bursts came before it.

// Whether the message of an event that came before the arrival has yet to
// be posted (see "Messages" below).
bool messageWaitsBefore(uint64_t order);

// Changes one key may keep waiting.
constexpr std::size_t kMaxWaitingPerKey = 8;
// Frames a later tap of a burst may wait to show before it is dropped.
constexpr int64_t kMaxLaterTapWait = 8;
constexpr uint64_t kNever = UINT64_MAX;

struct WaitingKey {
  uint64_t order = 0;  // arrival
  int64_t takenAt = 0;  // gEmptyQueues when it came
  // Whether the lane was empty when it came: the first change after the
  // key was at rest, not a later change of a burst.
  bool first = false;
  bool down = false;
  SDL_KeyboardEvent key{};
};

struct WaitingButton {
  uint64_t order = 0;  // arrival
  int code = 0;        // VK_LBUTTON, VK_RBUTTON or VK_MBUTTON
  bool down = false;
};

uint64_t gArrivals = 0;
// Indexed like gKeyDown by the code the key's state is kept under (the side
// code of a modifier).
std::deque<WaitingKey> gLanes[256];
// The codes whose lanes may hold changes (every non-empty lane is listed),
// so that taking input need not look at every key.
std::vector<int> gBusyLanes;
std::deque<WaitingButton> gButtons;
// The arrival of the press each key is shown down by.
uint64_t gPressOrder[256];
// The last button that changed: its arrival, and gEmptyQueues then.
uint64_t gButtonOrder = 0;
int64_t gButtonChangeAt = -2;

// Adds a change at the end of a key's lane.
void pushChange(int code, const WaitingKey& change) {
  if (gLanes[code].empty() && std::find(gBusyLanes.begin(), gBusyLanes.end(), code) == gBusyLanes.end()) {
    gBusyLanes.push_back(code);
  }
  gLanes[code].push_back(change);
}

bool isButtonCode(int code) { return code == VK_LBUTTON || code == VK_RBUTTON || code == VK_MBUTTON; }

// Generic modifier codes follow their sides.
bool isGenericCode(int code) { return code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU; }

bool isModifierSide(int code) { return code >= VK_LSHIFT && code <= VK_RMENU; }

// Whether a change made when the queue had been found empty `at` times has
// stayed a whole frame: a change made in the pump may be followed from the
// next pump on, one made during the frame's reads from the pump after that
// (or by a read once the queue has been found empty twice since).
bool seenForAFrame(int64_t at, bool byPump) { return gEmptyQueues - at >= (byPump ? 1 : 2); }

bool changeSeen(int code, bool byPump) { return seenForAFrame(gLastChange[code].at, byPump); }

// The arrival of the first release waiting in a lane after the given
// arrival; kNever when none waits.
uint64_t releaseAfter(const std::deque<WaitingKey>& lane, uint64_t after) {
  for (const WaitingKey& w : lane) {
    if (!w.down && w.order > after) return w.order;
  }
  return kNever;
}

// Whether a button that came before the arrival has yet to be read by the
// frame that handles its click.
bool clickUnreadBefore(uint64_t order, bool byPump) {
  if (!gButtons.empty() && gButtons.front().order < order) return true;
  return gButtonOrder < order && !seenForAFrame(gButtonChangeAt, byPump);
}

enum class PressFit {
  kFits,        // held together with every key shown down
  kWaits,       // a key shown down that was let go before it came goes up first
  kStaleWaits,  // its tap ended before a key shown down was pressed, which may be let go soon
  kStale,       // its tap ended before a key shown down and held a whole frame was pressed
};

PressFit pressFit(int code, const WaitingKey& press, bool byPump) {
  const uint64_t ownRelease = releaseAfter(gLanes[code], press.order);
  bool waits = false;
  bool staleWaits = false;
  for (int other = 0; other < 256; ++other) {
    if (other == code || !gKeyDown[other] || isButtonCode(other) || isGenericCode(other)) continue;
    const uint64_t otherRelease = releaseAfter(gLanes[other], 0);
    if (gPressOrder[other] > ownRelease) {
      if (otherRelease == kNever && changeSeen(other, byPump)) return PressFit::kStale;
      staleWaits = true;
    } else if (otherRelease < press.order) {
      waits = true;
    }
  }
  // A later press of a burst gives way to another key's first press after a
  // rest that came after its tap ended: the burst holds nothing up.
  if (!press.first) {
    for (int other : gBusyLanes) {
      const std::deque<WaitingKey>& lane = gLanes[other];
      if (other != code && !lane.empty() && lane.front().first && lane.front().down && !gKeyDown[other] &&
          lane.front().order > ownRelease) {
        staleWaits = true;
      }
    }
  }
  if (staleWaits) return PressFit::kStaleWaits;
  return waits ? PressFit::kWaits : PressFit::kFits;
}

// Whether a key's change is its lane's first, a press whose tap ended
// before a key shown down was pressed.
bool waitsAsStaleTap(int code, uint64_t order) {
  if (isButtonCode(code)) return false;
  const std::deque<WaitingKey>& lane = gLanes[code];
  if (lane.empty() || lane.front().order != order || !lane.front().down || gKeyDown[code]) return false;
  const PressFit fit = pressFit(code, lane.front(), true);
  return fit == PressFit::kStaleWaits || fit == PressFit::kStale;
}

// Takes a key's first waiting press and the release that ends it out of
// its lane.
void dropTap(std::deque<WaitingKey>& lane) {
  const uint64_t release = releaseAfter(lane, lane.front().order);
  lane.pop_front();
  for (auto it = lane.begin(); it != lane.end(); ++it) {
    if (it->order == release) {
      lane.erase(it);
      return;
    }
  }
}

// Whether every other key shown down has stayed a whole frame, so that a
// chord shown with the key has been read before the key goes up.
bool chordSeen(int code, bool byPump) {
  for (int other = 0; other < 256; ++other) {
    if (other == code || !gKeyDown[other] || isButtonCode(other) || isGenericCode(other)) continue;
    if (!changeSeen(other, byPump)) return false;
  }
  return true;
}

void applyKey(int code, const WaitingKey& change) {
  const KeyCodes key = keyCodesOf(change.key);
  gLastChange[code].at = gEmptyQueues;
  if (change.down) gPressOrder[code] = change.order;
  setKey(gKeyDown, key.virtualKey, key.sideKey, change.down);
}

// Shows or drops the first change waiting in a key's lane when the rules
// let it; true when the lane moved.
bool advanceLane(int code, bool byPump) {
  std::deque<WaitingKey>& lane = gLanes[code];
  if (lane.empty()) return false;
  const WaitingKey head = lane.front();
  if (head.down == gKeyDown[code]) {  // a repeat, or the release of a key not down
    lane.pop_front();
    return true;
  }
  if (messageWaitsBefore(head.order)) return false;
  if (isModifierSide(code) && clickUnreadBefore(head.order, byPump)) return false;
  if (head.down) {
    const PressFit fit = pressFit(code, head, byPump);
    const bool tooLate = !head.first && gEmptyQueues - head.takenAt > kMaxLaterTapWait &&
                         releaseAfter(lane, head.order) != kNever;
    if (fit == PressFit::kStale || tooLate) {
      dropTap(lane);
      return true;
    }
    if (fit != PressFit::kFits) return false;
  }
  if (!changeSeen(code, byPump)) return false;
  if (!head.down && !chordSeen(code, byPump)) return false;
  lane.pop_front();
  applyKey(code, head);
  return true;
}

// Index of the first tap (a press and the release right after it) waiting
// in a lane from the given index on; the lane's size when there is none.
std::size_t firstTapFrom(const std::deque<WaitingKey>& lane, std::size_t from) {
  for (std::size_t i = from; i + 1 < lane.size(); ++i) {
    if (lane[i].down && !lane[i + 1].down) return i;
  }
  return lane.size();
}

// Whether another key was pressed between two arrivals (shown down by such
// a press, or with such a press waiting).
bool otherPressBetween(int code, uint64_t after, uint64_t before) {
  for (int other = 0; other < 256; ++other) {
    if (other == code || isButtonCode(other) || isGenericCode(other)) continue;
    if (gKeyDown[other] && gPressOrder[other] > after && gPressOrder[other] < before) return true;
    for (const WaitingKey& w : gLanes[other]) {
      if (w.down && w.order > after && w.order < before) return true;
    }
  }
  return false;
}

// Drops the taps of a modifier that came between two arrivals, and a time
// it was let go in between when no other key was pressed meanwhile, so that
// at most a release and a press of it are left there (both only when a key
// was pressed while it was up); what is left goes in turn with the first
// changes after a rest. Nothing else goes: a key is never shown down beside
// another key pressed while the hands had it up.
void dropModifierChangesBetween(int code, uint64_t after, uint64_t before) {
  std::deque<WaitingKey>& lane = gLanes[code];
  std::size_t begin = 0;
  while (begin < lane.size() && lane[begin].order <= after) ++begin;
  for (std::size_t tap = firstTapFrom(lane, begin); tap < lane.size() && lane[tap + 1].order < before;
       tap = firstTapFrom(lane, tap)) {
    lane.erase(lane.begin() + static_cast<std::ptrdiff_t>(tap), lane.begin() + static_cast<std::ptrdiff_t>(tap + 2));
  }
  if (begin + 1 < lane.size() && !lane[begin].down && lane[begin + 1].order < before &&
      !otherPressBetween(code, lane[begin].order, lane[begin + 1].order)) {
    lane.erase(lane.begin() + static_cast<std::ptrdiff_t>(begin), lane.begin() + static_cast<std::ptrdiff_t>(begin + 2));
  }
  for (std::size_t i = begin; i < lane.size() && lane[i].order < before; ++i) lane[i].first = true;
}

// Whether a button need not wait for a modifier: none of its changes from
// before the button waits, or the first waiting is a press that cannot
// show until a key pressed after its tap ended is up again (the button
// then goes as the modifier shows).
bool modifierReadyFor(int code, uint64_t order, bool byPump) {
  const std::deque<WaitingKey>& lane = gLanes[code];
  if (lane.empty() || lane.front().order > order) return true;
  if (!lane.front().down) return false;
  const PressFit fit = pressFit(code, lane.front(), byPump);
  return fit == PressFit::kStale || fit == PressFit::kStaleWaits;
}

// Changes the first waiting button once the modifiers show as they were
// when it came; true when it changed.
bool advanceButtons(bool byPump) {
  if (gButtons.empty()) return false;
  const WaitingButton button = gButtons.front();
  bool ready = true;
  for (int code = VK_LSHIFT; code <= VK_RMENU; ++code) ready = modifierReadyFor(code, button.order, byPump) && ready;
  if (!ready || messageWaitsBefore(button.order)) return false;
  gButtons.pop_front();
  gKeyDown[button.code] = button.down;
  gButtonOrder = button.order;
  gButtonChangeAt = gEmptyQueues;
  return true;
}

// Whether a change of the key or the button line that came at the given
// arrival still waits.
bool changeWaits(int code, uint64_t order) {
  if (isButtonCode(code)) {
    return std::any_of(gButtons.begin(), gButtons.end(), [&](const WaitingButton& w) { return w.order == order; });
  }
  const std::deque<WaitingKey>& lane = gLanes[code];
  return std::any_of(lane.begin(), lane.end(), [&](const WaitingKey& w) { return w.order == order; });
}

// ---- Messages ----------------------------------------------------------------------
// A key or button event's message is made as the event comes, from the keys
// and buttons as the events came (a key pressed while Alt was down is a
// system key; a button message carries the modifiers held at the button,
// its place and the pointer's motion then), and the messages are posted in
// the order their events came, so that typed text keeps the order of its
// keys, a click comes after the text typed before it and each character
// gets the Shift held as its key went down. A key's message waits for the
// state no further than the key's first change after it was at rest: its
// own when none waited, else the first waiting one if that came with the
// key at rest. So a release never reaches the program before the state has
// shown the press it ends, save the later taps of a burst, whose messages
// follow the first tap's at once (and a tap that waits for a key pressed
// after it, whose messages go meanwhile). A button's message waits for its
// button to change.

// No event's arrival: a message that waits for nothing.
constexpr uint64_t kNoArrival = 0;

struct InputMessage {
  uint64_t order = 0;  // its event's arrival
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // The change it waits for: the key's state index (a button's code) and
  // the change's arrival.
  int waitCode = 0;
  uint64_t waitsFor = kNoArrival;
  // A button's: where the pointer was and the motion counted then.
  bool fromPointer = false;
  POINT pointer{0, 0};
  W32PointerMotion motion;
};

std::deque<InputMessage> gMessages;
// The keys and buttons as their events came, indexed like gKeyDown.
bool gCameDown[256];

bool messageWaitsBefore(uint64_t order) { return !gMessages.empty() && gMessages.front().order < order; }

// Whether a message still waits for the change it waits for. The messages
// of a tap that waits for a key pressed after it to come up go at once: that
// key's release must not wait on them.
bool messageWaits(const InputMessage& m) {
  return changeWaits(m.waitCode, m.waitsFor) && !waitsAsStaleTap(m.waitCode, m.waitsFor);
}

// Posts the messages whose time has come, in the order they came.
void postInputMessages() {
  while (!gMessages.empty() && !messageWaits(gMessages.front())) {
    const InputMessage& m = gMessages.front();
    if (w32FindWindow(m.window)) {
      if (m.fromPointer) {
        w32PostInput(m.window, m.message, m.wParam, m.lParam, m.pointer, m.motion);
      } else {
        w32Post(m.window, m.message, m.wParam, m.lParam);
      }
    }
    gMessages.pop_front();
  }
}

// The buttons and modifiers of a mouse message, as they came.
WPARAM mouseKeyFlags() {
  WPARAM flags = 0;
  if (gCameDown[VK_LBUTTON]) flags |= MK_LBUTTON;
  if (gCameDown[VK_RBUTTON]) flags |= MK_RBUTTON;
  if (gCameDown[VK_MBUTTON]) flags |= MK_MBUTTON;
  if (gCameDown[VK_SHIFT]) flags |= MK_SHIFT;
  if (gCameDown[VK_CONTROL]) flags |= MK_CONTROL;
  return flags;
}

// The message of a key event that came, to be posted once the change it
// waits for shows; the keys as they came follow the event.
void makeKeyMessage(const SDL_KeyboardEvent& event, const KeyCodes& key, uint64_t order, uint64_t waitsFor) {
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
  InputMessage m;
  m.order = order;
  m.window = w->handle;
  m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = static_cast<WPARAM>(key.virtualKey);
  m.lParam = static_cast<LPARAM>(lParam);
  m.waitCode = key.code;
  m.waitsFor = waitsFor;
  gMessages.push_back(m);
}

void makeButtonMessage(const W32Window& window, const WaitingButton& button) {
  InputMessage m;
  m.order = button.order;
  m.window = window.handle;
  switch (button.code) {
    case VK_LBUTTON: m.message = button.down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: m.message = button.down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    default: m.message = button.down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
  }
  m.wParam = mouseKeyFlags();
  m.lParam = clientPointer(window);
  m.waitCode = button.code;
  m.waitsFor = button.order;
  m.fromPointer = true;
  m.pointer = gVirtualPointer;
  m.motion = gMotion;
  gMessages.push_back(m);
}

}  // namespace

// ---- Shared with the rest of the stand-in ---------------------------------------

void w32TakeKeyEvent(const SDL_KeyboardEvent& event) {
  const KeyCodes key = keyCodesOf(event);
  if (key.virtualKey == 0) return;
  const bool down = event.type == SDL_KEYDOWN;
  std::deque<WaitingKey>& lane = gLanes[key.code];
  const uint64_t order = ++gArrivals;
  // The message waits for its own change when the key was at rest, else for
  // the key's first waiting change when that is the first after a rest; the
  // later changes of a burst wait behind nothing.
  const uint64_t waitsFor = lane.empty() ? order : lane.front().first ? lane.front().order : kNoArrival;
  // A key held down repeats, and a key pressed before the program had the
  // focus comes up: messages only, the state has nothing to show.
  const bool changes = down != gCameDown[key.code];
  makeKeyMessage(event, key, order, changes || !lane.empty() ? waitsFor : kNoArrival);
  if (!changes) return;
  if (lane.size() >= kMaxWaitingPerKey) {
    // A full lane lets its oldest tap go (its messages still go), so that
    // the changes it keeps are the latest, each with its own arrival. Not
    // one a waiting button needs: a modifier's changes from before it stay.
    const uint64_t kept = isModifierSide(key.code) && !gButtons.empty() ? gButtons.back().order : 0;
    std::size_t from = 0;
    while (from < lane.size() && lane[from].order < kept) ++from;
    const std::size_t tap = firstTapFrom(lane, from);
    if (tap < lane.size()) {
      lane.erase(lane.begin() + static_cast<std::ptrdiff_t>(tap), lane.begin() + static_cast<std::ptrdiff_t>(tap + 2));
    }
  }
  pushChange(key.code, WaitingKey{order, gEmptyQueues, lane.empty(), down, event});
}

void w32TakeMouseButton(const SDL_MouseButtonEvent& event) {
  const int buttonKey = buttonKeyFor(event.button);
  if (buttonKey == 0) return;
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  if (gCameDown[buttonKey] == down) {
    // A release that ends no press says nothing. A press while the button
    // is still down: its release went to another program (let go while it
    // held the pointer); it is taken first, so that messages pair up and
    // the button reads as the hand holds it.
    if (!down) return;
    SDL_MouseButtonEvent release = event;
    release.type = SDL_MOUSEBUTTONUP;
    release.state = SDL_RELEASED;
    w32TakeMouseButton(release);
  }
  const WaitingButton button{++gArrivals, buttonKey, down};
  gCameDown[buttonKey] = down;
  ++gMotion.events;
  // The place is the pointer's when the button changed, whatever moves
  // come before the message is posted.
  if (const W32WindowPtr w = targetOf(event.windowID)) {
    followPointer(*w, event.x, event.y);
    makeButtonMessage(*w, button);
  }
  // The modifiers' taps since the button before go now, so that the button
  // waits for one of their changes (two at most).
  const uint64_t previous = gButtons.empty() ? 0 : gButtons.back().order;
  for (int code = VK_LSHIFT; code <= VK_RMENU; ++code) dropModifierChangesBetween(code, previous, button.order);
  gButtons.push_back(button);
}

void w32ApplyWaitingInput(bool byPump) {
  // The change that came first goes first, save that the later changes of
  // a burst go after every first change after a rest and every button, so
  // that no burst holds other input up. A change that moves may let others
  // move: the round starts again until nothing moves.
  struct Head {
    bool later;
    uint64_t order;
    int lane;  // -1: the buttons
    bool operator<(const Head& other) const {
      return later != other.later ? !later : order < other.order;
    }
  };
  std::vector<Head> heads;
  for (bool moved = true; moved;) {
    moved = false;
    postInputMessages();
    heads.clear();
    if (!gButtons.empty()) heads.push_back(Head{false, gButtons.front().order, -1});
    gBusyLanes.erase(std::remove_if(gBusyLanes.begin(), gBusyLanes.end(), [](int code) { return gLanes[code].empty(); }),
                     gBusyLanes.end());
    for (int code : gBusyLanes) heads.push_back(Head{!gLanes[code].front().first, gLanes[code].front().order, code});
    std::sort(heads.begin(), heads.end());
    for (const Head& head : heads) {
      moved = head.lane < 0 ? advanceButtons(byPump) : advanceLane(head.lane, byPump);
      if (moved) break;
    }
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
  // Keys let go while the program does not have the focus never come up:
  // the keys' state and their waiting changes go, and a key held now is
  // forgotten with its waiting messages. The waiting messages of the other
  // keys (pressed and let go while the program had the focus) go out, in
  // order, as input is next taken, and button changes then show at once:
  // no modifier is waited for any more.
  gMessages.erase(std::remove_if(gMessages.begin(), gMessages.end(),
                                 [](const InputMessage& m) {
                                   return !isButtonCode(m.waitCode) && m.waitCode != 0 && gCameDown[m.waitCode];
                                 }),
                  gMessages.end());
  for (int code = 0; code < 256; ++code) {
    if (isButtonCode(code)) continue;
    gKeyDown[code] = false;
    gCameDown[code] = false;
    gLastChange[code] = KeyChange();
    gPressOrder[code] = 0;
    gLanes[code].clear();
  }
  gSync.shift = gSync.control = gSync.alt = false;
}

void w32NoteQueueEmpty() { ++gEmptyQueues; }

POINT w32PointerPosition() { return gVirtualPointer; }

W32PointerMotion w32PointerMotion() { return gMotion; }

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
  if (event->type != SDL_WINDOWEVENT) return 1;
  SDL_Window* window = SDL_GetWindowFromID(event->window.windowID);
  // A window entered without the focus is not where the pointer is kept:
  // the pointer passing over it stays where it is.
  if (event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
      (event->window.event == SDL_WINDOWEVENT_ENTER && window == SDL_GetKeyboardFocus())) {
    countFromCentre(window);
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
