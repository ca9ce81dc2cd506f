// The creature inventory: 20 slots, stacks by item text up to the stack
// size, room checks by object name, a full inventory, compounds formed and
// refused, using with charges, clicks that equip and unequip, drops that
// leave pickups, and a player's inventory saved and loaded with its
// display following.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/modules/world/WorldArchive.h"
#include "game/item_test_support.h"
#include "game/world/MvKRNInventory.h"

MV_IMPLEMENT_SPAWNABLE(MUTItemMark, MvKRNMutator)

namespace {

// The script adds Scrap, which compounds into itself, and Dust, whose compound size is 0. It also
// adds Pair, which compounds into Ghost, a name with no section of its own, and PickupPurse, a
// pickup type.
class InventoryTest : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    StartWorld(
        "[Scrap]\nType=MvKRNItem\nText=Scrap\nCompoundOf=Scrap\nCompoundSize=1\n\n"
        "[Dust]\nType=MvKRNItem\nText=Dust\nCompoundOf=Purse\nCompoundSize=0\n\n"
        "[Pair]\nType=MvKRNItem\nText=Pair\nCompoundOf=Ghost\nCompoundSize=2\n\n"
        "[PickupPurse]\nType=MvKRNPickup\n");
    hero = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, hero);
  }
  MvKRNInventory& Inv() { return hero->Inventory(); }
  // Counts items of one name across all 20 slots, stacked places included.
  int CountOf(const char* type) { return Inv().GetNumItemsOfType(MvStringT<char>(type)); }

  MvKRNActor* hero = nullptr;
};

// A fresh creature inventory has 20 empty slots, the creature as its carrier and MvInventory as
// its parent type. It can also be spawned by class name, and here the unique_ptr owns it.
TEST_F(InventoryTest, HasTwentyEmptySlotsAndItsTypeRecord) {
  EXPECT_EQ(20, Inv().GetNumberOfSlots());
  EXPECT_EQ(0, Inv().GetNumberOfItems());
  EXPECT_EQ(hero, Inv().GetCarrier());
  EXPECT_STREQ("MvInventory", MvKRNInventory::Type.GetParent()->GetName());
  std::unique_ptr<MvKRNInventory> spawned(Engine().Spawn<MvKRNInventory>("MvKRNInventory"));
  EXPECT_NE(nullptr, spawned);
}

TEST_F(InventoryTest, StacksFillToTheStackSizeAndUnstackableItemsNeverShare) {
  // A stack holds 10 coins. The first ten fill slot 0 and the eleventh opens slot 1, while each
  // rock takes a slot of its own, giving 13 items.
  for (int i = 0; i < 11; ++i) Give<MvKRNItem>(hero, "Coin");
  EXPECT_EQ(10, Inv().GetNumItemsInSlot(0));
  EXPECT_EQ(1, Inv().GetNumItemsInSlot(1));
  Give<MvKRNItem>(hero, "Rock");
  Give<MvKRNItem>(hero, "Rock");
  EXPECT_EQ(1, Inv().GetNumItemsInSlot(2));
  EXPECT_EQ(1, Inv().GetNumItemsInSlot(3));
  EXPECT_EQ(13, Inv().GetNumberOfItems());
  // Stacks match the item's text: a bonus (shown only in the display text)
  // does not keep an item off its type's stack.
  MvKRNDemoEquipment* plain = Give<MvKRNDemoEquipment>(hero, "Gem");
  MvKRNDemoEquipment* cut = Spawn<MvKRNDemoEquipment>("Gem");
  cut->SetBonus(2);
  ASSERT_NE(plain->GetDisplayText(), cut->GetDisplayText());
  // The cut gem's display text differs, but its text is still Gem. AddToInventory therefore
  // returns the existing gem slot, which now holds 2.
  EXPECT_EQ(Inv().ContainsItemOfType("Gem"), hero->AddToInventory(cut->GetID()));
  EXPECT_EQ(2, Inv().GetNumItemsInSlot(Inv().ContainsItemOfType("Gem")));
}

