// Asynchronous key state, the pointer, and the headless video choice.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "window_test_support.h"

namespace {

using windowtest::kWindowedStyle;
using windowtest::WindowTest;

bool held(int virtualKey) { return (GetAsyncKeyState(virtualKey) & 0x8000) != 0; }

// Takes every waiting message: the program's pump at the start of a frame,
// ending on an empty queue.
void PumpFrame() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
}

using KeyStateTest = WindowTest;

TEST_F(KeyStateTest, HeldKeysShowTheHighBitUntilReleased) {
  struct Case {
    const char* key;
    int virtualKey;
    int sideKey;       // 0: none
    int otherSideKey;  // 0: none
  };
  const Case cases[] = {
      {"Left Shift", VK_SHIFT, VK_LSHIFT, VK_RSHIFT}, {"Right Shift", VK_SHIFT, VK_RSHIFT, VK_LSHIFT},
      {"Left Ctrl", VK_CONTROL, VK_LCONTROL, VK_RCONTROL}, {"Right Alt", VK_MENU, VK_RMENU, VK_LMENU},
      {"Escape", VK_ESCAPE, 0, 0},  {"P", 'P', 0, 0},
      {"PrintScreen", VK_SNAPSHOT, 0, 0}, {".", VK_OEM_PERIOD, 0, 0},
      {"0", '0', 0, 0},
  };
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  // A frame between the events, as between a person's press and release.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(held(c.virtualKey));
    ASSERT_TRUE(w32InjectKey(window, c.key, true));
    EXPECT_TRUE(held(c.virtualKey));  // a press reads down at once
    PumpFrame();
    EXPECT_TRUE(held(c.virtualKey));
    if (c.sideKey != 0) {
      EXPECT_TRUE(held(c.sideKey));
      EXPECT_FALSE(held(c.otherSideKey));
    }
    ASSERT_TRUE(w32InjectKey(window, c.key, false));
    PumpFrame();
    EXPECT_EQ(GetAsyncKeyState(c.virtualKey), 0);
    if (c.sideKey != 0) {
      EXPECT_EQ(GetAsyncKeyState(c.sideKey), 0);
    }
  }
  EXPECT_EQ(GetAsyncKeyState(-1), 0);
  EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(KeyStateTest, GenericModifierStaysDownWhileEitherSideIs) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  // Each change a frame after the one before, as a program polling its
  // keys sees a press that lasts a few frames.
  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", true));
  PumpFrame();
  ASSERT_TRUE(held(VK_CONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Right Ctrl", true));
  PumpFrame();
  ASSERT_TRUE(held(VK_CONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", false));
  PumpFrame();
  EXPECT_TRUE(held(VK_CONTROL));
  EXPECT_FALSE(held(VK_LCONTROL));
  ASSERT_TRUE(w32InjectKey(window, "Right Ctrl", false));
  PumpFrame();
  EXPECT_FALSE(held(VK_CONTROL));
}

TEST_F(KeyStateTest, APressReleasedBeforeAnyReadIsReadHeldForOneFrame) {
  // Down and up taken in one go, as while a frame lasts longer than the
  // press: every read until the next pump sees the key held, the pump after
  // that read releases it. Generic modifiers count as reads of their sides.
  struct Case {
    const char* key;
    int readAs;
    int alsoDown;  // 0: none
  };
  const Case cases[] = {{"P", 'P', 0}, {"Escape", VK_ESCAPE, 0}, {"Left Shift", VK_SHIFT, VK_LSHIFT}};
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(w32InjectKey(window, c.key, true));
    ASSERT_TRUE(w32InjectKey(window, c.key, false));
    PumpFrame();  // both events taken before anything read the key
    EXPECT_TRUE(held(c.readAs));
    EXPECT_TRUE(held(c.readAs)) << "a second reader in the same frame";
    if (c.alsoDown != 0) {
      EXPECT_TRUE(held(c.alsoDown));
    }
    PumpFrame();
    EXPECT_EQ(GetAsyncKeyState(c.readAs), 0);
    if (c.alsoDown != 0) {
      EXPECT_EQ(GetAsyncKeyState(c.alsoDown), 0);
    }
  }
}

TEST_F(KeyStateTest, AShortPressNothingReadsDoesNotLinger) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "1", true));
  ASSERT_TRUE(w32InjectKey(window, "1", false));
  PumpFrame();
  PumpFrame();  // a whole frame passed without a read
  EXPECT_EQ(GetAsyncKeyState('1'), 0);
  // Pressed again, it is a new press.
  ASSERT_TRUE(w32InjectKey(window, "1", true));
  PumpFrame();
  EXPECT_TRUE(held('1'));
  ASSERT_TRUE(w32InjectKey(window, "1", false));
  PumpFrame();
  EXPECT_EQ(GetAsyncKeyState('1'), 0);
}

