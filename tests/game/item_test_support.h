// Shared support of the inventory, item, weapon, pickup and widget tests: a
// room of floor in the test map, object definitions of every item class,
// a creature and a player with hands, and a recording audio device.
// MUTItemMark (defined in inventory_test.cpp) is a plain mutator class that
// equip and use effects name, so that tests can count them on a creature.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/ui/MvGUI.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNPickup.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"
#include "game/world/MvKRNWidget.h"

class MUTItemMark : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTItemMark, MvKRNMutator)
};

namespace itemtest {

// Definitions every test of these files can spawn by name.
inline const char* ItemConfig() {
  return "[Hero]\nType=MvKRNActor\nText=Hero\nAnatomy=Head,Body,Hand,Hand\n\n"
         "[Player]\nType=MvKRNPlayer\nText=Player\nAnatomy=Head,Body,Hand,Hand\n\n"
         "[Potion]\nType=MvKRNItem\nText=Potion\nCharges=3\nUseEffects=ItemMark\nStackSize=10\n\n"
         "[Coin]\nType=MvKRNItem\nText=Coin\nStackSize=10\nCompoundOf=Purse\nCompoundSize=3\n\n"
         "[Purse]\nType=MvKRNItem\nText=Purse\n\n"
         "[Rock]\nType=MvKRNItem\nText=Rock\n\n"
         "[Key]\nType=MvKRNItem\nText=Key\nStackSize=5\n\n"
         "[Ring]\nType=MvKRNDemoEquipment\nText=Ring\nEquipsOn=Hand\nEquipEffects=ItemMark\nEdge=Fire,Cold\n\n"
         "[Gem]\nType=MvKRNDemoEquipment\nText=Gem\nStackSize=5\n\n"
         "[Helm]\nType=MvKRNArmour\nText=Helm\nEquipsOn=Head\nDefence=2.5\n\n"
         "[Sword]\nType=MvKRNWeapon\nText=Sword\nEquipsOn=Hand\nDamage=4\nHitEffects=ItemMark\n\n"
         "[Bow]\nType=MvKRNRangedWeapon\nText=Bow\nEquipsOn=Hand,Hand\nDamage=2\nRange=5\n"
         "AmmoType=Arrow\nFireIcon=arrow.tga\nEdge=Wood\n\n"
         "[Arrow]\nType=MvKRNWeapon\nText=Arrow\nDamage=5\nStackSize=20\nEdge=Pierce\n\n"
         "[Wand]\nType=MvKRNWeaponWand\nText=Wand\nEquipsOn=Hand\nDamage=3\nCharges=2\n"
         "UseEffects=ItemMark\nFireIcon=beam.tga\n\n"
         "[PickupCoin]\nType=MvKRNPickup\nHint=CoinHint\n\n"
         "[PickupRing]\nType=MvKRNDemoEquipmentPickup\n\n"
         "[PickupGem]\nType=MvKRNDemoEquipmentPickup\n\n"
         "[PickupRock]\nType=MvKRNPickup\n\n"
         "[Door]\nType=MvKRNWidget\nUseRequires=Key\nUseText=opened the door\n"
         "MinimapIcon=door.tga\nMinimapIconUsed=door_open.tga\n\n"
         "[Post]\nType=MvKRNWidget\nUseRequires=\n";
}

class ItemWorld : public krntest::WorldFixture {
protected:
  // A user-interface manager, so that players get their heads-up display.
  void SetUp() override {
    WorldFixture::SetUp();
    useGui.reset(new worldtest::ScopedEngineSlot<MvGUI>(worldtest::WorldEngineSlots::GUISlot(), &gui));
  }
  // The game and its map go first; then the manager deletes the displays.
  void TearDown() override {
    WorldFixture::TearDown();
    gui.Destroy();
    useGui.reset();
  }

  // extra: more definitions appended to the item definitions.
  void StartWorld(const std::string& extra = std::string()) {
    WriteMediaFile("Config\\items.cfg", std::string(ItemConfig()) + "\n" + extra);
    krntest::TestMap::SetConfigFiles({"Config\\items.cfg"});
    // A 7 x 7 room; the middle cell (3, 3) has floor all around it.
    krntest::TestMap::SetPicture({"#########", "#.......#", "#.......#", "#.......#", "#.......#",
                                  "#.......#", "#.......#", "#.......#", "#########"});
    StartGame();
    ASSERT_NE(nullptr, Map());
  }

  // Spawns a definition, adds it to the map and returns it as T (null when
  // it is of another class).
  template <class T>
  T* Spawn(const char* name) {
    MvDemoEntity* entity = Map()->SpawnScripted(MvStringT<char>(name));
    EXPECT_NE(nullptr, entity) << name;
    if (!entity) return nullptr;
    Map()->AddObject(entity);
    return static_cast<T*>(entity->SafeCast(&T::Type));
  }
  // Spawns an item into the creature's inventory as a pickup would.
  template <class T>
  T* Give(MvKRNActor* actor, const char* name) {
    T* item = Spawn<T>(name);
    if (!item) return nullptr;
    item->SetDrawnByMap(false);
    actor->AddToInventory(item->GetID());
    item->SetOwner(actor->GetID());
    return item;
  }
  MvGameObj* Object(int objectId) { return MvObjectMgr::Running()->GetObject(objectId); }
  int Marks(MvKRNActor* actor) { return static_cast<int>(actor->CountTimesMutatedBy(MvStringT<char>("MUTItemMark"))); }
  // How many messages of the player's display carry that text.
  static int Shown(MvKRNPlayer* player, const char* text) {
    MvKRNPlayerHUD* hud = player->GetPlayerHUD();
    if (!hud) return -1;
    int n = 0;
    for (int i = 0; i < hud->GetMessages().GetCount(); ++i) {
      n += hud->GetMessages()[i].text == MvStringT<char>(text) && hud->GetMessages()[i].time > 0.0f ? 1 : 0;
    }
    return n;
  }

  MvGUI gui;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvGUI>> useGui;
};

}  // namespace itemtest
