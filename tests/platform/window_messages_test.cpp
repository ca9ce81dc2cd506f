// Messages that injected SDL events produce, and the queue's own rules.
#include <string>
#include <vector>

#include "support/Typist.h"
#include "window_test_support.h"

namespace {

using windowtest::keyMessages;
using windowtest::kWindowedStyle;
using windowtest::pumpMessages;
using windowtest::received;
using windowtest::receivedOf;
using windowtest::WindowTest;

constexpr DWORD kKeyUpBits = 0xC0000001u;  // repeat 1, previous state and transition set

// Keeps only the low 32 bits, where all the key flags lie, so a key-up value such as 0xC0000001
// compares equal to the unsigned constants whatever LPARAM's width and sign.
DWORD bits(LPARAM lParam) { return static_cast<DWORD>(lParam); }

// Presses and releases each key in turn, a frame (a pump) after each
// event, and returns the characters typed.
std::string typeKeys(HWND window, std::initializer_list<const char*> keys) {
  // Clearing here means modifier presses injected just before the call are not counted. Their
  // messages are pumped on the first pump below, but they are no WM_CHAR and so are filtered out.
  received().clear();
  for (const char* key : keys) {
    EXPECT_TRUE(w32InjectKey(window, key, true)) << key;
    // Pumping after every event turns each key into its character while the modifiers injected
    // before the call are still held.
    pumpMessages();
    EXPECT_TRUE(w32InjectKey(window, key, false)) << key;
    pumpMessages();
  }
  std::string typed;
  // Each WM_CHAR's wParam is narrowed to one char, which holds for the ASCII characters these
  // tests type.
  for (const auto& r : receivedOf({WM_CHAR})) typed += static_cast<char>(r.wParam);
  return typed;
}

using KeyMessagesTest = WindowTest;

TEST_F(KeyMessagesTest, KeyPressGivesKeyDownCharacterAndKeyUp) {
  struct Case {
    const char* key;
    UINT virtualKey;
    int character;  // 0: none
  };
  // A character of 0 means the press is expected to give only WM_KEYDOWN. For example, "Left"
  // gives one message and "A" gives two. Escape, Return and Backspace give the control characters
  // 27, 13 and 8. The keypad key's virtual key is worked out as VK_NUMPAD0 + 7.
  const Case cases[] = {
      {"A", 'A', 'a'},          {"P", 'P', 'p'},
      {"5", '5', '5'},          {"Escape", VK_ESCAPE, 27},
      {"Return", VK_RETURN, 13}, {"Space", VK_SPACE, ' '},
      {"Backspace", VK_BACK, 8}, {",", VK_OEM_COMMA, ','},
      {".", VK_OEM_PERIOD, '.'}, {"Keypad 7", VK_NUMPAD0 + 7, '7'},
      {"PrintScreen", VK_SNAPSHOT, 0}, {"Left", VK_LEFT, 0},
      {"F1", VK_F1, 0},
  };
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Cleared before each press so the release messages of the previous case are not counted.
    received().clear();
    ASSERT_TRUE(w32InjectKey(window, c.key, true));
    pumpMessages();
    auto messages = keyMessages();
    // With a character the order is key-down then WM_CHAR, so messages[1] is only read when size
    // is 2.
    ASSERT_EQ(messages.size(), c.character != 0 ? 2u : 1u);
    EXPECT_EQ(messages[0].window, window);
    EXPECT_EQ(messages[0].message, WM_KEYDOWN);
    EXPECT_EQ(messages[0].wParam, c.virtualKey);
    // A first press carries a repeat count of 1, with the previous-state and transition bits
    // clear.
    EXPECT_EQ(bits(messages[0].lParam), 1u);
    if (c.character != 0) {
      EXPECT_EQ(messages[1].message, WM_CHAR);
      EXPECT_EQ(messages[1].wParam, static_cast<WPARAM>(c.character));
    }

    received().clear();
    ASSERT_TRUE(w32InjectKey(window, c.key, false));
    pumpMessages();
    messages = keyMessages();
    // A release gives WM_KEYUP alone, never a second character.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, WM_KEYUP);
    EXPECT_EQ(messages[0].wParam, c.virtualKey);
    // The whole lParam is compared, so the scan-code and extended-key bits are expected to be zero
    // as well.
    EXPECT_EQ(bits(messages[0].lParam), kKeyUpBits);
  }
}

