#include "game/world/MvKRNInventory.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/MvPickup.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPickup.h"
#include "game/world/MvKRNPlayer.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNInventory, MvInventory)

namespace {
// The ingredient icons of a compound message are display only: a long row
// from odd data is cut here.
const int kMaxCompoundIcons = 20;

// The object of an id when it is a valid framework item, else null.
MvKRNItem* ValidItem(int itemId) {
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world || itemId < 0) return nullptr;
  MvGameObj* object = world->GetObject(itemId);
  if (!object->IsValid()) return nullptr;
  return static_cast<MvKRNItem*>(object->SafeCast(&MvKRNItem::Type));
}

MvKRNPlayerMsg WhiteMessage(const char* text, float seconds) {
  MvKRNPlayerMsg message;
  message.text = MvStringT<char>(text);
  message.colour = MvARGB(128, 255, 255, 255);
  message.time = seconds;
  return message;
}
}  // namespace

MvKRNPlayerHUD* krnPlayerHUDOf(MvGameObj* object) {
  if (!object || !object->IsA(MvKRNPlayer::Type)) return nullptr;
  MvHUD* hud = object->GetHUD();
  if (!hud) return nullptr;
  return static_cast<MvKRNPlayerHUD*>(hud->SafeCast(&MvKRNPlayerHUD::Type));
}

MvKRNInventory::MvKRNInventory() {}

MvKRNInventory::MvKRNInventory(const MvKRNInventory& other) : MvInventory(other) {}

MvKRNInventory& MvKRNInventory::operator=(const MvKRNInventory& other) {
  MvInventory::operator=(other);
  return *this;
}

MvKRNInventory::~MvKRNInventory() {}

void MvKRNInventory::Serialize(MvBin& bin) {
  MvInventory::Serialize(bin);
  if (!bin.IsLoading() || !bin.IsOK()) return;
  if (GetNumberOfSlots() != miNumSlots) {
    // The display has cells for miNumSlots slots only.
    mvLogPrintf("ERROR: Loaded inventory has %i slots instead of %i; it is emptied", GetNumberOfSlots(),
                miNumSlots);
    SetInventorySize();
  }
  MvKRNPlayerHUD* hud = GetPlayerHUD();
  if (!hud) return;
  for (int i = 0; i < GetNumberOfSlots(); ++i) hud->NewItemInInvSlot(i);
  for (int i = 0; i < GetNumberOfSlots(); ++i) {
    if (IsSlotEmpty(i)) hud->LostItemInInvSlot(i);
  }
}

void MvKRNInventory::EmptyPlacesOfNonItems(MvObjectMgr& objects) {
  for (int slot = 0; slot < slots.GetCount(); ++slot) {
    TDArray<int>& places = slots[slot];
    bool emptied = false;
    for (int place = 0; place < places.GetCount(); ++place) {
      const int id = places[place];
      if (id == -1) continue;
      MvGameObj* object = objects.GetObject(id);
      if (object && object->IsValid() && object->SafeCast(&MvKRNItem::Type)) continue;
      mvLogPrintf("WARNING: Loaded inventory slot %i names object %i, which is no item; the place is emptied", slot,
                  id);
      places[place] = -1;
      emptied = true;
    }
    if (!emptied || !IsSlotEmpty(slot)) continue;
    // An emptied slot keeps one empty place, as every empty slot does.
    TDArray<int> empty;
    empty.Add(-1);
    places = empty;
    if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->LostItemInInvSlot(slot);
  }
}

