// Saves whose lengths and counts lie, on sparse files: the game's own save
// up to the lying field, then a hole that claims the rest (made with
// truncate at test time; the files take a few kilobytes on disk), loaded
// into the real game while a player plays. Each is refused with its error
// line and leaves the running game exactly as it was, also a frame later;
// the game's own save loads afterwards. The loads run with the address
// space capped a little above what the game maps at the time, as on a
// machine with little memory left: a reader that reserved what a count
// claims instead of what the data read fills fails its allocation there,
// which ended the game before.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNGame.h"
#include "support/ChildProcess.h"
#include "support/RealGame.h"
#include "support/SparseSaves.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
typedef MvStringT<char> Str;
typedef std::vector<char> Bytes;

// Loading the real game's saves under the sanitizers takes longer than
// an engine test's child is given.
constexpr unsigned kChildTimeLimitSeconds = 180;

// What the game may map beyond what it maps before a load: far more than a
// refused load needs, far less than any lie below claims.
constexpr uint64_t kHeadroomBytes = 8u << 20;

Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int LogCount(const std::string& text) {
  std::ifstream in("log.txt");
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// What the process maps now (its address space), in bytes; 0 when unknown.
uint64_t MappedBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// For its lifetime, the process may map headroom bytes more than it maps
// now: a larger allocation fails, as on a machine with that much memory
// left. The sanitizers' reservations are mapped already and count in what
// is mapped now.
class MemoryHeadroom {
public:
  explicit MemoryHeadroom(uint64_t headroom) {
    const uint64_t mapped = MappedBytes();
    capped = mapped > 0 && getrlimit(RLIMIT_AS, &saved) == 0;
    if (!capped) return;
    rlimit cap = saved;
    cap.rlim_cur = static_cast<rlim_t>(mapped + headroom);
    if (saved.rlim_max != RLIM_INFINITY && cap.rlim_cur > saved.rlim_max) cap.rlim_cur = saved.rlim_max;
    capped = setrlimit(RLIMIT_AS, &cap) == 0;
  }
  ~MemoryHeadroom() {
    if (capped) setrlimit(RLIMIT_AS, &saved);
  }
  MemoryHeadroom(const MemoryHeadroom&) = delete;
  MemoryHeadroom& operator=(const MemoryHeadroom&) = delete;
  bool Capped() const { return capped; }

private:
  rlimit saved {};
  bool capped = false;
};

class SparseFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    ASSERT_TRUE(mvtest::CopyStagedTree(MV_STAGE_DIR, temp.Path()));
  }

  fs::path Saves() const { return fs::path(temp.Path()) / "Media" / "Saves"; }

  mvtest::TempFolder temp{"mv_sparse_files"};
};

TEST_F(SparseFiles, LyingCountsAreRefusedWithoutTheMemoryTheyClaim) {
  EXPECT_EQ(0, testsupport::RunBodyInChild([this] {
    MvKRNGame* game = mvtest::StartRealGame(temp.Path());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(mvtest::FixLevelSeed(7));
    ASSERT_TRUE(mvtest::PlayNewGame(1));
    game->GetHUD()->ControlLeftClicked(Str("DialogNextLevel"));
    ASSERT_TRUE(mvtest::PlayLevel(2));
    const Bytes good = ReadBytes(Saves() / "autosave.gin");
    ASSERT_GT(good.size(), 1000u);
    const std::vector<mvtest::SparseSave> lies = mvtest::LyingSaves(good);
    ASSERT_FALSE(lies.empty()) << "the saved object list was not found";
    // Loaded from the load menu, where frames change nothing of the level.
    game->ChangeToState(Str("MvKRNGameStateLoadGameMenu"));
    mvtest::RealFrame();

    const fs::path bad = Saves() / "bad.gin";
    for (const mvtest::SparseSave& lie : lies) {
      SCOPED_TRACE(lie.what);
      ASSERT_TRUE(mvtest::WriteSparseSave(bad, lie)) << "no sparse file of " << lie.size << " bytes";
      const mvtest::GameSnapshot before = mvtest::SnapshotGame();
      ASSERT_TRUE(before.hasPlayer);
      const int errors = LogCount("ERROR: Cannot load");
      const int lines = LogCount(lie.line);
      {
        MemoryHeadroom headroom(kHeadroomBytes);
        ASSERT_TRUE(headroom.Capped());
        EXPECT_FALSE(game->LoadGame(Str("Media\\Saves\\bad.gin")));
      }
      EXPECT_EQ(LogCount("ERROR: Cannot load"), errors + 1);
      EXPECT_GT(LogCount(lie.line), lines);
      EXPECT_EQ(before.Difference(mvtest::SnapshotGame()), "");
      mvtest::RealFrame();
      EXPECT_EQ(before.Difference(mvtest::SnapshotGame()), "");
    }
    fs::remove(bad);
    EXPECT_TRUE(game->LoadGame(Str("Media\\Saves\\autosave.gin")));
    EXPECT_TRUE(mvtest::PlayLevel(2));
  }, kChildTimeLimitSeconds));
}

// An object configuration file of a gigabyte, its sections followed by a
// hole: walking its sections, each lookup a rescan of the whole file, would
// hold the new game up for minutes. It is refused with a line, unread, and
// so is the new game, as for a missing file: a game without the file's
// objects would make saves that are refused.
TEST_F(SparseFiles, AnObjectConfigurationFileOfAGigabyteIsRefused) {
  const fs::path file = fs::path(temp.Path()) / "Media" / "Config" / "enemies.cfg";
  ASSERT_GT(fs::file_size(file), 0u);
  fs::resize_file(file, uintmax_t{1} << 30);
  EXPECT_EQ(0, testsupport::RunBodyInChild([this] {
    MvKRNGame* game = mvtest::StartRealGame(temp.Path());
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(mvtest::FixLevelSeed(7));
    EXPECT_FALSE(mvtest::PlayNewGame(1));
    EXPECT_EQ(game->Map(), nullptr);
    EXPECT_GE(LogCount("Config\\enemies.cfg holds more than 1048576 bytes"), 1);
    EXPECT_EQ(1, LogCount("ERROR: Cannot start a new game: the object configuration file Config\\enemies.cfg "
                          "cannot be read"));
  }, kChildTimeLimitSeconds));
}

}  // namespace
