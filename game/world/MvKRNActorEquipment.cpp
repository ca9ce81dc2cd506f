// MvKRNActor: the anatomy behind equipping, queries over equipped items and
// weapons, the touch weapon, the best weapon, ammunition and the start
// equipment. Queries look at the first item of each inventory slot.
#include "core/mvLog.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNWeapon.h"

namespace {

MvGameObj* LookUpValid(int id) {
  MvObjectMgr* objects = MvObjectMgr::Running();
  if (!objects || id < 0) return nullptr;
  MvGameObj* object = objects->GetObject(id);
  return object && object->IsValid() ? object : nullptr;
}

template <class T>
T* LookUpAs(int id) {
  MvGameObj* object = LookUpValid(id);
  return object ? static_cast<T*>(object->SafeCast(&T::Type)) : nullptr;
}

bool ContainsIndex(const TDArray<int>& list, int value) {
  for (int i = 0; i < list.GetCount(); ++i) {
    if (list[i] == value) return true;
  }
  return false;
}

// True when the limb holds a valid weapon other than eq.
bool HeldByOtherWeapon(const MvKRNLimb& limb, MvKRNDemoEquipment* eq) {
  if (!limb.occupied) return false;
  MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(limb.equipmentId);
  return weapon && weapon != eq;
}

}  // namespace

bool MvKRNActor::ApplyEquipment(MvKRNDemoEquipment* eq) {
  if (!eq) return false;
  const int needed = eq->GetNumLimbSlots();
  TDArray<int> freeLimbs;
  TDArray<int> occupiedLimbs;
  for (int k = 0; k < needed; ++k) {
    MvStringT<char> limbName;
    if (!eq->GetLimbName(k, limbName)) continue;
    for (int i = 0; i < anatomy.GetCount(); ++i) {
      if (!(anatomy[i].name == limbName)) continue;
      if (!anatomy[i].occupied) {
        if (!ContainsIndex(freeLimbs, i)) {
          freeLimbs.Add(i);
          break;
        }
      } else if (!ContainsIndex(occupiedLimbs, i)) {
        occupiedLimbs.Add(i);
      }
    }
  }
  TDArray<int> candidates(freeLimbs);
  for (int i = 0; i < occupiedLimbs.GetCount(); ++i) candidates.Add(occupiedLimbs[i]);
  if (candidates.GetCount() < needed) return false;

  // A creature fights with one weapon, its first (GetWeapon(0)), which is
  // also the one its display shows. A weapon therefore takes the limbs of
  // the weapon in hand before free ones, and any other weapon still worn
  // comes off, so that the weapon just chosen is the one used. Other
  // equipment keeps the free-limbs-first choice (a shield stays on).
  const bool isWeapon = eq->SafeCast(&MvKRNWeapon::Type) != nullptr;
  if (isWeapon) {
    TDArray<int> heldFirst;
    for (int c = 0; c < candidates.GetCount(); ++c) {
      if (HeldByOtherWeapon(anatomy[candidates[c]], eq)) heldFirst.Add(candidates[c]);
    }
    for (int c = 0; c < candidates.GetCount(); ++c) {
      if (!HeldByOtherWeapon(anatomy[candidates[c]], eq)) heldFirst.Add(candidates[c]);
    }
    candidates = heldFirst;
  }

  for (int c = 0; c < needed; ++c) {
    // Indices, not references: Unequip frees limbs of the same anatomy.
    const int limb = candidates[c];
    if (anatomy[limb].occupied) {
      MvKRNDemoEquipment* worn = LookUpAs<MvKRNDemoEquipment>(anatomy[limb].equipmentId);
      if (worn) worn->Unequip(this);
    }
    anatomy[limb].occupied = true;
    anatomy[limb].equipmentId = eq->GetID();
  }
  if (isWeapon) {
    for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
      MvKRNWeapon* other = LookUpAs<MvKRNWeapon>(inventory.GetItem(slot));
      if (other && other != eq && other->IsEquipped()) other->Unequip(this);
    }
    MvKRNWeapon* touch = LookUpAs<MvKRNWeapon>(touchWeapon);
    if (touch && touch != eq && touch->IsEquipped()) touch->Unequip(this);
  }
  eq->ApplyEquipEffects(this);
  return true;
}

bool MvKRNActor::RemoveEquipment(MvKRNDemoEquipment* eq) {
  if (!eq || !eq->IsValid()) return false;
  for (int k = 0; k < eq->GetNumLimbSlots(); ++k) {
    MvStringT<char> limbName;
    if (!eq->GetLimbName(k, limbName)) continue;
    for (int i = 0; i < anatomy.GetCount(); ++i) {
      if (anatomy[i].equipmentId == eq->GetID()) {
        anatomy[i].occupied = false;
        anatomy[i].equipmentId = -1;
        break;
      }
    }
  }
  eq->UnapplyEquipEffects(this);
  return true;
}

void MvKRNActor::UnEquipAll() {
  const int slots = inventory.GetNumberOfSlots();
  for (int slot = 0; slot < slots; ++slot) {
    MvKRNDemoEquipment* eq = LookUpAs<MvKRNDemoEquipment>(inventory.GetItem(slot));
    if (eq && eq->IsEquipped()) eq->Unequip(this);
  }
}

int MvKRNActor::GetNumEquippedItems() const {
  int count = 0;
  for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    MvKRNDemoEquipment* eq = LookUpAs<MvKRNDemoEquipment>(inventory.GetItem(slot));
    if (eq && eq->IsEquipped()) ++count;
  }
  return count;
}