int MvKRNInventory::AddItem(int id) {
  MvKRNItem* item = ValidItem(id);
  // Only items enter a slot: dropping destroys what a slot names, which
  // must never be a creature or any other object.
  if (!item) {
    mvLogPrintf("WARNING: Object %i is no item and is kept out of the inventory", id);
    return -1;
  }
  if (item->GetStackSize() <= 0) return MvInventory::AddItem(id);
  // Stacks match the item's text (GetText), which a bonus does not change:
  // items of one type stack whatever their bonus, so that the room that
  // HasRoomFor finds by type is there for them.
  const MvStringT<char>& text = item->GetText();
  for (int slot = 0; slot < GetNumberOfSlots(); ++slot) {
    // A slot whose first item is not a valid item is never stacked onto.
    MvKRNItem* first = ValidItem(GetItem(slot));
    if (!first || first == item) continue;
    if (first->GetText() == text && GetNumItemsInSlot(slot) < item->GetStackSize()) {
      return AddToExistingStack(id, slot);
    }
  }
  return MvInventory::AddItem(id);
}

void MvKRNInventory::DropItem(int slot, const MvVector& pos, bool spawnPickup) {
  const int itemId = GetItem(slot);
  MvGameObj* object = ResolveItem(itemId);
  MvKRNItem* item = object && object->IsValid() ? static_cast<MvKRNItem*>(object->SafeCast(&MvKRNItem::Type)) : nullptr;
  RemoveItem(slot);
  // Anything but a valid item only leaves the slot: it is not the
  // inventory's to destroy.
  if (!item) return;
  const bool madePickup = spawnPickup && SpawnPickupFor(item, pos);
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(object->SafeCast(&MvKRNDemoEquipment::Type));
  if (equipment && equipment->IsEquipped()) {
    MvGameObj* wielder = ResolveItem(equipment->GetWielderID());
    MvKRNActor* wearer = wielder ? static_cast<MvKRNActor*>(wielder->SafeCast(&MvKRNActor::Type)) : nullptr;
    MvKRNActor* carrierActor = GetCreatureCarrier();
    equipment->Unequip(carrierActor ? carrierActor : wearer);
  }
  object->SetOwner(-1);
  if (!madePickup) object->Destroy();
}

void MvKRNInventory::UseItem(int slot) {
  const int itemId = GetItem(slot);
  MvGameObj* object = ResolveItem(itemId);
  if (!object || !object->IsValid()) {
    mvLogDebugPrintf("ERROR: Invalid object ID in MvKRNInventory::UseItem(..)");
    return;
  }
  MvKRNItem* item = static_cast<MvKRNItem*>(object->SafeCast(&MvKRNItem::Type));
  if (!item) return;
  MvKRNActor* user = GetCreatureCarrier();
  // An item without charges takes itself out by id while it is used: only an
  // item still first in the slot is removed here, so the next one of a stack
  // survives.
  if (item->Use(user) && GetItem(slot) == itemId) RemoveItem(slot);
}

void MvKRNInventory::LeftClickItem(int slot) {
  if (!IsSlotIndexValid(slot)) return;
  MvKRNItem* item = ValidItem(GetItem(slot));
  if (!item) return;
  MvKRNActor* carrierActor = GetCreatureCarrier();
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type));
  if (equipment) {
    if (equipment->GetStackSize() >= 1) return;
    if (!equipment->IsEquipped()) {
      equipment->Equip(carrierActor, false);
    } else {
      equipment->Unequip(carrierActor);
    }
    return;
  }
  if (item->GetCharges() > 0) UseItem(slot);
}

void MvKRNInventory::RightClickItem(int slot) {
  if (!IsSlotIndexValid(slot)) return;
  MvActor* holder = GetCarrier();
  MvApplication* app = krnApp();
  if (!holder || !app) return;
  const MvVector carrierLocation = holder->Location();
  const MvVector up(0.0f, 1.0f, 0.0f);
  const MvVector direction = (app->Camera().Location() - carrierLocation).Unit();
  MvVector side = direction ^ up;
  side.AxisAngleRotation(up, mvRandRangeF(0.0f, 180.0f) / 360.0f * 6.2831855f);
  const MvVector pos = carrierLocation + side * (holder->GetDrawScale().x * 1.25f);
  MvKRNMap* map = krnMap();
  int x = 0;
  int y = 0;
  MvKRNCell* cell = map ? map->GetCell(x, y, &pos) : nullptr;
  if (cell && cell->IsOccupied() && !map->IsExitHole(x, y)) {
    DropItem(slot, pos, true);
    return;
  }
  if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->AddMessage(WhiteMessage("You can't drop that here!", 2.5f));
}

