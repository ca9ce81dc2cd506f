// The real game, headless, on a copy of the staged run-time tree, when its
// files cannot be read or written as usual: a named pipe in the place of
// main.cfg is refused with a line instead of hanging the start, and a full
// configuration folder at exit leaves main.cfg as it was, with a line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/HostProcess.h"
#include "support/SmallFileSystem.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// Far more than a start and a few frames take under the sanitizers on a busy
// machine; a host still running then is taken to hang.
const unsigned kHostTimeLimitSeconds = 300;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MediaHostFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    std::error_code error;
    // bin/Media is a link to the media folder beside bin/: copied as a link.
    fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    ASSERT_FALSE(error) << error.message();
    fs::remove(root / "bin" / "log.txt", error);
  }

  // Runs the game for a few frames; its exit code, -1 when it did not end
  // (killed after the time limit) or not normally.
  int Run() {
    return mvtest::RunHostProcess((root / "bin" / "morvane").string(), root.string(), {"--frames", "30"},
                                  MV_LSAN_SUPPRESSIONS, kHostTimeLimitSeconds);
  }

  // Log lines that contain text.
  int LogCount(const std::string& text) const {
    std::ifstream in(root / "bin" / "log.txt");
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  mvtest::TempFolder temp{"mv_media_files"};
  const fs::path root{temp.Path()};
  const fs::path config{root / "Media" / "Config"};
};

TEST_F(MediaHostFiles, ANamedPipeAsMainCfgIsRefusedInsteadOfHangingTheStart) {
  ASSERT_TRUE(fs::remove(config / "main.cfg"));
  ASSERT_EQ(mkfifo((config / "main.cfg").c_str(), 0644), 0);
  EXPECT_NE(Run(), -1) << "the host did not end";
  EXPECT_EQ(LogCount("Media\\Config\\main.cfg is not a regular file"), 1);
  EXPECT_TRUE(fs::is_fifo(config / "main.cfg"));
}

// The configuration folder on a small file system of its own, filled: the
// settings written back at exit do not fit. The game runs, and main.cfg
// stays byte for byte, with nothing beside it, and the log says so.
TEST_F(MediaHostFiles, AFullConfigurationFolderAtExitKeepsMainCfgAndSaysSo) {
  const fs::path aside = root / "Config.aside";
  fs::rename(config, aside);
  fs::create_directory(config);
  mvtest::SmallFileSystem disk(config.string());
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  std::error_code error;
  fs::copy(aside, config, fs::copy_options::recursive, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_TRUE(disk.Fill());
  const std::string before = ReadBytes(config / "main.cfg");
  ASSERT_FALSE(before.empty());

  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LogCount("Exit granted"), 1);
  EXPECT_EQ(ReadBytes(config / "main.cfg"), before);
  std::vector<std::string> extra;
  for (const auto& entry : fs::directory_iterator(config)) {
    const std::string name = entry.path().filename().string();
    if (!fs::exists(aside / name) && name != ".filler") extra.push_back(name);
  }
  EXPECT_EQ(extra, std::vector<std::string>{});
  EXPECT_EQ(LogCount("WARNING: Failed to write configuration file "), 1);
  EXPECT_EQ(LogCount("WARNING: Failed to write the configuration file"), 1);
}

}  // namespace
