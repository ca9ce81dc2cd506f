// Items worn or wielded on named limbs of a creature's anatomy, and armour.
//
// MvKRNDemoEquipment keeps the item's side of equipping: the limbs it
// occupies, the permanent mutators it gives while worn, the damage edges it
// carries, the equip sound and a bonus that shows in front of its name. The
// creature's equipment logic (ApplyEquipment, RemoveEquipment) frees the
// limbs and applies or removes the effects. MvKRNArmour adds its defence,
// plus the bonus, to the wearer's armour class while worn.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNItem.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;

class MvKRNDemoEquipment : public MvKRNItem {
  MV_DECLARE_SPAWNABLE(MvKRNDemoEquipment, MvKRNItem)

  // No effects, limbs or edges, not equipped, no wielder (-1), bonus 0.
  MvKRNDemoEquipment();
  ~MvKRNDemoEquipment() override;

  // Empties the equip effects and limbs, not equipped, no wielder, then the
  // item part. The edges stay. Safe to repeat.
  void Destroy() override;
  // The item's keys, then "EquipEffects", "EquipsOn", "Edge", "EquipSound".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The item part, equipped, wielder id, and from version 263 the bonus.
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added -----------------------------------------------
  // Refused for stacking items and without a wearer; otherwise the equip
  // sound (unless quiet) and the wearer's ApplyEquipment.
  virtual bool Equip(MvKRNActor* wearer, bool quiet);
  // Each equip effect as a permanent mutator on the wearer.
  virtual void ApplyEquipEffects(MvKRNActor* wearer);
  // The wearer's RemoveEquipment; on success no wielder, not equipped.
  virtual void Unequip(MvKRNActor* wearer);
  // Each equip effect removed from the wearer.
  virtual void UnapplyEquipEffects(MvKRNActor* wearer);
  // "+<bonus> <text>" with a bonus of 1 or more, else the text.
  virtual MvStringT<char> GetDisplayText();
  virtual int GetNumEdges();
  // Edge i; "None" outside the list.
  virtual MvStringT<char> GetEdge(int i);

  void AddEquipEffect(const MvStringT<char>& effect);
  int GetNumEquipEffects() const { return equipEffects.GetCount(); }
  int GetNumLimbSlots() const { return equipsOn.GetCount(); }
  // False for an index outside the list; else copies the limb name.
  bool GetLimbName(int i, MvStringT<char>& out) const;
  bool HasEdge(const MvStringT<char>& name) const;
  bool IsEquipped() const { return equipped; }
  int GetWielderID() const { return wielderId; }
  void SetWielderID(int id) { wielderId = id; }
  int GetBonus() const { return bonus; }
  // Stores b only when b > 0.
  void SetBonus(int b) {
    if (b > 0) bonus = b;
  }

protected:
  void EmptyEquipEffectsList();
  void EmptyEquipsOnList();
  // The wielder id's object when it is a valid framework creature, else null.
  MvKRNActor* GetWielder();

  TDArray<MvStringT<char>> equipEffects;
  TDArray<MvStringT<char>> equipsOn;
  TDArray<MvStringT<char>> edges;
  bool equipped;
  int32_t wielderId;
  MvAudioID equipSound;
  int32_t bonus;
};

class MvKRNArmour : public MvKRNDemoEquipment {
  MV_DECLARE_SPAWNABLE(MvKRNArmour, MvKRNDemoEquipment)

  // Defence 0.
  MvKRNArmour();
  ~MvKRNArmour() override;

  // The equipment's keys, then "Defence"; the text gains " (defence N)".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The equipment's form; nothing added.
  void Serialize(MvBin& bin) override;
  // The equipment's Equip; on success the wearer's armour class gains
  // GetDefence().
  bool Equip(MvKRNActor* wearer, bool quiet) override;
  // The equipment's Unequip; the armour class loses GetDefence() only when
  // the armour really came off.
  void Unequip(MvKRNActor* wearer) override;
  // With a bonus: "+<bonus> ", the text up to its defence part, and the
  // defence including the bonus.
  MvStringT<char> GetDisplayText() override;

  void SetDefence(float value) { defence = value; }
  // The bonus plus the defence.
  float GetDefence() const { return static_cast<float>(bonus) + defence; }

protected:
  float defence;
};
