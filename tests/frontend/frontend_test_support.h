// Support of the front-end tests. Every test starts the real engine once,
// in a child process (enginetest::RunInChild), inside a staged tree with the
// engine tests' render and audio plug-ins, the game's configuration cache
// and the game application "MvKRNGame".
//
// The game states are later additions to the front end; a state class that
// is not registered yet is stood in for by a recording state (FrontState),
// so that the application has all fifteen states to switch between.
// FrontTestMap is a small dungeon map (4 x 4 floor cells, no content) that
// the tests create as the running map.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/engine_test_support.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNGameState.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/world/MvKRNConfig.h"
#include "game/world/MvKRNMap.h"

class MvUIControl;

namespace fronttest {

using enginetest::StagedTree;

// The fifteen game states in the order the application adds them.
extern const char* const kStateNames[15];

// Stands in for a game state class that is not registered yet; counts how
// often each state name was entered.
class FrontState : public MvKRNGameState {
  MV_DECLARE_CLASS(FrontState, MvKRNGameState)
public:
  void OnEntry() override;
  // Takes clicks while takeClicks is set; counts the clicks and heads-up
  // draws it was handed.
  bool LeftClick() override;
  bool RightClick() override;
  void DrawHUD(MvRenderBase* const render) override;
  static int Entries(const std::string& name);
  static void ResetEntries();

  static bool takeClicks;
  static int leftClicks;
  static int rightClicks;
  static int hudDraws;
};

// The test map: 4 x 4 floor cells at level 1, one object configuration
// file without definitions (StartGame writes it).
class FrontTestMap : public MvKRNMap {
  MV_DECLARE_SPAWNABLE(FrontTestMap, MvKRNMap)
public:
  bool Init() override;

protected:
  bool LoadConfigList() override;
};

// Registers FrontState under every state name that has no class yet; once
// per process.
void RegisterMissingStates();

// The main.cfg of a front-end test.
struct FrontConfig {
  // The application class StartGame makes: the game itself, or
  // "FrontRecordingGame" (the game with a stand-in under every state name,
  // whatever state classes exist), for tests of the game's own commands.
  std::string appClass = "MvKRNGame";
  std::string renderDevice = "MvTestRender";
  std::string audioDevice = "MvTestAudio";
  std::string showIntro = "1";
  std::string extra;  // more lines, appended at the end
  std::string Text() const;
};

// A configuration for the recording game.
inline FrontConfig Recording() {
  FrontConfig config;
  config.appClass = "FrontRecordingGame";
  return config;
}

// The game with a stand-in state (FrontState) under each of the fifteen
// state names, so that the game's commands can be followed state by state
// without the real states' own behaviour. Starts as the game does: the
// intro, or the main menu when [KRN] ShowIntro is 0.
class FrontRecordingGame : public MvKRNGame {
  MV_DECLARE_SPAWNABLE(FrontRecordingGame, MvKRNGame)
public:
  void AddStates() override;
};

// The game's configuration cache of the child, read from the tree's
// main.cfg by StartGame.
MvKRNConfigCache& Cache();
// The child's game configuration file (the one the host would keep open).
MvKRNCfgFile& ConfigFile();

// In the child: working folder, log, the game's configuration cache, the
// media folder "..\Media", engine start, then the game application.
// Null (with a failed expectation) when anything fails.
MvKRNGame* StartGame(const StagedTree& tree, const FrontConfig& config = FrontConfig());

// The running application's current state name ("<none>" without one).
std::string State();
// Creates a FrontTestMap as the running map, at the given level.
MvKRNMap* CreateTestMap(MvKRNGame* game, unsigned level = 1);
// The id of the user-interface manager's modal control; "" when none.
std::string ModalId();
// The modal control as a scroll dialog; null when there is none.
MvKRNUIDialog* ModalDialog();
// Lines of the child's log so far that start with prefix.
int LogCount(const StagedTree& tree, const std::string& prefix);
// A list box with the id below the game's display, with one item, selected.
void AddSelectedListItem(MvKRNGame* game, const char* listId, const char* item);
// Clicks the id as a control below the game's display would.
bool Click(MvKRNGame* game, const char* id);

}  // namespace fronttest
