// The player's ranks and experience: thresholds from the script, one rank
// per gain, the rank bonuses, rank drain, messages on the player's display,
// hints, kills, and the game-over path that runs once.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/MvUIDialog.h"
#include "game/frontend/MvKRNUIDialog.h"
#include "game/player_test_support.h"

namespace {

using actortest::Text;
using playertest::RankName;
using playertest::XpOf;

// Fixture for the rank tests; it adds only a reader of the messages the player's display still
// shows.
class PlayerRankTest : public playertest::PlayerWorld {
protected:
  // Texts of the messages still shown on the player's display.
  std::vector<std::string> ShownMessages(MvKRNPlayer* player) {
    std::vector<std::string> out;
    MvKRNPlayerHUD* hud = player->GetPlayerHUD();
    // The loop condition checks `hud` first, so a player without a display gives an empty list.
    for (int i = 0; hud && i < hud->GetMessages().GetCount(); ++i) {
      // Only messages whose time is above zero count, so expired messages are left out.
      if (hud->GetMessages()[i].time > 0.0f) out.push_back(Text(hud->GetMessages()[i].text));
    }
    return out;
  }
};

TEST_F(PlayerRankTest, ExperienceReachesEachRankInTurnUpToTheTwentiethName) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  ASSERT_EQ(player->GetNumRanks(), 20);
  EXPECT_EQ(player->GetRank(), 1);
  EXPECT_EQ(Text(player->GetRankName()), "Rank1");
  // Each pass first adds enough to land one point below XpOf(r). For r = 2 from 0 XP: XpOf(2) =
  // 50*1*2 = 100, so it adds 99, the rank stays 1, and the extra 1 reaches 100 and rank 2.
  for (int r = 2; r <= 20; ++r) {
    // One point short of the threshold keeps the rank.
    player->AddXP(static_cast<unsigned>(XpOf(r) - player->GetXP() - 1));
    EXPECT_EQ(player->GetRank(), r - 1) << r;
    player->AddXP(1);
    EXPECT_EQ(player->GetRank(), r) << r;
    EXPECT_EQ(Text(player->GetRankName()), RankName(r));
    EXPECT_EQ(player->GetXPForRank(r), XpOf(r));
  }
  EXPECT_EQ(Text(player->GetRankName()), "Dungeon Lord");
  // At the top the experience shown is the last threshold and nothing more
  // is gained.
  player->AddXP(100000);
  EXPECT_EQ(player->GetRank(), 20);
  // The last threshold is XpOf(20) = 50*19*20 = 19000, and experience is capped there.
  EXPECT_EQ(player->GetXP(), XpOf(20));
}

TEST_F(PlayerRankTest, OneRankPerGainWithItsBonusesMessagesAndSound) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  const float hit = player->GetHitProbability();
  const float strength = player->GetStrength();
  const float speed = player->GetGroundSpeed();
  const int maxHealth = player->GetMaxHealth();
  EXPECT_FLOAT_EQ(speed, 200.0f);  // the type's "Speed"

  // XpOf(3) + 10 = 310 passes both 100 and 300, yet this gain raises the rank only to 2.
  player->AddXP(static_cast<unsigned>(XpOf(3) + 10));  // passes two thresholds
  EXPECT_EQ(player->GetRank(), 2);
  // A gain of zero still lets the pending second rank be taken.
  player->AddXP(0);
  EXPECT_EQ(player->GetRank(), 3);
  // Two ranks give +2 hit, +2 strength, +10 speed and +30 maximum health, that is +1, +1, +5 and
  // +15 for each rank.
  EXPECT_FLOAT_EQ(player->GetHitProbability(), hit + 2.0f);
  EXPECT_FLOAT_EQ(player->GetStrength(), strength + 2.0f);
  EXPECT_FLOAT_EQ(player->GetGroundSpeed(), speed + 10.0f);
  EXPECT_EQ(player->GetMaxHealth(), maxHealth + 30);
  // Health is set to the new maximum, not just raised by the bonus.
  EXPECT_EQ(player->GetHealth(), maxHealth + 30);

  MvKRNPlayerHUD* hud = player->GetPlayerHUD();
  ASSERT_NE(hud, nullptr);
  EXPECT_FLOAT_EQ(hud->GetLevelUpTimer(), MvKRNPlayerHUD::cfLevelUpEffectDurationSECs);
  // Expected order: the Rank2 line, one LEVEL UP banner, then the Rank3 line.
  const std::vector<std::string> expected = {"You are now a Rank2", "!!! LEVEL UP !!!", "You are now a Rank3"};
  EXPECT_EQ(ShownMessages(player), expected);
  EXPECT_EQ(hud->GetMessages()[0].colour.GetDWORD(), MvARGB(200, 255, 255, 255).GetDWORD());
  // The level-up sound plays once for each rank gained.
  EXPECT_EQ(audio.PlaysOf(audio.IdOf("Sounds\\levelup.wav")), 2);
}