TEST_F(InventoryTest, RoomAndAFullInventoryKeepTheItemThatFoundNoSlot) {
  // One coin plus nineteen rocks fill all 20 slots. The coin stack holds 1 of its 10, so it still
  // has room.
  Give<MvKRNItem>(hero, "Coin");
  for (int i = 0; i < 19; ++i) Give<MvKRNItem>(hero, "Rock");
  // Every slot taken, but the coin stack has room.
  EXPECT_TRUE(Inv().HasRoomFor("Coin"));
  EXPECT_FALSE(Inv().HasRoomFor("Rock"));
  MvKRNItem* extra = Spawn<MvKRNItem>("Rock");
  // With no slot for it, the rock is refused with -1 but not destroyed, and it stays with the
  // caller.
  EXPECT_EQ(-1, hero->AddToInventory(extra->GetID()));
  EXPECT_TRUE(extra->IsValid());
  EXPECT_EQ(20, Inv().GetNumberOfItems());
  // Nine more coins bring the stack to 10, which is full.
  for (int i = 0; i < 9; ++i) Give<MvKRNItem>(hero, "Coin");
  EXPECT_FALSE(Inv().HasRoomFor("Coin"));
}

// The cases show a purse needs 3 coins: 2 coins make none, 4 make one with 1 left, and 6 make two.
// Each CheckForCompounds call forms at most one purse and returns true, so the loop counts purses.
// The cap of 10 stops a call that never returns false.
TEST_F(InventoryTest, CompoundsFormFromTheirSizeAndRepeatUntilNoneIsLeft) {
  struct Case {
    int coins;
    int purses;
    int left;
  } cases[] = {{2, 0, 2}, {4, 1, 1}, {6, 2, 0}};
  for (const Case& c : cases) {
    // Rebuilds the slots empty, so each case starts from no coins.
    Inv().SetInventorySize();
    for (int i = 0; i < c.coins; ++i) Give<MvKRNItem>(hero, "Coin");
    int rounds = 0;
    while (Inv().CheckForCompounds() && rounds < 10) ++rounds;
    EXPECT_EQ(c.purses, rounds) << c.coins;
    EXPECT_EQ(c.purses, CountOf("Purse")) << c.coins;
    EXPECT_EQ(c.left, CountOf("Coin")) << c.coins;
  }
  // A purse is owned by the carrier and hidden from the map's drawing.
  MvGameObj* purse = Object(Inv().GetItem(Inv().ContainsItemOfType("Purse")));
  EXPECT_EQ(hero->GetID(), purse->GetOwner());
  EXPECT_FALSE(purse->GetDrawnByMap());
}

// Scrap compounds into itself and Dust has size 0, so both are refused on every call and both
// items stay. Across the two calls, only one log line contains "never compounds".
TEST_F(InventoryTest, CompoundsOfSizeZeroOrOfTheirOwnTypeAreRefused) {
  Give<MvKRNItem>(hero, "Scrap");
  Give<MvKRNItem>(hero, "Dust");
  EXPECT_FALSE(Inv().CheckForCompounds());
  EXPECT_FALSE(Inv().CheckForCompounds());
  EXPECT_EQ(1, CountOf("Scrap"));
  EXPECT_EQ(1, CountOf("Dust"));
  EXPECT_EQ(1, LogCount("never compounds"));
}

