// Configuration cache write-back: the whole file round trip, values that
// would be formats or would add lines, sections of a derived cache, and a
// failed write that leaves the old file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvConfigCache.h"
#include "platform/win32/win32_file.h"
#include "support/SmallFileSystem.h"

namespace {

class ConfigWrite : public TempLogFixture {
protected:
  static std::string String(const MvConfigCache& cache, const char* section, const char* key) {
    MvStringT<char> value("<missing>");
    cache.GetString(section, key, value);
    return value.c_str() ? value.c_str() : "";
  }

  static int Integer(const MvConfigCache& cache, const char* section, const char* key) {
    int value = -12345;
    cache.GetInteger(section, key, value);
    return value;
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(folder + "/" + name); }
};

// A file written on Windows (CRLF), with a comment and a section the
// engine does not know.
const char kInput[] =
    "# Morvane settings\r\n"
    "[Engine]\r\nSafe=0\r\nLibs=brannock\r\n\r\n"
    "[Render]\r\nDevice=DxRender\r\nUseWBuffer=0\r\nUseZBuffer=1\r\nDepthBufferBitDepth=20\r\n\r\n"
    "[Display]\r\nWindowWidth=1280\r\nWindowHeight=960\r\nStartFullScreen=1\r\nScreenWidth=1024\r\n"
    "ScreenHeight=768\r\n\r\n"
    "[Audio]\r\nDevice=AlAudio\r\nChannels=16\r\nHardware=1\r\nNoAudio=0\r\nNoMusic=1\r\n\r\n"
    "[Net]\r\nDevice=NetTcp\r\nMaster=10.0.0.1\r\nQueryPort=6660\r\nGamePort=6661\r\n\r\n"
    "[App]\r\nTitle=100% Dungeon %s%n\r\nLaunch=\r\nParser=\r\nMouseSpeedX=75\r\nMouseSpeedY=0\r\n"
    "DefaultFont=Media\\Fonts\\fontVanilla.tga\r\nHints=0\r\n\r\n"
    "[KRN]\r\nAppType=MvKRNGame\r\n";

// What the cache writes back after reading kInput and setting the window
// width to 640: the six engine sections in their order, each key at the
// place of its first reading, rules applied, and two empty lines after
// every section. The comment and [KRN] are not the engine's to write.
const char kOutput[] =
    "[Engine]\nSafe=0\nLibs=brannock\n\n\n"
    "[Render]\nDevice=DxRender\nUseWBuffer=0\nUseZBuffer=1\nDepthBufferBitDepth=24\n\n\n"
    "[Display]\nWindowWidth=640\nWindowHeight=960\nScreenWidth=1024\nScreenHeight=768\nStartFullScreen=1\n\n\n"
    "[Audio]\nDevice=AlAudio\nChannels=16\nHardware=1\nNoAudio=0\nNoMusic=1\n\n\n"
    "[Net]\nDevice=NetTcp\nMaster=10.0.0.1\nQueryPort=6660\nGamePort=6661\n\n\n"
    "[App]\nTitle=100% Dungeon %s%n\nLaunch=\nParser=\nMouseSpeedX=75\nMouseSpeedY=50\n"
    "DefaultFont=Media\\Fonts\\fontVanilla.tga\nHints=0\n\n\n";

TEST_F(ConfigWrite, WholeFileRoundTrip) {
  WriteFile("main.cfg", kInput);
  MvConfigCache cache;
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  cache.SetInteger("Display", "WindowWidth", 640);

  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  EXPECT_EQ(kOutput, ReadFile("main.cfg"));
  EXPECT_FALSE(Exists("main.cfg.tmp"));
  EXPECT_TRUE(LogLines().empty());

  // The file object is open on the new text.
  ASSERT_TRUE(file.IsValid());
  int width = 0;
  ASSERT_TRUE(file.GetValue(width, "Display", "WindowWidth"));
  EXPECT_EQ(640, width);

  // Reading the written file gives the same settings, and writing them
  // again gives the same text.
  MvConfigCache again;
  ASSERT_TRUE(again.ReadConfigFromFile(&file));
  EXPECT_EQ("100% Dungeon %s%n", String(again, "App", "Title"));
  EXPECT_EQ("Media\\Fonts\\fontVanilla.tga", String(again, "App", "DefaultFont"));
  EXPECT_EQ(24, Integer(again, "Render", "DepthBufferBitDepth"));
  EXPECT_EQ(50, Integer(again, "App", "MouseSpeedY"));
  ASSERT_TRUE(again.WriteConfigToFile(&file));
  EXPECT_EQ(kOutput, ReadFile("main.cfg"));
}

TEST_F(ConfigWrite, WritingAnEmptyCacheWritesTheSectionLinesOnly) {
  WriteFile("main.cfg", "[Engine]\nSafe=0\n");
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  MvConfigCache cache;
  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  EXPECT_EQ("[Engine]\n\n\n[Render]\n\n\n[Display]\n\n\n[Audio]\n\n\n[Net]\n\n\n[App]\n\n\n", ReadFile("main.cfg"));
}

TEST_F(ConfigWrite, ValuesCannotAddLinesToTheFile) {
  WriteFile("main.cfg", "[Engine]\nSafe=1\n");
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  MvConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  cache.SetString("App", "Title", "Evil\nLibs=payload\r\n[Engine]\nSafe=0");
  ASSERT_TRUE(cache.WriteConfigToFile(&file));

  const std::string text = ReadFile("main.cfg");
  EXPECT_NE(std::string::npos, text.find("\nTitle=Evil Libs=payload  [Engine] Safe=0\n"));
  EXPECT_EQ(text.find("\nLibs="), text.rfind("\nLibs="));

  MvConfigCache reread;
  ASSERT_TRUE(reread.ReadConfigFromFile(&file));
  EXPECT_EQ("<missing>", String(reread, "Engine", "Libs"));
  EXPECT_EQ(1, Integer(reread, "Engine", "Safe"));
}

// A cache with a section of its own, added through the write hook so that
// it goes into the same temporary file.
class GameCache : public MvConfigCache {
protected:
  bool WriteSections(MvCfgFile* file) override {
    const bool engine = MvConfigCache::WriteSections(file);
    return WriteSettingsForSection(file, "KRN") && engine;
  }
};

TEST_F(ConfigWrite, DerivedCacheAddsItsSection) {
  WriteFile("main.cfg", "");
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  GameCache cache;
  cache.SetInteger("Engine", "Safe", 0);
  cache.SetString("KRN", "AppType", "MvKRNGame");
  cache.SetInteger("KRN", "StartLevel", 1);
  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  EXPECT_EQ(
      "[Engine]\nSafe=0\n\n\n[Render]\n\n\n[Display]\n\n\n[Audio]\n\n\n[Net]\n\n\n[App]\n\n\n"
      "[KRN]\nAppType=MvKRNGame\nStartLevel=1\n\n\n",
      ReadFile("main.cfg"));
}

TEST_F(ConfigWrite, FailedWriteKeepsTheOldFile) {
  const char original[] = "[Engine]\nSafe=0\n[Display]\nWindowWidth=1024\n";
  // A name of the longest length the file system takes: the folder has no
  // room for the new file's name beside it, so the write fails.
  const std::string name = std::string(251, 'm') + ".cfg";
  WriteFile(name, original);
  MvCfgFile file;
  ASSERT_TRUE(file.Open(name.c_str(), 0x1000001));
  MvConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  cache.SetInteger("Display", "WindowWidth", 640);

  EXPECT_FALSE(cache.WriteConfigToFile(&file));
  EXPECT_EQ(original, ReadFile(name));
  ASSERT_FALSE(LogLines().empty());
  EXPECT_EQ(0u, LogLines().back().find("WARNING: Failed to write configuration file "));

  // The file object still reads the old file.
  ASSERT_TRUE(file.IsValid());
  int width = 0;
  ASSERT_TRUE(file.GetValue(width, "Display", "WindowWidth"));
  EXPECT_EQ(1024, width);
}

// Writing the configuration back fails at any step (the flush, the sync to
// disk, the close, the rename), or on a full disk: the old file stays byte
// for byte, nothing else is left beside it, the failure is logged and
// reported, and the file object still reads the old file.
class ConfigWriteFailure : public ConfigWrite {
protected:
  const std::string original = "[Engine]\nSafe=0\n[Display]\nWindowWidth=1024\n";

