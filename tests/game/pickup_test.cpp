// Pickups: size, handing the item to the creature that reaches them (owner,
// compounds, the player's hint), a full pack (messages, the pickup stays),
// an item that finds no slot after all staying with its pickup, and the
// equipment pickup's bonus roll, tooltip, hand-over and saved fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        "[PickupTwice]\nType=PickupRing\nMaxBonus=2\n\n"
        "[PickupHuge]\nType=PickupRing\nMaxBonus=2000000000\n\n"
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
  // Room by object name (a gem stack below its size), but the gem this
  // pickup stands for shows another text and stacks nowhere.
  Give<MvKRNDemoEquipment>(player, "Gem");
  for (int i = 0; i < 19; ++i) Give<MvKRNItem>(player, "Rock");
  MvKRNDemoEquipment* gem = Spawn<MvKRNDemoEquipment>("Gem");
  gem->SetText("Cut Gem");
  gem->SetBonus(2);
  gem->SetDrawnByMap(false);
  MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupGem"));
  pickup->SetPickupID(gem->GetID());
  pickup->PickedUp(player);
  EXPECT_TRUE(pickup->IsValid());
  EXPECT_EQ(gem->GetID(), pickup->GetPickupID());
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
  // Step b hits when its draw (the b-th) is a multiple of 10 b; the last
  // step that hits gives the bonus.
  const struct {
    const char* type;
    std::vector<bool> hits;
    int bonus;
  } cases[] = {
      {"PickupLucky", {true}, 1},         {"PickupLucky", {false}, 0},
      {"PickupTwice", {true, true}, 2},   {"PickupTwice", {true, false}, 1},
      {"PickupTwice", {false, true}, 2},  {"PickupTwice", {false, false}, 0},
  };
  for (const auto& c : cases) {
    // A seed whose first draws hit and miss as the case wants.
    unsigned seed = 1;
    for (; seed < 100000; ++seed) {
      mvSeedRand(seed);
      bool matches = true;
      for (size_t b = 1; b <= c.hits.size(); ++b) matches = matches && (mvRand() % (10 * b) == 0) == c.hits[b - 1];
      if (matches) break;
    }
    ASSERT_LT(seed, 100000u) << c.type << " " << c.bonus;
    mvSeedRand(seed);
    MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(Lay(c.type));
    EXPECT_EQ(static_cast<int>(c.hits.size()), pickup->GetMaxBonus()) << c.type;
    EXPECT_EQ(c.bonus, pickup->GetBonus()) << c.type << " seed " << seed;
  }
}

// "MaxBonus=2000000000" took one draw per step (21.5 s for one pickup) and
// gave a bonus whose attack period the weapon arithmetic could not hold.
TEST_F(Pickups, AHugeMaximumBonusIsBoundedAndRolledWithoutADrawPerStep) {
  const int32_t limit = MvKRNDemoEquipmentPickup::kMaxBonusLimit;
  MvKRNDemoEquipmentPickup* huge = static_cast<MvKRNDemoEquipmentPickup*>(Lay("PickupHuge"));
  EXPECT_EQ(limit, huge->GetMaxBonus());
  EXPECT_EQ(1, LogCount("WARNING: MaxBonus 2000000000 of PickupHuge is cut to 1000000"));
  // Near a million steps, each hitting with the chance 1 / 32768: a hit
  // among the last 20 x 32768 steps fails to come only with odds e^-20.
  EXPECT_LE(huge->GetBonus(), limit);
  EXPECT_GT(huge->GetBonus(), limit - 20 * 32768);
}

// Beyond step 3276 (10 b above the largest draw, 32767) only a draw of 0
// hits: every such step has the chance 1 / 32768, and those steps are drawn
// at once. Over 32768 of them a hit comes with 1 - (1 - 1/32768)^32768 =
// 0.632, within the top half of them with 1 - (1 - 1/32768)^16384 = 0.393.
TEST_F(Pickups, TheStepsBeyondTheDrawsRangeKeepTheirOdds) {
  mvSeedRand(40);
  const int32_t top = 3276 + 32768;
  const int rolls = 3000;
  int anyHit = 0;
  int upperHalf = 0;
  for (int i = 0; i < rolls; ++i) {
    const int32_t bonus = MvKRNDemoEquipmentPickup::RollBonus(top, 0);
    ASSERT_GE(bonus, 0);
    ASSERT_LE(bonus, top);
    anyHit += bonus > 3276 ? 1 : 0;
    upperHalf += bonus > top - 16384 ? 1 : 0;
  }
  EXPECT_NEAR(0.632, static_cast<double>(anyHit) / rolls, 0.03);
  EXPECT_NEAR(0.393, static_cast<double>(upperHalf) / rolls, 0.03);
  // A roll without any hit keeps the bonus it was given.
  EXPECT_EQ(7, MvKRNDemoEquipmentPickup::RollBonus(0, 7));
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
