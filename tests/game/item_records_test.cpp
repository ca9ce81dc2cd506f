// Type records, class-factory names and the order of the virtual
// operations that the item classes add: the content library and the front
// end are built against these tables.
#include <gtest/gtest.h>

#include <memory>

#include "engine/MvEngine.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNPickup.h"
#include "game/world/MvKRNWeapon.h"
#include "game/world/MvKRNWidget.h"
#include "support/VirtualSlot.h"

namespace {

// For each class the record's own name, its parent's name and a spawn by that name must all agree,
// since content refers to classes only by these names.
TEST(ItemRecords, EveryClassSpawnsByNameWithItsParentRecord) {
  const struct {
    const char* name;
    const dtiClass* own;
    const char* parent;
  } cases[] = {
      {"MvKRNInventory", &MvKRNInventory::Type, "MvInventory"},
      {"MvKRNItem", &MvKRNItem::Type, "MvDemoEntity"},
      {"MvKRNDemoEquipment", &MvKRNDemoEquipment::Type, "MvKRNItem"},
      {"MvKRNArmour", &MvKRNArmour::Type, "MvKRNDemoEquipment"},
      {"MvKRNWeapon", &MvKRNWeapon::Type, "MvKRNDemoEquipment"},
      {"MvKRNRangedWeapon", &MvKRNRangedWeapon::Type, "MvKRNWeapon"},
      {"MvKRNWeaponWand", &MvKRNWeaponWand::Type, "MvKRNRangedWeapon"},
      {"MvKRNPickup", &MvKRNPickup::Type, "MvPickup"},
      {"MvKRNDemoEquipmentPickup", &MvKRNDemoEquipmentPickup::Type, "MvKRNPickup"},
      {"MvKRNWidget", &MvKRNWidget::Type, "MvDemoEntity"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.name, c.own->GetName());
    EXPECT_STREQ(c.parent, c.own->GetParent()->GetName()) << c.name;
    // The unique_ptr deletes the spawned object at the end of each pass, so the objects do not
    // build up across rows.
    std::unique_ptr<MvObject> object(Engine().Spawn<MvObject>(c.name));
    ASSERT_NE(nullptr, object) << c.name;
    // The spawned object must carry this exact record, so a spawn that yields its parent or
    // another class fails here.
    EXPECT_TRUE(object->IsAExactly(*c.own)) << c.name;
  }
}

// Each row gives the slot of the parent's last virtual as the base; the class's added virtuals
// must fill the slots right after it, in declaration order, so the content library and front end
// built against these tables call the right operation.
TEST(ItemRecords, AddedVirtualOperationsFollowTheirBasesInOrder) {
  // The slot numbers are read from member-function pointers, which the probe only reads under the
  // Itanium layout, so other layouts skip the test.
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot probing needs the Itanium layout";
  using mvtest::VirtualSlot;
  // The slots array holds up to seven entries, and count says how many of them a row uses.
  const struct {
    const char* what;
    long base;
    long slots[7];
    int count;
  } cases[] = {
      {"inventory",
       VirtualSlot(&MvInventory::RemoveItemByID),
       {VirtualSlot(&MvKRNInventory::GetSlotContainingNativeBase)},
       1},
      {"item",
       VirtualSlot(&MvDemoEntity::GetTooltip),
       {VirtualSlot(&MvKRNItem::Use), VirtualSlot(&MvKRNItem::ApplyUseEffects)},
       2},
      {"equipment",
       VirtualSlot(&MvKRNItem::ApplyUseEffects),
       {VirtualSlot(&MvKRNDemoEquipment::Equip), VirtualSlot(&MvKRNDemoEquipment::ApplyEquipEffects),
        VirtualSlot(&MvKRNDemoEquipment::Unequip), VirtualSlot(&MvKRNDemoEquipment::UnapplyEquipEffects),
        VirtualSlot(&MvKRNDemoEquipment::GetDisplayText), VirtualSlot(&MvKRNDemoEquipment::GetNumEdges),
        VirtualSlot(&MvKRNDemoEquipment::GetEdge)},
       7},
      {"weapon",
       VirtualSlot(&MvKRNDemoEquipment::GetEdge),
       {VirtualSlot(&MvKRNWeapon::GetWeaponDamage), VirtualSlot(&MvKRNWeapon::GetWeaponStrength),
        VirtualSlot(&MvKRNWeapon::Fire)},
       3},
      {"widget",
       VirtualSlot(&MvDemoEntity::GetTooltip),
       {VirtualSlot(&MvKRNWidget::UsedBy), VirtualSlot(&MvKRNWidget::IsFloor), VirtualSlot(&MvKRNWidget::CanUse)},
       3},
  };
  for (const auto& c : cases) {
    // For example, if equipment's base ApplyUseEffects sits in slot n, then Equip must be n+1 and
    // GetEdge n+7; the weapon row then starts from GetEdge, so GetWeaponDamage must be n+8.
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(c.base + 1 + i, c.slots[i]) << c.what << " " << i;
  }
  // Overrides keep their base's slots.
  EXPECT_EQ(VirtualSlot(&MvKRNWeapon::Fire), VirtualSlot(&MvKRNRangedWeapon::Fire));
  EXPECT_EQ(VirtualSlot(&MvPickup::PickedUp), VirtualSlot(&MvKRNDemoEquipmentPickup::PickedUp));
}

}  // namespace