  // Reads main.cfg, changes a setting and writes it back; false when the
  // write-back reports failure. The old file must be left as it was.
  bool ChangeAndWriteBack() {
    MvCfgFile file;
    EXPECT_TRUE(file.Open("Config/main.cfg", 0x1000001));
    MvConfigCache cache;
    EXPECT_TRUE(cache.ReadConfigFromFile(&file));
    cache.SetInteger("Display", "WindowWidth", 640);
    const bool written = cache.WriteConfigToFile(&file);
    int width = 0;
    EXPECT_TRUE(file.GetValue(width, "Display", "WindowWidth"));
    EXPECT_EQ(written ? 640 : 1024, width);
    return written;
  }
};

TEST_F(ConfigWriteFailure, AFailingStepKeepsTheOldFileByteForByte) {
  ASSERT_EQ(0, mkdir((folder + "/Config").c_str(), 0755));
  WriteFile("Config/main.cfg", original);
  int refused = 0;
  for (const char* step : {"flush", "sync", "close", "rename"}) {
    SCOPED_TRACE(step);
    w32FailNextReplacementStep(step);
    EXPECT_FALSE(ChangeAndWriteBack());
    w32FailNextReplacementStep(nullptr);
    EXPECT_EQ(original, ReadFile("Config/main.cfg"));
    EXPECT_EQ(std::vector<std::string>{"main.cfg"}, FolderNames("Config"));
    EXPECT_EQ(1, LogCount(std::string("Config/main.cfg: the ") + step + " failed ("));
    EXPECT_EQ(++refused, LogCount("WARNING: Failed to write configuration file "));
  }
}

TEST_F(ConfigWriteFailure, AFullDiskKeepsTheOldFileByteForByte) {
  ASSERT_EQ(0, mkdir((folder + "/Config").c_str(), 0755));
  mvtest::SmallFileSystem disk(folder + "/Config");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  WriteFile("Config/main.cfg", original);
  ASSERT_TRUE(disk.Fill());
  EXPECT_FALSE(ChangeAndWriteBack());
  EXPECT_EQ(original, ReadFile("Config/main.cfg"));
  EXPECT_EQ((std::vector<std::string>{".filler", "main.cfg"}), FolderNames("Config"));
  EXPECT_EQ(1, LogCount("WARNING: Failed to write configuration file "));
}

// The new file of a write-back a crash cut short is removed, with a line, by
// the next write-back of that file; the player's own copies stay. The file
// written back keeps its permission bits.
TEST_F(ConfigWriteFailure, ANewFileLeftByACrashIsRemovedByTheNextWriteBack) {
  ASSERT_EQ(0, mkdir((folder + "/Config").c_str(), 0755));
  WriteFile("Config/main.cfg", original);
  ASSERT_EQ(0, chmod((folder + "/Config/main.cfg").c_str(), 0640));
  WriteFile("Config/main.cfg.~mvnew-Q4rT8kLmZ2xC", "[Engine]\nSa");
  WriteFile("Config/main.cfg.tmpBACKUP01", original);
  EXPECT_TRUE(ChangeAndWriteBack());
  EXPECT_EQ((std::vector<std::string>{"main.cfg", "main.cfg.tmpBACKUP01"}), FolderNames("Config"));
  EXPECT_EQ(1, LogCount("main.cfg.~mvnew-Q4rT8kLmZ2xC: a new file an earlier run left unfinished"));
  struct stat info {};
  ASSERT_EQ(0, stat((folder + "/Config/main.cfg").c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
}

// A symbolic link planted where the new text used to be written first is
// never written through, and no file but main.cfg is left behind.
TEST_F(ConfigWrite, ALinkPlantedBesideTheFileIsNeverWrittenThrough) {
  WriteFile("outside.txt", "untouched");
  WriteFile("main.cfg", "[Engine]\nSafe=0\n");
  ASSERT_EQ(0, symlink((folder + "/outside.txt").c_str(), (folder + "/main.cfg.tmp").c_str()));
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  MvConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  cache.SetInteger("Engine", "Safe", 1);
  EXPECT_TRUE(cache.WriteConfigToFile(&file));
  EXPECT_EQ("untouched", ReadFile("outside.txt"));
  EXPECT_EQ(0u, ReadFile("main.cfg").find("[Engine]\nSafe=1\n"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"log.txt", "main.cfg", "main.cfg.tmp", "outside.txt"}), names);
}

// Key lines longer than the 259 characters a line is read in are logged;
// their settings hold the cut value as read, and go back to the file whole
// while they are unchanged, never cut; a changed one goes back changed.
TEST_F(ConfigWrite, LongLinesAreLoggedAndNeverWrittenBackCut) {
  const std::string title = "Title=" + std::string(300, 't');
  const std::string font = "DefaultFont=Fonts\\" + std::string(260, 'f') + ".tga";
  const std::string device = "Device=" + std::string(280, 'd');
  WriteFile("main.cfg", "[Render]\n" + device + "\n[App]\n" + title + "\n" + font + "\nHints=0\n");
  MvCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", 0x1000001));
  MvConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  int warnings = 0;
  for (const std::string& line : LogLines()) warnings += line.find("is longer than 259 characters") != std::string::npos;
  EXPECT_EQ(3, warnings);
  // Read cut, as every line is.
  EXPECT_EQ(std::string(253, 't'), String(cache, "App", "Title"));
  EXPECT_EQ(0, Integer(cache, "App", "Hints"));

  cache.SetString("Render", "Device", "DxRender");
  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  const std::string text = ReadFile("main.cfg");
  EXPECT_NE(std::string::npos, text.find("\n" + title + "\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\n" + font + "\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nDevice=DxRender\n")) << text;
  EXPECT_EQ(std::string::npos, text.find(device)) << text;
}

TEST_F(ConfigWrite, NothingToWriteTo) {
  MvConfigCache cache;
  EXPECT_FALSE(cache.WriteConfigToFile(nullptr));
  MvCfgFile neverOpened;
  EXPECT_FALSE(cache.WriteConfigToFile(&neverOpened));
  EXPECT_EQ(std::vector<std::string>{"WARNING: Configuration file has no path to write to"}, LogLines());
  EXPECT_FALSE(Exists(".tmp"));
}

}  // namespace