MvKRNDemoEquipment* MvKRNActor::GetEquippedItem(int i) const {
  if (i < 0) return nullptr;
  int seen = 0;
  for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    MvKRNDemoEquipment* eq = LookUpAs<MvKRNDemoEquipment>(inventory.GetItem(slot));
    if (eq && eq->IsEquipped() && seen++ == i) return eq;
  }
  return nullptr;
}

int MvKRNActor::GetNumWeapons() const {
  int count = 0;
  for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
    MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(inventory.GetItem(slot));
    if (weapon && weapon->IsEquipped()) ++count;
  }
  return count;
}

MvKRNWeapon* MvKRNActor::GetWeapon(int i) {
  if (i >= 0) {
    int seen = 0;
    for (int slot = 0; slot < inventory.GetNumberOfSlots(); ++slot) {
      MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(inventory.GetItem(slot));
      if (weapon && weapon->IsEquipped() && seen++ == i) return weapon;
    }
  }
  MvKRNWeapon* touch = GetTouchWeapon();
  if (touch) touch->SetTouchAttack(true);
  return touch;
}

MvKRNWeapon* MvKRNActor::GetTouchWeapon() {
  MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(touchWeapon);
  if (weapon) return weapon;
  // No touch weapon yet, or the id no longer names a valid weapon (spent,
  // destroyed, or another object after a load): a new one is made.
  touchWeapon = -1;
  SpawnTouchWeapon();
  return LookUpAs<MvKRNWeapon>(touchWeapon);
}

void MvKRNActor::SpawnTouchWeapon() {
  MvKRNMap* map = krnMap();
  if (!map) return;
  if (touchWeaponType.GetLength() > 0) {
    if (MvDemoEntity* spawned = map->SpawnScripted(touchWeaponType)) {
      MvKRNWeapon* weapon = static_cast<MvKRNWeapon*>(spawned->SafeCast(&MvKRNWeapon::Type));
      if (weapon) {
        weapon->SetDrawnByMap(false);
        map->AddObject(weapon);
        weapon->SetOwner(GetID());
        weapon->SetTouchAttack(true);
        touchWeapon = weapon->GetID();
        return;
      }
      // Never added to the map: it is ours to delete.
      spawned->Destroy();
      delete spawned;
    }
  }
  MvKRNWeapon* weapon = SpawnAs<MvKRNWeapon>(ClassRegistry(), "MvKRNWeapon");
  if (!weapon) return;
  weapon->SetDrawnByMap(false);
  map->AddObject(weapon);
  weapon->SetOwner(GetID());
  weapon->SetWielderID(GetID());
  touchWeapon = weapon->GetID();
}

void MvKRNActor::EquipBestWeapon() {
  const int slots = inventory.GetNumberOfSlots();
  float bestScore = 0.0f;
  int bestId = -1;
  for (int slot = 0; slot < slots; ++slot) {
    MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(inventory.GetItem(slot));
    if (!weapon || weapon->GetStackSize() >= 1) continue;
    float score = weapon->GetWeaponStrength() * static_cast<float>(weapon->GetNumEdges() + 1) *
                  static_cast<float>(weapon->GetNumHitEffects() + 1);
    if (MvKRNRangedWeapon* ranged = static_cast<MvKRNRangedWeapon*>(weapon->SafeCast(&MvKRNRangedWeapon::Type))) {
      score *= 4.0f;
      const MvStringT<char> ammo = ranged->GetAmmoType();
      if (ammo.GetLength() > 0 && inventory.ContainsItemOfType(ammo) < 0) score = 0.0f;
    }
    if (score > bestScore) {
      bestScore = score;
      bestId = weapon->GetID();
    }
  }
  // Unequipping may change the slots: the first items are looked up again.
  for (int slot = 0; slot < slots; ++slot) {
    MvKRNWeapon* weapon = LookUpAs<MvKRNWeapon>(inventory.GetItem(slot));
    if (weapon && weapon->IsEquipped()) weapon->Unequip(this);
  }
  MvKRNWeapon* best = LookUpAs<MvKRNWeapon>(bestId);
  if (!best) best = GetTouchWeapon();
  if (best) best->Equip(this, false);
}

void MvKRNActor::GetRequiredAmmoType(MvStringT<char>& out) {
  out = MvStringT<char>();
  for (int i = 0; i < anatomy.GetCount(); ++i) {
    if (!anatomy[i].occupied || anatomy[i].equipmentId == -1) continue;
    if (MvKRNRangedWeapon* ranged = LookUpAs<MvKRNRangedWeapon>(anatomy[i].equipmentId)) out = ranged->GetAmmoType();
  }
}

bool MvKRNActor::HasAmmo() {
  MvStringT<char> ammo;
  GetRequiredAmmoType(ammo);
  return ammo.GetLength() == 0 || inventory.ContainsItemOfType(ammo) >= 0;
}

void MvKRNActor::SpawnStartEquipment() {
  MvKRNMap* map = krnMap();
  if (!map) return;
  // Copied: spawning and equipping must not see the list change under them.
  const TDArray<MvStringT<char>> types(startEquipment);
  for (int i = 0; i < types.GetCount(); ++i) {
    MvDemoEntity* item = map->SpawnScripted(types[i]);
    if (!item) continue;
    item->SetDrawnByMap(false);
    map->AddObject(item);
    if (AddToInventory(item->GetID()) < 0) {
      // No slot: an item in no slot would be lost, worn unseen.
      mvLogPrintf("WARNING: no room for start equipment %s", types[i].c_str());
      item->Destroy();
      continue;
    }
    item->SetOwner(GetID());
    if (MvKRNDemoEquipment* eq = static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type))) {
      eq->Equip(this, true);
    }
  }
  inventory.CheckForCompounds();
}
