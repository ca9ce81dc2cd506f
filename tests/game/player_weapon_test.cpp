// The player's weapons: wielding through the inventory cells (a creature
// fights with one weapon, so a weapon clicked in the pack takes the place of
// the one in hand, while a shield stays on), and running out of ammunition
// in a fight (the display's message and the sound).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNActorStates.h"
#include "game/player_test_support.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNWeapon.h"

namespace {

class PlayerWeapons : public playertest::PlayerWorld {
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

TEST_F(PlayerWeapons, AClickedWeaponReplacesTheOneInHandAndAShieldStays) {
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

// The player shoots its last arrow: the bow is dry, another weapon is taken
// in the same exchange, and only a creature with a display (the player) is
// told, by a red message for five seconds and a sound in 2D.
TEST_F(PlayerWeapons, RunningOutOfAmmunitionInAFightTellsThePlayerOnly) {
  const std::string text = "!!! OUT OF AMMO !!!";
  auto messages = [&](MvKRNPlayerHUD* display) {
    std::vector<MvKRNPlayerMsg> found;
    const TDArray<MvKRNPlayerMsg>& list = display->GetMessages();
    for (int i = 0; i < list.GetCount(); ++i) {
      if (list[i].text == MvStringT<char>(text.c_str())) found.push_back(list[i]);
    }
    return found;
  };
  struct Shooter {
    MvKRNActor* archer;
    bool told;
  };
  MvKRNActor* goblin = SpawnActor("Goblin", 5, 3);
  ASSERT_NE(goblin, nullptr);
  for (const Shooter& shooter : {Shooter{goblin, false}, Shooter{player, true}}) {
    MvKRNActor* archer = shooter.archer;
    archer->Location() = player->Location();
    MvKRNActor* target = SpawnActor("Rat", 5, 3);
    ASSERT_NE(target, nullptr);
    target->SetMaxHealth(1000);
    target->SetHealth(1000);
    MvDemoEntity* arrow = Map()->SpawnScripted(MvStringT<char>("Arrow"));
    ASSERT_NE(arrow, nullptr);
    Map()->AddObject(arrow);
    ASSERT_GE(archer->AddToInventory(arrow->GetID()), 0);
    MvDemoEntity* bowItem = Map()->SpawnScripted(MvStringT<char>("Bow"));
    ASSERT_NE(bowItem, nullptr);
    Map()->AddObject(bowItem);
    ASSERT_GE(archer->AddToInventory(bowItem->GetID()), 0);
    MvKRNWeapon* bow = static_cast<MvKRNWeapon*>(bowItem->SafeCast(&MvKRNWeapon::Type));
    ASSERT_TRUE(bow && bow->Equip(archer, true));
    archer->Attack(target);
    ASSERT_TRUE(archer->IsInState("MvKRNStateAttack"));
    const size_t playsBefore = audio.plays.size();
    archer->SetAttackTimer(10.0f);
    archer->Step(0.0f);  // a frame of no time: the message keeps its full time

    EXPECT_EQ(0, archer->Inventory().GetNumItemsOfType("Arrow"));
    EXPECT_FALSE(bow->IsEquipped());
    ASSERT_NE(archer->GetWeapon(0), nullptr);
    EXPECT_TRUE(archer->GetWeapon(0)->IsTouchAttack());

    const std::vector<MvKRNPlayerMsg> told = messages(hud);
    ASSERT_EQ(told.size(), shooter.told ? 1u : 0u) << archer->GetName();
    const int ooammo = audio.IdOf("Sounds\\ooammo.wav");
    int soundPlays = 0;
    for (size_t i = playsBefore; i < audio.plays.size(); ++i) {
      if (ooammo > 0 && audio.plays[i].id == ooammo) {
        ++soundPlays;
        EXPECT_FALSE(audio.plays[i].positioned);
      }
    }
    EXPECT_EQ(soundPlays, shooter.told ? 1 : 0) << archer->GetName();
    if (shooter.told) {
      EXPECT_EQ(told[0].colour.GetDWORD(), MvARGB(200, 255, 0, 0).GetDWORD());
      EXPECT_FLOAT_EQ(told[0].time, 5.0f);
    }
  }
}

}  // namespace
