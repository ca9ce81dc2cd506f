// Loads arbitrary bytes as a save game into the real game while a player
// plays: the game libraries, both plug-ins on their headless outputs and the
// default media of the staged run-time tree (tests/support/RealGame.h). A
// refused load must leave the running game exactly as it was (objects and
// their count, the player's position, health, pack and kills, the level,
// the state and the modal control, the minimap); an accepted one must play
// some frames, after which the game's own save still loads.
//
// The seeds (corpus/loadgame) are saves the game wrote itself on several
// levels, made by the save tests: MV_WRITE_SAVE_SEEDS=<folder> with
// test_saves --gtest_filter='*OwnSaves*' writes them again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "game/frontend/MvKRNGame.h"
#include "fuzz/FuzzSupport.h"
#include "support/RealGame.h"

namespace {

MvKRNGame* gGame = nullptr;
std::string gTree;

// The path of a save below the tree's media folder, as the game names it.
const char kInput[] = "Media\\Saves\\input.gin";
const char kGood[] = "Media\\Saves\\good.gin";

void WriteSave(const uint8_t* data, size_t size) {
  const std::string path = gTree + "/Media/Saves/input.gin";
  FILE* file = std::fopen(path.c_str(), "wb");
  fuzz::Require(file != nullptr && (size == 0 || std::fwrite(data, 1, size, file) == size) && std::fclose(file) == 0,
                "the save can be written");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No display and no sound card.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  gTree = fuzz::Folder() + "/tree";
  fuzz::Require(mvtest::CopyStagedTree(MV_STAGE_DIR, gTree), "the staged tree can be copied");
  gGame = mvtest::StartRealGame(gTree);
  fuzz::Require(gGame != nullptr, "the game starts");
  // The game's log on in binary mode: the state of a text-mode stream lives
  // where the leak checker between inputs cannot see it.
  fuzz::Require(GLog.Open("log.txt", 0x1001010), "the log opens");
  fuzz::Require(mvtest::FixLevelSeed(7), "the content library has a seed hook");
  fuzz::Require(mvtest::PlayNewGame(1), "a new game plays level 1");
  fuzz::Require(gGame->SaveGame(MvStringT<char>("Saves\\good.gin")), "the game saves");
  fuzz::Require(mvtest::PlayLevel(2), "the game plays level 2");
  // The copied tree goes at exit, before the private folder.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gTree, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteSave(data, size);
  const mvtest::GameSnapshot before = mvtest::SnapshotGame();
  if (!gGame->LoadGame(MvStringT<char>(kInput))) {
    const std::string difference = before.Difference(mvtest::SnapshotGame());
    if (!difference.empty()) std::fprintf(stderr, "changed: %s\n", difference.c_str());
    fuzz::Require(difference.empty(), "a refused save leaves the running game as it was");
    return 0;
  }
  // The loaded level is made (on the first frame of play) and played.
  gGame->ChangeToState(MvStringT<char>("MvKRNGameStatePlaying"));
  for (int frame = 0; frame < 2; ++frame) mvtest::RealFrame();
  fuzz::Require(gGame->LoadGame(MvStringT<char>(kGood)), "the game's own save loads after an accepted one");
  return 0;
}
