// Level information: the settings of a level read from its section with the
// difficulty bonus, the clamped density, texts cut to fit, and the save form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/MvBin.h"
#include "core/MvCfgFile.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNLevelInfo.h"

namespace {

// Each test reads its levels from one configuration file written in SetUp, so every test starts
// from the same three sections.
class LevelInfo : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // Deep has Type=Base, and the tests expect it to take RoomCount, CavernCount and Music from
    // Base. Shallow names MvKRNLevelInfo directly, so it gets none of Base's values. Shallow's
    // density of -5 and Deep's of 150 lie outside the range the tests expect after reading.
    WriteMediaFile("Config\\dungeons.cfg",
                   "[Base]\n"
                   "Type=MvKRNLevelInfo\n"
                   "RoomCount=3\n"
                   "CavernCount=2\n"
                   "Music=Sounds\\deep.ogg\n"
                   "\n"
                   "[Deep]\n"
                   "Type=Base\n"
                   "Density=150\n"
                   "WallHeight=2.5\n"
                   "Complete=1\n"
                   "Desc=The deep halls\n"
                   "LevelHint=HintDeep\n"
                   "\n"
                   "[Shallow]\n"
                   "Type=MvKRNLevelInfo\n"
                   "Density=-5\n"
                   "Complete=0\n"
                   "Desc=" + std::string(300, 'd') + "\n");
  }

  // A level information read from its section.
  void Read(MvKRNLevelInfo& info, const char* section) {
    MvCfgFile file;
    // ASSERT_TRUE in a void helper returns only from this helper, so a caller whose file fails to
    // open goes on with an unread info.
    ASSERT_TRUE(file.Open(MediaPath("Config\\dungeons.cfg").c_str(), MVFILE_READONLY));
    info.LoadScript(section, &file);
  }
};

// The cases add nothing at difficulty 0 and 1, 4 at difficulty 2 and 6 at difficulty 3. For
// example, Deep at difficulty 2 has 3 + 4 = 7 rooms and 2 + 4 = 6 caverns. Shallow has no count
// keys and stays at 4 at every difficulty.
TEST_F(LevelInfo, CountsGetTheDifficultyBonusOnlyWhenRead) {
  const struct {
    int difficulty;
    float rooms, caverns;
  } cases[] = {{0, 3, 2}, {1, 3, 2}, {2, 7, 6}, {3, 9, 8}};
  // The bonus comes from the running game, so the game must exist before any section is read.
  StartGame();
  for (const auto& c : cases) {
    game->setDifficulty(c.difficulty);
    // A fresh info on each pass keeps counts from carrying over to the next difficulty.
    MvKRNLevelInfo deep;
    Read(deep, "Deep");
    EXPECT_FLOAT_EQ(c.rooms, deep.GetRoomCount()) << c.difficulty;
    EXPECT_FLOAT_EQ(c.caverns, deep.GetCavernCount()) << c.difficulty;
    MvKRNLevelInfo shallow;
    Read(shallow, "Shallow");
    EXPECT_FLOAT_EQ(4.0f, shallow.GetRoomCount()) << c.difficulty;
    EXPECT_FLOAT_EQ(4.0f, shallow.GetCavernCount()) << c.difficulty;
  }
}