// Four coins sit in one slot and the rocks fill the other nineteen. Taking 3 coins leaves 1, so no
// slot frees up and the purse cannot enter. Instead, ids follow spawn order: the purse gets the
// next id and its pickup the one after. The pickup stands 32 above the carrier's position, with
// the same x and z.
TEST_F(InventoryTest, ACompoundWithoutASlotIsPutDownBesideTheCarrier) {
  for (int i = 0; i < 4; ++i) Give<MvKRNItem>(hero, "Coin");
  for (int i = 0; i < 19; ++i) Give<MvKRNItem>(hero, "Rock");
  hero->Location() = MvVector(5.0f, 0.0f, 7.0f);
  const int before = MvObjectMgr::Running()->GetNumObjects();
  EXPECT_TRUE(Inv().CheckForCompounds());
  EXPECT_EQ(1, CountOf("Coin"));
  EXPECT_EQ(0, CountOf("Purse"));
  // The purse, then the pickup standing for it.
  ASSERT_EQ(before + 2, MvObjectMgr::Running()->GetNumObjects());
  MvKRNPickup* pickup = static_cast<MvKRNPickup*>(Object(before + 1)->SafeCast(&MvKRNPickup::Type));
  ASSERT_NE(nullptr, pickup);
  EXPECT_EQ(before, pickup->GetPickupID());
  EXPECT_TRUE(Object(before)->IsValid());
  EXPECT_EQ(MvVector(5.0f, 32.0f, 7.0f), pickup->Location());
}

// Ghost cannot be spawned, yet the call still reports true and both Pairs are taken out of the
// inventory.
TEST_F(InventoryTest, ACompoundThatCannotBeSpawnedStillConsumesItsIngredients) {
  Give<MvKRNItem>(hero, "Pair");
  Give<MvKRNItem>(hero, "Pair");
  EXPECT_TRUE(Inv().CheckForCompounds());
  EXPECT_EQ(0, Inv().GetNumberOfItems());
}

// Each use adds one mark. The front potion lasts three uses: after two, the stack is still 2; the
// third destroys it and the second potion moves to the front.
TEST_F(InventoryTest, UsingSpendsChargesAndASpentItemLeavesOnceSoTheStackSurvives) {
  MvKRNItem* first = Give<MvKRNItem>(hero, "Potion");
  MvKRNItem* second = Give<MvKRNItem>(hero, "Potion");
  ASSERT_EQ(2, Inv().GetNumItemsInSlot(0));
  Inv().UseItem(0);
  Inv().UseItem(0);
  EXPECT_EQ(2, Marks(hero));
  EXPECT_EQ(2, Inv().GetNumItemsInSlot(0));
  Inv().UseItem(0);
  EXPECT_EQ(3, Marks(hero));
  EXPECT_FALSE(first->IsValid());
  EXPECT_EQ(second->GetID(), Inv().GetItem(0));

  // Items without charges take themselves out: the next key of the stack stays.
  MvKRNItem* keyA = Give<MvKRNItem>(hero, "Key");
  MvKRNItem* keyB = Give<MvKRNItem>(hero, "Key");
  const int slot = Inv().ContainsItemOfType("Key");
  Inv().UseItem(slot);
  EXPECT_FALSE(keyA->IsValid());
  EXPECT_TRUE(keyB->IsValid());
  EXPECT_EQ(keyB->GetID(), Inv().GetItem(slot));
  EXPECT_EQ(1, Inv().GetNumItemsInSlot(slot));
}

// Slot 7 is empty, so the use finds no valid object. With GIsDebug set, this logs one error naming
// UseItem.
TEST_F(InventoryTest, UsingAnInvalidItemOnlyLogsForDebugging) {
  GIsDebug = true;
  Inv().UseItem(7);
  EXPECT_EQ(1, LogCount("ERROR: Invalid object ID in MvKRNInventory::UseItem(..)"));
}

