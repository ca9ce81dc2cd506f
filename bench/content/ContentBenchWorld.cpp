/*
 * Swaps the engine's media folder and config for the benchmark's own, and installs a render
 * device, a script daemon and the game through scoped holders that World owns; the destructor
 * restores them in reverse order. NewGame and ChangeTo store SeedOf's result in gSeed before they
 * run CreateMap or a single Step. The generator reads that seed through NextSeed, which the
 * constructor installs as the rogue seed source. Both calls record the wall-clock time and this
 * thread's CPU time. ChangeTo needs a map from an earlier NewGame.
 */
#include "ContentBenchWorld.h"

#include <chrono>
#include <ctime>

#include "game/world/MvKRNPlayer.h"

namespace contentbench {

MV_IMPLEMENT_SPAWNABLE(BenchRogueMap, MvRogueMap)

namespace {

// The seed of the next level Init generates.
unsigned gSeed = 1;
// Passed as a function pointer, so the generator reads gSeed at the moment it generates, not when
// the source is installed.
unsigned NextSeed() { return gSeed; }

}  // namespace

// For example, level 1 of run 0 gives 104729 + 17 = 104746; unsigned arithmetic wraps instead of
// overflowing.
unsigned SeedOf(unsigned level, unsigned run) { return 7919u * run + 104729u * level + 17u; }

MvActor* BenchGame::GetPlayer() {
  MvMap* world = Map();
  if (!world) return nullptr;
  // Scans every object id and returns the first valid object that casts to the player type, or
  // null if none does.
  for (int id = 0; id < world->NumObjects(); ++id) {
    MvGameObj* object = world->GetObject(id);
    if (!object || !object->IsValid()) continue;
    if (MvKRNPlayer* player = static_cast<MvKRNPlayer*>(object->SafeCast(&MvKRNPlayer::Type))) return player;
  }
  return nullptr;
}

World::World() {
  // Saved so that the destructor can restore it.
  previousMedia = Engine().getMediaDir();
  Engine().setMediaDir(MvStringT<char>(MV_STAGED_MEDIA_DIR));
  previousConfig = Engine().GetConfig();
  Engine().SetConfig(&config);
  // Set only after SetConfig, so the engine already points at this cache.
  config.SetString("KRN", "PlayerTypes", "Tollan");
  useRender = new mvtest::ScopedEngineRender(&device);
  device.Init();
  useScript = new worldtest::ScopedEngineSlot<MvScriptDaemon>(worldtest::WorldEngineSlots::ScriptSlot(), &script);
  useApp = new mvtest::ScopedEngineApp(&game);
  game.SetMapType(MvStringT<char>("BenchRogueMap"));
  // Installed last; the destructor removes it first.
  mvSetRogueSeedSource(&NextSeed);
}

World::~World() {
  mvSetRogueSeedSource(nullptr);
  game.Destroy();
  delete useApp;
  delete useScript;
  device.Exit();
  delete useRender;
  Engine().SetConfig(previousConfig);
  Engine().setMediaDir(previousMedia);
}

BenchRogueMap* World::NewGame(int difficulty, unsigned run) {
  game.setDifficulty(difficulty);
  // Must precede CreateMap, which reads the seed through NextSeed.
  gSeed = SeedOf(1, run);
  const double cpuStart = ThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  game.CreateMap();
  const auto end = std::chrono::steady_clock::now();
  lastCpuMs = ThreadCpuMs() - cpuStart;
  lastMs = std::chrono::duration<double, std::milli>(end - start).count();
  return Map();
}

BenchRogueMap* World::Map() {
  MvMap* map = game.Map();
  // Null when there is no map or the map is not a BenchRogueMap.
  return map ? static_cast<BenchRogueMap*>(map->SafeCast(&BenchRogueMap::Type)) : nullptr;
}

double World::ChangeTo(unsigned level, unsigned run) {
  // Dereferenced below without a check, so NewGame must have made a map first.
  BenchRogueMap* map = Map();
  gSeed = SeedOf(level, run);
  map->RequestLevel(level);
  const double cpuStart = ThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  // One 1/60 s step carries out the change that RequestLevel marked.
  map->Step(1.0f / 60.0f);
  const auto end = std::chrono::steady_clock::now();
  lastCpuMs = ThreadCpuMs() - cpuStart;
  lastMs = std::chrono::duration<double, std::milli>(end - start).count();
  return lastMs;
}

double World::ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  // For example, 2 s and 500000000 ns give 2500 ms.
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace contentbench