TEST_F(PlayerRankTest, RankDrainTakesOneRankAndItsBonusesButNeverTheFirst) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  const float hit = player->GetHitProbability();
  const int maxHealth = player->GetMaxHealth();
  // Drain at rank 1 changes neither the rank nor its bonuses.
  player->LevelDown();
  EXPECT_EQ(player->GetRank(), 1);
  EXPECT_FLOAT_EQ(player->GetHitProbability(), hit);

  player->AddXP(static_cast<unsigned>(XpOf(2) + 20));
  // 120 + 300 = 420 XP, which reaches rank 3.
  player->AddXP(static_cast<unsigned>(XpOf(3)));
  ASSERT_EQ(player->GetRank(), 3);
  player->LevelDown();
  EXPECT_EQ(player->GetRank(), 2);
  // Drain sets experience back to the threshold of the rank left, XpOf(2) = 100.
  EXPECT_EQ(player->GetXP(), XpOf(2));
  EXPECT_FLOAT_EQ(player->GetHitProbability(), hit + 1.0f);
  EXPECT_EQ(player->GetMaxHealth(), maxHealth + 15);
  const std::vector<std::string> shown = ShownMessages(player);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "!!! RANK DRAIN !!!");
}

TEST_F(PlayerRankTest, TheRankKeyAddsItsBonusesBeforeTheTableIsRead) {
  // The two players are spawned in different cells, (2, 2) and (4, 4).
  MvKRNPlayer* hero = SpawnPlayer("Lamplighter", 2, 2);
  MvKRNPlayer* veteran = SpawnPlayer("Veteran", 4, 4);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(veteran, nullptr);
  EXPECT_EQ(veteran->GetRank(), 3);
  // The Rank key sets the rank without raising experience to that rank's threshold.
  EXPECT_EQ(veteran->GetXP(), 0);
  EXPECT_FLOAT_EQ(veteran->GetHitProbability(), hero->GetHitProbability() + 2.0f);
  EXPECT_FLOAT_EQ(veteran->GetStrength(), hero->GetStrength() + 2.0f);
  // The key gives +20 maximum health for two ranks, whereas two earned ranks give +30.
  EXPECT_EQ(veteran->GetMaxHealth(), hero->GetMaxHealth() + 20);
  EXPECT_EQ(veteran->GetHealth(), hero->GetHealth() + 20);
  EXPECT_FLOAT_EQ(veteran->GetGroundSpeed(), hero->GetGroundSpeed() + 10.0f);
}

TEST_F(PlayerRankTest, ThresholdLookupsOutsideTheTable) {
  MvKRNPlayer* hero = SpawnPlayer("Lamplighter");
  MvKRNPlayer* plain = SpawnPlayer("Torchless", 4, 4);
  ASSERT_NE(hero, nullptr);
  ASSERT_NE(plain, nullptr);
  hero->AddXP(42);
  // A rank past the last one gives the top threshold, 19000.
  EXPECT_EQ(hero->GetXPForRank(21), XpOf(20));  // the rank after the last
  EXPECT_EQ(hero->GetXPForRank(0), 42);         // any other: the experience
  EXPECT_EQ(hero->GetXPForRank(-5), 42);
  EXPECT_EQ(hero->GetXPForRank(INT32_MIN), 42);

  // Without a table: no experience shown, "Novice", never a rank.
  plain->AddXP(5000);
  EXPECT_EQ(plain->GetXP(), 0);
  EXPECT_EQ(plain->GetXPForRank(2), 0);
  EXPECT_EQ(Text(plain->GetRankName()), "Novice");
  EXPECT_EQ(plain->GetRank(), 1);
}