// A ring left-click toggles equipping, and the mark count follows it. The gem stacks, so it is
// never equipped. Slots -1 and 20 are out of range and are ignored.
TEST_F(InventoryTest, LeftClicksEquipAndUnequipButNotStackableEquipmentOrSpentPotions) {
  MvKRNDemoEquipment* ring = Give<MvKRNDemoEquipment>(hero, "Ring");
  MvKRNDemoEquipment* gem = Give<MvKRNDemoEquipment>(hero, "Gem");
  const int ringSlot = Inv().ContainsItemOfType("Ring");
  Inv().LeftClickItem(ringSlot);
  EXPECT_TRUE(ring->IsEquipped());
  EXPECT_EQ(1, Marks(hero));
  Inv().LeftClickItem(ringSlot);
  EXPECT_FALSE(ring->IsEquipped());
  EXPECT_EQ(0, Marks(hero));
  Inv().LeftClickItem(Inv().ContainsItemOfType("Gem"));
  EXPECT_FALSE(gem->IsEquipped());
  Inv().LeftClickItem(-1);
  Inv().LeftClickItem(20);

  // A rock's charges are -1, and a left-click does not use it up.
  MvKRNItem* rock = Give<MvKRNItem>(hero, "Rock");  // charges -1
  Inv().LeftClickItem(Inv().ContainsItemOfType("Rock"));
  EXPECT_TRUE(rock->IsValid());
}

// The equipped ring carries bonus 2. Dropping it unequips it, clears the mark and sets its owner
// to -1, but keeps it valid. It also spawns one MvKRNDemoEquipmentPickup that names the ring's id,
// copies its bonus and stands 32 above the drop position.
TEST_F(InventoryTest, DropsLeaveAPickupStandingForTheItemOrDestroyIt) {
  MvKRNDemoEquipment* ring = Give<MvKRNDemoEquipment>(hero, "Ring");
  ring->SetBonus(2);
  ASSERT_TRUE(ring->Equip(hero, true));
  MvKRNItem* potion = Give<MvKRNItem>(hero, "Potion");  // no "PickupPotion"
  const int before = MvObjectMgr::Running()->GetNumObjects();
  const MvVector pos(10.0f, 0.0f, 20.0f);
  Inv().DropItem(Inv().ContainsItemOfType("Ring"), pos, true);

  EXPECT_FALSE(ring->IsEquipped());
  EXPECT_EQ(0, Marks(hero));
  EXPECT_TRUE(ring->IsValid());
  EXPECT_EQ(-1, ring->GetOwner());
  ASSERT_EQ(before + 1, MvObjectMgr::Running()->GetNumObjects());
  MvKRNDemoEquipmentPickup* pickup = static_cast<MvKRNDemoEquipmentPickup*>(
      Object(before)->SafeCast(&MvKRNDemoEquipmentPickup::Type));
  ASSERT_NE(nullptr, pickup);
  EXPECT_EQ(ring->GetID(), pickup->GetPickupID());
  EXPECT_EQ(2, pickup->GetBonus());
  EXPECT_EQ(MvVector(10.0f, 32.0f, 20.0f), pickup->Location());

  // No PickupPotion section exists, so the potion is destroyed rather than left as a pickup, and
  // the inventory ends empty.
  Inv().DropItem(Inv().ContainsItemOfType("Potion"), pos, true);
  EXPECT_FALSE(potion->IsValid());
  EXPECT_EQ(0, Inv().GetNumberOfItems());
}

// The camera sits at (0, 500, -300) from the carrier. The level part of its direction is 300 /
// √340000 ≈ 0.5145, so the pickup should land about 80 × 0.5145 ≈ 41.16 units sideways, in a cell
// that becomes occupied.
TEST_F(InventoryTest, RightClickDropsBesideTheCarrierOnFloorOnly) {
  MvVector centre;
  ASSERT_TRUE(Map()->CellCentre(3, 3, &centre));
  hero->Location() = centre;
  game->Camera().Location() = centre + MvVector(0.0f, 500.0f, -300.0f);
  Give<MvKRNItem>(hero, "Rock");
  const int before = MvObjectMgr::Running()->GetNumObjects();
  Inv().RightClickItem(0);
  ASSERT_EQ(before + 1, MvObjectMgr::Running()->GetNumObjects());
  MvGameObj* pickup = Object(before);
  EXPECT_TRUE(pickup->IsA(MvKRNPickup::Type));
  int x = -1;
  int y = -1;
  MvKRNCell* cell = Map()->GetCell(x, y, &pickup->Location());
  ASSERT_NE(nullptr, cell);
  EXPECT_TRUE(cell->IsOccupied());
  // The side vector is the unnormalised cross product of the view direction
  // with the vertical: 1.25 draw widths times the direction's level part.
  const MvVector offset = pickup->Location() - centre;
  const float level = 300.0f / MvVector(0.0f, 500.0f, -300.0f).Size();
  EXPECT_NEAR(80.0f * level, MvVector(offset.x, 0.0f, offset.z).Size(), 0.01f);
}

