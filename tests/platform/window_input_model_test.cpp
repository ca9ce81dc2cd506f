// The key state, the pointer and the input messages checked against what a
// person's hands did: thousands of random scripts of keys, modifiers on both
// sides, both buttons, movements, bursts of taps, auto-repeat and focus
// losses, played against a program that pumps its messages once a frame and
// reads its keys and the pointer at random points inside its frames, at
// frame times from 1 to 1000 ms. After every script these must hold:
//  - once the hands stop and frames go on, every key, modifier and button
//    reads as the hands hold it;
//  - the last message of every key says what its state shows;
//  - button messages pair up and come in the order the buttons were given,
//    each carrying the pointer's motion and the modifiers of its moment, and
//    the frame that handles a click reads the modifiers as they were then;
//  - no two keys read down together that the hands never held together;
//  - no input waits behind another key's burst: a change of a key whose
//    other changes lie frames away shows within a few frames, and every
//    message is posted within a few frames of its event.
// A script that breaks one is printed as it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"
#include "platform/win32/win32_window.h"

namespace {

// ---- What the hands do ------------------------------------------------------------

struct HandKey {
  const char* name;
  int code;  // the state's code: the side code of a modifier
};

const HandKey kKeys[] = {
    {"P", 'P'},
    {"Escape", VK_ESCAPE},
    {"Return", VK_RETURN},
    {"A", 'A'},
    {"3", '3'},
    {"Left Shift", VK_LSHIFT},
    {"Right Shift", VK_RSHIFT},
    {"Left Ctrl", VK_LCONTROL},
    {"Right Ctrl", VK_RCONTROL},
    {"Left Alt", VK_LMENU},
    {"Right Alt", VK_RMENU},
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);
const int kButtons[] = {VK_LBUTTON, VK_RBUTTON};

enum class Kind { kKey, kButton, kMove, kFocus };

struct HandEvent {
  int ms = 0;
  Kind kind = Kind::kKey;
  int which = 0;  // key index, button code
  bool down = false;  // for focus: gained
  int dx = 0;
  int dy = 0;
};

std::string Describe(const HandEvent& e) {
  std::ostringstream out;
  out << e.ms << " ms: ";
  switch (e.kind) {
    case Kind::kKey: out << kKeys[e.which].name << (e.down ? " down" : " up"); break;
    case Kind::kButton: out << (e.which == VK_LBUTTON ? "left" : "right") << " button" << (e.down ? " down" : " up"); break;
    case Kind::kMove: out << "move " << e.dx << ", " << e.dy; break;
    case Kind::kFocus: out << (e.down ? "focus gained" : "focus lost"); break;
  }
  return out.str();
}

struct Script {
  uint32_t seed = 0;
  int frameMs = 16;
  std::vector<HandEvent> events;  // by time, every time distinct
};

std::string Describe(const Script& script) {
  std::ostringstream out;
  out << "script of seed " << script.seed << ", frames of " << script.frameMs << " ms:\n";
  for (const HandEvent& e : script.events) out << "  " << Describe(e) << "\n";
  return out.str();
}

// A script as hands give it: keys tapped, tapped in bursts and held (held
// keys repeat), two buttons clicked and held, the pointer moved in small
// steps, now and then the focus lost for a while.
Script MakeScript(uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Script script;
  script.seed = seed;
  // Frame times spread evenly over the orders of magnitude from 1 to 1000.
  script.frameMs = static_cast<int>(std::pow(10.0, below(3001) / 1000.0));
  std::map<int, HandEvent> byTime;
  auto add = [&](HandEvent e) {
    while (byTime.count(e.ms)) ++e.ms;
    byTime[e.ms] = e;
    return e.ms;
  };
  const int keys = 1 + below(4);
  for (int k = 0; k < keys; ++k) {
    const int which = below(kKeyCount);
    int ms = below(600);
    for (int stroke = 1 + below(4); stroke > 0; --stroke) {
      const bool burst = below(3) == 0;
      const int taps = burst ? 2 + below(6) : 1;
      for (int tap = 0; tap < taps; ++tap) {
        const int hold = burst || below(2) == 0 ? 1 + below(25) : 30 + below(500);
        const int down = add({ms, Kind::kKey, which, true});
        const int up = down + hold;
        // A key held long repeats, as a keyboard makes it.
        for (int repeat = down + 250; repeat < up; repeat += 33) add({repeat, Kind::kKey, which, true});
        ms = add({up, Kind::kKey, which, false}) + 1 + below(burst ? 8 : 120);
      }
    }
  }
  for (int clicks = below(4); clicks > 0; --clicks) {
    const int button = kButtons[below(2)];
    const int down = add({below(700), Kind::kButton, button, true});
    add({down + 1 + below(below(2) == 0 ? 15 : 300), Kind::kButton, button, false});
  }
  for (int moves = below(40); moves > 0; --moves) {
    add({below(800), Kind::kMove, 0, false, below(7) - 3, below(7) - 3});
  }
  if (below(8) == 0) {
    // While another window has the focus, the hands' keys go there.
    const int lost = add({below(700), Kind::kFocus, 0, false});
    const int gained = add({lost + 1 + below(200), Kind::kFocus, 0, true});
    for (auto it = byTime.upper_bound(lost); it != byTime.end() && it->first < gained;) {
      it = it->second.kind == Kind::kKey ? byTime.erase(it) : std::next(it);
    }
  }
  // Button events of one button alternate, as a mouse gives them.
  bool buttonDown[256] = {};
  for (auto& [ms, e] : byTime) {
    if (e.kind != Kind::kButton) continue;
    if (buttonDown[e.which] == e.down) e.kind = Kind::kMove;  // a click inside another of its button
    buttonDown[e.which] = e.kind == Kind::kButton ? e.down : buttonDown[e.which];
  }
  for (const auto& entry : byTime) script.events.push_back(entry.second);
  return script;
}

// ---- What the program sees --------------------------------------------------------

struct Seen {
  UINT message = 0;
  WPARAM wParam = 0;
  int frame = 0;  // the pump it was dispatched in
  bool hasMotion = false;
  W32PointerMotion motion;
};

std::vector<Seen>& seen() {
  static std::vector<Seen> all;
  return all;
}
int gFrame = 0;

LRESULT ModelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Seen s;
  s.message = message;
  s.wParam = wParam;
  s.frame = gFrame;
  s.hasMotion = w32DispatchedMessageMotion(&s.motion);
  seen().push_back(s);
  return DefWindowProcA(window, message, wParam, lParam);
}

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }
bool IsButtonMessage(UINT m) {
  return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_RBUTTONUP;
}
int ButtonOf(UINT m) { return m == WM_LBUTTONDOWN || m == WM_LBUTTONUP ? VK_LBUTTON : VK_RBUTTON; }
bool ButtonDown(UINT m) { return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN; }