// ---- Keys as a person presses them, at any frame rate ------------------------
// A program's frame loop on a scripted clock of milliseconds: each frame
// pumps its messages (translated and dispatched), then one reader polls
// the keys right after the pump, the pointer is read a third into the
// frame and a second reader polls the keys two thirds into it. The
// person's key events are injected at their times, just before the step
// of the frame they fall before.

struct Stroke {
  const char* key;
  int virtualKey;  // what the program reads
  int downMs;
  int upMs;
};

struct KeyScript {
  const char* name;
  std::vector<Stroke> strokes;
};

bool Overlap(const Stroke& a, const Stroke& b) { return a.downMs < b.upMs && b.downMs < a.upMs; }

// Whether some strokes of the two keys were down at the same time.
bool HeldTogether(const KeyScript& script, int keyA, int keyB) {
  for (const Stroke& a : script.strokes) {
    for (const Stroke& b : script.strokes) {
      if (a.virtualKey == keyA && b.virtualKey == keyB && Overlap(a, b)) return true;
    }
  }
  return false;
}

// The presses and releases the key messages dispatched so far give, in
// order, as virtual key and direction (repeats left out), followed as they
// come in.
class MessageChanges {
public:
  const std::vector<std::pair<int, bool>>& Changes() {
    const std::vector<windowtest::Received>& all = windowtest::received();
    for (; taken < all.size(); ++taken) {
      const windowtest::Received& r = all[taken];
      const int key = static_cast<int>(r.wParam) & 0xFF;
      bool now = down[key];
      if (r.message == WM_KEYDOWN || r.message == WM_SYSKEYDOWN) now = true;
      if (r.message == WM_KEYUP || r.message == WM_SYSKEYUP) now = false;
      if (now == down[key]) continue;
      changes.emplace_back(key, now);
      down[key] = now;
      ++counts[key];
    }
    return changes;
  }
  int Of(int virtualKey) {
    Changes();
    return counts[virtualKey & 0xFF];
  }

private:
  std::size_t taken = 0;
  bool down[256] = {};
  int counts[256] = {};
  std::vector<std::pair<int, bool>> changes;
};