TEST_F(InventoryTest, APlayerIsToldWhenNothingCanBeDroppedThere) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  ASSERT_NE(nullptr, player->GetPlayerHUD());
  // Standing in a corner cell facing rock on two sides, so most angles
  // leave the floor; a rock cell under the carrier leaves it on every one.
  player->Location() = Map()->GetCellTopLeft(0, 0) + MvVector(64.0f, 0.0f, 64.0f);
  game->Camera().Location() = player->Location() + MvVector(0.0f, 0.0f, 300.0f);
  Give<MvKRNItem>(player, "Rock");
  const int before = MvObjectMgr::Running()->GetNumObjects();
  player->Inventory().RightClickItem(0);
  // Nothing is spawned, the rock stays in the inventory and the HUD shows the message exactly
  // once.
  EXPECT_EQ(before, MvObjectMgr::Running()->GetNumObjects());
  EXPECT_EQ(1, player->Inventory().GetNumberOfItems());
  EXPECT_EQ(1, Shown(player, "You can't drop that here!"));
}

// HUD cell 0 shows slot 0 while the key is there. It shows -1 after the key is used up.
TEST_F(InventoryTest, APlayersDisplayFollowsSlotsThatFillAndEmpty) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  MvKRNPlayerHUD* hud = player->GetPlayerHUD();
  ASSERT_NE(nullptr, hud);
  MvKRNItem* key = Give<MvKRNItem>(player, "Key");
  EXPECT_EQ(0, hud->GetInvCellSlot(0));
  // A key (no charges) used from the slot empties it once.
  player->Inventory().UseItem(0);
  EXPECT_FALSE(key->IsValid());
  EXPECT_EQ(-1, hud->GetInvCellSlot(0));
}

TEST_F(InventoryTest, AnInventoryWithStacksEquipmentAndCompoundsIsSavedAndLoaded) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  MvKRNInventory& inventory = player->Inventory();
  // Four coins make one purse plus one coin, then the ring is equipped and two potions are
  // stacked. Each slot's front id and count are recorded for comparison.
  for (int i = 0; i < 4; ++i) Give<MvKRNItem>(player, "Coin");
  while (inventory.CheckForCompounds()) {
  }
  MvKRNDemoEquipment* ring = Give<MvKRNDemoEquipment>(player, "Ring");
  ASSERT_TRUE(ring->Equip(player, true));
  Give<MvKRNItem>(player, "Potion");
  Give<MvKRNItem>(player, "Potion");
  std::vector<std::vector<int>> before;
  for (int s = 0; s < 20; ++s) before.push_back({inventory.GetItem(s), inventory.GetNumItemsInSlot(s)});

  const std::string path = folder + "/inventory.bin";
  const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { inventory.Serialize(bin); });
  // Before loading, both the slots and every HUD cell are cleared, so the load must rebuild the
  // inventory and refill the display on its own.
  inventory.SetInventorySize();
  MvKRNPlayerHUD* hud = player->GetPlayerHUD();
  ASSERT_NE(nullptr, hud);
  for (int cell = 0; cell < MvKRNPlayerHUD::kNumInvCells; ++cell) hud->LostItemInInvSlot(hud->GetInvCellSlot(cell));
  ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { inventory.Serialize(bin); }));

  for (int s = 0; s < 20; ++s) {
    EXPECT_EQ(before[s][0], inventory.GetItem(s)) << s;
    EXPECT_EQ(before[s][1], inventory.GetNumItemsInSlot(s)) << s;
  }
  EXPECT_EQ(1, inventory.GetNumItemsOfType("Purse"));
  EXPECT_EQ(1, inventory.GetNumItemsOfType("Coin"));
  EXPECT_EQ(2, inventory.GetNumItemsOfType("Potion"));
  EXPECT_TRUE(ring->IsEquipped());
  // The display shows exactly the slots that hold items.
  std::vector<int> shown;
  for (int cell = 0; cell < MvKRNPlayerHUD::kNumInvCells; ++cell) {
    if (hud->GetInvCellSlot(cell) != -1) shown.push_back(hud->GetInvCellSlot(cell));
  }
  std::vector<int> filled;
  for (int s = 0; s < 20; ++s) {
    if (inventory.GetNumItemsInSlot(s) > 0) filled.push_back(s);
  }
  EXPECT_EQ(filled, shown);
}

