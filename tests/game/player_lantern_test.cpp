// The player's lantern: power and oil within their ranges, oil burnt at the
// lantern's level, the light that follows the player and bounds its sight,
// death by an empty lantern (once), footsteps and walking frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/MvLight.h"
#include "game/player_test_support.h"

namespace {

using actortest::Text;

class PlayerLanternTest : public playertest::PlayerWorld {
protected:
  MvLightBase* LightOf(MvKRNPlayer* player) { return device.LightMgr()->GetLight(player->GetLightID()); }

  // Ids of the sounds played so far, in order.
  std::vector<int> Plays() {
    std::vector<int> ids;
    for (const worldtest::RecordingAudio::Play& play : audio.plays) ids.push_back(play.id);
    return ids;
  }
};

TEST_F(PlayerLanternTest, PowerAndOilStayInTheirRanges) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->hasLantern());
  EXPECT_FLOAT_EQ(player->GetLanternLevel(), 0.5f);
  player->AdjustLanternPower(1.0f);
  EXPECT_FLOAT_EQ(player->GetLanternLevel(), 0.8f);
  player->AdjustLanternPower(-1.0f);
  EXPECT_FLOAT_EQ(player->GetLanternLevel(), 0.25f);

  EXPECT_FLOAT_EQ(player->GetOilRemaining(), 100.0f);
  player->AddOil(-20.0f);
  player->AddOil(50.0f);
  EXPECT_FLOAT_EQ(player->GetOilRemaining(), 100.0f);
  player->AddOil(-200.0f);
  EXPECT_FLOAT_EQ(player->GetOilRemaining(), 0.0f);
}

TEST_F(PlayerLanternTest, OilBurnsAtTheLanternLevelAndHalfAsFastOnTheEasiestDifficulty) {
  struct Case {
    const char* type;
    float powerChange;
    int difficulty;
    float level;
  } cases[] = {
      {"Lamplighter", 0.0f, 1, 0.5f},  {"Lamplighter", 1.0f, 1, 0.8f},      {"Lamplighter", -1.0f, 3, 0.25f},
      {"Lamplighter", 0.0f, 0, 0.25f},  // half of 0.5
      {"Torchless", -1.0f, 1, 0.8f},  // no lantern: always level 0.8
  };
  for (const Case& c : cases) {
    StartGame(c.difficulty);
    MvKRNPlayer* player = SpawnPlayer(c.type);
    ASSERT_NE(player, nullptr);
    player->AdjustLanternPower(c.powerChange);
    for (int i = 0; i < 10; ++i) player->Step(1.0f);
    EXPECT_NEAR(player->GetOilRemaining(), 100.0f - c.level * 0.45f * 10.0f, 1e-3f) << c.type << " " << c.difficulty;
    EXPECT_NEAR(player->GetTimeSinceWorldStart(), 10.0f, 1e-4f);
  }
}

TEST_F(PlayerLanternTest, TheLightFollowsThePlayerAndItsRadiusFollowsTheLantern) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter", 2, 3);
  ASSERT_NE(player, nullptr);
  ASSERT_GE(player->GetLightID(), 0);
  ASSERT_NE(LightOf(player), nullptr);
  EXPECT_FLOAT_EQ(player->GetLightRadius(), 0.5f * 6.0f * 128.0f);
  player->AdjustLanternPower(0.2f);
  const float radius = 0.7f * 6.0f * 128.0f;
  EXPECT_FLOAT_EQ(player->GetLightRadius(), radius);

  int flickers = 0;
  for (int i = 0; i < 300; ++i) {
    player->Step(0.01f);
    MvLightBase* light = LightOf(player);
    ASSERT_EQ(light->GetPosition(), player->Location());
    const float range = light->GetRange();
    if (range == radius) continue;
    ++flickers;
    EXPECT_GE(range, radius + 16.0f);
    EXPECT_LE(range, radius + 64.0f);
  }
  // About one frame in ten flickers outward.
  EXPECT_GT(flickers, 0);
  EXPECT_LT(flickers, 100);

  // Without a lantern the light is that of level 0.8 and never flickers.
  MvKRNPlayer* plain = SpawnPlayer("Torchless", 5, 5);
  ASSERT_NE(plain, nullptr);
  for (int i = 0; i < 100; ++i) {
    plain->Step(0.01f);
    EXPECT_FLOAT_EQ(LightOf(plain)->GetRange(), 0.8f * 6.0f * 128.0f);
  }
}

TEST_F(PlayerLanternTest, NothingOutsideTheLightIsSeen) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter", 1, 3);
  MvKRNActor* goblin = SpawnActor("Goblin", 5, 3);  // 512 units away
  ASSERT_NE(player, nullptr);
  ASSERT_NE(goblin, nullptr);
  ASSERT_LT(player->GetLightRadius(), 512.0f - goblin->GetDrawScale().x);
  EXPECT_FALSE(player->CanSee(goblin));
  player->AdjustLanternPower(1.0f);
  EXPECT_TRUE(player->CanSee(goblin));
  EXPECT_FALSE(player->CanSee(nullptr));

  // An edge exactly on the light's edge is still seen.
  player->AdjustLanternPower(-1.0f);
  player->AdjustLanternPower(0.25f);
  ASSERT_FLOAT_EQ(player->GetLightRadius(), 384.0f);
  ASSERT_FLOAT_EQ(goblin->GetDrawScale().x, 64.0f);
  goblin->Location() = player->Location() + MvVector(448.0f, 0.0f, 0.0f);
  EXPECT_TRUE(player->CanSee(goblin));
  goblin->Location() = player->Location() + MvVector(449.0f, 0.0f, 0.0f);
  EXPECT_FALSE(player->CanSee(goblin));
}

