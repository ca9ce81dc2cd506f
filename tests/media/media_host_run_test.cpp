// The real game, headless, on the default media: a copy of the staged
// run-time tree (host, libraries, plug-ins, Media) runs a fixed number of
// frames with debug lines on, once as shipped and once straight into the
// main menu, and its log names no texture, sound, font, configuration
// file, definition or configuration value that could not be read; then on
// a main.cfg that is missing or empty; then on a main.cfg that is a named
// pipe (refused with a line instead of hanging the start) and with a full
// configuration folder at exit (main.cfg kept as it was, with a line).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "support/HostProcess.h"
#include "support/SmallFileSystem.h"
#include "support/TempFolder.h"


namespace {

namespace fs = std::filesystem;

std::vector<std::string> ReadLines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& each : lines) {
    if (each == line) return true;
  }
  return false;
}

// Runs the host of the copied tree with the given arguments from the tree's
// root; its exit code, -1 when it did not end normally or (with a time
// limit) was killed after it.
int RunHost(const fs::path& root, const std::vector<std::string>& arguments, unsigned timeLimitSeconds = 0) {
  return mvtest::RunHostProcess((root / "bin" / "morvane").string(), root.string(), arguments,
                                MV_LSAN_SUPPRESSIONS, timeLimitSeconds);
}

// Lines of a log that name something the game could not read: textures,
// fonts, game libraries and object configuration files that fail to load;
// sounds that fail to load; missing width tables; definitions and mutators
// that are not defined; configuration values that are malformed or too
// long; class names (application, states, definitions) nobody registered.
::testing::AssertionResult NothingMissing(const std::vector<std::string>& log) {
  const char* const missing[] = {"Failed to load",
                                 "AUDIO: Failed to prepare audio",
                                 "glyphs use their full cell width",
                                 "Failed to spawn",
                                 "is not a number",
                                 "cut to",
                                 "needs four entries",
                                 "is longer than",
                                 "Spawn definition name too long",
                                 "is not registered"};
  for (const std::string& line : log) {
    for (const char* text : missing) {
      if (line.find(text) != std::string::npos) return ::testing::AssertionFailure() << line;
    }
  }
  return ::testing::AssertionSuccess();
}

class MediaHostRun : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    std::error_code error;
    // bin/Media is a link to the media folder beside bin/: copied as a link.
    fs::copy(MV_STAGE_DIR, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    ASSERT_FALSE(error) << error.message();
    fs::remove(root / "bin" / "log.txt", error);
  }

  // Runs the game in its default media folder "Media" with debug lines for
  // the given number of frames; the lines of its log.
  std::vector<std::string> Run(int frames) {
    std::error_code error;
    fs::remove(root / "bin" / "log.txt", error);
    EXPECT_EQ(0, RunHost(root, {"--debug", "--frames", std::to_string(frames)}));
    return ReadLines(root / "bin" / "log.txt");
  }

  mvtest::TempFolder temp{"mv_media_run"};
  const fs::path root{temp.Path()};
};

TEST_F(MediaHostRun, DefaultMediaLeaveNothingMissingInTheLog) {
  const std::vector<std::string> log = Run(200);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Contains(log, "AUDIO: Loaded Media\\Sounds\\error.wav"));
  EXPECT_TRUE(Contains(log, "Engine: Loaded lib brannock"));
  EXPECT_TRUE(Contains(log, "Connected to game: Brannock"));
  EXPECT_TRUE(Contains(log, "Exit granted"));
  // The default font of main.cfg was made an effect (listed at exit).
  int fontEffects = 0;
  for (const std::string& line : log) {
    const bool listed = line.rfind("Hash ", 0) == 0;
    if (listed && line.find(": FX_Fonts\\fontVanilla.tga, IDX ") != std::string::npos) ++fontEffects;
  }
  EXPECT_EQ(1, fontEffects);
  EXPECT_TRUE(NothingMissing(log));
}

