// Items lying in the dungeon. A pickup stands for an item type, or for one
// existing item object (an item dropped from an inventory), until a
// creature reaches it: it lands the creature, checks that the pack has room,
// creates or hands over the item, lets the inventory combine compounds,
// shows its hint to the player and removes itself. A full pack gives the
// player a message instead, and the pickup stays.
//
// MvKRNDemoEquipmentPickup is the pickup of equipment: when configured it
// rolls a bonus up to its "MaxBonus", which the equipment it creates
// receives, and its tooltip shows the bonus.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/MvPickup.h"

class MvActor;
class MvBin;
class MvCfgFile;
class MvDemoEntity;
class MvKRNActor;

class MvKRNPickup : public MvPickup {
  MV_DECLARE_SPAWNABLE(MvKRNPickup, MvPickup)

  MvKRNPickup();
  ~MvKRNPickup() override;

  // The pickup base's Init, then draw scale (32, 32, 0); true.
  bool Init() override;
  // The pickup base's form; nothing added.
  void Serialize(MvBin& bin) override;
  // Hands the item to a framework creature with room for it.
  void PickedUp(MvActor* picker) override;

protected:
  // The pick-up sequence; newItemBonus > 0 is given to newly spawned
  // equipment.
  void PickUpWithBonus(MvActor* picker, int newItemBonus);
  // Hides the object and, for an item, puts it into the picker's inventory,
  // hands ownership to the picker, combines compounds and shows the hint.
  // False when the item found no slot: the pickup then keeps standing for it.
  bool GiveObjectToPicker(MvDemoEntity* object, MvActor* picker);
  // The pack-full notices, for the player only.
  void ShowPackFullMessage(MvActor* picker);
};

class MvKRNDemoEquipmentPickup : public MvKRNPickup {
  MV_DECLARE_SPAWNABLE(MvKRNDemoEquipmentPickup, MvKRNPickup)

  // Maximum bonus 0, bonus 0.
  MvKRNDemoEquipmentPickup();
  ~MvKRNDemoEquipmentPickup() override;

  // The pickup base's keys, then "MaxBonus" and the bonus roll.
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // "+<bonus> " in front of the entity's tooltip with a bonus of 1 or more.
  MvStringT<char> GetTooltip() override;
  // As the pickup's, giving newly spawned equipment the bonus.
  void PickedUp(MvActor* picker) override;
  // The pickup part, then from version 263 maximum bonus and bonus.
  void Serialize(MvBin& bin) override;

  int GetMaxBonus() const { return maxBonus; }
  int GetBonus() const { return bonus; }
  void SetBonus(int value) { bonus = value; }

  // The largest "MaxBonus" kept: weapons and armour add the bonus to their
  // own values in float arithmetic (strength, defence, speed), which stays
  // exact in whole points with room to spare up to here.
  static constexpr int32_t kMaxBonusLimit = 1000000;
  // The roll behind "MaxBonus": step b = 1 .. maxBonus hits when a draw
  // modulo 10 b is 0, and the last step that hits gives the result; bonus
  // when none hits.
  static int32_t RollBonus(int32_t maxBonus, int32_t bonus);

protected:
  int32_t maxBonus;
  int32_t bonus;
};
