// The real game, headless, on the default media: a copy of the staged
// run-time tree (host, libraries, plug-ins, Media) runs a fixed number of
// frames with debug lines on, once as shipped and once straight into the
// main menu, and its log names no texture, sound, font, configuration
// file, definition or configuration value that could not be read; then on
// a main.cfg that is missing or empty, one that can be read but not
// written, one that asks for a display size the device does not offer and
// one that is a named pipe (refused with a line instead of hanging the
// start); then with a full configuration folder at exit (main.cfg kept as
// it was, with a line); then with a named pipe as a library (refused with a
// line), a library cut short (refused with a line), a library whose
// dependency lies beside it (found there, or refused with a line when that
// is cut short) and a link as its log (never written through).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/CutLibrary.h"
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

int CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  int count = 0;
  for (const std::string& line : lines) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the first line "key=..." of a configuration file.
void SetLine(const fs::path& config, const std::string& key, const std::string& value) {
  std::vector<std::string> lines = ReadLines(config);
  bool set = false;
  for (std::string& line : lines) {
    if (!set && line.rfind(key + "=", 0) == 0) {
      line = key + "=" + value;
      set = true;
    }
  }
  ASSERT_TRUE(set) << key;
  std::ofstream out(config, std::ios::trunc);
  for (const std::string& line : lines) out << line << "\n";
}