TEST_F(KeyMessagesTest, ShiftCapsLockAndCtrlShapeTheCharacter) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", true));
  // The expected characters follow a US layout, where Shift+1 is '!' and Shift+/ is '?'.
  EXPECT_EQ(typeKeys(window, {"A", "1", "/"}), "A!?");
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", false));
  EXPECT_EQ(typeKeys(window, {"A", "1", "/"}), "a1/");

  // Pressing and releasing CapsLock turns it on. It changes letters only, so "1" still types '1'.
  EXPECT_EQ(typeKeys(window, {"CapsLock", "A", "1"}), "A1");
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", true));
  // With CapsLock on, Shift turns the letter back to lower case.
  EXPECT_EQ(typeKeys(window, {"A"}), "a");
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", false));
  // A second CapsLock press turns it off again, so "A" types 'a'.
  EXPECT_EQ(typeKeys(window, {"CapsLock", "A"}), "a");

  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", true));
  // Ctrl+C gives control character 3 and Ctrl+1 gives no character, so the result is one char
  // long.
  EXPECT_EQ(typeKeys(window, {"C", "1"}), "\x03");
  ASSERT_TRUE(w32InjectKey(window, "Left Ctrl", false));
  // Pumped so that Ctrl's release is taken from the queue before the test ends.
  pumpMessages();
}

TEST_F(KeyMessagesTest, CharacterTakesTheShiftOfItsOwnKeyPress) {
  // All four events wait in the queue together: by the time the character is
  // made Shift is up again, yet the key went down with Shift held.
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", true));
  ASSERT_TRUE(w32InjectKey(window, "B", true));
  ASSERT_TRUE(w32InjectKey(window, "B", false));
  ASSERT_TRUE(w32InjectKey(window, "Left Shift", false));
  // One pump handles all four events, so the 'B' must come from the Shift state recorded at B's
  // key-down.
  pumpMessages();
  const auto characters = receivedOf({WM_CHAR});
  ASSERT_EQ(characters.size(), 1u);
  EXPECT_EQ(characters[0].wParam, static_cast<WPARAM>('B'));
}

// A person types while the program runs its frames at 1 to 500 ms: each
// frame pumps and translates its messages, and reads keys after the pump
// and again halfway through, when more keys may have come. The characters
// come in the order the keys were struck, each with the Shift held as its
// key went down, however the keys fall against the frames, double letters
// and long runs of one letter included.
TEST_F(KeyMessagesTest, TypedCharactersKeepTheirOrderAtFrameTimesFrom1To500Ms) {
  // The texts cover capitals that need Shift, doubled letters, long runs of one letter, spaces and
  // Backspace.
  const std::string texts[] = {"hello", "tollan", "moon", "Keep it 22", "abbz\b\bc Off", "Zzzzzz"};
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  auto typed = [] {
    std::string characters;
    for (const auto& r : receivedOf({WM_CHAR})) characters += static_cast<char>(r.wParam);
    return characters;
  };
  // The seed goes up for every run, so each of the 30 runs gets its own typing timeline, and the
  // same one on every execution.
  uint32_t seed = 52;
  for (const std::string& text : texts) {
    for (int frameMs : {1, 16, 100, 250, 500}) {
      SCOPED_TRACE("\"" + text + "\", frames of " + std::to_string(frameMs) + " ms");
      received().clear();
      const std::vector<typist::KeyEvent> events = typist::Type(text, seed++);
      std::size_t next = 0;
      // Injects every event due by ms. It stops at the first later event, so it relies on events
      // coming in nondecreasing ms order.
      auto injectUntil = [&](int ms) {
        for (; next < events.size() && events[next].ms <= ms; ++next) {
          ASSERT_TRUE(w32InjectKey(window, events[next].key.c_str(), events[next].down));
        }
      };
      // Gives enough frames to reach the last event, plus four per event and ten spare. For
      // example, a last event at 1000 ms with 20 events in 16 ms frames gives 62 + 80 + 10 = 152.
      const int frames = events.back().ms / frameMs + 4 * static_cast<int>(events.size()) + 10;
      // Once everything is injected, the loop keeps pumping only until the typed text matches.
      for (int frame = 0; frame < frames && (next < events.size() || typed() != text); ++frame) {
        injectUntil(frame * frameMs);
        pumpMessages();
        // The result is discarded. The call stands for a program polling a key after its pump and
        // must not change what gets typed.
        GetAsyncKeyState(VK_ESCAPE);
        // With 1 ms frames, frameMs / 2 is 0, so both injections fall at the same instant.
        injectUntil(frame * frameMs + frameMs / 2);
        GetAsyncKeyState(VK_SHIFT);
      }
      EXPECT_EQ(typed(), text);
      // Empties the queue so leftovers cannot reach the next run's cleared list.
      pumpMessages();
    }
  }
}