TEST_F(PlayerRankTest, HintsKillsAndWorldCounters) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  EXPECT_FALSE(player->HasSeenHint(MvStringT<char>("HintStairs")));
  player->AddShownHint(MvStringT<char>("HintStairs"));
  // A hint added twice is stored once, so the count below is 2.
  player->AddShownHint(MvStringT<char>("HintStairs"));
  player->AddShownHint(MvStringT<char>("HintOil"));
  EXPECT_TRUE(player->HasSeenHint(MvStringT<char>("HintStairs")));
  EXPECT_EQ(player->GetShownHints().GetCount(), 2);

  player->TargetKilled(MvStringT<char>("a rat"));
  // Two kills with the same name count as two.
  player->TargetKilled(MvStringT<char>("a rat"));
  player->OnMapExplored();
  EXPECT_EQ(player->GetKillCount(), 2);
  EXPECT_EQ(player->GetMapsExploredCount(), 1);
  EXPECT_EQ(audio.PlaysOf(audio.IdOf("Sounds\\mreveal.wav")), 1);
  EXPECT_EQ(ShownMessages(player).back(), "!!! MAP COMPLETE !!!");
  // A world change resets the kill count, the maps explored and the world time.
  player->OnWorldChange();
  EXPECT_EQ(player->GetKillCount(), 0);
  EXPECT_EQ(player->GetMapsExploredCount(), 0);
  EXPECT_FLOAT_EQ(player->GetTimeSinceWorldStart(), 0.0f);
}

TEST_F(PlayerRankTest, AGameOverDialogTellsRankLevelAndKillerOnce) {
  struct Case {
    unsigned level;
    std::string where;
  } cases[] = {
      {10, ", on Level 10\nof the "},
      {11, ", on Level 1\nof the "},
      {80, ",\nin the Vorgath's Lair"},
  };
  // Level 10 is shown as Level 10, level 11 as Level 1, and level 80 names the lair instead of a
  // level.
  for (const Case& c : cases) {
    // Each case restarts the game, so a dialog from the previous case is gone.
    StartGame();
    Map()->SetLevel(c.level);
    // A zero-length step makes the new level take effect before it is checked.
    Map()->Step(0.0f);
    ASSERT_EQ(Map()->GetLevel(), c.level);
    MvKRNPlayer* player = SpawnPlayer("Lamplighter");
    ASSERT_NE(player, nullptr);
    player->Killed(MvStringT<char>("a goblin"));
    // A second death must open no second dialog and play no second sound.
    player->Killed(MvStringT<char>("a goblin"));
    ASSERT_EQ(GameOverDialogs(), 1) << c.level;
    EXPECT_EQ(audio.PlaysOf(audio.IdOf("Sounds\\killed.wav")), 1);
    // Clearing the recorded plays lets the next case count its sound from zero.
    audio.plays.clear();

    MvHUD* hud = game->GetHUD();
    MvKRNUIDialog* dialog = nullptr;
    for (int i = 0; i < hud->GetNumChildControls() && !dialog; ++i) {
      MvUIControl* child = hud->GetChildControl(i);
      // `SafeCast` gives null for controls that are not game-over dialogs, and the loop stops at
      // the first match.
      if (child && child->IsValid()) dialog = static_cast<MvKRNUIDialog*>(child->SafeCast(&MvKRNUIGameOverDialog::Type));
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsActive());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_EQ(dialog->GetNumDialogOptions(), 1);
    EXPECT_NE(dialog->GetTopEffector(), 0);
    EXPECT_NE(dialog->GetBaseEffector(), 0);
    const std::string text = "GAME OVER\n\nYou died a Rank1" + c.where;
    // `find` returning 0 means the dialog text begins with this prefix.
    EXPECT_EQ(0u, Text(dialog->GetDialogText()).find(text)) << Text(dialog->GetDialogText());
    EXPECT_NE(std::string::npos, Text(dialog->GetDialogText()).find("\n\nYou were killed by\n    a goblin"));
  }
}

}  // namespace
