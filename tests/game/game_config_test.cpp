// The game's configuration: the default main configuration text, the [KRN]
// keys with their defaults, and the section written back with the engine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "containers/TempLogFixture.h"
#include "game/world/MvKRNConfig.h"

namespace {

class GameConfig : public TempLogFixture {
protected:
  // Logged lines that contain text.
  int LogCount(const std::string& text) const {
    int count = 0;
    for (const std::string& line : LogLines()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

const char kDefaultText[] =
    "[Engine]\nSafe=0\nLibs=brannock\n\n"
    "[Render]\nDevice=DxRender\nUseWBuffer=0\nUseZBuffer=1\nDepthBufferBitDepth=16\n\n"
    "[Display]\nWindowWidth=800\nWindowHeight=600\nStartFullScreen=0\nScreenWidth=1024\nScreenHeight=768\n\n"
    "[Audio]\nDevice=AlAudio\nChannels=32\n\nHardware=0\n\nNoAudio=0\n\nNoMusic=0\n\n"
    "[Net]\nDevice=NetTcp\n#Master=master.example.org\nMaster=127.0.0.1\nQueryPort=6660\nGamePort=6661\n\n"
    "[App]\nTitle=Brannock\nLaunch=\nParser=\nMouseSpeedX=75\nMouseSpeedY=75\n"
    "DefaultFont=Fonts\\fontVanilla.tga\nHints=1\n"
    "[KRN]\nPlayerTypes=Tollan\nAppType=MvKRNGame\n"
    "Configs=config\\armour.cfg,config\\core.cfg,config\\dungeons.cfg,config\\enemies.cfg,config\\magic.cfg,"
    "config\\pickups.cfg,config\\weapons.cfg,config\\widgets.cfg\n"
    "StartLevel=1\nShowIntro=1\n";

std::string Text(const MvKRNConfigCache& cache, const char* key) {
  MvStringT<char> value("<missing>");
  cache.GetString("KRN", key, value);
  return value.c_str();
}

int Integer(const MvKRNConfigCache& cache, const char* key) {
  int value = -99;
  cache.GetInteger("KRN", key, value);
  return value;
}

TEST_F(GameConfig, MissingFileGetsTheDefaultTextAndItsKeys) {
  MvKRNCfgFile file("main.cfg");
  ASSERT_TRUE(file.IsValid());
  file.Close();
  EXPECT_EQ(kDefaultText, Read("main.cfg"));
  // 40 entries (the game's library among them) and eight empty lines.
  const std::string text = Read("main.cfg");
  EXPECT_EQ(48, static_cast<int>(std::count(text.begin(), text.end(), '\n')));

  MvKRNCfgFile again;
  ASSERT_TRUE(again.Open("main.cfg", MVFILE_READONLY));
  MvKRNConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&again));
  EXPECT_EQ("Tollan", Text(cache, "PlayerTypes"));
  EXPECT_EQ("MvKRNGame", Text(cache, "AppType"));
  EXPECT_EQ("<missing>", Text(cache, "HUDType"));
  EXPECT_EQ(
      "config\\armour.cfg,config\\core.cfg,config\\dungeons.cfg,config\\enemies.cfg,config\\magic.cfg,"
      "config\\pickups.cfg,config\\weapons.cfg,config\\widgets.cfg",
      Text(cache, "Configs"));
  EXPECT_EQ(1, Integer(cache, "StartLevel"));
  EXPECT_EQ(1, Integer(cache, "ShowIntro"));
  // The engine's keys come from the same text.
  MvStringT<char> title;
  EXPECT_TRUE(cache.GetString("App", "Title", title));
  EXPECT_STREQ("Brannock", title.c_str());

  // A closed file writes no default text.
  MvKRNCfgFile closed;
  EXPECT_FALSE(closed.CreateDefault());
}

TEST_F(GameConfig, StartLevelAndIntroDefaultToOne) {
  const struct {
    const char* section;
    int startLevel, showIntro;
  } cases[] = {
      {"[KRN]\nStartLevel=3\n", 3, 1},
      {"[KRN]\nStartLevel=\nShowIntro=0\n", 1, 0},
      {"[Other]\nStartLevel=5\n", 1, 1},
  };
  for (const auto& c : cases) {
    WriteFile("main.cfg", std::string("[Engine]\nSafe=0\n") + c.section);
    MvKRNCfgFile file;
    ASSERT_TRUE(file.Open("main.cfg", MVFILE_READONLY));
    MvKRNConfigCache cache;
    ASSERT_TRUE(cache.ReadConfigFromFile(&file));
    EXPECT_EQ(c.startLevel, Integer(cache, "StartLevel")) << c.section;
    EXPECT_EQ(c.showIntro, Integer(cache, "ShowIntro")) << c.section;
  }
  // Without a readable file the engine's part fails and nothing is read.
  MvKRNConfigCache cache;
  EXPECT_FALSE(cache.ReadConfigFromFile(nullptr));
  EXPECT_EQ(-99, Integer(cache, "StartLevel"));
}

TEST_F(GameConfig, WriteBackKeepsTheGameSectionWithAllItsKeys) {
  WriteFile("main.cfg", "[App]\nTitle=Test\n\n[KRN]\nShowIntro=0\n");
  MvKRNCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
  MvKRNConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  file.Close();
  const std::string text = Read("main.cfg");
  const size_t app = text.find("[App]\n");
  const size_t krn = text.find("[KRN]\n");
  ASSERT_NE(std::string::npos, app);
  ASSERT_NE(std::string::npos, krn);
  EXPECT_LT(app, krn);
  // The text keys the file lacked take the default text's values.
  EXPECT_EQ("[KRN]\nPlayerTypes=Tollan\nAppType=MvKRNGame\nHUDType=\n"
            "Configs=config\\armour.cfg,config\\core.cfg,config\\dungeons.cfg,config\\enemies.cfg,config\\magic.cfg,"
            "config\\pickups.cfg,config\\weapons.cfg,config\\widgets.cfg\nStartLevel=1\nShowIntro=0\n\n\n",
            text.substr(krn));
  EXPECT_NE(std::string::npos, text.find("Title=Test\n"));

  // Reading the written file gives the same settings again.
  MvKRNCfgFile reread;
  ASSERT_TRUE(reread.Open("main.cfg", MVFILE_READONLY));
  MvKRNConfigCache second;
  ASSERT_TRUE(second.ReadConfigFromFile(&reread));
  EXPECT_EQ(0, Integer(second, "ShowIntro"));
  EXPECT_EQ(1, Integer(second, "StartLevel"));
}

// A game-section line too long to be read whole (a mod's long list of
// object files) is logged and goes back to the file whole, never cut.
TEST_F(GameConfig, ALongConfigsLineIsLoggedAndWrittenBackWhole) {
  std::string configs = "Configs=config\\core.cfg";
  for (int i = 0; i < 20; ++i) configs += ",config\\extra" + std::to_string(i) + ".cfg";
  ASSERT_GT(configs.size(), 300u);
  WriteFile("main.cfg", "[App]\nTitle=Test\n\n[KRN]\n" + configs + "\nShowIntro=0\n");
  MvKRNCfgFile file;
  ASSERT_TRUE(file.Open("main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
  MvKRNConfigCache cache;
  ASSERT_TRUE(cache.ReadConfigFromFile(&file));
  EXPECT_EQ(1, LogCount("Setting Configs of section KRN"));
  cache.SetString("App", "Title", "Changed");
  ASSERT_TRUE(cache.WriteConfigToFile(&file));
  file.Close();
  const std::string text = Read("main.cfg");
  EXPECT_NE(std::string::npos, text.find("\n" + configs + "\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nTitle=Changed\n")) << text;
}

// Every byte of a literal, zeros included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// A main.cfg that is empty, garbage, or lacks some settings (or leaves them
// empty) gives what a missing file would: every text setting it lacks
// takes the default text's value, the ones it has stay, and completing the
// file writes them all so that the next start reads them from the file.
TEST_F(GameConfig, MissingSettingsTakeTheDefaultTextAndCompleteTheFile) {
  const struct {
    const char* what;
    std::string text;
    const char* renderDevice;
    const char* title;
  } cases[] = {
      {"empty", "", "DxRender", "Brannock"},
      {"garbage", Bytes("\x01\xfe\x7f garbage\n\x80\x81[\x02=\x03\n\xff\0\x7f"), "DxRender", "Brannock"},
      {"empty values", "[Render]\nDevice=\n[App]\nTitle=\n", "DxRender", "Brannock"},
      {"some given", "[Render]\nDevice=MyRender\n[App]\nTitle=Mine\n", "MyRender", "Mine"},
  };
  const char* const defaults[][3] = {
      {"Engine", "Libs", "brannock"},           {"Audio", "Device", "AlAudio"},
      {"App", "DefaultFont", "Fonts\\fontVanilla.tga"}, {"KRN", "PlayerTypes", "Tollan"},
      {"KRN", "AppType", "MvKRNGame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile("main.cfg", c.text);
    MvKRNCfgFile file;
    ASSERT_TRUE(file.Open("main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
    MvKRNConfigCache cache;
    ASSERT_TRUE(cache.ReadConfigFromFile(&file));
    MvStringT<char> value;
    ASSERT_TRUE(cache.GetString("Render", "Device", value));
    EXPECT_STREQ(c.renderDevice, value.c_str());
    ASSERT_TRUE(cache.GetString("App", "Title", value));
    EXPECT_STREQ(c.title, value.c_str());
    for (const auto& d : defaults) {
      ASSERT_TRUE(cache.GetString(d[0], d[1], value)) << d[1];
      EXPECT_STREQ(d[2], value.c_str()) << d[1];
    }
    EXPECT_FALSE(cache.GetString("KRN", "HUDType", value));

    const int warnings = LogCount("lacks");
    ASSERT_TRUE(cache.CompleteConfigFile(&file));
    EXPECT_EQ(LogCount("lacks"), warnings + 1);
    file.Close();
    // The file itself now holds them: read with no default text, nothing
    // is missing, and there is nothing more to complete.
    MvCfgFile plain;
    ASSERT_TRUE(plain.Open("main.cfg", MVFILE_READONLY));
    ASSERT_TRUE(plain.GetValue(value, "Render", "Device"));
    EXPECT_STREQ(c.renderDevice, value.c_str());
    ASSERT_TRUE(plain.GetValue(value, "Engine", "Libs"));
    EXPECT_STREQ("brannock", value.c_str());
    MvKRNCfgFile again;
    ASSERT_TRUE(again.Open("main.cfg", MVFILE_NOFLAG | MVFILE_READWRITE));
    MvKRNConfigCache second;
    ASSERT_TRUE(second.ReadConfigFromFile(&again));
    EXPECT_TRUE(second.CompleteConfigFile(&again));
    EXPECT_EQ(LogCount("lacks"), warnings + 1);
  }
}

}  // namespace