void MvKRNInventory::SetInventorySize() {
  // The base's Destroy would also mark this embedded object destroyed; only
  // its slots are wanted empty.
  slots.RemoveAll();
  for (int i = 0; i < miNumSlots; ++i) {
    TDArray<int> places;
    places.Add(-1);
    slots.Add(places);
  }
}

bool MvKRNInventory::RemoveItem(int slot) {
  if (GetNumItemsInSlot(slot) == 1) {
    if (MvKRNPlayerHUD* hud = GetPlayerHUD()) hud->LostItemInInvSlot(slot);
  }
  return MvInventory::RemoveItem(slot);
}

bool MvKRNInventory::RemoveItemByID(int id) {
  if (id < 0) return false;
  for (int slot = 0; slot < GetNumberOfSlots(); ++slot) {
    if (GetItem(slot) == id) return RemoveItem(slot);
  }
  // Not first in its slot: the slot keeps an item, so the display is not
  // concerned.
  return MvInventory::RemoveItemByID(id);
}

int MvKRNInventory::GetSlotContainingNativeBase(const MvStringT<char>& nativeType) {
  MvKRNMap* map = krnMap();
  if (!map) return -1;
  for (int slot = 0; slot < GetNumberOfSlots(); ++slot) {
    MvGameObj* object = ResolveItem(GetItem(slot));
    if (!object || !object->IsValid()) continue;
    MvStringT<char> native;
    if (map->GetNativeBaseFor(object->GetName(), native) && native == nativeType) return slot;
  }
  return -1;
}

bool MvKRNInventory::HasRoomFor(const MvStringT<char>& typeName) {
  for (int slot = 0; slot < GetNumberOfSlots(); ++slot) {
    if (IsSlotEmpty(slot)) return true;
    MvKRNItem* first = ValidItem(GetItem(slot));
    if (first && typeName == MvStringT<char>(first->GetName()) &&
        GetNumItemsInSlot(slot) < first->GetStackSize()) {
      return true;
    }
  }
  return false;
}

bool MvKRNInventory::CheckForCompounds() {
  // Index loops re-reading the counts: building changes the slots.
  for (int slot = 0; slot < slots.GetCount(); ++slot) {
    for (int place = 0; place < slots[slot].GetCount(); ++place) {
      MvKRNItem* item = ValidItem(slots[slot][place]);
      if (!item || item->GetCompoundOf().GetLength() == 0) continue;
      MvStringT<char> name(item->GetName());
      MvStringT<char> compoundOf = item->GetCompoundOf();
      const int count = item->GetCompoundSize();
      // A size below 1 would consume nothing, and an item compounding into
      // its own type would make itself again: either would build for ever
      // while callers repeat this check.
      if (count < 1 || compoundOf == name) {
        static bool warned = false;
        if (!warned) {
          mvLogPrintf("WARNING: Item type %s has an unusable compound (%s of %i) and never compounds",
                      name.GetLength() > 0 ? name.c_str() : "", compoundOf.c_str(), count);
          warned = true;
        }
        continue;
      }
      if (GetNumItemsOfType(name) < count) continue;

      const int ingredientIcon = static_cast<int>(item->GetHUDEffector());
      MvKRNItem* made = ProcessCompoundEffect(name, compoundOf, count);
      MvKRNPlayerHUD* hud = made ? GetPlayerHUD() : nullptr;
      if (hud) {
        MvKRNPlayerMsg recipe = WhiteMessage("", 5.0f);
        const int icons = count < kMaxCompoundIcons ? count : kMaxCompoundIcons;
        for (int i = 0; i < icons; ++i) recipe.icons.Add(ingredientIcon);
        recipe.resultIcon = static_cast<int>(made->GetHUDEffector());
        hud->AddMessage(recipe);
        hud->AddMessage(WhiteMessage("!!! You built a new item !!!", 5.0f));
      }
      return true;
    }
  }
  return false;
}