// Runs the host of the copied tree with the given arguments from the tree's
// root, as this process's user or the one given; its exit code, -1 when it
// did not end normally or (with a time limit) was killed after it.
int RunHost(const fs::path& root, const std::vector<std::string>& arguments, uid_t user = mvtest::kSameUser,
            gid_t group = 0, unsigned timeLimitSeconds = 0) {
  // Another user reads the leak suppressions from the tree it owns: the
  // source folder may be closed to it.
  fs::path suppressions = MV_LSAN_SUPPRESSIONS;
  if (user != mvtest::kSameUser) {
    const fs::path copy = root / "lsan.supp";
    std::error_code error;
    fs::copy_file(suppressions, copy, fs::copy_options::overwrite_existing, error);
    if (error || lchown(copy.c_str(), user, group) != 0) return -1;
    suppressions = copy;
  }
  return mvtest::RunHostProcess((root / "bin" / "morvane").string(), root.string(), arguments, suppressions.string(),
                                user, group, timeLimitSeconds);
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

// Sets the immutable attribute of a file for as long as it lives (even
// root cannot then open the file for writing or replace it), and clears it
// again, so that the tree can be removed also when a test fails.
class ImmutableFile {
public:
  explicit ImmutableFile(const fs::path& file) : path(file) { made = SetFlag(true); }
  ~ImmutableFile() {
    if (made) SetFlag(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool Made() const { return made; }
  const std::string& Error() const { return error; }

private:
  bool SetFlag(bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done) error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return done;
  }

  fs::path path;
  bool made = false;
  std::string error;
};

// A main.cfg that can be read but not written: the game starts with its
// settings (its own title shows it), says once that changes are not kept,
// and leaves the file byte for byte as it was, though a write-back would
// have dropped its comment. As root, permission bits stop no write: the
// file is made immutable (skipped where the file system or the missing
// privilege does not allow it), or read-only for a user without
// privileges, as whom the game then runs; that variant runs everywhere.
// A file without any write bit is kept by the game itself, also when it
// runs as root, whom the bits do not stop: read-only for this process's
// own user, whoever that is.
enum class Unwritable { kImmutable, kReadOnlyForAUser, kReadOnlyForItsOwnUser };

class MediaHostUnwritableConfig : public MediaHostRun, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(MediaHostUnwritableConfig, StartsWithItsSettingsAndLeavesTheFile) {
  const fs::path config = root / "Media" / "Config" / "main.cfg";
  SetLine(config, "Title", "Unwritable");
  { std::ofstream(config, std::ios::app) << "# kept as written\n"; }
  const std::string before = ReadBytes(config);

  std::unique_ptr<ImmutableFile> immutable;
  uid_t user = mvtest::kSameUser;
  gid_t group = 0;
  if (GetParam() == Unwritable::kImmutable) {
    immutable = std::make_unique<ImmutableFile>(config);
    if (!immutable->Made()) GTEST_SKIP() << "cannot make a file immutable here: " << immutable->Error();
  } else {
    fs::permissions(config, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (GetParam() == Unwritable::kReadOnlyForAUser && geteuid() == 0) {
      // The unprivileged user owns the tree (it writes its log and saves
      // there) but may only read main.cfg.
      const passwd* nobody = getpwnam("nobody");
      user = nobody ? nobody->pw_uid : 65534;
      group = nobody ? nobody->pw_gid : 65534;
      ASSERT_EQ(0, lchown(root.c_str(), user, group));
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        ASSERT_EQ(0, lchown(entry.path().c_str(), user, group)) << entry.path();
      }
    }
  }

  EXPECT_EQ(0, RunHost(root, {"--debug", "--frames", "30"}, user, group));
  const std::vector<std::string> log = ReadLines(root / "bin" / "log.txt");
  EXPECT_EQ(1, CountContaining(log, "cannot be written: changed settings will not be kept"));
  EXPECT_TRUE(Contains(log, "Engine: Loaded lib brannock"));
  EXPECT_TRUE(Contains(log, "Connected to game: Unwritable"));
  EXPECT_TRUE(Contains(log, "Exit granted"));
  EXPECT_TRUE(NothingMissing(log));
  EXPECT_EQ(before, ReadBytes(config));
}

INSTANTIATE_TEST_SUITE_P(ReadOnlyMainCfg, MediaHostUnwritableConfig,
                         ::testing::Values(Unwritable::kImmutable, Unwritable::kReadOnlyForAUser,
                                           Unwritable::kReadOnlyForItsOwnUser),
                         [](const ::testing::TestParamInfo<Unwritable>& info) {
                           switch (info.param) {
                             case Unwritable::kImmutable: return std::string("Immutable");
                             case Unwritable::kReadOnlyForAUser: return std::string("ReadOnlyForAUser");
                             default: return std::string("ReadOnlyForItsOwnUser");
                           }
                         });

// A display size the device does not offer (0, which the configuration's
// rules make 640 x 480, or one below every mode) is corrected at the first
// start to one it offers, with a line, and that size is written back.
struct UnofferedSize {
  const char* what;
  const char* width;
  const char* height;
};

void PrintTo(const UnofferedSize& size, std::ostream* out) { *out << size.what; }

class MediaHostUnofferedSize : public MediaHostRun, public ::testing::WithParamInterface<UnofferedSize> {};

TEST_P(MediaHostUnofferedSize, StartsAtOnceInASizeTheDeviceOffers) {
  const UnofferedSize& c = GetParam();
  const fs::path config = root / "Media" / "Config" / "main.cfg";
  SetLine(config, "WindowWidth", c.width);
  SetLine(config, "WindowHeight", c.height);
  const std::vector<std::string> log = Run(30);
  EXPECT_TRUE(Contains(log, "Connected to game: Brannock"));
  EXPECT_EQ(1, CountContaining(log, "is not offered by the device; using 800x600"));
  EXPECT_FALSE(Contains(log, "-safe"));
  const std::vector<std::string> written = ReadLines(config);
  EXPECT_TRUE(Contains(written, "WindowWidth=800"));
  EXPECT_TRUE(Contains(written, "WindowHeight=600"));
  EXPECT_TRUE(Contains(written, "Safe=0"));
}

INSTANTIATE_TEST_SUITE_P(
    DisplaySizes, MediaHostUnofferedSize,
    ::testing::Values(UnofferedSize{"Zero", "0", "0"}, UnofferedSize{"BelowEveryMode", "640", "480"}),
    [](const ::testing::TestParamInfo<UnofferedSize>& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(
    BrokenMainCfg, MediaHostConfig,
    ::testing::Values(BrokenConfig{"Missing", true, false}, BrokenConfig{"Empty", false, false},
                      BrokenConfig{"EmptyWithoutTheRenderPlugin", false, true}),
    [](const ::testing::TestParamInfo<BrokenConfig>& info) { return std::string(info.param.what); });

// Far more than a start and a few frames take under the sanitizers on a busy
// machine; a host still running then is taken to hang.
const unsigned kHostTimeLimitSeconds = 300;

class MediaHostFiles : public MediaHostRun {
protected:
  // Runs the game for a few frames; its exit code, -1 when it did not end
  // (killed after the time limit) or not normally.
  int RunWithin() { return RunHost(root, {"--frames", "30"}, mvtest::kSameUser, 0, kHostTimeLimitSeconds); }

  // Log lines that contain text.
  int LogCount(const std::string& text) const { return CountContaining(ReadLines(root / "bin" / "log.txt"), text); }

  const fs::path config{root / "Media" / "Config"};
};

TEST_F(MediaHostFiles, ANamedPipeAsMainCfgIsRefusedInsteadOfHangingTheStart) {
  ASSERT_TRUE(fs::remove(config / "main.cfg"));
  ASSERT_EQ(mkfifo((config / "main.cfg").c_str(), 0644), 0);
  EXPECT_NE(RunWithin(), -1) << "the host did not end";
  // Refused by the open for reading and writing and by the read-only one.
  EXPECT_GE(LogCount("Media\\Config\\main.cfg is not a regular file"), 1);
  EXPECT_EQ(LogCount("ERROR: Cannot read the configuration file Media\\Config\\main.cfg"), 1);
  EXPECT_TRUE(fs::is_fifo(config / "main.cfg"));
}

// A named pipe in place of the game library or a plug-in (whose load would
// wait for a writer for ever) is refused at once with a line; the game goes
// on as without that file, and the pipe stays.
TEST_F(MediaHostFiles, ANamedPipeAsALibraryIsRefusedInsteadOfHangingTheStart) {
  const struct {
    fs::path file;
    const char* refused;  // the path the line names
  } cases[] = {{"Media/Libs/brannock.so", "Media\\Libs\\brannock.dll"},
               {"drivers/plug-ins/DxRender.so", "\\plug-ins\\DxRender.dll"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const fs::path file = root / c.file;
    const fs::path aside = file.string() + ".aside";
    fs::rename(file, aside);
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    fs::remove(root / "bin" / "log.txt");
    EXPECT_NE(RunWithin(), -1) << "the host did not end";
    EXPECT_EQ(LogCount(std::string(c.refused) + " is not a regular file: it is not loaded"), 1);
    EXPECT_TRUE(fs::is_fifo(file));
    fs::remove(file);
    fs::rename(aside, file);
  }
}

// A game library or plug-in cut short inside what the loader maps (a copy
// that stopped half-way through its loadable segments, or after its first
// 4 KiB, its headers whole) is refused with a line naming it, and the start
// goes on or ends as without that file, with the same exit status; the
// host never dies inside the loader.
TEST_F(MediaHostFiles, ALibraryCutShortIsRefusedAndTheStartGoesOnAsWithoutIt) {
  const struct {
    fs::path file;
    const char* named;  // the path the line names
  } libraries[] = {{"Media/Libs/brannock.so", "Media\\Libs\\brannock.dll"},
                   {"drivers/plug-ins/DxRender.so", "\\plug-ins\\DxRender.dll"},
                   {"drivers/plug-ins/AlAudio.so", "\\plug-ins\\AlAudio.dll"}};
  // Lines that show how far the start got and how it ended.
  const char* const course[] = {"Engine: Loaded lib brannock", "Audio daemon initiated",
                                "WARNING: Failed to initiate Audio device", "Rendering device initiated",
                                "ERROR: Failed to initiate Render device", "Connected to game: Brannock",
                                "Exit granted"};
  auto courseOfRun = [&] {
    std::vector<int> counts;
    for (const char* line : course) counts.push_back(LogCount(line));
    return counts;
  };
  // Every run starts from the same settings (a failed plug-in writes back
  // safe mode) and a new log.
  const std::string settings = ReadBytes(config / "main.cfg");
  auto runFromTheSameSettings = [&] {
    std::ofstream(config / "main.cfg", std::ios::binary | std::ios::trunc) << settings;
    fs::remove(root / "bin" / "log.txt");
    return RunWithin();
  };
  for (const auto& library : libraries) {
    SCOPED_TRACE(library.file.string());
    const fs::path file = root / library.file;
    const fs::path whole = file.string() + ".whole";
    fs::rename(file, whole);
    const int statusWithout = runFromTheSameSettings();
    const std::vector<int> courseWithout = courseOfRun();
    const uint64_t loadable = mvtest::LoadableEnd(whole.string());
    ASSERT_GT(loadable, 2u * 4096u);
    for (const uint64_t bytes : {loadable / 2, uint64_t{4096}}) {
      SCOPED_TRACE("cut to " + std::to_string(bytes) + " bytes");
      ASSERT_TRUE(mvtest::CopyCut(whole.string(), file.string(), bytes));
      EXPECT_EQ(runFromTheSameSettings(), statusWithout);
      EXPECT_EQ(LogCount(std::string(library.named) + " is damaged: the file ends at byte " + std::to_string(bytes)), 1);
      EXPECT_EQ(courseOfRun(), courseWithout);
      fs::remove(file);
    }
    fs::rename(whole, file);
  }
}

// A game library or plug-in whose own dependency lies beside it, named from
// the library's folder ($ORIGIN) as the system's libraries name theirs, is
// loaded: as a game library it is listed as loaded; as the audio plug-in
// its entry point runs (and leaves what the dependency answered in the
// working folder) and no line says that it failed to load.
TEST_F(MediaHostFiles, ALibraryFindsTheDependencyBesideIt) {
  const struct {
    const char* folder;
    const char* name;
  } cases[] = {{"Media/Libs", "MvOriginLibrary"}, {"drivers/plug-ins", "AlAudio"}};
  SetLine(config / "main.cfg", "Libs", "brannock,MvOriginLibrary");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path folder = root / c.folder;
    const fs::path library = folder / (std::string(c.name) + ".so");
    const fs::path dependency = folder / "MvOriginDependency.so";
    const fs::path aside = root / "aside.so";
    if (fs::exists(library)) fs::rename(library, aside);
    fs::copy_file(MV_ORIGIN_LIBRARY, library);
    fs::copy_file(MV_ORIGIN_DEPENDENCY, dependency);
    fs::remove(root / "bin" / "log.txt");
    fs::remove(root / "bin" / "origin_entry.txt");

    EXPECT_EQ(RunWithin(), 0);
    EXPECT_EQ(LogCount("Connected to game: Brannock"), 1);
    if (std::string(c.name) == "AlAudio") {
      EXPECT_EQ(ReadBytes(root / "bin" / "origin_entry.txt"), "43\n");
      EXPECT_EQ(LogCount("Failed to load AlAudio extension"), 0);
    } else {
      EXPECT_EQ(LogCount("Engine: Loaded lib MvOriginLibrary"), 1);
    }
    fs::remove(library);
    fs::remove(dependency);
    if (fs::exists(aside)) fs::rename(aside, library);
  }
}

// A game library whose dependency beside it is cut short is refused with a
// line naming both (the loader would map the dependency for it), and the
// game starts as without that library.
TEST_F(MediaHostFiles, ALibraryWhoseDependencyBesideItIsCutShortIsRefused) {
  SetLine(config / "main.cfg", "Libs", "brannock,MvOriginLibrary");
  const fs::path libs = root / "Media" / "Libs";
  fs::copy_file(MV_ORIGIN_LIBRARY, libs / "MvOriginLibrary.so");
  ASSERT_TRUE(mvtest::CopyCut(MV_ORIGIN_DEPENDENCY, (libs / "MvOriginDependency.so").string(), 4096));
  EXPECT_EQ(RunWithin(), 0);
  EXPECT_EQ(LogCount("Media\\Libs\\MvOriginLibrary.dll needs "), 1);
  EXPECT_EQ(LogCount("MvOriginDependency.so, which is damaged: the file ends at byte 4096"), 1);
  EXPECT_EQ(LogCount("Engine: Loaded lib MvOriginLibrary"), 0);
  EXPECT_EQ(LogCount("Connected to game: Brannock"), 1);
}

// A link planted as the log (to a file of the player's, or one leading to
// where a file would be made) is never written through: the file it leads
// to stays as it was or is not made, the link stays, and the game runs
// without a log.
TEST_F(MediaHostFiles, TheLogIsNeverWrittenThroughALink) {
  const fs::path log = root / "bin" / "log.txt";
  const fs::path players = root / "players.txt";
  const struct {
    const char* what;
    bool symbolic;
    bool targetExists;
  } cases[] = {{"symbolic link", true, true}, {"symbolic link to nothing", true, false}, {"hard link", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    fs::remove(players);
    if (c.targetExists) {
      std::ofstream(players) << "the player's own\n";
    }
    if (c.symbolic) {
      fs::create_symlink(players, log);
    } else {
      fs::create_hard_link(players, log);
    }
    EXPECT_EQ(RunWithin(), 0);
    if (c.targetExists) {
      EXPECT_EQ(ReadBytes(players), "the player's own\n");
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(players)));
    }
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(log)), c.symbolic);
  }
}

// A main.cfg of a gigabyte, its settings followed by a hole (a sparse file
// of a few kilobytes on disk): every lookup would rescan all of it and hold
// the start up for minutes. It is refused with a line, the game ends at
// once as for any unreadable main.cfg, and the file is left as it was.
TEST_F(MediaHostFiles, AMainCfgOfAGigabyteIsRefusedInsteadOfHoldingUpTheStart) {
  const fs::path main = config / "main.cfg";
  const std::string settings = ReadBytes(main);
  ASSERT_FALSE(settings.empty());
  const uintmax_t claimed = uintmax_t{1} << 30;
  fs::resize_file(main, claimed);
  EXPECT_EQ(RunWithin(), 1);
  // Refused by the open for reading and writing and by the read-only one.
  EXPECT_GE(LogCount("Media\\Config\\main.cfg holds more than 1048576 bytes"), 1);
  EXPECT_EQ(LogCount("ERROR: Cannot read the configuration file Media\\Config\\main.cfg"), 1);
  EXPECT_EQ(fs::file_size(main), claimed);
  std::ifstream in(main, std::ios::binary);
  std::string head(settings.size(), '\0');
  in.read(&head[0], static_cast<std::streamsize>(head.size()));
  EXPECT_EQ(head, settings);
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

// main.cfg written back at exit by a game that may set owners (root, as the
// test system runs it) keeps the owner, the group and the mode the player's
// file had.
TEST_F(MediaHostFiles, MainCfgWrittenBackAtExitKeepsItsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only a process that may give files to others can keep another's owner";
  const fs::path file = config / "main.cfg";
  const uid_t owner = 4321;
  const gid_t group = 8765;
  ASSERT_EQ(0, chown(file.c_str(), owner, group));
  ASSERT_EQ(0, chmod(file.c_str(), 0640));
  struct stat before {};
  ASSERT_EQ(0, stat(file.c_str(), &before));

  EXPECT_EQ(RunWithin(), 0);
  EXPECT_EQ(LogCount("Exit granted"), 1);
  struct stat after {};
  ASSERT_EQ(0, stat(file.c_str(), &after));
  EXPECT_NE(before.st_ino, after.st_ino) << "main.cfg was not written back";
  EXPECT_EQ(owner, after.st_uid);
  EXPECT_EQ(group, after.st_gid);
  EXPECT_EQ(0640u, after.st_mode & 07777);
}

}  // namespace