// Plays the script to the window at the frame time and checks what the two
// readers saw: each key pressed as often as it was, down at the end of no
// frame after the last, held on most frames of a long hold; no two keys
// read held together that never were, and, when heldChordsRead, every two
// keys that were held together read so. The key messages come in the order
// the keys were struck and let go, and no key's state changes before its
// messages have said so (the messages of a key's later taps of a burst may
// run ahead of its state, which shows them a frame at a time); at the end
// messages and state agree.
void PlayScript(HWND window, const KeyScript& script, int frameMs, bool heldChordsRead) {
  std::vector<int> keys;
  struct Event {
    int ms;
    const char* key;
    int virtualKey;
    bool down;
  };
  std::vector<Event> events;
  int lastMs = 0;
  for (const Stroke& stroke : script.strokes) {
    if (std::find(keys.begin(), keys.end(), stroke.virtualKey) == keys.end()) keys.push_back(stroke.virtualKey);
    events.push_back({stroke.downMs, stroke.key, stroke.virtualKey, true});
    events.push_back({stroke.upMs, stroke.key, stroke.virtualKey, false});
    lastMs = std::max(lastMs, stroke.upMs);
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.ms < b.ms; });
  SCOPED_TRACE(std::string(script.name) + ", frames of " + std::to_string(frameMs) + " ms");
  windowtest::received().clear();
  MessageChanges messages;
  std::size_t next = 0;
  auto injectUntil = [&](int ms) {
    for (; next < events.size() && events[next].ms <= ms; ++next) {
      ASSERT_TRUE(w32InjectKey(window, events[next].key, events[next].down));
    }
  };
  // Per reader and key: the frames it read the key held in.
  std::vector<std::vector<std::vector<bool>>> reads(2, std::vector<std::vector<bool>>(keys.size()));
  // Per key: the changes of its state the reader after the pump saw.
  std::vector<int> stateChanges(keys.size(), 0);
  const int frames = lastMs / frameMs + 20;
  for (int frame = 0; frame < frames; ++frame) {
    const int start = frame * frameMs;
    injectUntil(start);
    windowtest::pumpMessages();
    for (std::size_t k = 0; k < keys.size(); ++k) {
      std::vector<bool>& seen = reads[0][k];
      const bool now = held(keys[k]);
      stateChanges[k] += now != (!seen.empty() && seen.back()) ? 1 : 0;
      seen.push_back(now);
      EXPECT_GE(messages.Of(keys[k]), stateChanges[k])
          << "the state of " << keys[k] << " changed before its messages said so, in frame " << frame;
    }
    injectUntil(start + frameMs / 3);
    POINT pointer;
    GetCursorPos(&pointer);
    injectUntil(start + 2 * frameMs / 3);
    for (std::size_t k = 0; k < keys.size(); ++k) reads[1][k].push_back(held(keys[k]));
  }
  std::vector<std::pair<int, bool>> struck;
  for (const Event& e : events) struck.emplace_back(e.virtualKey, e.down);
  EXPECT_EQ(messages.Changes(), struck) << "the key messages do not follow the keys as they were struck and let go";
  for (int reader = 0; reader < 2; ++reader) {
    SCOPED_TRACE(reader == 0 ? "the reader after the pump" : "the reader in the middle of the frame");
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const std::vector<bool>& seen = reads[reader][k];
      int presses = 0;
      for (std::size_t f = 0; f < seen.size(); ++f) presses += seen[f] && (f == 0 || !seen[f - 1]) ? 1 : 0;
      int strokes = 0;
      for (const Stroke& stroke : script.strokes) strokes += stroke.virtualKey == keys[k] ? 1 : 0;
      EXPECT_EQ(presses, strokes) << "presses of " << keys[k] << " seen";
      EXPECT_FALSE(seen.back()) << keys[k] << " stays down";
      for (const Stroke& stroke : script.strokes) {
        const int longHold = (stroke.upMs - stroke.downMs) / frameMs;
        if (stroke.virtualKey != keys[k] || longHold < 4) continue;
        EXPECT_GE(std::count(seen.begin(), seen.end(), true), longHold - 3) << keys[k] << " held too briefly";
      }
    }
    for (std::size_t a = 0; a < keys.size(); ++a) {
      for (std::size_t b = a + 1; b < keys.size(); ++b) {
        bool together = false;
        for (std::size_t f = 0; f < reads[reader][a].size(); ++f) together |= reads[reader][a][f] && reads[reader][b][f];
        const bool heldTogether = HeldTogether(script, keys[a], keys[b]);
        if (together && !heldTogether) ADD_FAILURE() << keys[a] << " and " << keys[b] << " read as a chord";
        if (heldChordsRead && heldTogether && !together) {
          ADD_FAILURE() << keys[a] << " and " << keys[b] << " never read held together";
        }
      }
    }
  }
}

