/*
 * Implements the melee, ranged and wand weapons around one firing state: Fire sets firing, zeroes
 * fireTimer and stores the target's id; Step advances the timer and ends the state after
 * fireDuration; Draw of the ranged kinds reads timer and target to place the missile billboard.
 * The damage packet is built from the virtual GetWeaponStrength, GetNumEdges and GetEdge, so the
 * ranged overrides substitute the loaded ammunition, an item of ammoType found in the wielder's
 * inventory. Weapons with charges are spent through ConsumeCharge, and gHandingOver, shared by
 * every weapon, limits the hand-over of an attack to one step.
 */
#include "game/world/MvKRNWeapon.h"

#include "containers/mvValue.h"
#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvScriptDaemon.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNDamage.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNMath.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNWeapon, MvKRNDemoEquipment)
MV_IMPLEMENT_SPAWNABLE(MvKRNRangedWeapon, MvKRNWeapon)
MV_IMPLEMENT_SPAWNABLE(MvKRNWeaponWand, MvKRNRangedWeapon)

float MvKRNRangedWeapon::mfMissileSpeed = 600.0f;

namespace {
// Set while a spent weapon hands its attack to the wielder's next weapon:
// that weapon fires, but does not hand over again, so a chain of spent
// weapons (or a touch weapon that is remade spent) cannot recurse for ever.
bool gHandingOver = false;

// The valid game object of an id, or null.
MvGameObj* ValidObject(int objectId) {
  MvObjectMgr* world = MvObjectMgr::Running();
  // Negative ids, such as the -1 of no fire target, give null without a lookup.
  if (!world || objectId < 0) return nullptr;
  MvGameObj* object = world->GetObject(objectId);
  // An object that is not valid counts as absent, so callers only test for null.
  return object->IsValid() ? object : nullptr;
}
}  // namespace

// ---- MvKRNWeapon ----------------------------------------------------------------

MvKRNWeapon::MvKRNWeapon()
    : damage(0.0f),
      speed(1.0f),
      firing(false),
      fireTimer(0.0f),
      fireTarget(-1),
      fireDuration(1.5f),
      touchAttack(false) {}

// The qualified call runs this class's Destroy, which ends in the equipment's.
MvKRNWeapon::~MvKRNWeapon() { MvKRNWeapon::Destroy(); }

void MvKRNWeapon::Step(float dt) {
  if (!firing) return;
  fireTimer += dt;
  // Firing lasts while the timer is at most fireDuration: with 1.5 s and steps of 0.5 s, the
  // fourth step (timer 2.0) ends it.
  if (fireTimer <= fireDuration) return;
  firing = false;
  fireTarget = -1;
  fireTimer = 0.0f;
  // Only a weapon whose charge count is exactly 0 goes on to be spent; positive and negative
  // counts stop here.
  if (charges != 0) return;
  MvKRNActor* wielder = GetWielder();
  // ConsumeCharge unequips the spent weapon before destroying it.
  if (wielder && ConsumeCharge(wielder)) {
    Unequip(wielder);
    wielder->EquipBestWeapon();
  }
}

// Clearing firing makes PrepareMissile refuse, so a destroyed ranged weapon draws no missile.
void MvKRNWeapon::Destroy() {
  hitEffects.RemoveAll();
  firing = false;
  fireTarget = -1;
  fireTimer = 0.0f;
  MvKRNDemoEquipment::Destroy();
}

void MvKRNWeapon::Draw(MvRenderBase* const) {}

void MvKRNWeapon::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNDemoEquipment::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  // The equipment's keys are read first, even when no file or script daemon is given.
  if (!file || !daemon || !section) return;
  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "Damage")) damage = number;
  if (daemon->LoadProperty(number, section, file, "Speed")) {
    // Speed is held to 0.1..10 attacks per second: a script value of 25 becomes 10.
    mvClamp(number, 0.1f, 10.0f);
    speed = number;
  }
  // Damage 5 and speed 1.3 append " (damage 5, speed 13)"; BonusDisplayText later cuts the text at
  // this "(" and writes the part again.
  SetText(GetText() + MvStringT<char>(" (damage ") + DecimalText(mvKRNTruncToInt(GetWeaponStrength())) +
          MvStringT<char>(", speed ") + DecimalText(SpeedTenths()) + MvStringT<char>(")"));
  LoadScriptList(hitEffects, section, file, "HitEffects");
}

void MvKRNWeapon::Serialize(MvBin& bin) { MvKRNDemoEquipment::Serialize(bin); }

bool MvKRNWeapon::Equip(MvKRNActor* wielder, bool quiet) {
  if (!wielder || !MvKRNDemoEquipment::Equip(wielder, quiet)) return false;
  // A melee weapon has no reach; MvKRNRangedWeapon::Equip sets its own range after this.
  wielder->SetAttackRange(0.0f);
  return true;
}

