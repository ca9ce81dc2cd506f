// The frame step with its time scalar, the global keys and the main
// window's messages, on the real engine with the test plug-ins and the test
// game (which starts in "MvKRNGameStatePlaying").
#include <cmath>
#include <cstdlib>

#include "engine/MvW32WindowMgr.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvUIControl.h"
#include "engine_test_support.h"
#include "platform/win32/win32_input.h"
#include "platform/win32/win32_messages.h"

namespace {

using namespace enginetest;

// These are the test game's state class names, compared with what StateName reports.
const char kPlaying[] = "MvKRNGameStatePlaying";
const char kPaused[] = "MvKRNGameStatePaused";
const char kInGameMenu[] = "MvKRNGameStateInGameMenu";

// Returns null once the window manager is gone, so callers after an exit get a null handle instead
// of dereferencing null.
HWND Window() { return Engine().OSGUI() ? Engine().OSGUI()->GetHandle() : nullptr; }

// The cast assumes the engine's window manager is the Win32 one.
MvW32WindowMgr* WindowMgr() { return static_cast<MvW32WindowMgr*>(Engine().OSGUI()); }

// Declared ahead of Key, which pumps messages after each injected key.
bool Pump();

// A key event and the message pump of the frame that takes it, as the host
// runs it before the engine polls the keys.
void Key(const char* name, bool down) {
  // Injecting and then pumping means the window procedure has seen the key before the test calls
  // ProcessGlobalUserInput.
  ASSERT_TRUE(w32InjectKey(Window(), name, down)) << name;
  Pump();
}

// Dispatches every waiting message to the window procedure; true when the
// quit message came.
bool Pump() {
  MSG message;
  bool quit = false;
  // WM_QUIT is noted but never dispatched. The loop keeps going, so messages queued after it still
  // reach the window.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      quit = true;
      continue;
    }
    DispatchMessageA(&message);
  }
  return quit;
}

// Starts the engine with the test game in the playing state.
MvApplication* StartPlaying(const StagedTree& tree) {
  // A function that returns a value cannot use ASSERT, so it reports with ADD_FAILURE and returns
  // null, and each caller asserts on that null.
  if (!StartEngine(tree)) {
    ADD_FAILURE() << "engine did not start";
    return nullptr;
  }
  MvApplication* app = SetTestApp();
  if (app) {
    EXPECT_EQ(StateName(app), kPlaying);
  }
  // The window must have the focus, because keys pressed without it are ignored, as the focus test
  // below shows.
  EXPECT_TRUE(WindowMgr()->HasFocus());
  return app;
}

class EngineFrame : public ::testing::Test {
protected:
  // Each test gets a fresh staged tree with the default test configuration, which the child bodies
  // start the engine from.
  void SetUp() override { tree.WriteConfig(TestConfig()); }
  std::vector<std::string> Log() const { return ReadLines(tree.LogPath()); }
  StagedTree tree;
};

TEST_F(EngineFrame, StepHandsTheScaledTimeToTheApplicationThenTheAudioDevice) {
  struct ScalarCase {
    float scalar;
    const char* line;
  };
  // Each step is 0.02 s times the scalar: 0.02 × 0.5 = 0.01, 0.02 × 2 = 0.04, and a scalar of 0
  // gives 0. The log strings are these products with four decimals.
  const ScalarCase cases[] = {{1.0f, "0.0200"}, {0.5f, "0.0100"}, {2.0f, "0.0400"}, {0.0f, "0.0000"}};
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              float expectedTime = 0.0f;
              for (const ScalarCase& scalarCase : cases) {
                Engine().SetTimeScalar(scalarCase.scalar);
                EXPECT_EQ(Engine().GetTimeScalar(), scalarCase.scalar);
                Engine().Step(0.02f);
                // Over the four cases the sum is 0.02 + 0.01 + 0.04 + 0 = 0.07 seconds in the
                // playing state.
                expectedTime += 0.02f * scalarCase.scalar;
              }
              // The tolerance absorbs rounding from adding the floats.
              EXPECT_NEAR(app->TimeInCurrState(), expectedTime, 1e-6f);
            }),
            0);
  const std::vector<std::string> log = Log();
  for (const ScalarCase& scalarCase : cases) {
    const std::string game = std::string("TESTGAME: Step ") + scalarCase.line;
    const std::string audio = std::string("TESTAUDIO: Step ") + scalarCase.line;
    // For every step, the game's line must be followed by the audio device's line carrying the
    // same scaled time.
    EXPECT_TRUE(Block(log, {game, audio})) << "time scalar " << scalarCase.scalar;
  }
}

