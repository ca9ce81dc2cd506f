// A game library in miniature for the engine's start-up tests. Loading it
// registers an application class, MvTestGame, with the game states the
// engine's global keys switch between, and a camera controller that reports
// the mouse events it receives. Its classes report as "TESTGAME: ..." lines
// in the global log.
#include <chrono>
#include <new>
#include <thread>

#include "core/MvLogFile.h"
#include "engine/MvApplication.h"
#include "engine/MvClassFactory.h"
#include "engine/MvController.h"
#include "engine/MvStateMachine.h"

// The states are registered under the names the engine's global keys use.
// Their C++ classes are named apart from the front end's (TestState...):
// a process that links the game framework too (the host) holds both, and
// two classes of one name would be one program-wide symbol defined twice.
#define TEST_GAME_STATE(Name)                                                          \
  class TestState##Name : public MvBaseState {                                         \
    MV_DECLARE_CLASS(TestState##Name, MvBaseState)                                     \
    static MvObject* Instantiate() { return new (std::nothrow) TestState##Name(); }     \
  };                                                                                   \
  MV_IMPLEMENT_CLASS(TestState##Name, MvBaseState)                                     \
  static MvClassFactory gTestStateFactory##Name(#Name, &TestState##Name::Instantiate);

TEST_GAME_STATE(MvKRNGameStatePlaying)
TEST_GAME_STATE(MvKRNGameStatePaused)
TEST_GAME_STATE(MvKRNGameStateInGameMenu)
TEST_GAME_STATE(MvKRNGameStateLoadGameMenu)
TEST_GAME_STATE(MvKRNGameStateOptions)
TEST_GAME_STATE(MvKRNGameStateModsMenu)
TEST_GAME_STATE(MvKRNGameStateCredits)

class MvTestGameController : public MvController {
  MV_DECLARE_SPAWNABLE(MvTestGameController, MvController)

  void LeftMouseDown() override { GLog.WriteLine("TESTGAME: LeftMouseDown"); }
  void LeftClick() override { GLog.WriteLine("TESTGAME: LeftClick"); }
  void RightClick() override { GLog.WriteLine("TESTGAME: RightClick"); }
  void MouseWheel(int delta) override { GLog.printf("TESTGAME: MouseWheel %d", delta); }
};
MV_IMPLEMENT_SPAWNABLE(MvTestGameController, MvController)

// Starts in the playing state with the reporting controller active; no
// heads-up display.
class MvTestGame : public MvGame {
  MV_DECLARE_SPAWNABLE(MvTestGame, MvGame)

  MvTestGame() { hudType = MvStringT<char>(); }

  bool Init() override {
    MvGame::Init();
    Camera().SetControllerType(MvStringT<char>("MvTestGameController"));
    ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
    GLog.WriteLine("TESTGAME: Init");
    return true;
  }
  void AddStates() override {
    AddState("MvKRNGameStatePlaying");
    AddState("MvKRNGameStatePaused");
    AddState("MvKRNGameStateInGameMenu");
    AddState("MvKRNGameStateLoadGameMenu");
    AddState("MvKRNGameStateOptions");
    AddState("MvKRNGameStateModsMenu");
    AddState("MvKRNGameStateCredits");
  }
  void Step(float dt) override {
    GLog.printf("TESTGAME: Step %.4f", dt);
    MvGame::Step(dt);
  }
  void Draw(MvRenderBase* const render) override {
    GLog.WriteLine("TESTGAME: Draw");
    MvGame::Draw(render);
  }
};
MV_IMPLEMENT_SPAWNABLE(MvTestGame, MvGame)

// The same game with one long frame: its first step takes more than half a
// second, as a step that builds a level may.
class MvTestGameStalling : public MvTestGame {
  MV_DECLARE_SPAWNABLE(MvTestGameStalling, MvTestGame)

  void Step(float dt) override {
    MvTestGame::Step(dt);
    if (!stalled) std::this_thread::sleep_for(std::chrono::milliseconds(600));
    stalled = true;
  }
  bool stalled = false;
};
MV_IMPLEMENT_SPAWNABLE(MvTestGameStalling, MvTestGame)

// The same game asking for a heads-up display class nobody registered.
class MvTestGameUnknownHUD : public MvTestGame {
  MV_DECLARE_SPAWNABLE(MvTestGameUnknownHUD, MvTestGame)

  MvTestGameUnknownHUD() { hudType = MvStringT<char>("MvNoSuchHUD"); }
};
MV_IMPLEMENT_SPAWNABLE(MvTestGameUnknownHUD, MvTestGame)
