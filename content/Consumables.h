// The consumables of the dungeon: food heals whoever eats it (monsters eat
// on their own when badly hurt), fuel refills the player's lantern and is
// refused by anybody else. Both carry one number, Restore.
#pragma once

#include <cstdint>

#include "engine/MvClassFactory.h"
#include "game/world/MvKRNItem.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;

class Food : public MvKRNItem {
  MV_DECLARE_SPAWNABLE(Food, MvKRNItem)

  Food();
  ~Food() override;

  // The item part only: restore comes back from the script.
  void Serialize(MvBin& bin) override;
  // Restore 10; true.
  bool Init() override;
  // The item's keys, then "Restore"; the default use sound becomes the
  // eating sound.
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // Heals the user by restore (armour does not reduce it), then the item's
  // use (sound, charges, removal).
  bool Use(MvKRNActor* user) override;

  int GetRestore() const { return restore; }

protected:
  int32_t restore;
};

class Fuel : public MvKRNItem {
  MV_DECLARE_SPAWNABLE(Fuel, MvKRNItem)

  Fuel();
  ~Fuel() override;

  // The item part, then restore (int32).
  void Serialize(MvBin& bin) override;
  // Restore 10; true.
  bool Init() override;
  // The item's keys, then "Restore".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // A player's lantern gets restore units of oil, then the item's use;
  // anybody else is refused and the fuel is kept (false).
  bool Use(MvKRNActor* user) override;

  int GetRestore() const { return restore; }

protected:
  int32_t restore;
};
