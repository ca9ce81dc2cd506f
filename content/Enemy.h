// The ordinary monster of the dungeon: every spawn definition whose native
// class is "Enemy", and the monster a trapped chest releases. On top of the
// framework creature it grows with the game's difficulty, attacks a player
// only inside the player's own light, eats carried food when badly hurt and
// scatters its belongings in a ring when it dies, optionally leaving a
// corpse object behind.
#pragma once

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNActor.h"

class MvBin;
class MvCfgFile;

class Enemy : public MvKRNActor {
  MV_DECLARE_SPAWNABLE(Enemy, MvKRNActor)

  // No corpse.
  Enemy();
  ~Enemy() override;

  // The creature part only: the corpse flag comes back from the script.
  void Serialize(MvBin& bin) override;
  // The creature's step, then an attack on a player it sees inside the
  // player's light radius.
  void Step(float dt) override;
  // The creature's keys, then "Size", "Width", "Height", "Strength" and
  // "LeavesCorpse", scaled by the game's difficulty.
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // Drops the inventory in a ring, leaves the corpse, plays the death sound.
  void Killed(const MvStringT<char>& killer) override;

  // Equips the best weapon carried (after the level handed out items).
  void ReEquip();
  bool GetLeavesCorpse() const { return leavesCorpse; }
  void SetLeavesCorpse(bool leaves) { leavesCorpse = leaves; }

  // How many times the drop ring is turned to a new random phase before
  // the remaining items are dropped at the monster's own location.
  static const int kMaxDropPasses = 16;

protected:
  // Eats the first food carried. Eating heals through TakeDMG, which calls
  // back here while the monster is still hurt: the nested call does
  // nothing, so one blow eats at most one food.
  void UseInventory() override;

  // The size factor of the game's difficulty.
  static float DifficultyScale(int difficulty);
  // Drops one item of the slot at q; an exit-hole cell moves q one cell
  // towards the camera first. False when q is not on dug floor.
  bool DropAt(int slot, MvVector q);

  bool leavesCorpse;
  // Transient: set while UseInventory uses an item.
  bool usingInventory;
};
