// Shared support of the game-world tests: a dungeon map built from a text
// picture (krntest::TestMap), a small game application running it
// (krntest::TestGame), and a fixture (krntest::WorldFixture) with a
// temporary media folder, the recording render device, a script daemon, a
// configuration cache and helpers to write object configuration files.
//
// Pictures: one string per row, row i is grid row y = i, column j is x = j.
//   '#' rock   '.' floor of type 0   '0'..'9' floor of that type
//   '>' floor of type 0 that is an exit hole (IsExitHole)
// Shorter rows are filled with rock.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "game/world/MvKRNMap.h"

class MvHUD;

namespace krntest {

using Picture = std::vector<std::string>;

// One object the test map spawns by definition name when it populates a
// level, at the centre of cell (x, y).
struct Placement {
  std::string name;
  int x;
  int y;
};

// The test stand-in for the content's generator map (class "KRNTestMap").
// Its settings are static, so that a map created by class name (a new game,
// a loaded save) finds them: set them before the map is created and reset
// them with TestMap::ResetSettings (the fixture does both ends).
class TestMap : public MvKRNMap {
  MV_DECLARE_SPAWNABLE(TestMap, MvKRNMap)

  TestMap();
  ~TestMap() override;

  // ---- Settings shared by every test map ----------------------------------------
  // The picture of a level; levels without one use the picture of level 0.
  static void SetPicture(const Picture& picture, unsigned forLevel = 0);
  // The configuration-file list LoadConfigList gives (media-relative).
  static void SetConfigFiles(const std::vector<std::string>& files);
  // What PopulateMap spawns on a level (every level when forLevel is 0).
  static void SetPlacements(const std::vector<Placement>& placements, unsigned forLevel = 0);
  static void ResetSettings();

  // ---- The generator's hooks ------------------------------------------------------
  // As the content's map: the level is 1 unless a level change is under
  // way; spawn definitions, grid (Regenerate), objects, geometry, walls;
  // fill column 0 and the changing-level flag cleared. True.
  bool Init() override;
  // Unload and Init when the level changes, then the map base's step.
  void Step(float dt) override;
  // The picture of the level, then the framework's body.
  void Regenerate(unsigned seed, unsigned level) override;
  // Floor and wall geometry of every valid cell; device buffers when a
  // render device exists.
  void BuildGeometry() override;
  bool IsExitHole(int x, int y) override;

  // Builds the grid from a picture at once (no counters, no geometry).
  void BuildFromPicture(const Picture& picture);
  // The picture of the current grid, in the picture's characters ('>' is
  // not reproduced: exit holes read as '.').
  Picture ToPicture();

  // How often each hook ran.
  int initCalls = 0;
  int regenerateCalls = 0;
  int populateCalls = 0;
  unsigned lastRegeneratedLevel = 0;

  // Protected operations, reachable for the tests.
  using MvKRNMap::AddFloorTris;
  using MvKRNMap::AddWallTris;
  using MvKRNMap::BuildCollisionSet;
  using MvKRNMap::CalculateMaxFloorType;
  using MvKRNMap::CalcVisibleCells;
  using MvKRNMap::CellIsAdjacentTo;
  using MvKRNMap::ExportGridToTGA;
  using MvKRNMap::FloodFill;
  using MvKRNMap::HoldConfigFiles;
  using MvKRNMap::LoadObjectConfig;
  using MvKRNMap::ReleaseConfigFiles;
  void SetConfigFileList(const std::vector<std::string>& files);
  int FillColumn() const { return fillColumn; }
  void SetCounters(int floor, int exploredCount) {
    floorCells = floor;
    exploredCells = exploredCount;
  }
  MvVertexBufferBase* VertexBuffer() const { return vertexBuffer; }
  MvIndexBufferBase* IndexBuffer() const { return indexBuffer; }
  void AddEffector(unsigned id) { AddFloorEffector(id); }

protected:
  bool LoadConfigList() override;

private:
  void PopulateMap() override;

  std::set<int> exitHoles;  // cell indices
};

// A test game state that does nothing, registered under the state names the
// map and the engine switch to.
class TestState : public MvBaseState {
  MV_DECLARE_SPAWNABLE(TestState, MvBaseState)
};

// The test application (class "KRNTestGame"): runs a TestMap, owns a base
// heads-up display (without a user-interface manager), records messages and
// hints, and has the states "MvKRNGameStateInterlude",
// "MvKRNGameStateLoadGameMenu" and "MvKRNGameStatePlaying".
class TestGame : public MvGame {
  MV_DECLARE_SPAWNABLE(TestGame, MvGame)

  TestGame();
  ~TestGame() override;

  // The game base's Init (which adds the states), then a heads-up display
  // of its own and the map type "KRNTestMap".
  bool Init() override;
  void Destroy() override;
  void AddStates() override;
  // The first valid object of the map that is a player (its type record is
  // named "MvKRNPlayer"); null when there is none.
  MvActor* GetPlayer() override;
  void DisplayMsg(const char* text) override;
  void ShowHint(MvStringT<char> name) override;

  // Without (false) or with its heads-up display again (true), as when
  // the display could not be made.
  void UseHUD(bool use);
  // The running map as the test map; null when there is none.
  TestMap* KRNMap() const;
  using MvGame::ReadSaveGame;

  std::vector<std::string> messages;
  std::vector<std::string> hints;

private:
  MvHUD* ownHud;
};

// The fixture of the world tests: a temporary folder that is the media
// folder, the recording render device started as the engine's device, a
// script daemon, an MvKRNConfigCache as the engine's configuration, and the
// test map's settings reset at both ends. StartGame makes a TestGame the
// engine's application with its map created.
class WorldFixture : public TempLogFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // Writes text to a file below the media folder; name uses backslashes
  // ("Config\\objects.cfg"). Returns the full path.
  std::string WriteMediaFile(const std::string& name, const std::string& text);
  // The full path of a media-relative name.
  std::string MediaPath(const std::string& name) const;

  // Creates the game, makes it the engine's application, runs its Init and
  // creates its map (a TestMap). The game stays until TearDown.
  TestGame& StartGame(int difficulty = 1);
  TestMap* Map() { return game ? game->KRNMap() : nullptr; }

  // How many logged lines contain text.
  int LogCount(const std::string& text) const;

  mvtest::RecordingRenderDevice device;
  MvScriptDaemon script;
  std::unique_ptr<MvConfigCache> cache;
  std::unique_ptr<TestGame> game;

private:
  std::unique_ptr<mvtest::ScopedEngineRender> useRender;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvScriptDaemon>> useScript;
  std::unique_ptr<mvtest::ScopedEngineApp> useApp;
  MvStringT<char> previousMedia;
  MvConfigCache* previousConfig = nullptr;
};

}  // namespace krntest
