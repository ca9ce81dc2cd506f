// Saves of the real game while a player plays. Damaged and hostile ones
// are refused with their error line, and nothing of the running game
// changes (objects and their count, the player's position, health,
// inventory and kill count, the level, the state and the modal control);
// the good save the game itself wrote still loads afterwards. Saves that do
// not fit in the save folder are refused, the old save kept. The game's
// own saves of several levels, kept as the seeds of the save fuzz target,
// load and play their levels.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "core/MvARGB.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "support/ChildProcess.h"
#include "support/RealGame.h"
#include "support/SmallFileSystem.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
typedef MvStringT<char> Str;
typedef std::vector<char> Bytes;

// Loading the real game's saves under the sanitizers takes longer than
// an engine test's child is given.
constexpr unsigned kChildTimeLimitSeconds = 180;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The archive form of a string: its length as int32, the characters and a
// zero byte.
Bytes Stored(const std::string& text) {
  Bytes bytes(4);
  const int32_t length = static_cast<int32_t>(text.size());
  std::memcpy(bytes.data(), &length, 4);
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back('\0');
  return bytes;
}

// The save with the first stored string equal to from replaced by to;
// empty when from is not stored.
Bytes Renamed(const Bytes& save, const std::string& from, const std::string& to) {
  const Bytes old = Stored(from);
  const auto at = std::search(save.begin(), save.end(), old.begin(), old.end());
  if (at == save.end()) return Bytes();
  Bytes result(save.begin(), at);
  const Bytes replacement = Stored(to);
  result.insert(result.end(), replacement.begin(), replacement.end());
  result.insert(result.end(), at + static_cast<std::ptrdiff_t>(old.size()), save.end());
  return result;
}

int LogCount(const std::string& text) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

class RealGameSaves : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()));
  }

  // In the child: the game started, a new game on level 1, the staircase's
  // "go down" answered (level 2, the automatic save written) and level 2
  // played with its player. The bytes of that save.
  Bytes PlayToTheLevel2Autosave() {
    MvKRNGame* game = mvtest::StartRealGame(temp.Path());
    EXPECT_NE(game, nullptr);
    if (!game) return Bytes();
    EXPECT_TRUE(mvtest::FixLevelSeed(7));
    EXPECT_TRUE(mvtest::PlayNewGame(1));
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    EXPECT_TRUE(mvtest::PlayLevel(2));
    return ReadBytes(SavePath("autosave.gin"));
  }

  fs::path SavePath(const std::string& name) const { return fs::path(temp.Path()) / "Media" / "Saves" / name; }

  mvtest::TempFolder temp{"mv_saves"};
};

// Where the configuration-file list of a saved dungeon map starts (its
// capacity field): right before the first file name the default media list.
size_t ConfigListAt(const Bytes& save) {
  const Bytes first = Stored("Config\\armour.cfg");
  const auto at = std::search(save.begin(), save.end(), first.begin(), first.end());
  return at == save.end() ? 0 : static_cast<size_t>(at - save.begin()) - 8;
}

