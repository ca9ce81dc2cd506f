// What entering a level does beyond generating it: the player's world
// statistics start afresh with each world of ten levels, and the level's
// music plays only where the configuration asks for music.
#include <gtest/gtest.h>

#include <string>

#include "content/content_world.h"
#include "engine/MvAudio.h"

namespace contenttest {
namespace {

class LevelEntry : public ContentWorld {};

TEST_F(LevelEntry, TheWorldStatisticsStartAfreshOnLevelElevenNotOnLevelTen) {
  ASSERT_NE(nullptr, Start(1, 9));
  ASSERT_NE(nullptr, Player());
  Player()->TargetKilled(MvStringT<char>("Orc"));
  Player()->TargetKilled(MvStringT<char>("Orc"));
  Player()->Step(0.5f);
  const float worldTime = Player()->GetTimeSinceWorldStart();
  GoTo(10);
  ASSERT_EQ(10u, Rogue()->GetLevel());
  EXPECT_EQ(2, Player()->GetKillCount()) << "level 10 still belongs to the first world";
  EXPECT_GE(Player()->GetTimeSinceWorldStart(), worldTime);
  GoTo(11);
  ASSERT_EQ(11u, Rogue()->GetLevel());
  EXPECT_EQ(0, Player()->GetKillCount());
  EXPECT_EQ(0, Player()->GetMapsExploredCount());
  EXPECT_FLOAT_EQ(0.0f, Player()->GetTimeSinceWorldStart());
}

TEST_F(LevelEntry, LevelMusicPlaysOnlyWhenNoMusicIsZero) {
  const std::string settings = "[Dungeon]\nType=MvRogueLevelInfo\n";
  config.replace(config.find(settings), settings.size(), settings + "Music=Sounds\\tune.wav\n");
  // Missing first: the cache has no [Audio] section until a case sets it.
  const struct {
    const char* noMusic;  // null: the key is missing
    int plays;
  } cases[] = {{nullptr, 0}, {"1", 0}, {"0", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.noMusic ? std::string("NoMusic=") + c.noMusic : std::string("no NoMusic"));
    if (c.noMusic) cache->SetString("Audio", "NoMusic", c.noMusic);
    const int before = audio.PlaysOf(audio.IdOf("Sounds\\tune.wav"));
    ASSERT_NE(nullptr, Start());
    const int id = audio.IdOf("Sounds\\tune.wav");
    ASSERT_NE(0, id) << "the level settings load their music";
    EXPECT_EQ(c.plays, audio.PlaysOf(id) - before);
    if (c.plays == 0) continue;
    ASSERT_FALSE(audio.plays.empty());
    EXPECT_EQ(id, audio.plays.back().id);
    EXPECT_FALSE(audio.plays.back().positioned) << "music plays in 2D";
    const MvAudioID handle(id);
    MvSoundFX* music = audio.GetAudio(handle);
    ASSERT_NE(nullptr, music);
    EXPECT_TRUE(music->GetLooping());
    EXPECT_FLOAT_EQ(0.05f, music->GetVolume());
  }
}

}  // namespace
}  // namespace contenttest
