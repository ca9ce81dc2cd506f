// Pickups: size, handing the item to the creature that reaches them (owner,
// compounds, the player's hint), a full pack (messages, the pickup stays),
// an item that finds no slot after all staying with its pickup, and the
// equipment pickup's bonus roll, tooltip, hand-over and saved fields.
#include <gtest/gtest.h>

#include <string>

#include "core/mvRuntime.h"
#include "engine/modules/world/WorldArchive.h"
#include "game/actor_test_support.h"
#include "game/item_test_support.h"

namespace {

class Pickups : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    StartWorld(
        "[PickupBadRing]\nType=PickupRing\nMaxBonus=-3\n\n"
        "[PickupLucky]\nType=PickupRing\nMaxBonus=1\n\n"
        "[PickupPotion]\nType=MvKRNPickup\n");
    player = Spawn<MvKRNPlayer>("Player");
    hero = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, player);
    ASSERT_NE(nullptr, hero);
  }
  MvKRNPickup* Lay(const char* name) { return Spawn<MvKRNPickup>(name); }
  int HudMessages(const char* text) { return Shown(player, text); }

  MvKRNPlayer* player = nullptr;
  MvKRNActor* hero = nullptr;
};

TEST_F(Pickups, APickupIsHalfSizedAndIgnoresAnEmptyItemType) {
  MvKRNPickup* coin = Lay("PickupCoin");
  EXPECT_EQ(MvVector(32.0f, 32.0f, 0.0f), coin->GetDrawScale());
  EXPECT_EQ(MvStringT<char>("Coin"), coin->GetItemType());
  MvKRNPickup* blank = static_cast<MvKRNPickup*>(Engine().Spawn<MvKRNPickup>("MvKRNPickup"));
  ASSERT_NE(nullptr, blank);
  blank->Init();
  Map()->AddObject(blank);
  blank->PickedUp(player);
  EXPECT_TRUE(blank->IsValid());
  EXPECT_EQ(0, player->Inventory().GetNumberOfItems());
}

TEST_F(Pickups, TheItemGoesToThePickerWhoOwnsItAndOnlyThePlayerSeesTheHint) {
  const struct {
    MvKRNActor* picker;
    size_t hints;
  } cases[] = {{hero, 0}, {player, 1}};
  for (const auto& c : cases) {
    MvKRNPickup* pickup = Lay("PickupCoin");
    pickup->PickedUp(c.picker);
    EXPECT_FALSE(pickup->IsValid());
    const int slot = c.picker->Inventory().ContainsItemOfType("Coin");
    ASSERT_NE(-1, slot);
    MvGameObj* coin = Object(c.picker->Inventory().GetItem(slot));
    EXPECT_EQ(c.picker->GetID(), coin->GetOwner());
    EXPECT_FALSE(coin->GetDrawnByMap());
    EXPECT_EQ(c.hints, game->hints.size());
  }
  EXPECT_EQ("CoinHint", game->hints.back());
}

TEST_F(Pickups, PickingUpTheLastIngredientBuildsTheCompound) {
  for (int i = 0; i < 3; ++i) Lay("PickupCoin")->PickedUp(hero);
  EXPECT_EQ(0, hero->Inventory().GetNumItemsOfType("Coin"));
  EXPECT_EQ(1, hero->Inventory().GetNumItemsOfType("Purse"));
}

TEST_F(Pickups, AFullPackShowsBothMessagesEachTimeAndThePickupStays) {
  for (int i = 0; i < 20; ++i) Give<MvKRNItem>(player, "Rock");
  MvKRNPickup* pickup = Lay("PickupRock");
  pickup->PickedUp(player);
  pickup->PickedUp(player);
  EXPECT_TRUE(pickup->IsValid());
  EXPECT_EQ(20, player->Inventory().GetNumberOfItems());
  ASSERT_EQ(2u, game->messages.size());
  EXPECT_EQ("Your pack is full! You can't carry that!", game->messages[1]);
  // The display keeps one line of a text still on show.
  EXPECT_EQ(1, HudMessages("Your pack is full!"));
  // A creature that is not the player is told nothing.
  for (int i = 0; i < 20; ++i) Give<MvKRNItem>(hero, "Rock");
  pickup->PickedUp(hero);
  EXPECT_EQ(2u, game->messages.size());
}

TEST_F(Pickups, TouchingAPickupEndsFlightAlsoWithAFullPack) {
  const MvStringT<char> flying("MUTFlying");
  for (int full : {0, 1}) {
    if (full) {
      for (int i = 0; i < 20; ++i) Give<MvKRNItem>(player, "Rock");
    }
    ASSERT_TRUE(player->ApplyMutator(MvStringT<char>("Flying"), false));
    ASSERT_NE(nullptr, player->GetMutator(flying, true));
    MvKRNPickup* pickup = Lay("PickupRock");
    pickup->PickedUp(player);
    EXPECT_EQ(nullptr, player->GetMutator(flying, true)) << full;
    EXPECT_EQ(full == 1, pickup->IsValid()) << full;
  }
}