MvStringT<char> MvKRNWeapon::GetDisplayText() {
  // Without a bonus the loaded text, with its damage part, is shown as it is.
  if (bonus <= 0) return GetText();
  return BonusDisplayText(true);
}

// The calls are virtual, so a ranged weapon's packet gets its ammunition's strength and edges.
void MvKRNWeapon::GetWeaponDamage(MvKRNDamage& packet) {
  packet.SetPoints(GetWeaponStrength());
  const int numEdges = GetNumEdges();
  for (int i = 0; i < numEdges; ++i) packet.AddEdge(GetEdge(i));
  for (int i = 0; i < hitEffects.GetCount(); ++i) packet.AddHitEffect(hitEffects[i]);
  packet.SetRanged(false);
  // The killer text is set only while the wielder's object is valid.
  if (MvGameObj* wielder = ValidObject(wielderId)) packet.SetKillerText(wielder->GetText());
}

float MvKRNWeapon::GetWeaponStrength() {
  float strength = GetOwnStrength();
  if (MvKRNActor* wielder = GetWielder()) strength += wielder->GetStrength();
  return strength;
}

void MvKRNWeapon::Fire(MvKRNActor* target) {
  firing = true;
  fireTimer = 0.0f;
  fireTarget = target ? target->GetID() : -1;
  MvGameObj* wielderObject = ValidObject(wielderId);
  PlayAt(useSound, wielderObject);
  // A negative charge count is never spent.
  if (charges < 0) return;
  PlayAt(useSound, wielderObject);
  MvKRNActor* wielder = GetWielder();
  if (!wielder || !ConsumeCharge(wielder)) return;
  // Spent: taken out of the inventory, unequipped and destroyed by
  // ConsumeCharge. The attack goes to the wielder's next best weapon.
  Unequip(wielder);
  wielder->EquipBestWeapon();
  // A weapon fired by a hand-over does not hand over again, even when it is spent too.
  if (gHandingOver) return;
  MvKRNWeapon* next = wielder->GetWeapon(0);
  // The weapon just spent, or an invalid one, is not fired again.
  if (!next || next == this || !next->IsValid()) return;
  // The flag is set only around the call, so the next attack of the wielder can hand over once
  // more.
  gHandingOver = true;
  next->Fire(target);
  gHandingOver = false;
}

MvStringT<char> MvKRNWeapon::BonusDisplayText(bool withoutWielder) {
  MvStringT<char> text = MvStringT<char>("+") + DecimalText(bonus) + MvStringT<char>(" ") + GetText();
  // The search starts at index 3, past the "+<bonus> " prefix; when no "(" is found the whole text
  // is kept.
  const int cut = text.Find(MvStringT<char>("("), 3);
  if (cut > 0) text = text(0, cut);
  int shown = mvKRNTruncToInt(GetWeaponStrength());
  if (withoutWielder) {
    if (MvKRNActor* wielder = GetWielder()) {
      // With a wielder of strength 3, a total of 7.6 shows as 7 - 3 = 4.
      shown = mvKRNTruncToInt(static_cast<float>(shown) - wielder->GetStrength());
    }
  }
  return text + MvStringT<char>(" (damage ") + DecimalText(shown) + MvStringT<char>(", speed ") +
         DecimalText(SpeedTenths()) + MvStringT<char>(")");
}

int MvKRNWeapon::SpeedTenths() const {
  // Computed in double with a small guard, so that a speed such as 1.3,
  // which a float holds as 1.2999999, shows as 13 and not 12.
  const double tenths = static_cast<double>(bonus) + static_cast<double>(speed) * 10.0 + 1e-4;
  // The bonus counts in tenths, as in GetWeaponSpeed's bonus / 10: bonus 2 and speed 1.3 give 2 +
  // 13 + 0.0001, shown as 15.
  return mvKRNTruncToInt(static_cast<float>(tenths));
}

// ---- MvKRNRangedWeapon ------------------------------------------------------------

MvKRNRangedWeapon::MvKRNRangedWeapon() : range(0.0f), missileEffector(-1) {}

MvKRNRangedWeapon::~MvKRNRangedWeapon() {}

