// Level changes of the generator map on the default media: the staged
// media folder's object configuration, the content library's classes and
// the player "Tollan", with the recording render device and no audio
// device. A level change is the frame on which the map unloads the old
// level and generates and populates the new one (MvRogueMap::Step with the
// changing-level flag set).
//
//   BM_LevelChanges/d    a game at difficulty d from level 1 down to 80,
//                        several times on other seeds: the mean level
//                        change, the worst level (the largest of the
//                        levels' medians) and the slowest single change,
//                        on the wall clock and in the thread's own CPU
//                        time (which a busy machine does not inflate).
//   BM_Level80           the change to level 80 of a new game ("fresh")
//                        and of a game that went through every level
//                        before it ("whole game"), alternated, medians and
//                        their ratio.
//   BM_Layout/level      the layout alone (Regenerate with the level's own
//                        settings), for the generation's share.
//
// Levels are seeded from the level and the run, so two builds time the
// same levels. Quote figures from a Release build without sanitizers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "content/MvRogueMap.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "game/world/MvKRNConfig.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// The seed of the next level Init generates.
unsigned gSeed = 1;
unsigned NextSeed() { return gSeed; }

unsigned SeedOf(unsigned level, unsigned run) { return 7919u * run + 104729u * level + 17u; }

}  // namespace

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
MV_IMPLEMENT_SPAWNABLE(BenchRogueMap, MvRogueMap)

// A game whose player is the map's player object, as the game application
// finds it.
class BenchGame : public MvGame {
public:
  MvActor* GetPlayer() override {
    MvMap* world = Map();
    if (!world) return nullptr;
    for (int id = 0; id < world->NumObjects(); ++id) {
      MvGameObj* object = world->GetObject(id);
      if (!object || !object->IsValid()) continue;
      if (MvKRNPlayer* player = static_cast<MvKRNPlayer*>(object->SafeCast(&MvKRNPlayer::Type))) return player;
    }
    return nullptr;
  }
};

namespace {

// The engine with the staged media folder, a script daemon, the game's
// configuration, an in-memory render device and a game on the generator
// map.
struct World {
  World() {
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(MvStringT<char>(MV_STAGED_MEDIA_DIR));
    previousConfig = Engine().GetConfig();
    Engine().SetConfig(&config);
    config.SetString("KRN", "PlayerTypes", "Tollan");
    useRender = new mvtest::ScopedEngineRender(&device);
    device.Init();
    useScript = new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script);
    useApp = new mvtest::ScopedEngineApp(&game);
    game.SetMapType(MvStringT<char>("BenchRogueMap"));
    mvSetRogueSeedSource(&NextSeed);
  }

  ~World() {
    mvSetRogueSeedSource(nullptr);
    game.Destroy();
    delete useApp;
    delete useScript;
    device.Exit();
    delete useRender;
    Engine().SetConfig(previousConfig);
    Engine().setMediaDir(previousMedia);
  }

  // A new game at level 1.
  BenchRogueMap* NewGame(int difficulty, unsigned run) {
    game.setDifficulty(difficulty);
    gSeed = SeedOf(1, run);
    game.CreateMap();
    return Map();
  }
  BenchRogueMap* Map() {
    MvMap* map = game.Map();
    return map ? static_cast<BenchRogueMap*>(map->SafeCast(&BenchRogueMap::Type)) : nullptr;
  }
  // The level change to level, in milliseconds.
  double ChangeTo(unsigned level, unsigned run) {
    BenchRogueMap* map = Map();
    gSeed = SeedOf(level, run);
    map->RequestLevel(level);
    const double cpuStart = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    map->Step(1.0f / 60.0f);
    const auto end = std::chrono::steady_clock::now();
    lastCpuMs = ThreadCpuMs() - cpuStart;
    return std::chrono::duration<double, std::milli>(end - start).count();
  }
  // The CPU time this thread has used, in milliseconds.
  static double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  }

  double lastCpuMs = 0.0;  // the CPU time of the last ChangeTo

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

const unsigned kLastLevel = 80;

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

void BM_LevelChanges(benchmark::State& state) {
  World world;
  const int difficulty = static_cast<int>(state.range(0));
  const unsigned runs = 5;
  std::vector<std::vector<double>> perLevel(kLastLevel + 1);
  double slowestCpu = 0.0;
  for (auto _ : state) {
    for (unsigned run = 0; run < runs; ++run) {
      if (!world.NewGame(difficulty, run)) {
        state.SkipWithError("the generator map could not be created");
        return;
      }
      for (unsigned level = 2; level <= kLastLevel; ++level) {
        perLevel[level].push_back(world.ChangeTo(level, run));
        slowestCpu = std::max(slowestCpu, world.lastCpuMs);
      }
    }
  }
  double sum = 0.0;
  double slowest = 0.0;
  double worstMedian = 0.0;
  unsigned worstLevel = 0;
  size_t count = 0;
  for (unsigned level = 2; level <= kLastLevel; ++level) {
    for (double ms : perLevel[level]) {
      sum += ms;
      slowest = std::max(slowest, ms);
      ++count;
    }
    const double median = Median(perLevel[level]);
    if (median > worstMedian) {
      worstMedian = median;
      worstLevel = level;
    }
  }
  state.counters["mean_ms"] = count ? sum / static_cast<double>(count) : 0.0;
  state.counters["worst_level_ms"] = worstMedian;
  state.counters["worst_level"] = worstLevel;
  state.counters["slowest_ms"] = slowest;
  state.counters["slowest_cpu_ms"] = slowestCpu;
}
BENCHMARK(BM_LevelChanges)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Level80(benchmark::State& state) {
  World world;
  const int difficulty = static_cast<int>(state.range(0));
  std::vector<double> fresh;
  std::vector<double> whole;
  double ids = 0.0;
  for (auto _ : state) {
    for (unsigned run = 0; run < 5; ++run) {
      world.NewGame(difficulty, run);
      fresh.push_back(world.ChangeTo(kLastLevel, run));
      world.NewGame(difficulty, run);
      for (unsigned level = 2; level < kLastLevel; ++level) world.ChangeTo(level, run + 1000);
      whole.push_back(world.ChangeTo(kLastLevel, run));
      ids = world.Map()->NumObjects();
    }
  }
  state.counters["fresh_ms"] = Median(fresh);
  state.counters["whole_game_ms"] = Median(whole);
  state.counters["ratio"] = Median(fresh) > 0.0 ? Median(whole) / Median(fresh) : 0.0;
  state.counters["object_ids"] = ids;
}
BENCHMARK(BM_Level80)->Arg(1)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Layout(benchmark::State& state) {
  World world;
  const unsigned level = static_cast<unsigned>(state.range(0));
  world.NewGame(1, 0);
  world.ChangeTo(level, 0);  // the level's settings are in the map now
  BenchRogueMap* map = world.Map();
  unsigned seed = 1;
  for (auto _ : state) map->Regenerate(seed++, level);
  state.counters["side"] = map->GridWidth();
}
BENCHMARK(BM_Layout)->Arg(1)->Arg(15)->Arg(45)->Arg(75)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