TEST_F(KeyStateTest, TapsHoldsAndChordsReadAsPressedAtFrameTimesFrom1To250Ms) {
  const KeyScript scripts[] = {
      {"P tapped for 12 ms", {{"P", 'P', 100, 112}}},
      {"P tapped twice", {{"P", 'P', 100, 112}, {"P", 'P', 152, 164}}},
      {"Alt tapped, then Enter", {{"Left Alt", VK_MENU, 100, 110}, {"Return", VK_RETURN, 120, 130}}},
      {"Ctrl tapped, then Print Screen",
       {{"Left Ctrl", VK_CONTROL, 100, 108}, {"PrintScreen", VK_SNAPSHOT, 116, 124}}},
      {"Alt held while Enter is tapped", {{"Left Alt", VK_MENU, 100, 700}, {"Return", VK_RETURN, 300, 312}}},
      {"Enter tapped inside a short Alt press", {{"Left Alt", VK_MENU, 100, 140}, {"Return", VK_RETURN, 110, 120}}},
      {"Print Screen tapped at the end of a Ctrl press",
       {{"Left Ctrl", VK_CONTROL, 100, 180}, {"PrintScreen", VK_SNAPSHOT, 170, 175}}},
      {"W held while A is tapped three times",
       {{"W", 'W', 100, 1100}, {"A", 'A', 200, 215}, {"A", 'A', 260, 275}, {"A", 'A', 320, 335}}},
      {"digits typed quickly", {{"1", '1', 100, 110}, {"2", '2', 115, 125}, {"3", '3', 130, 140}}},
      {"P tapped four times, then Escape",
       {{"P", 'P', 100, 104}, {"P", 'P', 108, 112}, {"P", 'P', 116, 120}, {"P", 'P', 124, 128},
        {"Escape", VK_ESCAPE, 132, 140}}},
      {"Shift tapped twice, then A", {{"Left Shift", VK_SHIFT, 100, 104}, {"Left Shift", VK_SHIFT, 108, 112},
                                      {"A", 'A', 116, 120}}},
  };
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const KeyScript& script : scripts) {
    for (int frameMs : {1, 16, 50, 120, 250}) PlayScript(window, script, frameMs, true);
  }
}

// Keys and buttons given in one frame, bursts among them, then held: once
// the hands stop, every key and button reads as the hands hold it within a
// few frames, and a click given meanwhile is not withheld while the keys
// stay down. (Scripts that once left a key reading wrong or a click
// waiting for as long as keys were held.)
TEST_F(KeyStateTest, KeysHeldAfterABurstReadAsHeldOnceTheHandsStop) {
  struct Step {
    const char* key;  // null: a button
    int button;
    bool down;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<int> held;  // read down at the end; every other code of the steps reads up
  };
  auto tap = [](const char* key, int times) {
    std::vector<Step> steps;
    for (int i = 0; i < times; ++i) {
      steps.push_back({key, 0, true});
      steps.push_back({key, 0, false});
    }
    return steps;
  };
  auto join = [](std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const Case cases[] = {
      {"P tapped twice and held, then Left Ctrl held",
       join({tap("P", 2), {{"P", 0, true}, {"Left Ctrl", 0, true}}}),
       {'P', VK_LCONTROL, VK_CONTROL}},
      {"Left Shift tapped twice and held, then P held, then a left click",
       join({tap("Left Shift", 2),
             {{"Left Shift", 0, true}, {"P", 0, true}, {nullptr, VK_LBUTTON, true}, {nullptr, VK_LBUTTON, false}}}),
       {VK_LSHIFT, VK_SHIFT, 'P'}},
      {"the right button let go after a burst of Right Shift, with Left Ctrl held",
       join({{{nullptr, VK_RBUTTON, true}, {"Left Ctrl", 0, true}}, tap("Right Shift", 3),
             {{nullptr, VK_RBUTTON, false}}}),
       {VK_LCONTROL, VK_CONTROL}},
      {"A down, A up, A down, A up, A down, Left Ctrl down",
       join({tap("A", 2), {{"A", 0, true}, {"Left Ctrl", 0, true}}}),
       {'A', VK_LCONTROL, VK_CONTROL}},
  };
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windowtest::received().clear();
    std::vector<int> codes;
    int clicks = 0;
    for (const Step& step : c.steps) {
      if (step.key != nullptr) {
        ASSERT_TRUE(w32InjectKey(window, step.key, step.down));
        if (step.key[1] == '\0') codes.push_back(step.key[0]);  // a letter; modifiers come below
      } else {
        ASSERT_TRUE(w32InjectMouseButton(window, step.button, step.down, 10, 20));
        clicks += 1;
      }
    }
    codes.insert(codes.end(), {VK_LSHIFT, VK_RSHIFT, VK_SHIFT, VK_LCONTROL, VK_CONTROL, VK_LBUTTON, VK_RBUTTON});
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    // Frames as a program runs them: its pump, then its reads.
    for (int frame = 0; frame < 6; ++frame) {
      windowtest::pumpMessages();
      for (int code : codes) held(code);
    }
    EXPECT_EQ(static_cast<int>(windowtest::receivedOf({WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}).size()),
              clicks)
        << "a button's message waits while the keys stay down";
    for (int code : codes) {
      const bool shouldBeDown = std::find(c.held.begin(), c.held.end(), code) != c.held.end();
      EXPECT_EQ(held(code), shouldBeDown) << "key or button " << code << " reads " << (shouldBeDown ? "up" : "down");
    }
    // The hands let go; the next case starts with everything up.
    for (const char* key : {"P", "A", "Left Ctrl", "Left Shift"}) ASSERT_TRUE(w32InjectKey(window, key, false));
    for (int frame = 0; frame < 4; ++frame) windowtest::pumpMessages();
  }
}