TEST_F(KeyMessagesTest, RepeatedKeyDownCarriesThePreviousState) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "W", true));
  // A second key-down without a release is a repeat, so bit 30 (previous state down) is set,
  // giving 0x40000001.
  ASSERT_TRUE(w32InjectKey(window, "W", true));
  ASSERT_TRUE(w32InjectKey(window, "W", false));
  pumpMessages();
  const auto downs = receivedOf({WM_KEYDOWN});
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(bits(downs[0].lParam), 1u);
  EXPECT_EQ(bits(downs[1].lParam), 0x40000001u);
}

TEST_F(KeyMessagesTest, AltTurnsKeysIntoSystemKeys) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "Left Alt", true));
  ASSERT_TRUE(w32InjectKey(window, "Return", true));
  // The async state shows the injected keys as down at once, before any pump.
  EXPECT_NE(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
  EXPECT_NE(GetAsyncKeyState(VK_RETURN) & 0x8000, 0);
  pumpMessages();
  ASSERT_TRUE(w32InjectKey(window, "Return", false));
  ASSERT_TRUE(w32InjectKey(window, "Left Alt", false));
  pumpMessages();
  const auto messages = keyMessages();
  // The order is strictly by event. Return's WM_SYSCHAR carries '\r' and sits between its key-down
  // and key-up.
  const UINT expected[][2] = {{WM_SYSKEYDOWN, VK_MENU},
                              {WM_SYSKEYDOWN, VK_RETURN},
                              {WM_SYSCHAR, '\r'},
                              {WM_SYSKEYUP, VK_RETURN},
                              {WM_SYSKEYUP, VK_MENU}};
  ASSERT_EQ(messages.size(), 5u);
  for (size_t i = 0; i < messages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(messages[i].message, expected[i][0]);
    EXPECT_EQ(messages[i].wParam, expected[i][1]);
    EXPECT_NE(bits(messages[i].lParam) & (1u << 29), 0u);  // Alt held
  }
  // While Alt is held, none of the chord arrives as plain key messages.
  EXPECT_EQ(receivedOf({WM_KEYDOWN, WM_KEYUP}).size(), 0u);
}

TEST_F(KeyMessagesTest, AltF4ClosesTheWindowThroughTheDefaultProcedure) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectKey(window, "Left Alt", true));
  ASSERT_TRUE(w32InjectKey(window, "F4", true));
  int quitCode = -1;
  // The test window procedure leaves Alt+F4 to the default procedure, which closes the window.
  // Destroying it ends in a quit with code 0, which pumpMessages reports.
  EXPECT_TRUE(pumpMessages(&quitCode));
  EXPECT_EQ(quitCode, 0);
  EXPECT_EQ(receivedOf({WM_CLOSE}).size(), 1u);
  EXPECT_EQ(receivedOf({WM_DESTROY}).size(), 1u);
  RECT rect;
  // GetWindowRect fails because the handle now names a destroyed window.
  EXPECT_FALSE(GetWindowRect(window, &rect));
}

using MouseMessagesTest = WindowTest;