TEST_F(EngineFrame, EscapeSwitchesOncePerHoldAndOnlyAfterAQuarterSecond) {
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              // Escape is pressed right after start, while the time in the state is still under a
              // quarter second.
              Key("Escape", true);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPlaying) << "too soon after entering the state";
              // Stepping 0.3 s passes the quarter-second mark, so the same held key now opens the
              // menu.
              Engine().Step(0.3f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kInGameMenu);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kInGameMenu) << "a held key switches once";
              // After 0.2 s in the menu, still under a quarter second, nothing changes. At 0.3 s
              // it returns to playing, though the key was never released.
              Engine().Step(0.2f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kInGameMenu);
              Engine().Step(0.1f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPlaying);
              Key("Escape", false);

              // From the menus Escape goes back to the state before them;
              // in the paused state it does nothing.
              const char* backStates[] = {"MvKRNGameStateLoadGameMenu", "MvKRNGameStateOptions",
                                          "MvKRNGameStateModsMenu", "MvKRNGameStateCredits"};
              // Each menu is entered from playing, so playing is the state Escape must return to.
              for (const char* state : backStates) {
                app->ChangeToState(MvStringT<char>(kPlaying));
                app->ChangeToState(MvStringT<char>(state));
                // 0.3 s in the menu satisfies the quarter-second rule before Escape is pressed.
                Engine().Step(0.3f);
                Key("Escape", true);
                Engine().ProcessGlobalUserInput();
                Key("Escape", false);
                EXPECT_EQ(StateName(app), kPlaying) << "from " << state;
              }
              // The same press and wait in the paused state must leave it paused.
              app->ChangeToState(MvStringT<char>(kPaused));
              Engine().Step(0.3f);
              Key("Escape", true);
              Engine().ProcessGlobalUserInput();
              Key("Escape", false);
              EXPECT_EQ(StateName(app), kPaused);
            }),
            0);
}

TEST_F(EngineFrame, PTogglesPauseAfterAQuarterSecondInTheState) {
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              // At 0.1 s the press is too early. After another 0.2 s, 0.3 s in total, it pauses. A
              // repeat call straight away does nothing, and 0.3 s in the paused state lets the
              // held key unpause.
              Key("P", true);
              Engine().Step(0.1f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPlaying);
              Engine().Step(0.2f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPaused);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPaused);
              Engine().Step(0.3f);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPlaying);
              Key("P", false);
            }),
            0);
}

TEST_F(EngineFrame, EscapeClearsAModalControlAndReentersTheState) {
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              MvGUI* gui = Engine().GUI();
              ASSERT_NE(gui, nullptr);
              MvUIControl* dialog = new MvUIControl();
              dialog->Init();
              gui->AddControl(dialog);
              gui->SetModalControl(dialog);
              ASSERT_TRUE(gui->IsModal());
              // Only 0.1 s passes, under a quarter second, so the change below comes from the
              // modal rule and not the timer.
              Engine().Step(0.1f);
              Key("Escape", true);
              Engine().ProcessGlobalUserInput();  // no time rule with a modal control
              Key("Escape", false);
              EXPECT_FALSE(gui->IsModal());
              EXPECT_EQ(StateName(app), kPlaying);
              // Clearing the modal control passes through paused and back to playing, and the zero
              // time shows the state was entered again.
              EXPECT_TRUE(app->WasInState(MvStringT<char>(kPaused)));
              EXPECT_EQ(app->TimeInCurrState(), 0.0f);
            }),
            0);
}

TEST_F(EngineFrame, AltEnterPausesAndTogglesFullScreenOncePerPress) {
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              // Alt is held first, so the Return press that follows counts as Alt+Return.
              Key("Left Alt", true);
              Key("Return", true);
              Engine().ProcessGlobalUserInput();
              EXPECT_EQ(StateName(app), kPaused);
              // Further calls with both keys still held must not toggle again.
              Engine().ProcessGlobalUserInput();
              Engine().ProcessGlobalUserInput();
              Key("Return", false);
              Engine().ProcessGlobalUserInput();
              // Releasing Return and pressing it again makes a second press.
              Key("Return", true);
              Engine().ProcessGlobalUserInput();
              Key("Return", false);
              Key("Left Alt", false);
              EXPECT_EQ(StateName(app), kPaused);
            }),
            0);
  const std::vector<std::string> log = Log();
  // Two presses give two lines of each kind, and a 1 line is immediately followed by a 0 line.
  EXPECT_EQ(CountLines(log, "TESTRENDER: ToggleFullScreen 1"), 2);
  EXPECT_EQ(CountLines(log, "TESTRENDER: ToggleFullScreen 0"), 2);
  EXPECT_TRUE(Block(log, {"TESTRENDER: ToggleFullScreen 1", "TESTRENDER: ToggleFullScreen 0"}));
}