// A burst of taps of one key holds up that key only. A key tapped after it,
// a click and a window event are taken in the frame after they came,
// whatever the burst's length, as they are after a single tap; the burst's
// own taps follow one a frame, and of a long burst four are read, so that
// the key is done a few frames after the hand stopped.
TEST_F(KeyStateTest, ABurstOfTapsHoldsUpNoOtherInput) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  struct Follower {
    const char* name;
    std::function<void()> give;
    std::function<bool()> taken;
  };
  const Follower followers[] = {
      {"Escape tapped",
       [&] {
         ASSERT_TRUE(w32InjectKey(window, "Escape", true));
         ASSERT_TRUE(w32InjectKey(window, "Escape", false));
       },
       [] { return held(VK_ESCAPE) && windowtest::receivedOf({WM_KEYDOWN}).back().wParam == VK_ESCAPE; }},
      {"a left click",
       [&] {
         ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 10, 20));
         ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 10, 20));
       },
       [] { return windowtest::receivedOf({WM_LBUTTONDOWN, WM_LBUTTONUP}).size() == 2; }},
      {"the focus lost", [&] { ASSERT_TRUE(w32InjectFocus(window, false)); },
       [] { return !windowtest::receivedOf({WM_KILLFOCUS}).empty(); }},
  };
  for (int taps : {1, 20}) {
    for (const Follower& follower : followers) {
      SCOPED_TRACE(std::to_string(taps) + " taps of P, then " + follower.name);
      windowtest::received().clear();
      for (int tap = 0; tap < taps; ++tap) {
        ASSERT_TRUE(w32InjectKey(window, "P", true));
        ASSERT_TRUE(w32InjectKey(window, "P", false));
      }
      windowtest::pumpMessages();
      ASSERT_TRUE(held('P'));
      follower.give();
      windowtest::pumpMessages();
      EXPECT_TRUE(follower.taken()) << "not taken in the frame after it came";
      const bool focusLost = !windowtest::receivedOf({WM_KILLFOCUS}).empty();

      int presses = 1;
      bool down = held('P');
      for (int frame = 0; frame < 12; ++frame) {
        windowtest::pumpMessages();
        const bool now = held('P');
        presses += now && !down ? 1 : 0;
        down = now;
      }
      EXPECT_FALSE(down);
      // Losing the focus lets go of every key: the taps still waiting go too.
      EXPECT_EQ(presses, focusLost ? 1 : std::min(taps, 4)) << "presses of P read";
      if (focusLost) {
        ASSERT_TRUE(w32InjectFocus(window, true));
        windowtest::pumpMessages();
      }
    }
  }
}