// The generic code a key message names for a key of the list.
int MessageCode(int keyIndex) {
  switch (kKeys[keyIndex].code) {
    case VK_LSHIFT:
    case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU: return VK_MENU;
    default: return kKeys[keyIndex].code;
  }
}

bool Held(int code) { return (GetAsyncKeyState(code) & 0x8000) != 0; }

// One read of every key and button: which codes read down.
struct Read {
  int frame = 0;
  bool down[256] = {};
};

class InputModel : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSEXA windowClass = {};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = ModelProcedure;
      windowClass.lpszClassName = "Input model";
      registered = RegisterClassExA(&windowClass) != 0;
    }
    ASSERT_TRUE(registered);
    window_ = CreateWindowExA(0, "Input model", "Input model", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                              nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowCursor(FALSE);  // the pointer counts movements, as in the game
  }
  void TearDown() override {
    DestroyWindow(window_);
    Pump();
    ShowCursor(TRUE);
  }

  void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }

  void Inject(const HandEvent& e) {
    switch (e.kind) {
      case Kind::kKey: ASSERT_TRUE(w32InjectKey(window_, kKeys[e.which].name, e.down)); break;
      case Kind::kButton: ASSERT_TRUE(w32InjectMouseButton(window_, e.which, e.down, 10, 10)); break;
      case Kind::kMove: ASSERT_TRUE(w32InjectMouseMotion(window_, 10, 10, e.dx, e.dy)); break;
      case Kind::kFocus: ASSERT_TRUE(w32InjectFocus(window_, e.down)); break;
    }
  }

  // Plays a script and checks it; false, with the failures added, when it
  // broke an invariant.
  bool Play(const Script& script);

  HWND window_ = nullptr;
};

