// Wielding through the player's inventory cells: a creature fights with one
// weapon, so a weapon clicked in the pack takes the place of the one in
// hand, while other equipment on the hands (a shield) stays on.
#include <gtest/gtest.h>

#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNWeapon.h"

namespace {

class WeaponChoice : public playertest::PlayerWorld {
protected:
  void SetUp() override {
    playertest::PlayerWorld::SetUp();
    WriteMediaFile("Config\\w40.cfg", "[Buckler]\nType=MvKRNArmour\nEquipsOn=Hand\nDefence=1\n"
                   "[Stinger]\nType=MvKRNWeapon\nEquipsOn=Tail\nDamage=9\n");
    krntest::TestMap::SetConfigFiles({"Config\\w2.cfg", "Config\\w4.cfg", "Config\\w40.cfg"});
    Map()->LoadObjectConfig();
    player = SpawnPlayer("Lamplighter");  // Hand, Hand, Head
    ASSERT_NE(player, nullptr);
    hud = player->GetPlayerHUD();
    ASSERT_NE(hud, nullptr);
  }
  // Gives the player an item; its display cell is the next free one.
  MvKRNDemoEquipment* Give(const char* type) {
    MvDemoEntity* item = Map()->SpawnScripted(MvStringT<char>(type));
    EXPECT_NE(item, nullptr) << type;
    if (!item) return nullptr;
    Map()->AddObject(item);
    EXPECT_GE(player->AddToInventory(item->GetID()), 0) << type;
    item->SetOwner(player->GetID());
    return static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type));
  }
  // A left click in the middle of display cell i.
  void Click(int i) {
    MvKRNInvItemCtrl* cell = hud->GetInvCell(i);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->LeftClick(cell->GetPosX() + cell->GetWidth() / 2.0f, cell->GetPosY() + cell->GetHeight() / 2.0f));
  }

  MvKRNPlayer* player = nullptr;
  MvKRNPlayerHUD* hud = nullptr;
};

TEST_F(WeaponChoice, AClickedWeaponReplacesTheOneInHandAndAShieldStays) {
  MvKRNDemoEquipment* sword = Give("Sword");      // cell 0
  MvKRNDemoEquipment* buckler = Give("Buckler");  // cell 1
  MvKRNDemoEquipment* axe = Give("Axe");          // cell 2
  ASSERT_TRUE(sword && buckler && axe);

  Click(0);
  ASSERT_TRUE(sword->IsEquipped());
  EXPECT_EQ(sword, player->GetWeapon(0));

  // A second hand is free, yet the axe takes the sword's place; the weapon
  // panel (the first equipped weapon) shows the axe at once.
  Click(2);
  EXPECT_TRUE(axe->IsEquipped());
  EXPECT_FALSE(sword->IsEquipped());
  EXPECT_EQ(1, player->GetNumWeapons());
  EXPECT_EQ(axe, player->GetWeapon(0));
  EXPECT_EQ(axe->GetID(), player->GetAnatomy()[0].equipmentId);
  EXPECT_FALSE(player->GetAnatomy()[1].occupied);

  // A shield in the other hand stays when the weapon changes again.
  Click(1);
  ASSERT_TRUE(buckler->IsEquipped());
  Click(0);
  EXPECT_TRUE(sword->IsEquipped());
  EXPECT_FALSE(axe->IsEquipped());
  EXPECT_TRUE(buckler->IsEquipped());
  EXPECT_EQ(1, player->GetNumWeapons());
  EXPECT_EQ(sword, player->GetWeapon(0));
  EXPECT_EQ(sword->GetID(), player->GetAnatomy()[0].equipmentId);
  EXPECT_EQ(buckler->GetID(), player->GetAnatomy()[1].equipmentId);

  // A weapon the anatomy cannot hold leaves the one in hand alone.
  MvKRNDemoEquipment* stinger = Give("Stinger");  // cell 3
  ASSERT_NE(stinger, nullptr);
  Click(3);
  EXPECT_FALSE(stinger->IsEquipped());
  EXPECT_TRUE(sword->IsEquipped());
  // Clicking the weapon in hand takes it off.
  Click(0);
  EXPECT_FALSE(sword->IsEquipped());
  EXPECT_EQ(0, player->GetNumWeapons());
}

}  // namespace