bool MvKRNRangedWeapon::PrepareMissile(const char* effectPrefix, MvGameObj*& wielder, MvGameObj*& target,
                                       float& scale) {
  if (!firing) return false;
  target = ValidObject(fireTarget);
  wielder = ValidObject(wielderId);
  if (!target || !wielder) return false;
  // The effector is looked up once; while no effects manager gives one it stays -1 and is tried
  // again on the next draw.
  if (missileEffector == -1) {
    const MvStringT<char> effectName = MvStringT<char>(effectPrefix) + fireIcon;
    missile.SetEffector(effectName, fireIcon);
    MvRenderBase* render = Engine().Render();
    MvEffectorMgr* effects = render ? render->FXMgr() : nullptr;
    if (effects) missileEffector = static_cast<int32_t>(effects->GetEffector(effectName));
  }
  MvDemoEntity* entity = static_cast<MvDemoEntity*>(wielder->SafeCast(&MvDemoEntity::Type));
  // A wielder that is not an MvDemoEntity gives scale 0; a wielder of draw scale 8 gives 2.
  scale = 0.25f * (entity ? entity->GetDrawScale().x : 0.0f);
  missile.ScaleX() = scale;
  missile.ScaleY() = scale;
  return true;
}

void MvKRNRangedWeapon::Draw(MvRenderBase* const render) {
  MvGameObj* wielder = nullptr;
  MvGameObj* target = nullptr;
  float scale = 0.0f;
  if (!PrepareMissile("ShaderRanged", wielder, target, scale)) return;
  const MvVector from = wielder->Location();
  const MvVector d = target->Location() - from;
  const float travelled = mfMissileSpeed * fireTimer;
  // Once the missile has covered the distance nothing is drawn, although firing lasts
  // fireDuration: at 600 units per second a target 300 away shows it for 0.5 s of 1.5 s. A zero
  // distance also returns here, before Unit is taken.
  if (travelled >= d.Size()) return;
  missile.Location() = from + d.Unit() * travelled;
  missile.Draw(render);
}

void MvKRNRangedWeapon::LoadScript(const char* const section, MvCfgFile* file) {
  MvKRNWeapon::LoadScript(section, file);
  MvScriptDaemon* daemon = Engine().Script();
  if (!file || !daemon || !section) return;
  float number = 0.0f;
  if (daemon->LoadProperty(number, section, file, "Range")) SetWeaponRange(number);
  MvStringT<char> value;
  // A type name that does not fit is refused: cut, it could name another type.
  if (daemon->LoadProperty(value, section, file, "AmmoType")) {
    if (value.GetLength() > kMaxItemText) {
      mvLogPrintf("WARNING: AmmoType of %s is longer than %i characters and is ignored", section,
                  static_cast<int>(kMaxItemText));
    } else {
      ammoType = value;
    }
  }
  if (LoadItemText(value, section, file, "FireIcon")) fireIcon = value;
}

void MvKRNRangedWeapon::Serialize(MvBin& bin) { MvKRNWeapon::Serialize(bin); }

bool MvKRNRangedWeapon::Equip(MvKRNActor* wielder, bool quiet) {
  const int slot = wielder ? wielder->Inventory().ContainsItemOfType(ammoType) : -1;
  // Ammunition is named but not carried (or there is no wielder): refused with the message before
  // the base Equip runs.
  if (slot == -1 && ammoType.GetLength() > 0) return OutOfAmmo(wielder);
  // The base Equip sets the attack range to 0; it is then replaced by this weapon's range.
  if (MvKRNWeapon::Equip(wielder, quiet)) {
    if (wielder) wielder->SetAttackRange(range);
    return true;
  }
  if (slot == -1) return OutOfAmmo(wielder);
  return false;
}

void MvKRNRangedWeapon::Unequip(MvKRNActor* wielder) {
  if (!wielder) return;
  MvKRNDemoEquipment::Unequip(wielder);
  // The wielder's range goes back to 0 after the equipment's Unequip.
  wielder->SetAttackRange(0.0f);
}

MvStringT<char> MvKRNRangedWeapon::GetDisplayText() {
  if (bonus <= 0) return GetText();
  return BonusDisplayText(false);
}

int MvKRNRangedWeapon::GetNumEdges() {
  // Ammunition is read in its own (melee) form, never through its ammunition.
  if (MvKRNWeapon* ammo = GetLoadedAmmo()) return ammo->MvKRNDemoEquipment::GetNumEdges();
  return MvKRNDemoEquipment::GetNumEdges();
}

MvStringT<char> MvKRNRangedWeapon::GetEdge(int i) {
  if (MvKRNWeapon* ammo = GetLoadedAmmo()) return ammo->MvKRNDemoEquipment::GetEdge(i);
  return MvKRNDemoEquipment::GetEdge(i);
}

void MvKRNRangedWeapon::GetWeaponDamage(MvKRNDamage& packet) {
  MvKRNWeapon::GetWeaponDamage(packet);
  // Overrides the false that the melee packet sets.
  packet.SetRanged(true);
}