// A screenshot once per press: each keeps a name of its own, so one a frame
// would fill the folder while the key is held.
TEST_F(EngineFrame, PrintScreenTakesAScreenshotOncePerPressUnlessCtrlIsHeld) {
  std::string appDir;
  ASSERT_EQ(RunInChild([&] {
              ASSERT_NE(StartPlaying(tree), nullptr);
              // Two calls while held take one shot, a second press takes another, and
              // Ctrl+PrintScreen takes none, for 2 in all.
              Key("PrintScreen", true);
              Engine().ProcessGlobalUserInput();
              Engine().ProcessGlobalUserInput();
              Key("PrintScreen", false);
              Engine().ProcessGlobalUserInput();
              Key("PrintScreen", true);
              Engine().ProcessGlobalUserInput();
              Key("PrintScreen", false);
              Engine().ProcessGlobalUserInput();
              Key("Left Ctrl", true);
              Key("PrintScreen", true);
              Engine().ProcessGlobalUserInput();
              Key("Left Ctrl", false);
              Key("PrintScreen", false);
            }),
            0);
  const std::vector<std::string> log = Log();
  // Shots are written under the binary folder's ..\Media\Screenshots with the separators shown.
  const std::string prefix = "TESTRENDER: takeScreenshot " + tree.Bin().string() + "\\..\\Media\\Screenshots\\";
  int taken = 0;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) != 0) continue;
    ++taken;
    EXPECT_EQ(line.substr(line.size() - 4), ".bmp");
    // The name must hold more than the ".bmp" suffix.
    EXPECT_GT(line.size(), prefix.size() + 4) << "the local time names the file";
  }
  EXPECT_EQ(taken, 2);
  // The screenshot folder exists after the run.
  EXPECT_TRUE(fs::is_directory(tree.Media() / "Screenshots"));
}

TEST_F(EngineFrame, FocusLossPausesKeysCountOnlyWithFocusAndRegainingReappliesTheMode) {
  ASSERT_EQ(RunInChild([&] {
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              // Losing the focus alone pauses the game, with no key involved.
              ASSERT_TRUE(w32InjectFocus(Window(), false));
              Pump();
              EXPECT_FALSE(WindowMgr()->HasFocus());
              EXPECT_EQ(StateName(app), kPaused);

              // 0.3 s clears the quarter-second rule, so only the missing focus can stop the P
              // key.
              Engine().Step(0.3f);
              Key("P", true);
              Engine().ProcessGlobalUserInput();
              Key("P", false);
              EXPECT_EQ(StateName(app), kPaused) << "a key without the focus is not the game's";

              ASSERT_TRUE(w32InjectFocus(Window(), true));
              Pump();
              EXPECT_TRUE(WindowMgr()->HasFocus());
              EXPECT_EQ(StateName(app), kPaused) << "regaining the focus does not unpause";
            }),
            0);
  const std::vector<std::string> log = Log();
  // Losing and regaining the focus each log ToggleFullScreen 0, and a 1 line is never logged.
  EXPECT_TRUE(Block(log, {"TESTRENDER: ToggleFullScreen 0", "TESTRENDER: ToggleFullScreen 0"}));
  EXPECT_EQ(CountLines(log, "TESTRENDER: ToggleFullScreen 0"), 2);
  EXPECT_EQ(CountLines(log, "TESTRENDER: ToggleFullScreen 1"), 0);
}

// A control that records the keys the user-interface manager hands it.
class KeyRecordingControl : public MvUIControl {
public:
  // Records each key the interface passes, so the test can check what arrived.
  void KeyPressed(int key) override { keys.push_back(key); }
  std::vector<int> keys;
};

