// The player's saves stay the player's, through the real game's save: a
// save made read-only is never replaced, whoever runs the game; a save
// replaced keeps its owner and group where the game may set them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "game/frontend/MvKRNHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNPlayer.h"
#include "support/ChildProcess.h"
#include "support/RealGame.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
typedef MvStringT<char> Str;

// Starting the real game and making a level under the sanitizers on a busy
// machine takes well under this.
constexpr unsigned kChildTimeLimitSeconds = 300;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int LogCount(const std::string& text) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The player's display's messages that say the game was not saved and are
// on screen.
int NotSavedShown() {
  MvKRNPlayer* player = mvtest::RunningPlayer();
  MvKRNPlayerHUD* display = player ? player->GetPlayerHUD() : nullptr;
  int shown = 0;
  for (int i = 0; display && i < display->GetMessages().GetCount(); ++i) {
    const MvKRNPlayerMsg& message = display->GetMessages()[i];
    shown += message.text == Str(MvKRNHUD::kNotSavedMessage) && message.time > 0.0f ? 1 : 0;
  }
  return shown;
}

class KeptSaves : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()));
  }

  // In the child: the game started, a new game on level 1, the staircase's
  // "go down" answered (level 2, the automatic save written) and level 2
  // played with its player.
  MvKRNGame* PlayToTheLevel2Autosave() {
    MvKRNGame* game = mvtest::StartRealGame(temp.Path());
    EXPECT_NE(game, nullptr);
    if (!game) return nullptr;
    EXPECT_TRUE(mvtest::FixLevelSeed(7));
    EXPECT_TRUE(mvtest::PlayNewGame(1));
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    EXPECT_TRUE(mvtest::PlayLevel(2));
    EXPECT_TRUE(fs::is_regular_file(Saves() / "autosave.gin"));
    return game;
  }

  fs::path Saves() const { return fs::path(temp.Path()) / "Media" / "Saves"; }

  mvtest::TempFolder temp{"mv_kept_saves"};
};

// A save the player made read-only (no write bit at all) is not replaced by
// the staircase's automatic save over it, also when the game runs as root,
// whom the bits do not stop: the save is refused with a line naming the
// file and the on-screen message of a failed save, and the file stays byte
// for byte, with its mode, and nothing beside it. Play goes on to the next
// level. Once the player makes it writable again, the save replaces it.
TEST_F(KeptSaves, AReadOnlySaveIsNeverReplaced) {
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    MvKRNGame* game = PlayToTheLevel2Autosave();
    ASSERT_NE(game, nullptr);
    const fs::path save = Saves() / "autosave.gin";
    unsigned level = 2;
    int refusals = 0;
    for (const mode_t mode : {0444, 0400}) {
      SCOPED_TRACE(mode);
      ASSERT_EQ(0, chmod(save.c_str(), mode));
      const std::string kept = ReadBytes(save);
      game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
      EXPECT_EQ(++refusals, LogCount("ERROR: Media\\Saves\\autosave.gin is read-only: it is not replaced"));
      EXPECT_EQ(refusals, LogCount("ERROR: The game could not be saved as Saves\\autosave.gin"));
      EXPECT_EQ(1, NotSavedShown());
      EXPECT_TRUE(kept == ReadBytes(save)) << "the read-only save was replaced";
      struct stat info {};
      ASSERT_EQ(0, stat(save.c_str(), &info));
      EXPECT_EQ(mode, info.st_mode & 07777);
      EXPECT_EQ(Names(Saves()), std::vector<std::string>{"autosave.gin"});
      EXPECT_TRUE(mvtest::PlayLevel(++level));
    }
    ASSERT_EQ(0, chmod(save.c_str(), 0600));
    const std::string old = ReadBytes(save);
    EXPECT_TRUE(game->SaveGame(Str("Saves\\autosave.gin")));
    EXPECT_FALSE(old == ReadBytes(save)) << "the save made writable again was not replaced";
  }, kChildTimeLimitSeconds));
}

// A save replaced by a process that may set owners (root: as the test
// system runs) keeps the owner, the group and the mode the old one had,
// not the process's.
TEST_F(KeptSaves, AReplacedSaveKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only a process that may give files to others can keep another's owner";
  const uid_t owner = 4321;
  const gid_t group = 8765;
  EXPECT_EQ(0, testsupport::RunBodyInChild([&] {
    MvKRNGame* game = PlayToTheLevel2Autosave();
    ASSERT_NE(game, nullptr);
    const fs::path save = Saves() / "autosave.gin";
    ASSERT_EQ(0, chown(save.c_str(), owner, group));
    ASSERT_EQ(0, chmod(save.c_str(), 0640));
    struct stat before {};
    ASSERT_EQ(0, stat(save.c_str(), &before));
    EXPECT_TRUE(game->SaveGame(Str("Saves\\autosave.gin")));
    struct stat after {};
    ASSERT_EQ(0, stat(save.c_str(), &after));
    EXPECT_NE(before.st_ino, after.st_ino) << "the save was not replaced";
    EXPECT_EQ(owner, after.st_uid);
    EXPECT_EQ(group, after.st_gid);
    EXPECT_EQ(0640u, after.st_mode & 07777);
    EXPECT_EQ(Names(Saves()), std::vector<std::string>{"autosave.gin"});
  }, kChildTimeLimitSeconds));
}

}  // namespace
