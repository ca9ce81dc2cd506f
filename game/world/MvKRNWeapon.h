// Weapons: equipment that creatures attack with.
//
// MvKRNWeapon is the melee weapon and the base of the others: damage,
// attacks per second and hit effects; it builds the damage packet of a hit
// and keeps a short firing state after each attack. MvKRNRangedWeapon
// shoots: a range, optional ammunition of a named item type used up one
// item per shot (its damage and edges lend to the shot), and a missile drawn
// from the wielder to the target. MvKRNWeaponWand draws a crawling beam
// instead of a missile. Creatures without a weapon fight with a touch
// weapon: a plain MvKRNWeapon marked as a touch attack.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "engine/MvClassFactory.h"
#include "engine/render/MvBillboard.h"
#include "game/world/MvKRNEquipment.h"

class MvBin;
class MvCfgFile;
class MvKRNActor;
class MvKRNDamage;
class MvRenderBase;

class MvKRNWeapon : public MvKRNDemoEquipment {
  MV_DECLARE_SPAWNABLE(MvKRNWeapon, MvKRNDemoEquipment)

  // Damage 0, speed 1, no hit effects, not firing, fire duration 1.5 s,
  // no target, not a touch attack.
  MvKRNWeapon();
  ~MvKRNWeapon() override;

  // The firing timer only (not the entity's step).
  void Step(float dt) override;
  // Empties the hit effects, stops firing, then the equipment part.
  void Destroy() override;
  // A melee weapon draws nothing.
  void Draw(MvRenderBase* const render) override;
  // The equipment's keys, then "Damage", "Speed", the text's damage and
  // speed part, "HitEffects".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The equipment's form; nothing added.
  void Serialize(MvBin& bin) override;
  // The equipment's Equip; the wielder's attack range becomes 0.
  bool Equip(MvKRNActor* wielder, bool quiet) override;
  // With a bonus: "+<bonus> ", the text up to its damage part, and the
  // weapon's own damage and speed.
  MvStringT<char> GetDisplayText() override;

  // ---- Virtual operations added -----------------------------------------------
  // Points, edges, hit effects, not ranged, and the wielder's text as killer.
  virtual void GetWeaponDamage(MvKRNDamage& damage);
  // Bonus + damage, plus the wielder's strength.
  virtual float GetWeaponStrength();
  // Starts a firing at the target and spends a charge of a weapon with
  // charges; a spent weapon hands the attack to the wielder's next weapon.
  virtual void Fire(MvKRNActor* target);

  void SetWeaponStrength(float value) { damage = value; }
  void SetWeaponSpeed(float value) { speed = value; }
  // Bonus / 10 + speed.
  float GetWeaponSpeed() const { return static_cast<float>(bonus) / 10.0f + speed; }
  int GetNumHitEffects() const { return hitEffects.GetCount(); }
  void SetTouchAttack(bool touch) { touchAttack = touch; }
  bool IsTouchAttack() const { return touchAttack; }
  bool IsFiring() const { return firing; }
  float GetFireTimer() const { return fireTimer; }
  int GetFireTarget() const { return fireTarget; }

protected:
  // Bonus + damage, without the wielder.
  float GetOwnStrength() const { return static_cast<float>(bonus) + damage; }
  // The display text with a bonus: "+<bonus> ", the text cut before its
  // first "(" at or after index 3, then " (damage D, speed S)". D is the
  // strength, less the wielder's strength when withoutWielder.
  MvStringT<char> BonusDisplayText(bool withoutWielder);
  // Speed in tenths of attacks per second, as the text shows it.
  int SpeedTenths() const;

  float damage;
  float speed;
  TDArray<MvStringT<char>> hitEffects;
  bool firing;
  float fireTimer;
  int32_t fireTarget;
  float fireDuration;
  bool touchAttack;
};

class MvKRNRangedWeapon : public MvKRNWeapon {
  MV_DECLARE_SPAWNABLE(MvKRNRangedWeapon, MvKRNWeapon)

  // World units per second a missile travels.
  static float mfMissileSpeed;

  // Range 0, no ammunition, no fire icon, missile effector -1.
  MvKRNRangedWeapon();
  ~MvKRNRangedWeapon() override;

  // The missile while firing at a valid target, until it arrives.
  void Draw(MvRenderBase* const render) override;
  // The weapon's keys, then "Range", "AmmoType", "FireIcon".
  void LoadScript(const char* const section, MvCfgFile* file) override;
  // The weapon's form.
  void Serialize(MvBin& bin) override;
  // Refused, with the out-of-ammunition message, when the ammunition is not
  // carried; otherwise the weapon's Equip and the wielder's attack range
  // becomes this range.
  bool Equip(MvKRNActor* wielder, bool quiet) override;
  // The equipment's Unequip; the wielder's attack range becomes 0.
  void Unequip(MvKRNActor* wielder) override;
  // With a bonus: as the melee weapon, showing the ranged strength.
  MvStringT<char> GetDisplayText() override;
  // The loaded ammunition's edges, else the weapon's own.
  int GetNumEdges() override;
  MvStringT<char> GetEdge(int i) override;
  // The melee packet, ranged.
  void GetWeaponDamage(MvKRNDamage& damage) override;
  // The loaded ammunition's strength + bonus, else bonus + damage.
  float GetWeaponStrength() override;
  // The weapon's Fire, then one item of ammunition used up.
  void Fire(MvKRNActor* target) override;

  // The carried ammunition item when the wielder has one: a weapon other
  // than this one; null otherwise.
  MvKRNWeapon* GetLoadedAmmo();

  // Stores the absolute value.
  void SetWeaponRange(float value);
  float GetWeaponRange() const { return range; }
  MvStringT<char> GetAmmoType() const { return ammoType; }
  void SetAmmoType(MvStringT<char>& type) { ammoType = type; }
  const MvStringT<char>& GetFireIcon() const { return fireIcon; }
  MvBillboard& Missile() { return missile; }
  int GetMissileEffector() const { return missileEffector; }

protected:
  // The out-of-ammunition message and sound; false.
  bool OutOfAmmo(MvKRNActor* wielder);
  // Sets the missile effector from "prefix" + the fire icon on first use and
  // the missile scales from the wielder; false when there is nothing to
  // draw (no firing, no valid target or wielder).
  bool PrepareMissile(const char* effectPrefix, MvGameObj*& wielder, MvGameObj*& target, float& scale);

  float range;
  MvStringT<char> ammoType;
  MvBillboard missile;
  MvStringT<char> fireIcon;
  int32_t missileEffector;
};

class MvKRNWeaponWand : public MvKRNRangedWeapon {
  MV_DECLARE_SPAWNABLE(MvKRNWeaponWand, MvKRNRangedWeapon)

  MvKRNWeaponWand();
  ~MvKRNWeaponWand() override;

  // The beam: a chain of growing sprites crawling out from the wielder.
  void Draw(MvRenderBase* const render) override;
  // The ranged weapon's form.
  void Serialize(MvBin& bin) override;
};
