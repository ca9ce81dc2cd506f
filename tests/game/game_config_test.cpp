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
  std::string Read(const std::string& name) const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

const char kDefaultText[] =
    "[Engine]\nSafe=0\n\n"
    "[Render]\nDevice=DxRender\nUseWBuffer=0\nUseZBuffer=1\nDepthBufferBitDepth=16\n\n"
    "[Display]\nWindowWidth=800\nWindowHeight=600\nStartFullScreen=0\nScreenWidth=1024\nScreenHeight=768\n\n"
    "[Audio]\nDevice=AlAudio\nChannels=32\n\nHardware=0\n\nNoAudio=0\n\nNoMusic=0\n\n"
    "[Net]\nDevice=NetTcp\n#Master=master.example.org\nMaster=127.0.0.1\nQueryPort=6660\nGamePort=6661\n\n"
    "[App]\nTitle=Brannock\nLaunch=\nParser=\nMouseSpeedX=75\nMouseSpeedY=75\n"
    "DefaultFont=Media\\Fonts\\fontVanilla.tga\nHints=1\n"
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
  // 39 entries and eight empty lines.
  const std::string text = Read("main.cfg");
  EXPECT_EQ(47, static_cast<int>(std::count(text.begin(), text.end(), '\n')));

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
  EXPECT_EQ("[KRN]\nPlayerTypes=\nAppType=\nHUDType=\nConfigs=\nStartLevel=1\nShowIntro=0\n\n\n", text.substr(krn));
  EXPECT_NE(std::string::npos, text.find("Title=Test\n"));

  // Reading the written file gives the same settings again.
  MvKRNCfgFile reread;
  ASSERT_TRUE(reread.Open("main.cfg", MVFILE_READONLY));
  MvKRNConfigCache second;
  ASSERT_TRUE(second.ReadConfigFromFile(&reread));
  EXPECT_EQ(0, Integer(second, "ShowIntro"));
  EXPECT_EQ(1, Integer(second, "StartLevel"));
}

}  // namespace