float MvKRNRangedWeapon::GetWeaponStrength() {
  MvKRNWeapon* ammo = GetLoadedAmmo();
  if (!ammo) return GetOwnStrength();
  // Ranged ammunition counts in its melee form, so launchers naming each
  // other as ammunition cannot recurse.
  const float ammoStrength = ammo->IsA(MvKRNRangedWeapon::Type) ? ammo->MvKRNWeapon::GetWeaponStrength()
                                                                  : ammo->GetWeaponStrength();
  // The launcher's own damage is not counted while ammunition is loaded: ammunition of damage 4
  // and bonus 1 (with no wielder of its own) and a launcher bonus of 2 give 7.
  return ammoStrength + static_cast<float>(bonus);
}

void MvKRNRangedWeapon::Fire(MvKRNActor* target) {
  MvKRNWeapon::Fire(target);
  MvKRNActor* wielder = GetWielder();
  // The base Fire runs first: starting the firing state and spending charges do not wait for the
  // ammunition.
  if (!wielder || ammoType.GetLength() == 0) return;
  const int slot = wielder->Inventory().ContainsItemOfType(ammoType);
  // The first carried item of ammoType is taken out through DropItem at the wielder's location.
  if (slot != -1) wielder->Inventory().DropItem(slot, wielder->Location(), false);
}

MvKRNWeapon* MvKRNRangedWeapon::GetLoadedAmmo() {
  MvKRNActor* wielder = GetWielder();
  if (!wielder || ammoType.GetLength() == 0) return nullptr;
  MvKRNInventory& inventory = wielder->Inventory();
  const int slot = inventory.ContainsItemOfType(ammoType);
  if (slot == -1) return nullptr;
  // The inventory slot holds an object id, which must name a valid object.
  MvGameObj* object = ValidObject(inventory.GetItem(slot));
  if (!object) return nullptr;
  // Ammunition that is not a weapon, or this weapon itself, counts as none.
  MvKRNWeapon* ammo = static_cast<MvKRNWeapon*>(object->SafeCast(&MvKRNWeapon::Type));
  return ammo == this ? nullptr : ammo;
}

// A negative script range such as -200 is kept as 200.
void MvKRNRangedWeapon::SetWeaponRange(float value) { range = static_cast<float>(mvFabs(value)); }

bool MvKRNRangedWeapon::OutOfAmmo(MvKRNActor* wielder) {
  // The message goes only to a wielder with a player HUD; the sound is played in every case.
  if (MvKRNPlayerHUD* hud = krnPlayerHUDOf(wielder)) {
    MvKRNPlayerMsg message;
    message.text = MvStringT<char>("!!! OUT OF AMMO !!!");
    message.colour = MvARGB(200, 255, 0, 0);
    message.time = MvKRNPlayerHUD::cfLevelUpEffectDurationSECs;
    hud->AddMessage(message);
  }
  MvKRNStateAttack::PlayOutOfAmmoSound();
  // Returning false lets Equip refuse with a single return OutOfAmmo(wielder).
  return false;
}

// ---- MvKRNWeaponWand ----------------------------------------------------------------

MvKRNWeaponWand::MvKRNWeaponWand() {}

MvKRNWeaponWand::~MvKRNWeaponWand() {}

void MvKRNWeaponWand::Draw(MvRenderBase* const render) {
  MvGameObj* wielder = nullptr;
  MvGameObj* target = nullptr;
  float scale = 0.0f;
  // PrepareMissile sets the sprite scale again on every draw, undoing the growth of the last loop.
  if (!PrepareMissile("ShaderWand", wielder, target, scale)) return;
  const MvVector from = wielder->Location();
  const MvVector d = target->Location() - from;
  const MvVector n = d.Unit();
  const float dist = d.Size();
  // Ten times the timer, wrapped into fireDuration, moves the sprites forward along the beam:
  // timer 0.4 with 1.5 s gives 4.0, 2.5, then 1.0.
  float phase = fireTimer * 10.0f;
  while (phase > fireDuration) phase -= fireDuration;
  float spacing = scale;
  // A wielder without width gives no beam (the spacing would never grow
  // from 0 in a useful way and the division below would be by 0).
  if (spacing <= 0.0f) return;
  // Sprites are drawn while i is below dist / spacing - 1, the spacing growing by 4 each time:
  // scale 2 and distance 30 give two sprites (14 > 0, then 4 > 1, then 2 > 2 stops).
  for (int i = 0; dist / spacing - 1.0f > static_cast<float>(i); ++i) {
    missile.Location() = from + n * (static_cast<float>(i) * spacing) + n * (phase / fireDuration * spacing);
    missile.Draw(render);
    missile.ScaleX() += 4.0f;
    missile.ScaleY() += 4.0f;
    spacing += 4.0f;
  }
}

void MvKRNWeaponWand::Serialize(MvBin& bin) { MvKRNRangedWeapon::Serialize(bin); }