int MvKRNInventory::AddToExistingStack(int id, int slot) {
  TDArray<int>& places = slots[slot];
  for (int place = 0; place < places.GetCount(); ++place) {
    if (places[place] == -1) {
      places[place] = id;
      return slot;
    }
  }
  places.Add(id);
  return slot;
}

MvKRNItem* MvKRNInventory::ProcessCompoundEffect(MvStringT<char>& name, MvStringT<char>& compoundOf, int count) {
  ConsumeCompoundsOfType(name, count);
  MvKRNMap* map = krnMap();
  if (!map) return nullptr;
  MvDemoEntity* spawned = map->SpawnScripted(compoundOf);
  if (!spawned) return nullptr;
  spawned->SetDrawnByMap(false);
  map->AddObject(spawned);
  MvKRNItem* item = static_cast<MvKRNItem*>(spawned->SafeCast(&MvKRNItem::Type));
  MvKRNActor* carrierActor = GetCreatureCarrier();
  if (!item || !carrierActor) return nullptr;
  if (carrierActor->AddToInventory(item->GetID()) == -1) {
    // The pack is full: the compound is put down beside the carrier rather
    // than lost in no slot.
    if (SpawnPickupFor(item, carrierActor->Location())) return item;
    mvLogPrintf("WARNING: No room for compound %s; it is destroyed", compoundOf.c_str());
    item->Destroy();
    return nullptr;
  }
  item->SetOwner(carrierActor->GetID());
  return item;
}

void MvKRNInventory::ConsumeCompoundsOfType(MvStringT<char>& name, int count) {
  MvKRNActor* carrierActor = GetCreatureCarrier();
  for (int taken = 0; taken < count; ++taken) {
    MvGameObj* found = nullptr;
    for (int slot = 0; slot < slots.GetCount() && !found; ++slot) {
      for (int place = 0; place < slots[slot].GetCount(); ++place) {
        MvGameObj* object = ResolveItem(slots[slot][place]);
        if (object && object->IsValid() && name == MvStringT<char>(object->GetName())) {
          found = object;
          break;
        }
      }
    }
    if (!found) return;
    // Taken out by id: the first item of the slot may be another type.
    RemoveItemByID(found->GetID());
    MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(found->SafeCast(&MvKRNDemoEquipment::Type));
    if (equipment && equipment->IsEquipped()) equipment->Unequip(carrierActor);
    found->Destroy();
  }
}

MvKRNPlayerHUD* MvKRNInventory::GetPlayerHUD() { return krnPlayerHUDOf(GetCarrier()); }

MvKRNActor* MvKRNInventory::GetCreatureCarrier() {
  MvActor* holder = GetCarrier();
  return holder ? static_cast<MvKRNActor*>(holder->SafeCast(&MvKRNActor::Type)) : nullptr;
}

bool MvKRNInventory::SpawnPickupFor(MvKRNItem* item, const MvVector& pos) {
  MvKRNMap* map = krnMap();
  if (!map || !item) return false;
  MvDemoEntity* spawned = map->SpawnScripted(MvStringT<char>("Pickup") + MvStringT<char>(item->GetName()));
  if (!spawned) return false;
  MvPickup* pickup = static_cast<MvPickup*>(spawned->SafeCast(&MvPickup::Type));
  if (!pickup || !pickup->IsValid()) {
    spawned->Destroy();
    delete spawned;
    return false;
  }
  map->AddObject(pickup);
  pickup->Location() = pos;
  pickup->Location().y = pickup->GetDrawScale().y;
  pickup->SetPickupID(item->GetID());
  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type));
  MvKRNDemoEquipmentPickup* equipmentPickup =
      static_cast<MvKRNDemoEquipmentPickup*>(pickup->SafeCast(&MvKRNDemoEquipmentPickup::Type));
  if (equipment && equipmentPickup) equipmentPickup->SetBonus(equipment->GetBonus());
  return true;
}