TEST_F(PlayerLanternTest, AnEmptyLanternKillsOnceInTheStepThatEmptiesIt) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  player->AddOil(-99.9f);
  player->Step(0.1f);
  EXPECT_GT(player->GetOilRemaining(), 0.0f);
  EXPECT_EQ(GameOverDialogs(), 0);
  player->Step(1.0f);  // burns 0.225 of the 0.0775 left
  EXPECT_FLOAT_EQ(player->GetOilRemaining(), 0.0f);
  EXPECT_TRUE(player->IsDeathHandled());
  EXPECT_EQ(GameOverDialogs(), 1);
  for (int i = 0; i < 5; ++i) player->Step(1.0f);
  EXPECT_EQ(GameOverDialogs(), 1);
  EXPECT_EQ(audio.PlaysOf(audio.IdOf("Sounds\\killed.wav")), 1);

  // A player whose death was handled already is not killed by the lantern.
  StartGame();
  MvKRNPlayer* fallen = SpawnPlayer("Lamplighter");
  ASSERT_NE(fallen, nullptr);
  fallen->SetDeathHandled(true);
  fallen->AddOil(-200.0f);
  fallen->Step(0.1f);
  EXPECT_EQ(GameOverDialogs(), 0);
}

TEST_F(PlayerLanternTest, TheGroundSpeedIsTheCreaturesUntilTheTypeSetsIt) {
  // The player adds no speed of its own to the creature's 100; the type's
  // "Speed" key decides.
  MvKRNPlayer bare;
  EXPECT_FLOAT_EQ(bare.GetGroundSpeed(), 100.0f);
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->GetGroundSpeed(), 200.0f);
}

TEST_F(PlayerLanternTest, FootstepsAlternateWhileWalkingAndAreSilentInFlight) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter", 1, 3);
  ASSERT_NE(player, nullptr);
  ASSERT_FLOAT_EQ(player->GetGroundSpeed(), 200.0f);  // a step every 1/3 s
  player->PathTo(Centre(6, 3, player->GetDrawScale().y));
  for (int i = 0; i < 5; ++i) player->Step(0.3f);
  const int left = audio.IdOf("Sounds\\lstep.wav");
  const int right = audio.IdOf("Sounds\\rstep.wav");
  ASSERT_GT(left, 0);
  const std::vector<int> expected = {left, right, left, right};
  EXPECT_EQ(Plays(), expected);

  audio.plays.clear();
  ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("Flying"), true));
  for (int i = 0; i < 3; ++i) player->Step(0.3f);
  EXPECT_TRUE(audio.plays.empty());

  // Standing still: no steps.
  player->RemoveMutator(MvStringT<char>("Flying"), true);
  player->StopPathing();
  for (int i = 0; i < 5; ++i) player->Step(0.3f);
  EXPECT_TRUE(audio.plays.empty());
}

TEST_F(PlayerLanternTest, WalkingFramesNeverReadPastAShortList) {
  for (int i = 0; i < 4; ++i) device.Textures().missing.insert("Anims\\walker\\bkmove" + std::to_string(i) + ".tga");
  device.Textures().missing.insert("Anims\\walker\\frmove3.tga");
  MvKRNPlayer* player = SpawnPlayer("Walker", 1, 3);
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->isAnimated());
  const TDArray<unsigned int>& frames = player->GetAnimFrames();
  ASSERT_EQ(frames.GetCount(), 3);
  EXPECT_EQ(frames[0], device.FXMgr()->GetEffector(MvStringT<char>("Anims\\walker\\frmove0.tga")));

  // Facing away while standing wants back frame 4, which is missing: the
  // portrait keeps what it shows.
  const uint32_t before = player->Portrait().GetCurrentEffector();
  player->FaceAway();
  player->Step(0.1f);
  EXPECT_EQ(player->Portrait().GetCurrentEffector(), before);

  // Walking towards the camera cycles the front frames it has; frame 3 is
  // missing and leaves the previous one.
  player->FaceCamera();
  player->PathTo(Centre(6, 3, player->GetDrawScale().y));
  std::vector<int> shownFrames;
  for (int i = 0; i < 5; ++i) {
    player->Step(0.2f);  // a frame every 0.15 s at speed 200
    shownFrames.push_back(player->GetAnimFrame());
    const uint32_t shown = player->Portrait().GetCurrentEffector();
    const int frame = player->GetAnimFrame();
    if (frame < frames.GetCount()) {
      EXPECT_EQ(shown, frames[frame]);
    } else {
      EXPECT_EQ(shown, frames[frames.GetCount() - 1]);
    }
  }
  const std::vector<int> expected = {1, 2, 3, 0, 1};
  EXPECT_EQ(shownFrames, expected);
  // Walking away asks for back frames only: none exist, nothing changes.
  player->FaceAway();
  const uint32_t held = player->Portrait().GetCurrentEffector();
  for (int i = 0; i < 4; ++i) player->Step(0.2f);
  EXPECT_EQ(player->Portrait().GetCurrentEffector(), held);

  // In flight the frame is held.
  player->FaceCamera();
  ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("Flying"), true));
  const int frame = player->GetAnimFrame();
  for (int i = 0; i < 3; ++i) player->Step(0.2f);
  EXPECT_EQ(player->GetAnimFrame(), frame);
}

}  // namespace
