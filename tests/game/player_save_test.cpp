// A player saved with its map and loaded back: rank, experience, oil,
// lantern, world counters, hints, quick slots, inventory and mutators come
// back; the light is the one the running game made. A cut-short record
// leaves the player as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/MvBin.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/render/MvLight.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNMutator.h"

namespace {

using actortest::Text;

class PlayerSaveTest : public playertest::PlayerWorld {};

TEST_F(PlayerSaveTest, APlayerComesBackWithItsInventoryMutatorsRankAndHints) {
  MvKRNPlayer* player = SpawnPlayer("Lamplighter");
  ASSERT_NE(player, nullptr);
  const int savedLight = player->GetLightID();
  ASSERT_GE(savedLight, 0);

  player->AddXP(static_cast<unsigned>(playertest::XpOf(2)));
  player->AddXP(static_cast<unsigned>(playertest::XpOf(3)));
  ASSERT_EQ(player->GetRank(), 3);
  player->AddXP(7);
  const int experience = player->GetXP();
  player->AddShownHint(MvStringT<char>("HintStairs"));
  player->AddShownHint(MvStringT<char>("HintOil"));
  player->TargetKilled(MvStringT<char>("a rat"));
  player->OnMapExplored();
  player->AdjustLanternPower(0.2f);
  player->Step(2.0f);
  const float oil = player->GetOilRemaining();
  player->GetPlayerHUD()->SetQuickSlot(1, MvStringT<char>("Bread"));
  ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("Poison"), false));

  MvDemoEntity* bread = Map()->SpawnScripted(MvStringT<char>("Bread"));
  ASSERT_NE(bread, nullptr);
  Map()->AddObject(bread);
  const int slot = player->AddToInventory(bread->GetID());
  ASSERT_GE(slot, 0);
  // Owned by its carrier, as every way into an inventory leaves an item, so
  // that it is saved with the player.
  bread->SetOwner(player->GetID());
  EXPECT_EQ(player->GetPlayerHUD()->GetInvCellSlot(0), slot);

  ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\player.gin")));
  ASSERT_TRUE(game->ReadSaveGame(MvStringT<char>("Saves\\player.gin")));

  MvKRNPlayer* loaded = FindPlayer();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded, player);
  EXPECT_EQ(loaded->GetRank(), 3);
  EXPECT_EQ(loaded->GetXP(), experience);
  EXPECT_EQ(Text(loaded->GetRankName()), "Rank3");
  EXPECT_TRUE(loaded->HasSeenHint(MvStringT<char>("HintStairs")));
  EXPECT_TRUE(loaded->HasSeenHint(MvStringT<char>("HintOil")));
  EXPECT_EQ(loaded->GetShownHints().GetCount(), 2);
  EXPECT_EQ(loaded->GetKillCount(), 1);
  EXPECT_EQ(loaded->GetMapsExploredCount(), 1);
  EXPECT_NEAR(loaded->GetTimeSinceWorldStart(), 2.0f, 1e-5f);
  EXPECT_FLOAT_EQ(loaded->GetOilRemaining(), oil);
  EXPECT_FLOAT_EQ(loaded->GetLanternLevel(), 0.7f);

  ASSERT_NE(loaded->GetPlayerHUD(), nullptr);
  EXPECT_EQ(Text(loaded->GetPlayerHUD()->GetQuickSlot(1)), "Bread");
  EXPECT_EQ(Text(loaded->GetPlayerHUD()->GetQuickSlot(2)), "");

  EXPECT_EQ(loaded->Inventory().GetNumItemsInSlot(slot), 1);
  EXPECT_EQ(loaded->Inventory().GetNumItemsOfType(MvStringT<char>("Bread")), 1);
  EXPECT_EQ(loaded->GetPlayerHUD()->GetInvCellSlot(0), slot);
  EXPECT_EQ(loaded->GetPlayerHUD()->GetInvCellSlot(1), -1);
  EXPECT_NE(loaded->GetMutator(MvStringT<char>("MUTPoison"), true), nullptr);

  // The light is the one this run made for the loaded player; the saved id
  // named the old player's light, which went with the old map.
  ASSERT_GE(loaded->GetLightID(), 0);
  EXPECT_NE(loaded->GetLightID(), savedLight);
  EXPECT_NE(device.LightMgr()->GetLight(loaded->GetLightID()), nullptr);
  EXPECT_EQ(device.LightMgr()->GetLight(savedLight), nullptr);
}

TEST_F(PlayerSaveTest, ACutShortRecordLeavesThePlayerAsItWas) {
  MvKRNPlayer* saved = SpawnPlayer("Lamplighter");
  ASSERT_NE(saved, nullptr);
  saved->AddXP(static_cast<unsigned>(playertest::XpOf(2)));
  saved->AddShownHint(MvStringT<char>("HintStairs"));
  saved->AddOil(-40.0f);
  std::string bytes = worldtest::SaveToBytes("player.bin", [&](MvBin& bin) { saved->Serialize(bin); });
  // Cut inside the player's own fields: the hints list is last.
  bytes.resize(bytes.size() - 12);

  MvKRNPlayer* fresh = SpawnPlayer("Lamplighter", 5, 5);
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(worldtest::LoadFromBytes("player.bin", bytes, [&](MvBin& bin) { fresh->Serialize(bin); }));
  EXPECT_EQ(fresh->GetRank(), 1);
  EXPECT_FLOAT_EQ(fresh->GetOilRemaining(), 100.0f);
  EXPECT_FALSE(fresh->HasSeenHint(MvStringT<char>("HintStairs")));
}

}  // namespace