// A key's release reaches the program only once its state has shown the
// press that release ends, however quickly other keys were tapped before it
// within one frame: a program that takes a digit from its release message
// and reads the digit's state never reads that tap's press afterwards, as
// if it were a new one. (Of a burst of taps, the later taps' messages follow
// the first tap's at once: only the first tap's press has shown.)
TEST_F(KeyStateTest, AReleaseReachesTheProgramOnlyOnceItsPressHasShown) {
  const std::vector<const char*> taps[] = {
      {"3"}, {"A", "3"}, {"Left Shift", "3"}, {"Left Shift", "A", "3"}, {"3", "3"}, {"P", "P", "P", "3"}};
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const auto& keys : taps) {
    std::string name;
    for (const char* key : keys) name += std::string(name.empty() ? "" : ", ") + key;
    SCOPED_TRACE(name + " tapped in one frame");
    windowtest::received().clear();
    for (const char* key : keys) {
      ASSERT_TRUE(w32InjectKey(window, key, true));
      ASSERT_TRUE(w32InjectKey(window, key, false));
    }
    bool pressRead = false;
    bool released = false;
    for (int frame = 0; frame < 12 && !released; ++frame) {
      windowtest::pumpMessages();
      pressRead = pressRead || held('3');
      for (const windowtest::Received& r : windowtest::receivedOf({WM_KEYUP})) released = released || r.wParam == '3';
      if (released) {
        EXPECT_TRUE(pressRead) << "the release of 3 came before its press was read, in frame " << frame;
      }
    }
    EXPECT_TRUE(released);
    for (int frame = 0; frame < 12; ++frame) windowtest::pumpMessages();
    EXPECT_FALSE(held('3'));
  }
}

// A button let go while another program held the pointer sends no release:
// the next press then ends the press before it, so that the button messages
// pair up and the button reads as the hand holds it (a release that ends
// no press says nothing).
TEST_F(KeyStateTest, APressAfterALostReleaseEndsThePressBeforeIt) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  windowtest::received().clear();
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 10, 20));
  windowtest::pumpMessages();
  ASSERT_TRUE(w32InjectFocus(window, false));
  ASSERT_TRUE(w32InjectFocus(window, true));
  windowtest::pumpMessages();
  EXPECT_TRUE(held(VK_LBUTTON));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, true, 10, 20));
  windowtest::pumpMessages();
  EXPECT_TRUE(held(VK_LBUTTON));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 10, 20));
  ASSERT_TRUE(w32InjectMouseButton(window, VK_LBUTTON, false, 10, 20));
  windowtest::pumpMessages();
  EXPECT_FALSE(held(VK_LBUTTON));
  std::vector<UINT> messages;
  for (const windowtest::Received& r : windowtest::receivedOf({WM_LBUTTONDOWN, WM_LBUTTONUP})) messages.push_back(r.message);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(KeyStateTest, ScriptedInputRefusesUnknownKeysButtonsAndWindows) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(w32InjectKey(window, "No such key", true));
  EXPECT_FALSE(w32InjectKey(window, nullptr, true));
  EXPECT_FALSE(w32InjectMouseButton(window, VK_ESCAPE, true, 0, 0));
  const HWND bogus = reinterpret_cast<HWND>(static_cast<intptr_t>(0x7777));
  EXPECT_FALSE(w32InjectKey(bogus, "A", true));
  EXPECT_FALSE(w32InjectMouseMove(bogus, 1, 1));
  EXPECT_FALSE(w32InjectCloseRequest(bogus));
}

TEST(Pointer, SetAndGetRoundTripWithinTheDesktop) {
  RECT desktop;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  struct Case {
    int x, y;
    LONG expectedX, expectedY;
  };
  const Case cases[] = {
      {100, 200, 100, 200},
      {-5, -7, 0, 0},
      {100000, 100000, desktop.right - 1, desktop.bottom - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ASSERT_TRUE(SetCursorPos(c.x, c.y));
    POINT pointer = {-1, -1};
    ASSERT_TRUE(GetCursorPos(&pointer));
    EXPECT_EQ(pointer.x, c.expectedX);
    EXPECT_EQ(pointer.y, c.expectedY);
  }
  EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST(Pointer, ShowCursorKeepsAShownOrHiddenState) {
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -1);  // no counter running away below -1
  EXPECT_EQ(ShowCursor(TRUE), 0);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

// Runs in a fresh process: exits 0 when video came up headless by itself.
void startVideoWithoutADisplay() {
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const char* driver = w32VideoDriver();
  const bool headless =
      driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  RECT desktop = {0, 0, 0, 0};
  const bool sized = GetClientRect(GetDesktopWindow(), &desktop) && desktop.right > 0;
  std::exit(headless && sized ? 0 : 1);
}

TEST(Video, HeadlessProcessChoosesAHeadlessDriverByItself) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startVideoWithoutADisplay(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