int32_t IntAt(const Bytes& bytes, size_t at) {
  int32_t value = 0;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

// Where the saved level of a dungeon map lies: before the changing-level
// byte and the skipped-floor list (capacity, count, capacity entries) that
// precede the configuration-file list. 0 when the save does not fit.
size_t LevelAt(const Bytes& save, uint32_t level) {
  const size_t list = ConfigListAt(save);
  for (size_t skipped = 0; list > 0 && 8 + 4 * skipped + 5 <= list; ++skipped) {
    const size_t at = list - 8 - 4 * skipped;
    if (IntAt(save, at) != static_cast<int32_t>(skipped) || IntAt(save, at + 4) > static_cast<int32_t>(skipped)) {
      continue;
    }
    if (save[at - 1] > 1 || static_cast<uint32_t>(IntAt(save, at - 5)) != level) continue;
    return at - 5;
  }
  return 0;
}

Bytes WithInt(Bytes save, size_t at, uint32_t value) {
  std::memcpy(&save[at], &value, 4);
  return save;
}

// Where the configuration-file list of a saved dungeon map ends: the fill
// column, the floor and explored cell counters follow, then the seven
// generator values of the game's dungeon (room count, cavern count, room
// width, room height, room variance, cavern radius, cavern variance).
size_t ConfigListEnd(const Bytes& save) {
  const size_t at = ConfigListAt(save);
  const int32_t capacity = IntAt(save, at);
  size_t end = at + 8;
  for (int32_t i = 0; i < capacity; ++i) {
    const int32_t length = IntAt(save, end);
    end += 4 + (length > 0 ? static_cast<size_t>(length) + 1 : 0);
  }
  return end;
}

// Where the cell list of a saved dungeon map starts (its capacity and
// count, equal to width times height, then the cells, all of one size: the
// object list ends there) and where the grid's width lies (its height and
// scale follow), the last such place before the level at level (objects
// can hold the same pattern). Zeros when there is none.
struct GridPlace {
  size_t cells = 0;
  size_t width = 0;
};
GridPlace FindGrid(const Bytes& save, size_t level) {
  for (size_t at = level; level > 0 && at-- > 8;) {
    const int32_t width = IntAt(save, at);
    const int32_t height = IntAt(save, at + 4);
    if (width < 1 || width > 512 || height < 1 || height > 512) continue;
    const int32_t count = width * height;
    for (int32_t cellSize = 1; cellSize <= 64; ++cellSize) {
      const size_t cells = static_cast<size_t>(count) * static_cast<size_t>(cellSize) + 8;
      if (cells <= at && IntAt(save, at - cells) == count && IntAt(save, at - cells + 4) == count) {
        return GridPlace{at - cells, at};
      }
    }
  }
  return GridPlace();
}

// The save with one more skipped floor, at the cell index value, after the
// level (and the changing-level byte) at level.
Bytes WithSkippedFloor(const Bytes& save, size_t level, int32_t value) {
  const size_t at = level + 5;
  const int32_t capacity = IntAt(save, at);
  const int32_t count = IntAt(save, at + 4);
  Bytes list(8);
  const int32_t grown = count + 1;
  std::memcpy(&list[0], &grown, 4);
  std::memcpy(&list[4], &grown, 4);
  list.insert(list.end(), save.begin() + static_cast<std::ptrdiff_t>(at + 8),
              save.begin() + static_cast<std::ptrdiff_t>(at + 8 + 4 * static_cast<size_t>(count)));
  list.resize(list.size() + 4);
  std::memcpy(&list[list.size() - 4], &value, 4);
  Bytes result(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), list.begin(), list.end());
  result.insert(result.end(), save.begin() + static_cast<std::ptrdiff_t>(at + 8 + 4 * static_cast<size_t>(capacity)),
                save.end());
  return result;
}

// The save with an empty configuration-file list.
Bytes WithoutConfigList(const Bytes& save) {
  const size_t at = ConfigListAt(save);
  const size_t end = ConfigListEnd(save);
  Bytes result(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), 8, '\0');
  result.insert(result.end(), save.begin() + static_cast<std::ptrdiff_t>(end), save.end());
  return result;
}

