// The world of the content benchmarks: the engine with the staged media
// folder's object configuration, the content library's classes and the
// player "Tollan", the recording render device, no audio device, and a game
// on a generator map whose level changes the benchmark starts. A level
// change is the frame on which the map unloads the old level and generates
// and populates the new one (MvRogueMap::Step with the changing-level flag
// set).
#pragma once

#include "content/MvRogueMap.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "game/world/MvKRNConfig.h"

namespace contentbench {

// The generator map with a level change the benchmark can start.
class BenchRogueMap : public MvRogueMap {
  MV_DECLARE_SPAWNABLE(BenchRogueMap, MvRogueMap)

  // Marks the change to newLevel as the dispatcher's SetLevel does
  // (without its switch of game states); the next Step carries it out.
  void RequestLevel(unsigned newLevel) {
    ResetLevel();
    level = newLevel;
  }
};

// A game whose player is the map's player object, as the game application
// finds it.
class BenchGame : public MvGame {
public:
  MvActor* GetPlayer() override;
};

// The seed of a level of a run, so that two builds see the same levels.
unsigned SeedOf(unsigned level, unsigned run);

struct World {
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A new game at level 1 (the making of its map is timed as the entry
  // into level 1: lastMs, lastCpuMs).
  BenchRogueMap* NewGame(int difficulty, unsigned run);
  BenchRogueMap* Map();
  // The level change to level, in milliseconds.
  double ChangeTo(unsigned level, unsigned run);
  // The CPU time this thread has used, in milliseconds.
  static double ThreadCpuMs();

  double lastMs = 0.0;     // the wall-clock time of the last ChangeTo or NewGame
  double lastCpuMs = 0.0;  // its CPU time

  MvStringT<char> previousMedia;
  MvConfigCache* previousConfig = nullptr;
  MvKRNConfigCache config;
  mvtest::RecordingRenderDevice device;
  MvScriptDaemon script;
  BenchGame game;
  mvtest::ScopedEngineRender* useRender = nullptr;
  worldtest::ScopedEngineSlot<MvScriptDaemon>* useScript = nullptr;
  mvtest::ScopedEngineApp* useApp = nullptr;
};

}  // namespace contentbench
