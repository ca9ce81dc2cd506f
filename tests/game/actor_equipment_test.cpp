// Equipment and anatomy: limbs taken and freed, the touch weapon, the best
// weapon, ammunition and the start equipment.
#include <gtest/gtest.h>

#include <string>

#include "game/actor_test_support.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNWeapon.h"

namespace actortest {
namespace {

// Each test gets a freshly spawned Goblin, so anatomy index 0 and 1 are its two hands and index 2
// its head. Every limb check below reads those indices.
class ActorEquipment : public ActorWorld {
protected:
  // The base SetUp runs first because SpawnActor needs the world it builds. The ASSERT inside
  // SetUp ends the test before any body runs if the Goblin cannot be spawned.
  void SetUp() override {
    ActorWorld::SetUp();
    goblin = SpawnActor("Goblin", 2, 2);  // Hand, Hand, Head
    ASSERT_NE(nullptr, goblin);
  }
  // An item spawned by type into the goblin's inventory (not equipped).
  template <class T>
  T* Give(const char* type) {
    // Returns nullptr for an unknown type, and also when the spawned object is not a T. In that
    // second case the object stays in the map and the inventory all the same.
    MvDemoEntity* item = Map()->SpawnScripted(type);
    if (!item) return nullptr;
    item->SetDrawnByMap(false);
    Map()->AddObject(item);
    goblin->AddToInventory(item->GetID());
    item->SetOwner(goblin->GetID());
    return static_cast<T*>(item->SafeCast(&T::Type));
  }
  // An equipmentId of -1 marks an empty limb. That is the value every check below expects for a
  // limb that holds nothing.
  int LimbId(int i) { return goblin->GetAnatomy()[i].equipmentId; }
  MvKRNActor* goblin = nullptr;
};

// The two-handed sword fills limbs 0 and 1. The club needs only one hand but finds none free, so
// the whole great sword comes off. That frees hand 1 too and leaves one item worn.
TEST_F(ActorEquipment, TwoHandedItemIsPushedOffForLackOfFreeHands) {
  MvKRNWeapon* great = Give<MvKRNWeapon>("GreatSword");
  MvKRNWeapon* club = Give<MvKRNWeapon>("Club");
  ASSERT_NE(nullptr, great);
  ASSERT_NE(nullptr, club);
  ASSERT_TRUE(great->Equip(goblin, true));
  EXPECT_EQ(great->GetID(), LimbId(0));
  EXPECT_EQ(great->GetID(), LimbId(1));
  EXPECT_EQ(-1, LimbId(2));
  ASSERT_TRUE(club->Equip(goblin, true));
  EXPECT_FALSE(great->IsEquipped());
  EXPECT_EQ(club->GetID(), LimbId(0));
  EXPECT_TRUE(goblin->GetAnatomy()[0].occupied);
  EXPECT_EQ(-1, LimbId(1));
  EXPECT_FALSE(goblin->GetAnatomy()[1].occupied);
  EXPECT_EQ(1, goblin->GetNumEquippedItems());
  EXPECT_EQ(club, goblin->GetEquippedItem(0));
  EXPECT_EQ(nullptr, goblin->GetEquippedItem(1));
}

TEST_F(ActorEquipment, FreeLimbsAreUsedBeforeWornItemsArePushedOff) {
  // Shields: equipment other than weapons shares the hands.
  MvKRNArmour* first = Give<MvKRNArmour>("Shield");
  MvKRNArmour* second = Give<MvKRNArmour>("Shield");
  MvKRNArmour* third = Give<MvKRNArmour>("Shield");
  ASSERT_TRUE(first && second && third);
  ASSERT_TRUE(first->Equip(goblin, true));
  ASSERT_TRUE(second->Equip(goblin, true));
  EXPECT_EQ(first->GetID(), LimbId(0));
  EXPECT_EQ(second->GetID(), LimbId(1));
  EXPECT_EQ(2, goblin->GetNumEquippedItems());
  // No free hand left: the first worn one goes.
  ASSERT_TRUE(third->Equip(goblin, true));
  EXPECT_FALSE(first->IsEquipped());
  EXPECT_EQ(third->GetID(), LimbId(0));
  EXPECT_EQ(second->GetID(), LimbId(1));
  EXPECT_EQ(second, goblin->GetEquippedItem(0));
  EXPECT_EQ(third, goblin->GetEquippedItem(1));

  goblin->UnEquipAll();
  EXPECT_EQ(0, goblin->GetNumEquippedItems());
  EXPECT_FALSE(goblin->GetAnatomy()[0].occupied);
  EXPECT_FALSE(goblin->GetAnatomy()[1].occupied);
}

// The crown's refusal must leave what is already worn alone: the helmet stays on the head and both
// hands stay empty. A null item is refused by both calls.
TEST_F(ActorEquipment, MissingLimbRefusesWithoutUnequipping) {
  MvKRNArmour* helmet = Give<MvKRNArmour>("Helmet");
  MvKRNArmour* crown = Give<MvKRNArmour>("Crown");  // needs a "Tail"
  ASSERT_TRUE(helmet->Equip(goblin, true));
  EXPECT_FALSE(goblin->ApplyEquipment(crown));
  EXPECT_FALSE(goblin->ApplyEquipment(nullptr));
  EXPECT_FALSE(goblin->RemoveEquipment(nullptr));
  EXPECT_TRUE(helmet->IsEquipped());
  EXPECT_EQ(helmet->GetID(), LimbId(2));
  EXPECT_EQ(-1, LimbId(0));
}

// The id is -1 until GetWeapon first asks for a weapon. The touch weapon is then made as a plain
// MvKRNWeapon owned by the goblin and kept out of both the map drawing and the inventory. An index
// past the worn weapons, such as 5, also falls back to it.
TEST_F(ActorEquipment, TouchWeaponIsMadeOnFirstUseAndReplacedWhenGone) {
  EXPECT_EQ(-1, goblin->GetTouchWeaponID());
  MvKRNWeapon* touch = goblin->GetWeapon(0);
  ASSERT_NE(nullptr, touch);
  EXPECT_TRUE(touch->IsAExactly(MvKRNWeapon::Type));
  EXPECT_TRUE(touch->IsTouchAttack());
  EXPECT_EQ(goblin->GetID(), touch->GetOwner());
  EXPECT_FALSE(touch->GetDrawnByMap());
  EXPECT_EQ(touch->GetID(), goblin->GetTouchWeaponID());
  EXPECT_EQ(touch, goblin->GetWeapon(0));
  EXPECT_EQ(0, goblin->Inventory().GetNumberOfItems());
  EXPECT_EQ(touch, goblin->GetWeapon(5));  // past the equipped weapons

  // A touch weapon that was destroyed is replaced, never handed out.
  touch->Destroy();
  // GetWeapon checks that the stored id still names a valid object and makes a fresh one when it
  // does not.
  MvKRNWeapon* fresh = goblin->GetWeapon(0);
  ASSERT_NE(nullptr, fresh);
  EXPECT_NE(touch, fresh);
  EXPECT_TRUE(fresh->IsValid());

  // "Touch" names the natural weapon's type.
  MvKRNActor* biter = SpawnActor("Biter", 4, 4);
  MvKRNWeapon* fang = biter->GetWeapon(0);
  ASSERT_NE(nullptr, fang);
  EXPECT_EQ("Fang", std::string(fang->GetName()));
  EXPECT_TRUE(fang->IsTouchAttack());
  // A type name longer than 63 characters is refused, not cut: the creature
  // gets the plain touch weapon.
  MvKRNActor* gnawer = SpawnActor("Gnawer", 5, 5);
  EXPECT_EQ(0, gnawer->GetTouchWeaponType().GetLength());
  EXPECT_EQ(1, LogCount("WARNING: Touch weapon type too long in Gnawer"));
  ASSERT_NE(nullptr, gnawer->GetWeapon(0));
  EXPECT_EQ("MvKRNWeapon", std::string(gnawer->GetWeapon(0)->GetName()));
}

// The club is worn first, and the sword and axe tie. The sword was given earlier, so it is taken,
// and the club is taken off.
TEST_F(ActorEquipment, BestWeaponIsTheFirstHighestScore) {
  MvKRNWeapon* club = Give<MvKRNWeapon>("Club");
  MvKRNWeapon* sword = Give<MvKRNWeapon>("Sword");
  MvKRNWeapon* axe = Give<MvKRNWeapon>("Axe");  // scores as the sword
  ASSERT_TRUE(club->Equip(goblin, true));
  goblin->EquipBestWeapon();
  EXPECT_TRUE(sword->IsEquipped());
  EXPECT_FALSE(axe->IsEquipped());
  EXPECT_FALSE(club->IsEquipped());
  EXPECT_EQ(sword, goblin->GetWeapon(0));
}

TEST_F(ActorEquipment, RangedWeaponCountsOnlyWithItsAmmunition) {
  MvKRNWeapon* club = Give<MvKRNWeapon>("Club");
  MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>("Bow");
  ASSERT_NE(nullptr, bow);
  EXPECT_TRUE(goblin->HasAmmo());  // no ranged weapon worn
  // Without arrows the bow scores 0: the club wins.
  goblin->EquipBestWeapon();
  EXPECT_TRUE(club->IsEquipped());
  EXPECT_FALSE(bow->IsEquipped());

  // With an arrow in the inventory, the bow now outscores the club and replaces it.
  MvKRNWeapon* arrows = Give<MvKRNWeapon>("Arrow");
  ASSERT_NE(nullptr, arrows);
  goblin->EquipBestWeapon();
  EXPECT_TRUE(bow->IsEquipped());
  EXPECT_FALSE(club->IsEquipped());
  MvStringT<char> ammo;
  goblin->GetRequiredAmmoType(ammo);
  EXPECT_EQ("Arrow", Text(ammo));
  EXPECT_TRUE(goblin->HasAmmo());
  // HasAmmo looks at the inventory as it is now. Removing the only arrow makes it false while the
  // bow is still worn.
  goblin->Inventory().RemoveItemByID(arrows->GetID());
  EXPECT_FALSE(goblin->HasAmmo());
}

// No weapon scores above zero, so nothing is equipped and weapon 0 is the touch weapon.
TEST_F(ActorEquipment, OnlyARangedWeaponWithoutAmmunitionLeavesTheTouchWeapon) {
  MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>("Bow");
  goblin->EquipBestWeapon();
  EXPECT_FALSE(bow->IsEquipped());
  ASSERT_NE(nullptr, goblin->GetWeapon(0));
  EXPECT_EQ(goblin->GetTouchWeaponID(), goblin->GetWeapon(0)->GetID());
}

// Only twenty of the twenty-one stones exist afterwards and all of them are carried. The one
// without room is reported by a single warning.
TEST_F(ActorEquipment, StartEquipmentWithoutRoomIsNotLost) {
  MvKRNActor* hoarder = SpawnActor("Hoarder", 4, 4);  // 21 stones, 20 slots
  ASSERT_NE(nullptr, hoarder);
  EXPECT_EQ(20, hoarder->Inventory().GetNumberOfItems());
  EXPECT_EQ(20, CountObjects("Stone"));
  EXPECT_EQ(1, LogCount("WARNING: no room for start equipment Stone"));
}

}  // namespace
}  // namespace actortest