// The saves the game wrote, changed as a damaged disk or a hostile hand
// would.
std::vector<std::pair<std::string, Bytes>> DamagedSaves(const Bytes& good, const Bytes& playing) {
  const size_t level = LevelAt(good, 2);
  const size_t grid = FindGrid(good, level).width;
  const size_t playingObjectsEnd = FindGrid(playing, LevelAt(playing, 2)).cells;
  if (level == 0 || grid == 0 || playingObjectsEnd == 0) return {};
  const size_t floorType = level - 4;  // the highest floor type comes right before
  const size_t counters = ConfigListEnd(good) + 4;
  const size_t generator = counters + 8;
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(good.size());
  std::vector<std::pair<std::string, Bytes>> saves = {
      {"header version 0", WithInt(good, 4, 0u)},
      {"header version -1", WithInt(good, 4, 0xFFFFFFFFu)},
      {"header version INT_MIN", WithInt(good, 4, 0x80000000u)},
      {"cut after the map class", Bytes(good.begin(), good.begin() + 30)},
      {"cut in the objects", Bytes(good.begin(), good.begin() + size / 4)},
      {"cut in the cells", Bytes(good.begin(), good.begin() + size / 2)},
      {"cut before its end", Bytes(good.begin(), good.end() - 1)},
      {"the player saved as the class MvPickup", Renamed(good, "Tollan", "MvPickup")},
      {"the player saved as the definition PickupDagger", Renamed(good, "Tollan", "PickupDagger")},
      {"the framework's map class", Renamed(good, "MvRogueMap", "MvKRNMap")},
      {"an empty configuration list", WithoutConfigList(good)},
      {"a configuration file that is not there", Renamed(good, "Config\\armour.cfg", "Config\\nosuch.cfg")},
      {"highest floor type 2147483647", WithInt(good, floorType, 2147483647u)},
      {"highest floor type 100000000", WithInt(good, floorType, 100000000u)},
      {"level 4294901760", WithInt(good, level, 4294901760u)},
      {"level 691024160", WithInt(good, level, 691024160u)},
      {"level 0", WithInt(good, level, 0u)},
      {"level 82, after the last", WithInt(good, level, 82u)},
      {"highest floor type -1", WithInt(good, floorType, 0xFFFFFFFFu)},
      {"grid scale 0", WithInt(good, grid + 8, 0u)},
      {"grid scale not a number", WithInt(good, grid + 8, 0x7FC00000u)},
      {"a skipped floor outside the grid", WithSkippedFloor(good, level, 1000000)},
      {"floor cells beyond the grid", WithInt(good, counters, 1000000u)},
      {"explored cells -1", WithInt(good, counters + 4, 0xFFFFFFFFu)},
      {"room count 2147483647", WithInt(good, generator, 2147483647u)},
      {"cavern count 501", WithInt(good, generator + 4, 501u)},
      {"room width 513", WithInt(good, generator + 8, 513u)},
      {"cavern variance 4294967295", WithInt(good, generator + 24, 4294967295u)},
      // Every object read, entities that were on the minimap among them,
      // torn down with the refused map.
      {"a save made in play cut before its end", Bytes(playing.begin(), playing.end() - 1)},
  };
  // Objects read up to a cut, entities that were on the minimap among them,
  // torn down as the object list fails.
  for (size_t eighth = 1; eighth < 8; ++eighth) {
    const std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(playingObjectsEnd * eighth / 8);
    saves.push_back({"a save made in play cut at " + std::to_string(eighth) + "/8 of its objects",
                     Bytes(playing.begin(), playing.begin() + cut)});
  }
  return saves;
}

// Each damaged save is refused with one error line, from the load menu of a
// game whose player plays level 2 (with kills made, health lost and a hint
// dialog up), and leaves the running game exactly as it was, also a frame
// later; the good save loads after them all. playing is a save made in
// play on the running level.
void LoadDamagedSaves(const Bytes& good, const Bytes& playing, const fs::path& saves) {
  const auto damaged = DamagedSaves(good, playing);
  ASSERT_FALSE(damaged.empty()) << "the save's level or grid was not found";
  MvKRNGame* game = static_cast<MvKRNGame*>(Engine().App());
  game->ChangeToState(Str("MvKRNGameStateLoadGameMenu"));
  mvtest::RealFrame();
  // Nothing of this is where a new level or a new player would put it:
  // kills made, health lost, a hint dialog up.
  MvKRNPlayer* player = mvtest::RunningPlayer();
  ASSERT_NE(player, nullptr);
  player->TargetKilled(Str("Rat"));
  player->TargetKilled(Str("Rat"));
  ASSERT_GT(player->GetHealth(), 5);
  player->SetHealth(player->GetHealth() - 5);
  game->ShowHint(Str("HintDropItem"));
  ASSERT_NE(Engine().GUI()->GetModalControl(), nullptr);
  mvtest::RealFrame();
  for (const auto& save : damaged) {
    SCOPED_TRACE(save.first);
    ASSERT_FALSE(save.second.empty());
    WriteBytes(saves / "bad.gin", save.second);
    const mvtest::GameSnapshot before = mvtest::SnapshotGame();
    ASSERT_TRUE(before.hasPlayer);
    const int errors = LogCount("ERROR: Cannot load");
    EXPECT_FALSE(game->LoadGame(Str("Media\\Saves\\bad.gin")));
    EXPECT_EQ(LogCount("ERROR: Cannot load"), errors + 1);
    EXPECT_EQ(before.Difference(mvtest::SnapshotGame()), "");
    mvtest::RealFrame();
    EXPECT_EQ(before.Difference(mvtest::SnapshotGame()), "");
  }
  EXPECT_TRUE(game->LoadGame(Str("Media\\Saves\\autosave.gin")));
  EXPECT_TRUE(mvtest::PlayLevel(2));
}