TEST_F(MouseMessagesTest, ButtonsGiveTheirMessagesWithClientCoordinates) {
  struct Case {
    int button;
    UINT down;
    UINT up;
    WPARAM flag;
  };
  const Case cases[] = {{VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                        {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
                        {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}};
  // The window is placed at 40, 50 on screen. The injected coordinates are client coordinates and
  // come back unchanged.
  HWND window = createWindow(kWindowedStyle, 320, 240, 40, 50);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    received().clear();
    ASSERT_TRUE(w32InjectMouseButton(window, c.button, true, 30, 40));
    EXPECT_NE(GetAsyncKeyState(c.button) & 0x8000, 0);
    ASSERT_TRUE(w32InjectMouseButton(window, c.button, false, 31, 41));
    // After the release every bit is clear, not just the high "down" bit.
    EXPECT_EQ(GetAsyncKeyState(c.button), 0);
    pumpMessages();
    const auto messages = receivedOf({c.down, c.up});
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, c.down);
    EXPECT_EQ(messages[0].wParam, c.flag);
    EXPECT_EQ(GET_X_LPARAM(messages[0].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(messages[0].lParam), 40);
    EXPECT_EQ(messages[1].message, c.up);
    // On the up message no button is held, so the MK_ flags are 0.
    EXPECT_EQ(messages[1].wParam, 0u);
    EXPECT_EQ(GET_X_LPARAM(messages[1].lParam), 31);
    EXPECT_EQ(GET_Y_LPARAM(messages[1].lParam), 41);
  }
}

TEST_F(MouseMessagesTest, MoveReportsClientCoordinatesAndMovesThePointer) {
  HWND window = createWindow(kWindowedStyle, 320, 240, 40, 50);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(w32InjectMouseMove(window, 100, 60));
  POINT pointer = {0, 0};
  ASSERT_TRUE(GetCursorPos(&pointer));
  // The pointer lands at the client origin plus the injected offset, so with origin (ox, oy) it is
  // at (ox + 100, oy + 60).
  const POINT origin = clientOrigin(window, kWindowedStyle);
  EXPECT_EQ(pointer.x, origin.x + 100);
  EXPECT_EQ(pointer.y, origin.y + 60);
  pumpMessages();
  const auto moves = receivedOf({WM_MOUSEMOVE});
  // A move may yield several WM_MOUSEMOVE messages, so only the last is checked.
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(GET_X_LPARAM(moves.back().lParam), 100);
  EXPECT_EQ(GET_Y_LPARAM(moves.back().lParam), 60);
}

TEST_F(MouseMessagesTest, WheelGives120PerNotch) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  for (int notches : {1, -2, 3}) {
    SCOPED_TRACE(notches);
    received().clear();
    ASSERT_TRUE(w32InjectMouseWheel(window, notches));
    pumpMessages();
    const auto wheels = receivedOf({WM_MOUSEWHEEL});
    ASSERT_EQ(wheels.size(), 1u);
    // GET_WHEEL_DELTA_WPARAM reads a signed delta, so -2 notches gives -240.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), notches * WHEEL_DELTA);
  }
}

using WindowLifeTest = WindowTest;

TEST_F(WindowLifeTest, CloseRequestGivesCloseDestroyAndQuitInOrder) {
  // Set before the window is created, so its destruction posts a quit with code 5.
  windowtest::quitCodeOnDestroy() = 5;
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  received().clear();
  ASSERT_TRUE(w32InjectCloseRequest(window));
  int quitCode = -1;
  ASSERT_TRUE(pumpMessages(&quitCode));
  EXPECT_EQ(quitCode, 5);
  const auto messages = receivedOf({WM_CLOSE, WM_DESTROY});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_CLOSE);
  EXPECT_EQ(messages[1].message, WM_DESTROY);
  EXPECT_EQ(messages[1].window, window);
  RECT rect;
  EXPECT_FALSE(GetWindowRect(window, &rect));
  MSG message;
  // The queue is empty afterwards: the pump consumed the one quit.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));  // the quit was taken
}

