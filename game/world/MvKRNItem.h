// Everything a creature can carry: food, fuel, potions, keys, ammunition,
// and through the derived classes equipment, weapons and armour. Using an
// item applies its use effects (mutator commands) to the user and spends a
// charge; an item without charges is taken out and destroyed. Stacking and
// compounds are the inventory's work; the item only carries their settings.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "engine/MvDemoEntity.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;

class MvKRNItem : public MvDemoEntity {
  MV_DECLARE_SPAWNABLE(MvKRNItem, MvDemoEntity)

  // No use effects, charges -1, no use sound, stack size -1, no compound.
  MvKRNItem();
  ~MvKRNItem() override;

  // Empties the use effects, then the entity part. Safe to repeat.
  void Destroy() override;
  // The entity's keys, then "UseEffects", "Charges", "UseSound",
  // "StackSize", "CompoundOf" and "CompoundSize".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The entity part, then use effects, charges, stack size, compound of and
  // compound size. The use sound comes from the script.
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added -----------------------------------------------
  // Plays the use sound, spends a charge; true when the item is spent (and
  // destroyed).
  virtual bool Use(MvKRNActor* user);
  // Applies each use effect to the user as a timed mutator.
  virtual void ApplyUseEffects(MvKRNActor* user);

  void AddUseEffect(const MvStringT<char>& effect);
  int GetNumUseEffects() const { return useEffects.GetCount(); }
  int GetCharges() const { return charges; }
  int GetStackSize() const { return stackSize; }
  const MvStringT<char>& GetCompoundOf() const { return compoundOf; }
  int GetCompoundSize() const { return compoundSize; }
  const MvAudioID& GetUseSound() const { return useSound; }

protected:
  // With charges left: the use effects on the user (when given) and one
  // charge less; false. Without: the item leaves the user's inventory and is
  // destroyed (equipment unequipped first); true.
  bool ConsumeCharge(MvKRNActor* user);
  void EmptyUseEffectsList();
  // Longest sound file name or type name a string key of an item keeps.
  enum { kMaxItemText = 259 };
  // A list key of the section: when present, out is emptied and refilled
  // with its items; false (out unchanged) when missing or unreadable.
  static bool LoadScriptList(TDArray<MvStringT<char>>& out, const char* section, MvCfgFile* file,
                             const char* key);
  // A string key cut to kMaxItemText characters (a cut is logged); false
  // when missing.
  static bool LoadItemText(MvStringT<char>& value, const char* section, MvCfgFile* file, const char* key);
  // The decimal text of value.
  static MvStringT<char> DecimalText(int value);
  // Plays a sound in 3D at the object's location when an audio device, the
  // object and the sound exist.
  static void PlayAt(const MvAudioID& sound, MvGameObj* where);
  // Unequips this item from its wearer when it is worn equipment, so that
  // its limbs and effects are released before it is destroyed.
  void ReleaseBeforeDestroy(MvKRNActor* user);

  TDArray<MvStringT<char>> useEffects;
  int32_t charges;
  MvAudioID useSound;
  int32_t stackSize;
  MvStringT<char> compoundOf;
  int32_t compoundSize;
};