TEST_F(Pickups, AnItemThatFindsNoSlotStaysWithItsPickup) {
  // Room by object name (a gem stack below its size), but the bonus gem
  // shows another text and stacks nowhere.
  Give<MvKRNDemoEquipment>(player, "Gem");
  for (int i = 0; i < 19; ++i) Give<MvKRNItem>(player, "Rock");
  MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupGem"));
  pickup->SetBonus(2);
  pickup->PickedUp(player);
  EXPECT_TRUE(pickup->IsValid());
  ASSERT_NE(-1, pickup->GetPickupID());
  MvKRNDemoEquipment* gem = static_cast<MvKRNDemoEquipment*>(Object(pickup->GetPickupID()));
  EXPECT_TRUE(gem->IsValid());
  EXPECT_EQ(2, gem->GetBonus());
  EXPECT_EQ(1, HudMessages("Your pack is full!"));
  EXPECT_EQ(20, player->Inventory().GetNumberOfItems());
  // With a free slot the same gem is handed over.
  player->Inventory().RemoveItem(1);
  pickup->PickedUp(player);
  EXPECT_FALSE(pickup->IsValid());
  EXPECT_TRUE(gem->IsValid());
  EXPECT_EQ(player->GetID(), gem->GetOwner());
  EXPECT_EQ(1, player->Inventory().GetItem(1) == gem->GetID() ? 1 : 0);
}

TEST_F(Pickups, TheEquipmentBonusIsRolledUpToItsMaximum) {
  MvKRNDemoEquipmentPickup* bad = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupBadRing"));
  EXPECT_EQ(0, bad->GetMaxBonus());
  EXPECT_EQ(0, bad->GetBonus());
  // Bonus 1 exactly when the first draw is a multiple of 10.
  int hit = -1;
  int miss = -1;
  for (unsigned seed = 1; seed < 200 && (hit < 0 || miss < 0); ++seed) {
    mvSeedRand(seed);
    (mvRand() % 10 == 0 ? hit : miss) = static_cast<int>(seed);
  }
  ASSERT_GT(hit, 0);
  ASSERT_GT(miss, 0);
  for (int seed : {hit, miss}) {
    mvSeedRand(static_cast<unsigned>(seed));
    MvKRNDemoEquipmentPickup* lucky = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupLucky"));
    EXPECT_EQ(1, lucky->GetMaxBonus());
    EXPECT_EQ(seed == hit ? 1 : 0, lucky->GetBonus()) << seed;
  }
}

TEST_F(Pickups, ANewEquipmentItemTakesThePickupsBonusAndTheTooltipShowsIt) {
  MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupRing"));
  pickup->SetTooltip("Ring");
  EXPECT_EQ(MvStringT<char>("Ring"), pickup->GetTooltip());
  pickup->SetBonus(2);
  EXPECT_EQ(MvStringT<char>("+2 Ring"), pickup->GetTooltip());
  pickup->PickedUp(hero);
  const int slot = hero->Inventory().ContainsItemOfType("Ring");
  ASSERT_NE(-1, slot);
  MvKRNDemoEquipment* ring = static_cast<MvKRNDemoEquipment*>(Object(hero->Inventory().GetItem(slot)));
  EXPECT_EQ(2, ring->GetBonus());
  // An existing item keeps its own bonus.
  MvKRNDemoEquipment* old = Spawn<MvKRNDemoEquipment>("Ring");
  MvKRNDemoEquipmentPickup* dropped = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupRing"));
  dropped->SetPickupID(old->GetID());
  dropped->SetBonus(5);
  dropped->PickedUp(hero);
  EXPECT_EQ(0, old->GetBonus());
  EXPECT_EQ(old->GetID(), hero->Inventory().GetItem(hero->Inventory().ContainsItemOfType("Ring") + 1));
}

TEST_F(Pickups, TheSavedBonusFieldsNeedVersion263) {
  MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupLucky"));
  pickup->SetBonus(3);
  const std::string path = folder + "/pickup.bin";
  for (int32_t version : {269, 262}) {
    const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { pickup->Serialize(bin); }, version);
    MvKRNDemoEquipmentPickup* copy = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupBadRing"));
    ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { copy->Serialize(bin); })) << version;
    EXPECT_EQ(version >= 263 ? 3 : 0, copy->GetBonus()) << version;
    EXPECT_EQ(version >= 263 ? 1 : 0, copy->GetMaxBonus()) << version;
  }
}

}  // namespace