TEST_F(WindowLifeTest, FocusChangesReportDeactivationAndActivationOnce) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  // On a real display without a window manager the focus follows the
  // pointer: keep it away from the window so that only the injected focus
  // changes count.
  RECT desktop;
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
  // Moving the pointer to the desktop's bottom-right corner keeps it off the 320x240 window.
  ASSERT_TRUE(SetCursorPos(desktop.right - 1, desktop.bottom - 1));
  ASSERT_TRUE(w32InjectKey(window, "W", true));
  // W is held here so the test can check that losing focus releases it.
  ASSERT_NE(GetAsyncKeyState('W') & 0x8000, 0);
  pumpMessages();
  // Cleared after the pump so only messages from the injected focus changes are counted.
  received().clear();

  ASSERT_TRUE(w32InjectFocus(window, false));
  pumpMessages();
  EXPECT_EQ(GetAsyncKeyState('W'), 0);  // held keys do not stick past a focus loss
  auto messages = receivedOf({WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS});
  // Losing focus gives WM_ACTIVATEAPP with wParam 0, then WM_KILLFOCUS, and no WM_SETFOCUS.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[0].wParam, 0u);
  EXPECT_EQ(messages[1].message, WM_KILLFOCUS);

  received().clear();
  ASSERT_TRUE(w32InjectFocus(window, true));
  // Gaining focus while already focused adds no messages, so the count stays at two.
  ASSERT_TRUE(w32InjectFocus(window, true));
  pumpMessages();
  messages = receivedOf({WM_ACTIVATEAPP, WM_SETFOCUS, WM_KILLFOCUS});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(messages[0].wParam, 1u);
  EXPECT_EQ(messages[1].message, WM_SETFOCUS);
}

using QueueTest = WindowTest;

TEST_F(QueueTest, PostedCommandIsDispatchedBeforeTheQuit) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  // The quit is posted before the command, yet it must be dispatched after it.
  PostQuitMessage(2);
  ASSERT_TRUE(PostMessageA(window, WM_COMMAND, MAKEWPARAM(40001, 0), 0));

  MSG message;
  // PM_NOREMOVE leaves the message in place, so the second peek finds it again.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_COMMAND, WM_COMMAND, PM_NOREMOVE));  // still there
  EXPECT_EQ(message.hwnd, window);

  // A real display may add input messages of its own; the quit still comes
  // only after every other message, so the command is dispatched first.
  received().clear();
  int quitCode = -1;
  ASSERT_TRUE(pumpMessages(&quitCode));
  EXPECT_EQ(quitCode, 2);
  const auto commands = receivedOf({WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  // LOWORD takes the command id that MAKEWPARAM put in the low word.
  EXPECT_EQ(LOWORD(commands[0].wParam), 40001);
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));  // taken once only
}

TEST_F(QueueTest, PeekFiltersByWindowAndRange) {
  HWND first = createWindow(kWindowedStyle, 320, 240);
  HWND second = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(PostMessageA(second, WM_USER, 1, 0));
  ASSERT_TRUE(PostMessageA(first, WM_COMMAND, 2, 0));
  ASSERT_TRUE(PostMessageA(nullptr, WM_USER + 1, 3, 0));

  MSG message;
  // A handle of -1 selects only messages posted with a null window, here the one carrying 3.
  const HWND threadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
  // Filtering by first skips second's earlier message and returns the WM_COMMAND carrying 2.
  ASSERT_TRUE(PeekMessageA(&message, first, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 2u);
  ASSERT_TRUE(PeekMessageA(&message, threadOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.wParam, 3u);
  // Nothing in the WM_COMMAND range is left, so this peek fails without removing anything.
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(message.hwnd, second);
}

TEST_F(QueueTest, DestroyedWindowLosesItsPostedMessages) {
  HWND window = createWindow(kWindowedStyle, 320, 240);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(PostMessageA(window, WM_COMMAND, 7, 0));
  ASSERT_TRUE(DestroyWindow(window));
  received().clear();

  MSG message;
  // Draining the queue shows that the message posted to the window went away with it.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    EXPECT_NE(message.hwnd, window);
  }
  const MSG stale = {window, WM_COMMAND, 7, 0, 0, {0, 0}};
  // A hand-built message for the dead handle returns 0 and never reaches the window procedure.
  EXPECT_EQ(DispatchMessageA(&stale), 0);
  EXPECT_TRUE(received().empty());
  // Posting to a dead handle fails, and so does destroying it again.
  EXPECT_FALSE(PostMessageA(window, WM_COMMAND, 7, 0));
  EXPECT_FALSE(DestroyWindow(window));
}

}  // namespace
