// The usable fixtures of the dungeon: the staircase, which asks whether to
// go down to the next level (the command dispatcher carries out the
// answer), and the chest, which opens once and either scatters loot scaled
// by the dungeon level or, when its Risk roll made it a trap, turns into
// the monster "ChestMonster".
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNWidget.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;
class MvKRNMap;

class Staircase : public MvKRNWidget {
  MV_DECLARE_SPAWNABLE(Staircase, MvKRNWidget)

  // Target level 1, or the running dungeon map's level + 1.
  Staircase();
  ~Staircase() override;

  // The widget part only.
  void Serialize(MvBin& bin) override;
  // Stops the user and raises the modal "Go to next level?" dialog. The
  // staircase is not used up: it counts no use and takes no item.
  void UsedBy(MvKRNActor* user) override;

  // The argument is not used.
  uint32_t GetTargetLevel(uint32_t) const { return targetLevel; }
  void SetTargetLevel(uint32_t level) { targetLevel = level; }

protected:
  // The application's current map; null without an application.
  MvKRNMap* GetMap() const;

  uint32_t targetLevel;
};

class Chest : public MvKRNWidget {
  MV_DECLARE_SPAWNABLE(Chest, MvKRNWidget)

  // Not a trap, no open icon.
  Chest();
  ~Chest() override;

  // The widget part, the trap flag (1 byte), the open icon (string).
  void Serialize(MvBin& bin) override;
  // The widget's keys, then "Risk" (the trap roll) and "OpenIcon".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // Opens the chest: a trap releases its monster and vanishes; otherwise
  // the unlock sound, the open icon and the loot.
  void UsedBy(MvKRNActor* user) override;
  // False once opened; otherwise the widget's requirement test.
  bool CanUse(MvKRNActor* user) override;

  bool IsMonster() const { return monster; }
  void SetMonster(bool trap) { monster = trap; }
  const MvStringT<char>& GetOpenIcon() const { return openIcon; }

  // Bound on the loot draws when candidates fail to spawn: 10 per item
  // plus 10.
  static int MaxLootDraws(int items) { return 10 * items + 10; }

  // The unlock sound, shared by every chest; no sound until first used.
  static MvAudioID miOpenSFX;

protected:
  // The monster of a trapped chest on level L at the chest's place.
  void ReleaseMonster(MvKRNMap& map);
  // The loot of an ordinary chest on the map's level, in a ring.
  void ReleaseLoot(MvKRNMap& map);

  bool monster;
  MvStringT<char> openIcon;
};