TEST_F(InventoryTest, ASavedGameBringsTheItemsBackWithTheirStacksAndEquipment) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  // Five coins give one purse and leave 2 coins stacked in one slot.
  for (int i = 0; i < 5; ++i) Give<MvKRNItem>(player, "Coin");
  while (player->Inventory().CheckForCompounds()) {
  }
  MvKRNDemoEquipment* ring = Give<MvKRNDemoEquipment>(player, "Ring");
  ring->SetBonus(2);
  ASSERT_TRUE(ring->Equip(player, true));
  MvKRNItem* potion = Give<MvKRNItem>(player, "Potion");
  Give<MvKRNItem>(player, "Potion");
  // One use spends one of the front potion's charges, so 2 remain after loading. It also adds the
  // potion's timed mark to the ring's mark.
  potion->Use(player);
  // The ring's slot is taken before saving, so the loaded ring must come back in the same slot.
  const int ringSlot = player->Inventory().ContainsItemOfType("Ring");

  ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\items.gin")));
  ASSERT_TRUE(game->ReadSaveGame(MvStringT<char>("Saves\\items.gin")));
  MvKRNPlayer* loaded = static_cast<MvKRNPlayer*>(game->GetPlayer());
  ASSERT_NE(nullptr, loaded);
  MvKRNInventory& inventory = loaded->Inventory();
  EXPECT_EQ(1, inventory.GetNumItemsOfType("Purse"));
  EXPECT_EQ(2, inventory.GetNumItemsOfType("Coin"));
  EXPECT_EQ(2, inventory.GetNumItemsOfType("Potion"));
  EXPECT_EQ(2, inventory.GetNumItemsInSlot(inventory.ContainsItemOfType("Coin")));
  MvKRNItem* firstPotion = static_cast<MvKRNItem*>(Object(inventory.GetItem(inventory.ContainsItemOfType("Potion"))));
  EXPECT_EQ(2, firstPotion->GetCharges());
  ASSERT_EQ(ringSlot, inventory.ContainsItemOfType("Ring"));
  MvKRNDemoEquipment* loadedRing = static_cast<MvKRNDemoEquipment*>(Object(inventory.GetItem(ringSlot)));
  EXPECT_TRUE(loadedRing->IsEquipped());
  EXPECT_EQ(loaded->GetID(), loadedRing->GetWielderID());
  EXPECT_EQ(MvStringT<char>("+2 Ring"), loadedRing->GetDisplayText());
  // The ring's permanent mark and the potion's timed one.
  EXPECT_EQ(2, Marks(loaded));
  // Taking the loaded ring off releases its effect.
  loadedRing->Unequip(loaded);
  EXPECT_EQ(1, Marks(loaded));
}