TEST_F(LevelInfo, SettingsOfEachLevel) {
  worldtest::RecordingAudio audio;
  // With the recording audio in the engine's audio slot, the music path gets an id that can be
  // compared.
  worldtest::ScopedEngineSlot<MvAudioMgrBase> useAudio(worldtest::WorldEngineSlots::AudioSlot(), &audio);
  MvKRNLevelInfo deep;
  Read(deep, "Deep");
  // The 150 in the file is cut down to 100.
  EXPECT_FLOAT_EQ(100.0f, deep.GetDensity());
  EXPECT_FLOAT_EQ(2.5f, deep.GetWallScale());
  EXPECT_TRUE(deep.IsCompleted());
  EXPECT_STREQ("The deep halls", deep.GetLevelDesc().c_str());
  EXPECT_STREQ("HintDeep", deep.GetLevelHint().c_str());
  EXPECT_EQ(audio.IdOf("Sounds\\deep.ogg"), deep.GetMusicID().GetID());
  EXPECT_GT(deep.GetMusicID().GetID(), 0);
  // Without a game the bonus is 0.
  EXPECT_FLOAT_EQ(3.0f, deep.GetRoomCount());

  MvKRNLevelInfo shallow;
  // Shallow's 300-character Desc is cut on reading: 259 minus the 5 characters of "Desc=" leaves
  // 254.
  Read(shallow, "Shallow");
  // The -5 in the file is raised to 0.
  EXPECT_FLOAT_EQ(0.0f, shallow.GetDensity());
  EXPECT_FLOAT_EQ(1.5f, shallow.GetWallScale());
  EXPECT_FALSE(shallow.IsCompleted());
  EXPECT_EQ(-1, shallow.GetMusicID().GetID());
  // Configuration lines are read 259 characters at a time, key included.
  EXPECT_EQ(254, shallow.GetLevelDesc().GetLength());

  shallow.SetDensity(42.0f);
  EXPECT_FLOAT_EQ(42.0f, shallow.GetDensity());
  // SetDensity applies the same upper limit as reading does.
  shallow.SetDensity(101.0f);
  EXPECT_FLOAT_EQ(100.0f, shallow.GetDensity());
}

// Without an audio manager the music gets no id, but the other settings of the section are still
// read.
TEST_F(LevelInfo, MusicNeedsNoAudioDevice) {
  MvKRNLevelInfo deep;
  Read(deep, "Deep");
  EXPECT_EQ(-1, deep.GetMusicID().GetID());
  EXPECT_TRUE(deep.IsCompleted());
}

TEST_F(LevelInfo, SaveKeepsTheCountsButNotTheTexts) {
  MvKRNLevelInfo deep;
  Read(deep, "Deep");
  // Changing the count after reading shows that the saved value is the current one, not the value
  // from the file.
  deep.SetRoomCount(11.0f);
  const std::string bytes = worldtest::SaveToBytes("info.bin", [&](MvBin& bin) { deep.Serialize(bin); });
  MvKRNLevelInfo loaded;
  // Serialize both writes and reads. Here the same call fills the new info from the stream.
  ASSERT_TRUE(worldtest::LoadFromBytes("info.bin", bytes, [&](MvBin& bin) { loaded.Serialize(bin); }));
  EXPECT_FLOAT_EQ(11.0f, loaded.GetRoomCount());
  EXPECT_FLOAT_EQ(2.0f, loaded.GetCavernCount());
  EXPECT_FLOAT_EQ(2.5f, loaded.GetWallScale());
  EXPECT_TRUE(loaded.IsCompleted());
  EXPECT_FLOAT_EQ(100.0f, loaded.GetDensity());
  EXPECT_EQ(0, loaded.GetLevelDesc().GetLength());
  EXPECT_EQ(0, loaded.GetLevelHint().GetLength());
  EXPECT_EQ(-1, loaded.GetMusicID().GetID());

  // The level part ends with 4 floats and one byte.
  const std::string tail = bytes.substr(bytes.size() - 17);
  float rooms = 0.0f;
  // The first of the 17 tail bytes hold the room count.
  std::memcpy(&rooms, tail.data(), 4);
  EXPECT_FLOAT_EQ(11.0f, rooms);
  // Offset 12, after three floats, is expected to be 1, matching Deep's Complete=1.
  EXPECT_EQ(1, tail[12]);

  // A stream cut inside the level part is refused.
  MvKRNLevelInfo cut;
  // Dropping 3 bytes cuts into the last float, so the load reports failure.
  EXPECT_FALSE(worldtest::LoadFromBytes("cut.bin", bytes.substr(0, bytes.size() - 3),
                                        [&](MvBin& bin) { cut.Serialize(bin); }));
}

}  // namespace