bool InputModel::Play(const Script& script) {
  const std::vector<HandEvent>& events = script.events;
  const int frameMs = script.frameMs;
  std::mt19937 random(script.seed ^ 0x9E3779B9u);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

  // A clean start: everything up, every message taken.
  w32InjectFocus(window_, false);
  w32InjectFocus(window_, true);
  for (int i = 0; i < 3; ++i) Pump();
  for (int button : kButtons) {
    if (Held(button)) ADD_FAILURE() << "a button held from before";
  }
  seen().clear();
  // The program keeps the pointer away from the screen's edges, as the
  // game's controllers do by centring it: the motion then adds up unclipped.
  const POINT centre = {320, 240};
  SetCursorPos(centre.x, centre.y);
  const W32PointerMotion start = w32PointerMotion();

  // The frame each event was given in (the pump after it is frame + 1).
  std::vector<int> givenIn(events.size(), 0);
  std::vector<Read> reads;
  std::size_t next = 0;
  auto injectUntil = [&](int ms) {
    for (; next < events.size() && events[next].ms <= ms; ++next) {
      givenIn[next] = gFrame;
      Inject(events[next]);
    }
  };
  auto readAll = [&] {
    Read read;
    read.frame = gFrame;
    for (const HandKey& key : kKeys) read.down[key.code] = Held(key.code);
    for (int code : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_LBUTTON, VK_RBUTTON}) read.down[code] = Held(code);
    reads.push_back(read);
  };
  const int lastMs = events.empty() ? 0 : events.back().ms;
  const int frames = lastMs / frameMs + 12;
  for (gFrame = 1; gFrame <= frames; ++gFrame) {
    const int begin = (gFrame - 1) * frameMs;
    injectUntil(begin);
    Pump();
    // The frame's reads at random points inside it; the program centres the
    // pointer at one of them, as the game's controllers do.
    std::vector<int> points;
    for (int n = 1 + below(3); n > 0; --n) points.push_back(begin + below(frameMs));
    std::sort(points.begin(), points.end());
    const int centring = below(static_cast<int>(points.size()));
    for (std::size_t p = 0; p < points.size(); ++p) {
      injectUntil(points[p]);
      readAll();
      if (static_cast<int>(p) == centring) {
        POINT pointer;
        GetCursorPos(&pointer);
        SetCursorPos(centre.x, centre.y);
      }
    }
  }

  const int failuresBefore = ::testing::Test::HasFailure() ? 1 : 0;
  bool broke = false;
  auto fail = [&](const std::string& what) {
    if (!broke) ADD_FAILURE() << what << "\n" << Describe(script);
    broke = true;
  };

  // The hands' state at the end, and the spans each key was held in, in
  // event indices (a key held through a focus loss counts as let go there,
  // as the program is told no more of it).
  struct Span {
    int from, to;
  };
  std::vector<std::vector<Span>> spans(256);
  bool hand[256] = {};
  bool cutByFocus[256] = {};
  int heldFrom[256] = {};
  for (std::size_t i = 0; i < events.size(); ++i) {
    const HandEvent& e = events[i];
    if (e.kind == Kind::kFocus && !e.down) {
      for (const HandKey& key : kKeys) {
        if (hand[key.code]) {
          spans[key.code].push_back({heldFrom[key.code], static_cast<int>(i)});
          cutByFocus[key.code] = true;
        }
        hand[key.code] = false;
      }
    }
    if (e.kind != Kind::kKey) continue;
    const int code = kKeys[e.which].code;
    if (e.down && !hand[code]) heldFrom[code] = static_cast<int>(i);
    if (!e.down && hand[code]) spans[code].push_back({heldFrom[code], static_cast<int>(i)});
    hand[code] = e.down;
  }
  for (const HandKey& key : kKeys) {
    if (hand[key.code]) spans[key.code].push_back({heldFrom[key.code], INT_MAX});
  }
  bool buttonHand[256] = {};
  for (const HandEvent& e : events) {
    if (e.kind == Kind::kButton) buttonHand[e.which] = e.down;
  }

  // How many frames an event may wait to act: a frame or two of its own,
  // and two for each other key that changed shortly before it, whose taps
  // are shown first, one after another (no two keys read held together
  // that were not). How many taps those keys gave does not count: no burst
  // holds other input up.
  auto bound = [&](std::size_t index) {
    std::vector<int> others;
    const int ownCode = events[index].kind == Kind::kKey ? kKeys[events[index].which].code : -1;
    for (std::size_t j = 0; j < index; ++j) {
      const HandEvent& o = events[j];
      if (o.kind != Kind::kKey || givenIn[index] - givenIn[j] > 8) continue;
      const int code = kKeys[o.which].code;
      if (code != ownCode && std::find(others.begin(), others.end(), code) == others.end()) others.push_back(code);
    }
    return 3 + 2 * static_cast<int>(others.size());
  };

  // Once the hands stop, every key and button reads as held.
  const Read& last = reads.back();
  for (const HandKey& key : kKeys) {
    if (last.down[key.code] != hand[key.code]) {
      fail(std::string(key.name) + (hand[key.code] ? " is held but reads up" : " is up but reads held") +
           " at the end");
    }
  }
  for (int button : kButtons) {
    if (last.down[button] != buttonHand[button]) fail(std::string("a button reads wrong at the end"));
  }

  // No two keys read down together that were never held together.
  auto together = [&](int a, int b) {
    for (const Span& x : spans[a]) {
      for (const Span& y : spans[b]) {
        if (x.from < y.to && y.from < x.to) return true;
      }
    }
    return false;
  };
  for (const Read& read : reads) {
    for (int a = 0; a < kKeyCount; ++a) {
      for (int b = a + 1; b < kKeyCount; ++b) {
        const int ca = kKeys[a].code;
        const int cb = kKeys[b].code;
        if (read.down[ca] && read.down[cb] && !together(ca, cb)) {
          fail(std::string(kKeys[a].name) + " and " + kKeys[b].name + " read held together in frame " +
               std::to_string(read.frame) + ", never held so");
        }
      }
    }
  }

  // The messages, matched to the events that gave them.
  bool focusLost = false;
  for (const HandEvent& e : events) focusLost |= e.kind == Kind::kFocus;
  std::map<int, std::vector<const Seen*>> keyMessages;  // by generic code
  std::map<int, std::vector<const Seen*>> buttonMessages;
  for (const Seen& s : seen()) {
    if (IsKeyMessage(s.message)) keyMessages[static_cast<int>(s.wParam)].push_back(&s);
    if (IsButtonMessage(s.message)) buttonMessages[ButtonOf(s.message)].push_back(&s);
  }

  // The last message of every key says what its state shows. (A modifier's
  // messages name both sides alike; a key held through a focus loss has no
  // message for its state going.)
  for (const auto& [code, list] : keyMessages) {
    if (code == VK_SHIFT || code == VK_CONTROL || code == VK_MENU || cutByFocus[code]) continue;
    const bool saysDown = list.back()->message == WM_KEYDOWN || list.back()->message == WM_SYSKEYDOWN;
    if (saysDown != last.down[code]) fail("the last message of key " + std::to_string(code) + " does not say its state");
  }

  // Button messages: one per event, in the order given, carrying the
  // motion and the modifiers of their moment; the frame that handles a
  // click reads the modifiers as they were then.
  std::vector<std::size_t> buttonEvents;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == Kind::kButton) buttonEvents.push_back(i);
  }
  std::vector<const Seen*> buttonsInOrder;
  for (const Seen& s : seen()) {
    if (IsButtonMessage(s.message)) buttonsInOrder.push_back(&s);
  }
  if (buttonsInOrder.size() != buttonEvents.size()) {
    fail(std::to_string(buttonEvents.size()) + " button events gave " + std::to_string(buttonsInOrder.size()) +
         " messages");
  } else {
    int64_t motionX = start.x;
    int64_t motionY = start.y;
    bool modifiers[256] = {};
    std::size_t b = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
      const HandEvent& e = events[i];
      if (e.kind == Kind::kMove) {
        motionX += e.dx;
        motionY += e.dy;
      }
      if (e.kind == Kind::kFocus && !e.down) std::fill(std::begin(modifiers), std::end(modifiers), false);
      if (e.kind == Kind::kKey) modifiers[kKeys[e.which].code] = e.down;
      if (e.kind != Kind::kButton) continue;
      const Seen& s = *buttonsInOrder[b++];
      if (ButtonOf(s.message) != e.which || ButtonDown(s.message) != e.down) {
        fail("the button messages do not follow the buttons as given: " + Describe(e));
        continue;
      }
      if (!s.hasMotion || s.motion.x != motionX || s.motion.y != motionY) {
        fail("the message of \"" + Describe(e) + "\" does not carry the pointer's motion of its moment");
      }
      const bool shift = modifiers[VK_LSHIFT] || modifiers[VK_RSHIFT];
      const bool control = modifiers[VK_LCONTROL] || modifiers[VK_RCONTROL];
      if (((s.wParam & MK_SHIFT) != 0) != shift || ((s.wParam & MK_CONTROL) != 0) != control) {
        fail("the message of \"" + Describe(e) + "\" does not carry the modifiers of its moment");
      }
      if (s.frame - givenIn[i] > bound(i)) {
        fail("the message of \"" + Describe(e) + "\" came " + std::to_string(s.frame - givenIn[i]) + " frames late");
      }
      if (focusLost) continue;
      for (const Read& read : reads) {
        if (read.frame != s.frame) continue;
        for (int code = VK_LSHIFT; code <= VK_RMENU; ++code) {
          if (read.down[code] != modifiers[code]) {
            fail("the frame that handles \"" + Describe(e) + "\" reads modifier " + std::to_string(code) +
                 " not as it was then");
          }
        }
      }
    }
  }

  // Key messages: without a focus loss one per event, in the order the keys
  // were given, each within a few frames.
  if (!focusLost) {
    std::vector<std::size_t> keyEvents;
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].kind == Kind::kKey) keyEvents.push_back(i);
    }
    std::vector<const Seen*> keysInOrder;
    for (const Seen& s : seen()) {
      if (IsKeyMessage(s.message)) keysInOrder.push_back(&s);
    }
    if (keysInOrder.size() != keyEvents.size()) {
      fail(std::to_string(keyEvents.size()) + " key events gave " + std::to_string(keysInOrder.size()) + " messages");
    } else {
      for (std::size_t k = 0; k < keyEvents.size(); ++k) {
        const HandEvent& e = events[keyEvents[k]];
        const Seen& s = *keysInOrder[k];
        const bool down = s.message == WM_KEYDOWN || s.message == WM_SYSKEYDOWN;
        if (static_cast<int>(s.wParam) != MessageCode(e.which) || down != e.down) {
          fail("the key messages do not follow the keys as given: " + Describe(e));
          break;
        }
        if (s.frame - givenIn[keyEvents[k]] > bound(keyEvents[k])) {
          fail("the message of \"" + Describe(e) + "\" came " + std::to_string(s.frame - givenIn[keyEvents[k]]) +
               " frames late");
        }
      }
    }
  }

  // A change of a key whose other changes lie frames away shows within its
  // bound, whatever other keys do.
  for (std::size_t i = 0; i < events.size(); ++i) {
    const HandEvent& e = events[i];
    if (e.kind != Kind::kKey) continue;
    const int code = kKeys[e.which].code;
    const int limit = bound(i);
    bool isolated = true;
    bool nearFocus = false;
    bool before = false;
    for (std::size_t j = 0; j < events.size(); ++j) {
      const HandEvent& o = events[j];
      const int distance = std::abs(givenIn[j] - givenIn[i]);
      if (o.kind == Kind::kFocus && distance <= limit) nearFocus = true;
      if (j == i || o.kind != Kind::kKey || kKeys[o.which].code != code) continue;
      if (j < i) before = o.down;
      if (distance <= std::max(8, limit)) isolated = false;
    }
    if (!isolated || nearFocus || e.down == before) continue;
    bool shown = false;
    for (const Read& read : reads) {
      if (read.frame > givenIn[i] && read.frame <= givenIn[i] + limit) shown = shown || read.down[code] == e.down;
    }
    if (!shown) fail("\"" + Describe(e) + "\" did not show within " + std::to_string(limit) + " frames");
  }
  return !broke && failuresBefore == 0;
}

// The hands against the program at every frame time: 3000 scripts.
TEST_F(InputModel, EveryScriptOfHandsReadsAsTheHandsGaveIt) {
  const char* only = std::getenv("MV_INPUT_MODEL_SEED");  // replays one script
  const uint32_t first = only ? static_cast<uint32_t>(std::strtoul(only, nullptr, 10)) : 1;
  const uint32_t lastSeed = only ? first : 3000;
  for (uint32_t seed = first; seed <= lastSeed; ++seed) {
    const Script script = MakeScript(seed);
    if (!Play(script)) return;
  }
}

}  // namespace
