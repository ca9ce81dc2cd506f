// Opening configuration files: existing files, creation of missing ones
// with the default text, and the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "containers/ReadOnlyAccess.h"
#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"

namespace {

// This is the exact text Open writes into a missing file, compared byte for byte.
const char kDefaultText[] =
    "[Engine]\n"
    "Safe=0\n\n"
    "[Render]\n"
    "Device=DxRender\n"
    "UseWBuffer=1\n"
    "UseZBuffer=0\n"
    "DepthBufferBitDepth=16\n\n"
    "[Display]\n"
    "WindowWidth=1024\n"
    "WindowHeight=768\n"
    "StartFullScreen=0\n"
    "ScreenWidth=800\n"
    "ScreenHeight=600\n\n"
    "[App]\n"
    "Launch=\n"
    "Title=Hello World\n"
    "Parser=\n"
    "MouseSpeedX=50\n"
    "MouseSpeedY=50\n"
    "DefaultFont=Fonts\\fontVanilla.tga\n";

class CfgOpen : public TempLogFixture {};

TEST_F(CfgOpen, MissingFileIsCreatedWithTheDefaultTextAndStaysOpen) {
  MvCfgFile cfg;
  // The file does not exist, so Open creates it, writes the default text, and leaves it open.
  ASSERT_TRUE(cfg.Open("main.cfg", 0x1000001));
  EXPECT_TRUE(cfg.IsValid());
  EXPECT_EQ(std::string(cfg.GetFullPath()), folder + "\\main.cfg");
  EXPECT_EQ(ReadFile("main.cfg"), kDefaultText);

  // Positioned after the text: a walk finds nothing until a lookup...
  char name[260];
  EXPECT_FALSE(cfg.GetNextSection(name));
  // ...which reads from the top.
  char text[260];
  EXPECT_TRUE(cfg.GetValue(text, "Render", "Device"));
  EXPECT_STREQ(text, "DxRender");
  EXPECT_TRUE(cfg.GetValue(text, "App", "DefaultFont"));
  // Below the media folder, as the font manager reads it.
  EXPECT_STREQ(text, "Fonts\\fontVanilla.tga");
  int number = -1;
  EXPECT_TRUE(cfg.GetValue(number, "Display", "ScreenHeight"));
  EXPECT_EQ(number, 600);
  EXPECT_TRUE(cfg.GetValue(number, "Engine", "Safe"));
  EXPECT_EQ(number, 0);
  // These keys hold empty values: HasValue finds them while GetValue fails.
  for (const char* key : {"Launch", "Parser"}) {
    EXPECT_TRUE(cfg.HasValue("App", key)) << key;
    EXPECT_FALSE(cfg.GetValue(text, "App", key)) << key;
  }
}

// Constructing from a path opens an existing file without rewriting it, and creates a missing one
// with the default text.
TEST_F(CfgOpen, PathConstructorOpensOrCreates) {
  WriteFile("present.cfg", "[A]\nK=v\n");
  MvCfgFile present("present.cfg");
  char text[16];
  EXPECT_TRUE(present.GetValue(text, "A", "K"));
  EXPECT_STREQ(text, "v");
  EXPECT_EQ(ReadFile("present.cfg"), "[A]\nK=v\n");

  MvCfgFile created("created.cfg");
  EXPECT_TRUE(created.IsValid());
  EXPECT_EQ(ReadFile("created.cfg"), kDefaultText);
}

TEST_F(CfgOpen, FailuresLeaveTheFileClosed) {
  MvCfgFile cfg;
  // A null path fails, and so does a path inside a folder that does not exist.
  EXPECT_FALSE(cfg.Open(nullptr, 0x1000001));
  EXPECT_FALSE(cfg.Open("no_such_folder\\x.cfg", 0x1000001));
  EXPECT_FALSE(cfg.IsValid());

  const std::string readOnly = WriteFile("locked.cfg", "[A]\nK=v\n");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  {
    ScopedUnprivilegedFiles unprivileged;
    // These flags cannot open a read-only file for an unprivileged user, and the file is left
    // closed.
    EXPECT_FALSE(cfg.Open("locked.cfg", 0x1000001));
    EXPECT_FALSE(cfg.IsValid());
    // Read-only access is still possible.
    EXPECT_TRUE(cfg.Open("locked.cfg", 0x10000000));
    EXPECT_TRUE(cfg.HasValue("A", "K"));
  }
  // No failed open has changed the locked file's contents.
  EXPECT_EQ(ReadFile("locked.cfg"), "[A]\nK=v\n");
}

TEST_F(CfgOpen, OpeningAgainReplacesTheFile) {
  WriteFile("first.cfg", "[A]\nK=1\n");
  WriteFile("second.cfg", "[A]\nK=2\n");
  MvCfgFile cfg("first.cfg");
  int value = 0;
  EXPECT_TRUE(cfg.GetValue(value, "A", "K"));
  EXPECT_EQ(value, 1);
  // Opening again switches both the lookups and the full path to the second file.
  ASSERT_TRUE(cfg.Open("second.cfg", 0x1000001));
  EXPECT_TRUE(cfg.GetValue(value, "A", "K"));
  EXPECT_EQ(value, 2);
  EXPECT_EQ(std::string(cfg.GetFullPath()), folder + "\\second.cfg");
}

// A configuration class with a default text of its own.
class GameCfg : public MvCfgFile {
public:
  // WriteLine appends a newline to each line, as the expected file text shows, and the result is
  // true only if both writes succeed.
  bool CreateDefault() override { return WriteLine("[Game]") && WriteLine("Level=3"); }
};

TEST_F(CfgOpen, CreationUsesTheOverriddenDefault) {
  GameCfg cfg;
  // With nothing open, the base CreateDefault returns false.
  EXPECT_FALSE(cfg.MvCfgFile::CreateDefault());
  // Creating the missing file calls the override, so it gets the two [Game] lines instead of the
  // base default text.
  ASSERT_TRUE(cfg.Open("game.cfg", 0x1000001));
  EXPECT_EQ(ReadFile("game.cfg"), "[Game]\nLevel=3\n");
  int level = 0;
  EXPECT_TRUE(cfg.GetValue(level, "Game", "Level"));
  EXPECT_EQ(level, 3);
}

}  // namespace