TEST_F(RealGameSaves, RefusedSavesLeaveTheRunningGameAsItWas) {
  EXPECT_EQ(0, testsupport::RunBodyInChild([this] {
    const Bytes good = PlayToTheLevel2Autosave();
    ASSERT_GT(good.size(), 1000u);
    // Some frames of play draw the level's entities onto the minimap.
    for (int frame = 0; frame < 5; ++frame) mvtest::RealFrame();
    ASSERT_FALSE(mvtest::SnapshotGame().minimap.empty());
    ASSERT_TRUE(static_cast<MvKRNGame*>(Engine().App())->SaveGame(Str("Saves\\playing.gin")));
    const Bytes playing = ReadBytes(SavePath("playing.gin"));
    ASSERT_GT(playing.size(), 1000u);
    LoadDamagedSaves(good, playing, SavePath(""));
  }, kChildTimeLimitSeconds));
}

// The levels the seeds are saved on, each reached by the stairs (the
// automatic save), and the difficulty of the game.
const struct {
  unsigned level;
  int difficulty;
  const char* file;
} kSeeds[] = {{2, 0, "level02.gin"}, {3, 1, "level03.gin"}, {6, 1, "level06.gin"}};

// Writes the game's own saves of the seed levels into folder.
void WriteSeeds(const fs::path& saves, const fs::path& folder) {
  MvKRNGame* game = static_cast<MvKRNGame*>(Engine().App());
  for (const auto& seed : kSeeds) {
    SCOPED_TRACE(seed.file);
    ASSERT_TRUE(mvtest::PlayNewGame(seed.difficulty, seed.level - 1));
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    ASSERT_TRUE(mvtest::PlayLevel(seed.level));
    WriteBytes(folder / seed.file, ReadBytes(saves / "autosave.gin"));
  }
}

// The seeds load into the running game and play their levels with the
// pack they were saved with.
void LoadSeeds(const fs::path& saves, const fs::path& folder) {
  MvKRNGame* game = static_cast<MvKRNGame*>(Engine().App());
  for (const auto& seed : kSeeds) {
    SCOPED_TRACE(seed.file);
    const Bytes bytes = ReadBytes(folder / seed.file);
    ASSERT_GT(bytes.size(), 1000u);
    WriteBytes(saves / seed.file, bytes);
    EXPECT_TRUE(game->LoadGame(Str("Media\\Saves\\") + Str(seed.file)));
    EXPECT_EQ(game->getDifficulty(), seed.difficulty);
    EXPECT_TRUE(mvtest::PlayLevel(seed.level));
    MvKRNPlayer* player = mvtest::RunningPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_GT(player->Inventory().GetNumItemsOfType(Str("OilFlask")) + player->Inventory().GetNumItemsOfType(Str("Dagger")), 0);
  }
}

// Saving the real game into a save folder that is full, or has room for
// all of the save but its last piece (a small file system of its own, with
// one page more each time until the save fits): every save that does not
// fit is refused with a line, the previous save byte for byte and no new
// file beside it; the one that fits replaces it. The last piece is written
// only as the file is closed, so the save just before it fits is one whose
// close fails. Then the automatic save on the staircase into the full
// folder is refused too, and the game goes on down to the next level.
TEST_F(RealGameSaves, SavesThatDoNotFitAreRefusedAndPlayGoesOn) {
  const fs::path saves = fs::path(temp.Path()) / "Media" / "Saves";
  fs::create_directories(saves);
  mvtest::SmallFileSystem disk(saves.string(), 1024 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    const auto ExpectOnly = [&](const Bytes& save) {
      EXPECT_EQ(ReadBytes(saves / "autosave.gin"), save);
      std::vector<std::string> names;
      for (const auto& entry : fs::directory_iterator(saves)) names.push_back(entry.path().filename().string());
      std::sort(names.begin(), names.end());
      EXPECT_EQ(names, (std::vector<std::string>{".filler", "autosave.gin"}));
    };
    Bytes kept = PlayToTheLevel2Autosave();
    ASSERT_GT(kept.size(), 1000u);
    MvKRNGame* game = static_cast<MvKRNGame*>(Engine().App());
    const size_t kPage = 4096;
    size_t pages = 0;
    for (; pages < 64; ++pages) {
      SCOPED_TRACE("room for " + std::to_string(pages) + " pages");
      ASSERT_TRUE(disk.Fill(pages * kPage));
      if (game->SaveGame(Str("Saves\\autosave.gin"))) break;
      ExpectOnly(kept);
      EXPECT_EQ(static_cast<int>(pages) + 1, LogCount("ERROR: Failed to write save game "));
    }
    const Bytes saved = ReadBytes(saves / "autosave.gin");
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(pages, (saved.size() + kPage - 1) / kPage) << "the save fitted in fewer pages than it needs";
    ExpectOnly(saved);

    ASSERT_TRUE(disk.Fill());
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    EXPECT_TRUE(mvtest::PlayLevel(3));
    ExpectOnly(saved);
    EXPECT_EQ(1, LogCount("ERROR: The game could not be saved as Saves\\autosave.gin"));
  }, kChildTimeLimitSeconds));
}

