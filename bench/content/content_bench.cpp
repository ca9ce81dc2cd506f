// Levels of the generator map per second across the level range: the
// layout alone (Regenerate with the level's settings) and the population
// alone (monsters, widgets and pickups on a fresh layout). The level
// settings grow with the level as a game's object configuration would:
// levels 1-10 four rooms and four caverns, 11-40 six and six, 41-80 ten and
// ten.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "content/MvRogueMap.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "game/world/MvKRNLevelInfo.h"

// The generator map with its steps reachable by the benchmark.
class BenchRogueMap : public MvRogueMap {
  MV_DECLARE_SPAWNABLE(BenchRogueMap, MvRogueMap)

  // The counts and density of the level's settings, as GenerateLevelInfo
  // would apply them (without spawning the settings object).
  void ApplySettings(unsigned forLevel) {
    MvKRNLevelInfo info;
    const float count = forLevel <= 10 ? 4.0f : forLevel <= 40 ? 6.0f : 10.0f;
    info.SetRoomCount(count);
    info.SetCavernCount(count);
    info.SetDensity(75.0f);
    ProcessLevelInfo(&info);
  }
  using MvRogueMap::PopulateMap;
};
MV_IMPLEMENT_SPAWNABLE(BenchRogueMap, MvRogueMap)

namespace {

const char kMain[] = "[KRN]\nConfigs=Config\\objects.cfg\n";
const char kObjects[] =
    "[Shallow]\nType=MvRogueLevelInfo\nLevels=1,10\nRoomCount=4\nCavernCount=4\n"
    "[Middle]\nType=MvRogueLevelInfo\nLevels=11,40\nRoomCount=6\nCavernCount=6\n"
    "[Deep]\nType=MvRogueLevelInfo\nLevels=41,80\nRoomCount=10\nCavernCount=10\n"
    "[Guard]\nType=MvKRNActor\nRarity=0\nLevels=1,80\nHealth=20\nSize=48\nCollideOther=1\nCollideWorld=1\n"
    "[Roamer]\nType=MvKRNActor\nRarity=0.3\nLevels=1,80\nHealth=20\nSize=48\nCollideOther=1\nCollideWorld=1\n"
    "[Coin]\nType=MvKRNPickup\nRarity=0.5\nLevels=1,80\nSize=16\n"
    "[Gem]\nType=MvKRNPickup\nRarity=0.2\nLevels=20,80\nSize=16\n";

void WriteFile(const std::string& path, const char* text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return;
  std::fputs(text, file);
  std::fclose(file);
}

// The engine with a script daemon, an in-memory render device and a game
// whose map is the generator map.
struct World {
  World() {
    char pattern[] = "/tmp/mvrogueXXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Config");
    WriteFile(folder + "/Config/main.cfg", kMain);
    WriteFile(folder + "/Config/objects.cfg", kObjects);
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(MvStringT<char>(folder.c_str()));
    useRender = new mvtest::ScopedEngineRender(&device);
    device.Init();
    useScript = new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script);
    game = new MvGame();
    game->SetMapType(MvStringT<char>("BenchRogueMap"));
    useApp = new mvtest::ScopedEngineApp(game);
    game->CreateMap();
    map = static_cast<BenchRogueMap*>(game->Map()->SafeCast(&BenchRogueMap::Type));
  }

  ~World() {
    delete useApp;
    game->Destroy();
    delete game;
    delete useScript;
    device.Exit();
    delete useRender;
    Engine().setMediaDir(previousMedia);
    std::filesystem::remove_all(folder);
  }

  // A fresh layout of the level with the player on it.
  void Layout(unsigned seed, unsigned level) {
    map->ApplySettings(level);
    map->Regenerate(seed, level);
    if (MvActor* player = game->GetPlayer()) {
      int x = 0;
      int y = 0;
      map->CellRandom(x, y);
      map->CellCentre(x, y, &player->Location());
      player->Location().y = player->GetDrawScale().y;
    }
  }

  std::string folder;
  MvStringT<char> previousMedia;
  mvtest::RecordingRenderDevice device;
  MvScriptDaemon script;
  MvGame* game = nullptr;
  BenchRogueMap* map = nullptr;
  mvtest::ScopedEngineRender* useRender = nullptr;
  worldtest::ScopedEngineSlot<MvScriptDaemon>* useScript = nullptr;
  mvtest::ScopedEngineApp* useApp = nullptr;
};

void BM_GenerateLayout(benchmark::State& state) {
  World world;
  if (!world.map) {
    state.SkipWithError("the generator map could not be created");
    return;
  }
  const unsigned level = static_cast<unsigned>(state.range(0));
  unsigned seed = 1;
  for (auto _ : state) world.Layout(seed++, level);
  state.counters["levels"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["side"] = world.map->GridWidth();
}
BENCHMARK(BM_GenerateLayout)->Arg(1)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_PopulateLevel(benchmark::State& state) {
  World world;
  if (!world.map) {
    state.SkipWithError("the generator map could not be created");
    return;
  }
  const unsigned level = static_cast<unsigned>(state.range(0));
  unsigned seed = 1;
  double objects = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The previous level's objects go; the player stays.
    MvActor* player = world.game->GetPlayer();
    for (int id = 0; id < world.map->NumObjects(); ++id) {
      MvGameObj* obj = world.map->GetObject(id);
      if (obj && obj != player && obj->IsValid()) obj->Destroy();
    }
    world.map->Step(0.0f);
    world.Layout(seed++, level);
    state.ResumeTiming();
    world.map->PopulateMap();
    state.PauseTiming();
    for (int id = 0; id < world.map->NumObjects(); ++id) {
      MvGameObj* obj = world.map->GetObject(id);
      if (obj && obj != player && obj->IsValid()) objects += 1;
    }
    state.ResumeTiming();
  }
  state.counters["levels"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["objects_per_level"] = objects / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PopulateLevel)->Arg(1)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