// Dropping destroys what a slot names: a creature's own id in its
// inventory made DropItem destroy the creature.
TEST_F(InventoryTest, OnlyItemsEnterASlotAndALoadedSlotNamingAnythingElseIsEmptied) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  MvKRNItem* spent = Give<MvKRNItem>(hero, "Rock");
  spent->Destroy();
  // The creature itself, another creature, a destroyed item, no object.
  for (int id : {player->GetID(), hero->GetID(), spent->GetID(), 9999, -1}) {
    EXPECT_EQ(-1, player->AddToInventory(id)) << id;
  }
  EXPECT_EQ(0, player->Inventory().GetNumberOfItems());
  EXPECT_EQ(5, LogCount("is no item and is kept out of the inventory"));

  // A save whose slots name the player and another creature (written past
  // AddItem, as an older build or a damaged file could); the other creature
  // is not saved with the player, so its id names nothing after loading.
  MvKRNItem* rock = Give<MvKRNItem>(player, "Rock");
  ASSERT_EQ(0, player->Inventory().ContainsItemOfType("Rock"));
  // Calling the MvInventory version directly skips MvKRNInventory's item check. This puts the
  // player's own id in slot 1 and the hero's in slot 2.
  ASSERT_EQ(1, player->Inventory().MvInventory::AddItem(player->GetID()));
  ASSERT_EQ(2, player->Inventory().MvInventory::AddItem(hero->GetID()));
  const int rockId = rock->GetID();
  ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\foreign.gin")));
  ASSERT_TRUE(game->ReadSaveGame(MvStringT<char>("Saves\foreign.gin")));
  MvKRNPlayer* loaded = static_cast<MvKRNPlayer*>(game->GetPlayer());
  ASSERT_NE(nullptr, loaded);
  MvKRNInventory& inventory = loaded->Inventory();
  // The rock keeps slot 0. Slots 1 and 2 are emptied on load, with one log line each.
  EXPECT_EQ(rockId, inventory.GetItem(0));
  EXPECT_EQ(1, inventory.GetNumberOfItems());
  EXPECT_EQ(2, LogCount("which is no item; the place is emptied"));
  // The display shows the rock's slot only.
  MvKRNPlayerHUD* hud = loaded->GetPlayerHUD();
  ASSERT_NE(nullptr, hud);
  for (int cell = 0; cell < MvKRNPlayerHUD::kNumInvCells; ++cell) {
    EXPECT_EQ(cell == 0 ? 0 : -1, hud->GetInvCellSlot(cell)) << cell;
  }
  // Dropping from the emptied slots destroys nobody.
  inventory.DropItem(1, loaded->Location(), false);
  inventory.DropItem(2, loaded->Location(), false);
  EXPECT_TRUE(loaded->IsValid());
}

TEST_F(InventoryTest, ALoadedInventoryOfAnotherSizeIsRebuiltEmpty) {
  Give<MvKRNItem>(hero, "Rock");
  const std::string path = folder + "/inventory.bin";
  // The body holds the hero as carrier, then 2 slots: {5} and {-1}. SaveToBytes with a writer that
  // writes nothing provides only the leading bytes.
  const int32_t body[] = {hero->GetID(), 2, 1, 5, 1, -1};
  std::string bytes = worldtest::SaveToBytes(path, [&](MvBin&) {});
  bytes.append(reinterpret_cast<const char*>(body), sizeof body);
  // A slot count other than 20 is not refused. The load succeeds, but the inventory is rebuilt as
  // 20 empty slots with one log line.
  EXPECT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { Inv().Serialize(bin); }));
  EXPECT_EQ(20, Inv().GetNumberOfSlots());
  EXPECT_EQ(0, Inv().GetNumberOfItems());
  EXPECT_EQ(1, LogCount("instead of 20"));
}

TEST_F(InventoryTest, FindsTheSlotOfANativeBase) {
  Give<MvKRNItem>(hero, "Ring");
  Give<MvKRNItem>(hero, "Coin");
  // The ring in slot 0 matches MvKRNDemoEquipment, while a search for MvKRNItem finds the coin in
  // slot 1. No slot holds Food.
  EXPECT_EQ(1, Inv().GetSlotContainingNativeBase("MvKRNItem"));
  EXPECT_EQ(0, Inv().GetSlotContainingNativeBase("MvKRNDemoEquipment"));
  EXPECT_EQ(-1, Inv().GetSlotContainingNativeBase("Food"));
}

}  // namespace