TEST_F(EngineFrame, WindowMessagesReachTheApplicationAndTheInterface) {
  ASSERT_EQ(RunInChild([&] {
              GIsDebug = true;
              MvApplication* app = StartPlaying(tree);
              ASSERT_NE(app, nullptr);
              const HWND window = Window();
              // Erasing the background is handled and returns 0.
              EXPECT_EQ(Engine().MsgProc(window, WM_ERASEBKGND, 0, 0), 0);
              // MAKEWPARAM puts the wheel delta -240 in the high word, and the game logs that
              // value.
              EXPECT_EQ(Engine().MsgProc(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0), 0);
              Engine().MsgProc(window, WM_LBUTTONDOWN, 0, 0);
              Engine().MsgProc(window, WM_LBUTTONUP, 0, 0);
              Engine().MsgProc(window, WM_RBUTTONDOWN, 0, 0);

              KeyRecordingControl* control = new KeyRecordingControl();
              control->Init();
              Engine().GUI()->AddControl(control);
              // With the focus on the control, WM_KEYUP hands it the key code from wParam.
              Engine().GUI()->SetFocusControl(control);
              Engine().MsgProc(window, WM_KEYUP, 'A', 0);
              ASSERT_EQ(control->keys.size(), 1u);
              EXPECT_EQ(control->keys[0], 'A');

              // 105 with a high word of 1 is still unknown to the game: it logs one error and the
              // application stays.
              Engine().MsgProc(window, WM_COMMAND, MAKEWPARAM(105, 1), 0);
              EXPECT_FALSE(GExit);
              EXPECT_EQ(Engine().App(), app);
              Engine().MsgProc(window, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
              EXPECT_TRUE(GExit);
              EXPECT_EQ(Engine().App(), nullptr);
            }),
            0);
  const std::vector<std::string> log = Log();
  EXPECT_TRUE(InOrder(log, {"TESTGAME: MouseWheel -240", "TESTGAME: LeftMouseDown", "TESTGAME: LeftClick",
                            "TESTGAME: RightClick", "ERROR: Unrecognised message in MvGame::DoMenuCommand(..)",
                            "Engine requesting exit", "Exit granted"}));
  EXPECT_EQ(CountLines(log, "ERROR: Unrecognised message in MvGame::DoMenuCommand(..)"), 1);
  EXPECT_EQ(CountLines(log, "Exit granted"), 1);
}

TEST_F(EngineFrame, ResizeUpdatesTheDeviceAndTheSettingsButAnEmptyAreaIsIgnored) {
  ASSERT_EQ(RunInChild([&] {
              ASSERT_NE(StartPlaying(tree), nullptr);
              // The window is moved to a 1030×800 outer rectangle at (10, 10). The single
              // UpdateDimensions line expected below reads 1024x775.
              RECT area = {10, 10, 10 + 1030, 10 + 800};
              WindowMgr()->SetPosition(Window(), &area);
              const RECT client = WindowMgr()->GetClientArea();
              const int width = client.right - client.left;
              const int height = client.bottom - client.top;
              ASSERT_GT(width, 0);
              int stored = 0;
              // The new client size is written to the Display settings as WindowWidth and
              // WindowHeight.
              EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowWidth", stored));
              EXPECT_EQ(stored, width);
              EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowHeight", stored));
              EXPECT_EQ(stored, height);
              const RECT device = Engine().Render()->GetClientArea();
              EXPECT_EQ(device.right - device.left, width);
              EXPECT_EQ(device.bottom - device.top, height);

              // A minimised (empty) window keeps the last size and the game.
              RECT empty = {0, 0, 0, 0};
              WindowMgr()->SetPosition(Window(), &empty);
              // An empty client area must not end the game or overwrite the stored size.
              Engine().MsgProc(Window(), WM_SIZE, 0, 0);
              EXPECT_FALSE(GExit);
              EXPECT_TRUE(ChildCache().GetInteger("Display", "WindowWidth", stored));
              EXPECT_EQ(stored, width);
              const RECT kept = Engine().Render()->GetClientArea();
              EXPECT_EQ(kept.right - kept.left, width);
            }),
            0);
  const std::vector<std::string> log = Log();
  // Only one UpdateDimensions line appears, so the empty resize never reached the device.
  EXPECT_EQ(CountPrefix(log, "TESTRENDER: UpdateDimensions"), 1);
  EXPECT_EQ(CountLines(log, "TESTRENDER: UpdateDimensions 1024x775"), 1);
}

TEST_F(EngineFrame, FailedResizeEndsTheProgram) {
  ASSERT_EQ(RunInChild([&] {
              // This variable makes the test render device fail its resize.
              putenv(const_cast<char*>("MV_TEST_RENDER_RESIZE=fail"));
              ASSERT_NE(StartPlaying(tree), nullptr);
              RECT area = {0, 0, 700, 500};
              WindowMgr()->SetPosition(Window(), &area);
              // The window is closed from the message loop.
              EXPECT_FALSE(GExit);
              // Pump returns true only when the quit message arrives.
              EXPECT_TRUE(Pump()) << "closing the window posts the quit message";
              EXPECT_TRUE(GExit);
              EXPECT_EQ(Engine().App(), nullptr);
            }),
            0);
  const std::vector<std::string> log = Log();
  // The warning, an empty line and the exit request must come in that order.
  EXPECT_TRUE(Block(log, {"WARNING: Critical failure in window resize, the application will now exit", "",
                          "Engine requesting exit"}));
}

}  // namespace