// The player's display's messages that say the game was not saved and are
// on screen.
std::vector<MvKRNPlayerMsg> NotSavedShown() {
  std::vector<MvKRNPlayerMsg> shown;
  MvKRNPlayer* player = mvtest::RunningPlayer();
  MvKRNPlayerHUD* display = player ? player->GetPlayerHUD() : nullptr;
  if (!display) return shown;
  for (int i = 0; i < display->GetMessages().GetCount(); ++i) {
    const MvKRNPlayerMsg& message = display->GetMessages()[i];
    if (message.text == Str(MvKRNHUD::kNotSavedMessage) && message.time > 0.0f) shown.push_back(message);
  }
  return shown;
}

// Each save of the game that fails (the staircase's automatic save, the
// world-complete question's "Continue" and its save panel's "Save") is
// told to the player, not only logged: a red message of the player's
// display for its full five seconds, also while the message of the last
// failure still shows. It is still on screen when the next level comes up.
// A save that works says nothing.
TEST_F(RealGameSaves, EverySaveThatFailsIsToldToThePlayer) {
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    ASSERT_GT(PlayToTheLevel2Autosave().size(), 1000u);
    EXPECT_TRUE(NotSavedShown().empty());
    // The save folder is a file: nothing can be saved in it.
    const fs::path saves = fs::path(temp.Path()) / "Media" / "Saves";
    fs::remove_all(saves);
    std::ofstream(saves) << "not a folder";
    MvKRNGame* game = static_cast<MvKRNGame*>(Engine().App());
    const char* const answers[] = {"DialogNextLevel", "InterludeMenuAutosave", "InterludeMenuSaveSave"};
    int failures = 0;
    for (const char* answer : answers) {
      SCOPED_TRACE(answer);
      game->GetHUD()->ControlLeftClicked(Str(answer));
      EXPECT_EQ(++failures, LogCount("ERROR: The game could not be saved as Saves\\autosave.gin"));
      std::vector<MvKRNPlayerMsg> shown = NotSavedShown();
      ASSERT_EQ(1u, shown.size());
      EXPECT_FLOAT_EQ(shown[0].time, 5.0f);
      EXPECT_EQ(shown[0].colour.GetDWORD(), MvARGB(200, 255, 0, 0).GetDWORD());
      if (std::string(answer) == "DialogNextLevel") {
        ASSERT_TRUE(mvtest::PlayLevel(3));
        EXPECT_EQ(1u, NotSavedShown().size()) << "the message is gone before play on the next level";
      }
      for (int frame = 0; frame < 10; ++frame) mvtest::RealFrame();
      for (const MvKRNPlayerMsg& message : NotSavedShown()) EXPECT_LT(message.time, 5.0f);
    }
    EXPECT_TRUE(fs::is_regular_file(saves));
  }, kChildTimeLimitSeconds));
}

TEST_F(RealGameSaves, TheGamesOwnSavesOfSeveralLevelsLoad) {
  const char* writeTo = std::getenv("MV_WRITE_SAVE_SEEDS");
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    ASSERT_NE(mvtest::StartRealGame(temp.Path()), nullptr);
    ASSERT_TRUE(mvtest::FixLevelSeed(7));
    if (writeTo) {
      WriteSeeds(SavePath(""), writeTo);
    } else {
      ASSERT_TRUE(mvtest::PlayNewGame(1));
      LoadSeeds(SavePath(""), MV_SAVE_SEEDS_DIR);
    }
  }, kChildTimeLimitSeconds));
}

}  // namespace