TEST_F(MediaHostRun, MainMenuWithoutTheIntroLeavesNothingMissingInTheLog) {
  // The same media with the intro switched off: the game starts in the
  // main menu, which plays its music.
  const fs::path config = root / "Media" / "Config" / "main.cfg";
  std::vector<std::string> lines = ReadLines(config);
  int switched = 0;
  for (std::string& line : lines) {
    if (line == "ShowIntro=1") {
      line = "ShowIntro=0";
      ++switched;
    }
  }
  ASSERT_EQ(1, switched);
  {
    std::ofstream out(config, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }
  const std::vector<std::string> log = Run(30);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(Contains(log, "AUDIO: Loaded Media\\Sounds\\music\\loop03.wav"));
  EXPECT_TRUE(Contains(log, "Exit granted"));
  EXPECT_TRUE(NothingMissing(log));
}

// A main.cfg that is missing or empty: the game starts on what a missing
// file gives (a recreated file names the game's library and a font that is
// found), and the file holds those settings afterwards. A start that failed
// (here for want of the render plug-in) writes back settings on which the
// game, its plug-in back, starts again.
struct BrokenConfig {
  const char* what;
  bool missing;
  bool withoutRenderer;
};

void PrintTo(const BrokenConfig& config, std::ostream* out) { *out << config.what; }

class MediaHostConfig : public MediaHostRun, public ::testing::WithParamInterface<BrokenConfig> {
protected:
  // Runs the game for a few frames; its exit code and log.
  int Start(std::vector<std::string>& log) {
    std::error_code error;
    fs::remove(root / "bin" / "log.txt", error);
    const int code = RunHost(root, {"--debug", "--frames", "30"});
    log = ReadLines(root / "bin" / "log.txt");
    return code;
  }
};

TEST_P(MediaHostConfig, StartsAndWritesBackWhatStartsAgain) {
  const BrokenConfig& c = GetParam();
  const fs::path config = root / "Media" / "Config" / "main.cfg";
  const fs::path renderer = root / "drivers" / "plug-ins" / "DxRender.so";
  const fs::path aside = root / "DxRender.so";
  if (c.missing) {
    fs::remove(config);
  } else {
    std::ofstream(config, std::ios::binary | std::ios::trunc);
  }
  if (c.withoutRenderer) fs::rename(renderer, aside);

  std::vector<std::string> log;
  const int first = Start(log);
  if (c.withoutRenderer) {
    EXPECT_NE(0, first);
    EXPECT_TRUE(Contains(log, "ERROR: Failed to initiate Render device"));
    fs::rename(aside, renderer);
  } else {
    EXPECT_EQ(0, first);
    EXPECT_TRUE(Contains(log, "Engine: Loaded lib brannock"));
    EXPECT_TRUE(NothingMissing(log));
  }
  const std::vector<std::string> written = ReadLines(config);
  for (const char* line : {"Libs=brannock", "Device=DxRender", "Device=AlAudio", "DefaultFont=Fonts\\fontVanilla.tga",
                           "PlayerTypes=Tollan", "AppType=MvKRNGame"}) {
    EXPECT_TRUE(Contains(written, line)) << line;
  }

  if (!c.withoutRenderer) return;
  EXPECT_EQ(0, Start(log));
  EXPECT_TRUE(Contains(log, "Engine: Loaded lib brannock"));
  EXPECT_TRUE(Contains(log, "Connected to game: Brannock"));
  EXPECT_TRUE(NothingMissing(log));
}

INSTANTIATE_TEST_SUITE_P(
    BrokenMainCfg, MediaHostConfig,
    ::testing::Values(BrokenConfig{"Missing", true, false}, BrokenConfig{"Empty", false, false},
                      BrokenConfig{"EmptyWithoutTheRenderPlugin", false, true}),
    [](const ::testing::TestParamInfo<BrokenConfig>& info) { return std::string(info.param.what); });

// Far more than a start and a few frames take under the sanitizers on a busy
// machine; a host still running then is taken to hang.
const unsigned kHostTimeLimitSeconds = 300;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MediaHostFiles : public MediaHostRun {
protected:
  // Runs the game for a few frames; its exit code, -1 when it did not end
  // (killed after the time limit) or not normally.
  int RunWithin() { return RunHost(root, {"--frames", "30"}, kHostTimeLimitSeconds); }

  // Log lines that contain text.
  int LogCount(const std::string& text) const {
    int count = 0;
    for (const std::string& line : ReadLines(root / "bin" / "log.txt")) count += line.find(text) != std::string::npos;
    return count;
  }

  const fs::path config{root / "Media" / "Config"};
};

TEST_F(MediaHostFiles, ANamedPipeAsMainCfgIsRefusedInsteadOfHangingTheStart) {
  ASSERT_TRUE(fs::remove(config / "main.cfg"));
  ASSERT_EQ(mkfifo((config / "main.cfg").c_str(), 0644), 0);
  EXPECT_NE(RunWithin(), -1) << "the host did not end";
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

  EXPECT_EQ(RunWithin(), 0);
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
