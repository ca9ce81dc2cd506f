// Level changes of the generator map on the default media: the staged
// media folder's object configuration, the content library's classes and
// the player "Tollan", with the recording render device and no audio
// device. A level change is the frame on which the map unloads the old
// level and generates and populates the new one (MvRogueMap::Step with the
// changing-level flag set); level 1 is the new game's map being made.
//
//   BM_LevelChanges/d    a game at difficulty d from level 1 down to 80,
//                        on 20 seeds: every change timed in the thread's
//                        own CPU time (which a busy machine inflates far
//                        less than the wall clock). cpu_worst_ms is the
//                        slowest change of them all (at cpu_worst_level,
//                        seed cpu_worst_seed), cpu_median_ms the median
//                        change; the worst change per difficulty is also
//                        printed as a line of its own at the end. mean_ms,
//                        worst_level_ms (the largest of the levels' medians)
//                        and slowest_ms are the wall clock.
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
#include <cstdio>
#include <vector>

#include "ContentBenchWorld.h"

namespace {

using contentbench::BenchRogueMap;
using contentbench::World;

const unsigned kLastLevel = 80;

double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The worst change per difficulty, printed after the benchmarks' table.
struct WorstChange {
  double cpuMs = -1.0;
  double medianCpuMs = 0.0;
  unsigned level = 0;
  unsigned seed = 0;
};
WorstChange gWorst[4];

void BM_LevelChanges(benchmark::State& state) {
  World world;
  const int difficulty = static_cast<int>(state.range(0));
  const unsigned runs = 20;
  std::vector<std::vector<double>> perLevel(kLastLevel + 1);
  std::vector<double> cpu;
  WorstChange worst;
  for (auto _ : state) {
    for (unsigned run = 0; run < runs; ++run) {
      if (!world.NewGame(difficulty, run)) {
        state.SkipWithError("the generator map could not be created");
        return;
      }
      perLevel[1].push_back(world.lastMs);
      for (unsigned level = 1; level <= kLastLevel; ++level) {
        if (level > 1) perLevel[level].push_back(world.ChangeTo(level, run));
        cpu.push_back(world.lastCpuMs);
        if (world.lastCpuMs > worst.cpuMs) {
          worst.cpuMs = world.lastCpuMs;
          worst.level = level;
          worst.seed = run;
        }
      }
    }
  }
  double sum = 0.0;
  double slowest = 0.0;
  double worstMedian = 0.0;
  unsigned worstLevel = 0;
  size_t count = 0;
  for (unsigned level = 1; level <= kLastLevel; ++level) {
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
  worst.medianCpuMs = Median(cpu);
  if (difficulty >= 0 && difficulty < 4) gWorst[difficulty] = worst;
  state.counters["cpu_median_ms"] = worst.medianCpuMs;
  state.counters["cpu_worst_ms"] = worst.cpuMs;
  state.counters["cpu_worst_level"] = worst.level;
  state.counters["cpu_worst_seed"] = worst.seed;
  state.counters["mean_ms"] = count ? sum / static_cast<double>(count) : 0.0;
  state.counters["worst_level_ms"] = worstMedian;
  state.counters["worst_level"] = worstLevel;
  state.counters["slowest_ms"] = slowest;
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

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The figure a level change is held to: its worst CPU time per difficulty.
  for (int difficulty = 0; difficulty < 4; ++difficulty) {
    const WorstChange& worst = gWorst[difficulty];
    if (worst.cpuMs < 0.0) continue;
    std::printf(
        "Level changes 1-80, difficulty %d, 20 seeds: worst %.2f ms CPU (level %u, seed %u), median %.2f ms CPU\n",
        difficulty, worst.cpuMs, worst.level, worst.seed, worst.medianCpuMs);
  }
  return 0;
}
