// One frame of the game world without drawing: a 48 x 48 dungeon level with
// 200 creatures walking between random cells (a new destination whenever one
// arrives, as the content's monsters would choose one) and the player
// walking with its lantern burning and its light following it. The figure is
// the time per frame, 1,000 frames of 1/60 s per benchmark iteration.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/support/RecordingRenderDevice.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

// A level with open floor and scattered pillars, built at once from a fixed
// pattern; the object configuration comes from the benchmark's media folder.
class KRNBenchMap : public MvKRNMap {
  MV_DECLARE_SPAWNABLE(KRNBenchMap, MvKRNMap)

  static constexpr int kSide = 48;

  bool Init() override {
    level = 1;
    LoadObjectConfig();
    InitGrid(kSide, kSide);
    for (int y = 1; y < kSide - 1; ++y) {
      for (int x = 1; x < kSide - 1; ++x) {
        // A pillar every few cells keeps the walls and traces busy.
        const bool pillar = (x % 6 == 3) && (y % 5 == 2);
        GetCell(x, y)->SetValid(!pillar);
      }
    }
    MvKRNMap::Regenerate(0, 1);
    BuildCollisionSet();
    changingLevel = false;
    return true;
  }

protected:
  bool LoadConfigList() override {
    configFiles.RemoveAll();
    configFiles.Add(MvStringT<char>("Config\\bench.cfg"));
    return true;
  }
};
MV_IMPLEMENT_SPAWNABLE(KRNBenchMap, MvKRNMap)

namespace {

constexpr int kCreatures = 200;
constexpr int kFrames = 1000;
constexpr float kFrameSeconds = 1.0f / 60.0f;

const char kObjects[] =
    "[Monster]\nType=MvKRNActor\nHealth=20\nSpeed=100\nSize=48\nAnatomy=Hand,Hand,Head\n"
    "CollideOther=1\nCollideWorld=1\n"
    "[Explorer]\nType=MvKRNPlayer\nHealth=30\nSpeed=200\nSize=48\nAnatomy=Hand,Hand,Head\n"
    "CollideOther=1\nCollideWorld=1\nHasLantern=1\nMaxVisDist=6\n"
    "RankNames=Novice,Fighter,Hero\nRankXPs=0,100,300\n";

// The engine with a script daemon, an in-memory render device (for the
// player's light) and a game whose map is the benchmark level.
struct World {
  World() {
    char pattern[] = "/tmp/mvbenchXXXXXX";
    folder = mkdtemp(pattern);
    std::filesystem::create_directories(folder + "/Config");
    FILE* file = std::fopen((folder + "/Config/bench.cfg").c_str(), "wb");
    std::fputs(kObjects, file);
    std::fclose(file);
    previousMedia = Engine().getMediaDir();
    Engine().setMediaDir(MvStringT<char>(folder.c_str()));
    useRender = new mvtest::ScopedEngineRender(&device);
    device.Init();
    useScript = new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script);
    game = new MvGame();
    game->SetMapType(MvStringT<char>("KRNBenchMap"));
    useApp = new mvtest::ScopedEngineApp(game);
    game->CreateMap();
    map = static_cast<KRNBenchMap*>(game->Map()->SafeCast(&KRNBenchMap::Type));

    for (int i = 0; i < kCreatures; ++i) {
      MvKRNActor* creature = Spawn<MvKRNActor>("Monster");
      if (creature) creatures.push_back(creature);
    }
    player = Spawn<MvKRNPlayer>("Explorer");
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

  // Spawned by definition name at a random floor cell and added to the map.
  template <class T>
  T* Spawn(const char* name) {
    MvDemoEntity* entity = map->SpawnScripted(MvStringT<char>(name));
    T* typed = entity ? static_cast<T*>(entity->SafeCast(&T::Type)) : nullptr;
    if (!typed) return nullptr;
    typed->Location() = RandomPoint(typed->GetDrawScale().y);
    typed->StopPathing();
    map->AddObject(typed);
    return typed;
  }

  MvVector RandomPoint(float height) {
    int x = 0;
    int y = 0;
    map->CellRandom(x, y);
    MvVector point;
    map->CellCentre(x, y, &point);
    point.y = height;
    return point;
  }

  // A new destination for every walker that has arrived, then the map's
  // step (every object).
  void Frame() {
    for (MvKRNActor* creature : creatures) Wander(creature);
    if (player) Wander(player);
    map->Step(kFrameSeconds);
  }

  void Wander(MvKRNActor* actor) {
    if ((actor->GetPathTarget() - actor->Location()).Size() <= actor->GetDrawScale().x) {
      actor->PathTo(RandomPoint(actor->GetDrawScale().y));
      ++newPaths;
    }
  }

  std::string folder;
  MvStringT<char> previousMedia;
  mvtest::RecordingRenderDevice device;
  MvScriptDaemon script;
  MvGame* game = nullptr;
  KRNBenchMap* map = nullptr;
  std::vector<MvKRNActor*> creatures;
  MvKRNPlayer* player = nullptr;
  long newPaths = 0;
  mvtest::ScopedEngineRender* useRender = nullptr;
  worldtest::ScopedEngineSlot<MvScriptDaemon>* useScript = nullptr;
  mvtest::ScopedEngineApp* useApp = nullptr;
};

void BM_WorldStep(benchmark::State& state) {
  World world;
  if (!world.map || !world.player || static_cast<int>(world.creatures.size()) != kCreatures) {
    state.SkipWithError("the benchmark level could not be populated");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // A full lantern for every run of frames, so the player never dies.
    world.player->AddOil(100.0f);
    state.ResumeTiming();
    for (int frame = 0; frame < kFrames; ++frame) world.Frame();
  }
  // The Time column is the time of 1,000 frames: its milliseconds are the
  // microseconds of one frame.
  const double frames = static_cast<double>(state.iterations()) * kFrames;
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["new_paths_per_frame"] = static_cast<double>(world.newPaths) / frames;
  state.counters["creatures"] = static_cast<double>(world.creatures.size());
}
BENCHMARK(BM_WorldStep)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
