// How long the real game takes to refuse each lying save of
// tests/support/SparseSaves.h (a few kilobytes on disk, a hole claiming the
// rest), against loading the save it wrote itself. The game runs headless
// on a copy of the staged run-time tree, plays level 2 of a seeded new game
// (writing the save) and loads from its load menu; one load per iteration.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "support/RealGame.h"
#include "support/SparseSaves.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
typedef MvStringT<char> Str;

MvKRNGame* gGame = nullptr;

void LoadOwnSave(benchmark::State& state) {
  for (auto _ : state) {
    if (!gGame->LoadGame(Str("Media\\Saves\\autosave.gin"))) state.SkipWithError("the game's own save was refused");
    // Back where the refused saves are loaded from.
    gGame->ChangeToState(Str("MvKRNGameStateLoadGameMenu"));
  }
}

void RefuseLyingSave(benchmark::State& state, std::string name) {
  for (auto _ : state) {
    if (gGame->LoadGame(Str(("Media\\Saves\\" + name).c_str()))) state.SkipWithError("a lying save was loaded");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // No display and no sound card.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  benchmark::Initialize(&argc, argv);
  mvtest::TempFolder temp("mv_bench_saves");
  if (!temp.Made() || !mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path())) return 1;
  gGame = mvtest::StartRealGame(temp.Path());
  if (!gGame || !mvtest::FixLevelSeed(7) || !mvtest::PlayNewGame(1)) return 1;
  gGame->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
  if (!mvtest::PlayLevel(2)) return 1;
  const fs::path saves = fs::path(temp.Path()) / "Media" / "Saves";
  std::ifstream in(saves / "autosave.gin", std::ios::binary);
  const std::vector<char> good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<mvtest::SparseSave> lies = mvtest::LyingSaves(good);
  if (lies.empty()) return 1;
  gGame->ChangeToState(Str("MvKRNGameStateLoadGameMenu"));
  mvtest::RealFrame();

  benchmark::RegisterBenchmark("LoadOwnSave", LoadOwnSave)->Unit(benchmark::kMillisecond);
  for (size_t i = 0; i < lies.size(); ++i) {
    const std::string name = "lie" + std::to_string(i) + ".gin";
    if (!mvtest::WriteSparseSave(saves / name, lies[i])) return 1;
    benchmark::RegisterBenchmark(("RefuseLyingSave/" + lies[i].what).c_str(), RefuseLyingSave, name)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
