/*
 * Implements a slot-based inventory of item object ids: each slot is a list of places, -1 marks an
 * empty place, and carrier holds the carrying actor's id. Adding fills the first slot that holds
 * no item. Removals rebuild a slot so the remaining items move up, and queries count places other
 * than -1. Ids become objects only through ResolveItem, which looks them up in the running object
 * manager on each call.
 */
#include "platform/mvgam/MvInventory.h"

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvActor.h"
#include "engine/MvGameObj.h"
#include "engine/MvObjectMgr.h"

MV_IMPLEMENT_CLASS(MvInventory, MvObject)

MvInventory::MvInventory() : carrier(-1) {}

MvInventory::MvInventory(const MvInventory& other) : MvObject(other), slots(other.slots), carrier(other.carrier) {}

MvInventory& MvInventory::operator=(const MvInventory& other) {
  if (this == &other) return *this;
  MvObject::operator=(other);
  slots = other.slots;
  carrier = other.carrier;
  return *this;
}

// The qualified call runs this class's Destroy without dispatch, emptying the slots and then
// running the base Destroy.
MvInventory::~MvInventory() { MvInventory::Destroy(); }

// Saved layout (little-endian, fixed widths; part of every save game):
//   int32 carrier            object id of the carrying actor, -1 for none
//   int32 slotCount          number of slots
//   slotCount times:
//     int32 placeCount       places in the slot
//     placeCount x int32     item object ids, -1 for an empty place
// Loading checks every count against the bytes left and refuses ids below
// -1; a refused load leaves the inventory unchanged.
void MvInventory::Serialize(MvBin& bin) {
  if (bin.IsSaving()) {
    int32_t carrierId = carrier;
    bin << carrierId;
    int32_t slotCount = slots.GetCount();
    bin << slotCount;
    for (int s = 0; s < slots.GetCount(); ++s) {
      TDArray<int>& places = slots[s];
      int32_t placeCount = places.GetCount();
      bin << placeCount;
      for (int p = 0; p < places.GetCount(); ++p) {
        int32_t id = places[p];
        bin << id;
      }
    }
    return;
  }

  int32_t carrierId = -1;
  int32_t slotCount = 0;
  bin << carrierId;
  bin << slotCount;
  if (!bin.IsOK() || !mvArchiveCountFits<int32_t>(bin, slotCount)) {
    mvLogPrintf("ERROR: Inventory load refused: bad slot count %i", static_cast<int>(slotCount));
    bin.SetError();
    return;
  }
  // Slots are built in this local array and assigned only after every id has passed. This is how a
  // refused load leaves slots and carrier untouched.
  TDArray<TDArray<int>> loaded;
  for (int s = 0; s < slotCount; ++s) {
    int32_t placeCount = 0;
    bin << placeCount;
    if (!bin.IsOK() || !mvArchiveCountFits<int32_t>(bin, placeCount)) {
      mvLogPrintf("ERROR: Inventory load refused: bad place count %i in slot %i", static_cast<int>(placeCount), s);
      bin.SetError();
      return;
    }
    TDArray<int> places;
    for (int p = 0; p < placeCount; ++p) {
      int32_t id = -1;
      bin << id;
      // Ids below -1 are refused; -1 itself is kept as an empty place.
      if (!bin.IsOK() || id < -1) {
        mvLogPrintf("ERROR: Inventory load refused: bad item id %i in slot %i", static_cast<int>(id), s);
        bin.SetError();
        return;
      }
      places.Add(id);
    }
    loaded.Add(places);
  }
  slots = static_cast<TDArray<TDArray<int>>&&>(loaded);
  carrier = carrierId;
}

bool MvInventory::Init() {
  SetInventorySize();
  return true;
}

void MvInventory::Destroy() {
  slots.RemoveAll();
  MvObject::Destroy();
}

int MvInventory::AddItem(int id) {
  for (int s = 0; s < slots.GetCount(); ++s) {
    // A slot qualifies only when it holds no item. Within it the first -1 place is reused, and a
    // slot with no places gets one appended; slots [[7], [-1]] take id 9 into slot 1 as [9].
    if (!IsSlotEmpty(s)) continue;
    TDArray<int>& places = slots[s];
    for (int p = 0; p < places.GetCount(); ++p) {
      if (places[p] == -1) {
        places[p] = id;
        return s;
      }
    }
    places.Add(id);
    return s;
  }
  return -1;
}

void MvInventory::DropItem(int, const MvVector&, bool) {}
void MvInventory::UseItem(int) {}
void MvInventory::LeftClickItem(int) {}
void MvInventory::RightClickItem(int) {}
void MvInventory::SetInventorySize() {}

bool MvInventory::RemoveItem(int slot) {
  if (!IsSlotIndexValid(slot)) return false;
  TDArray<int>& places = slots[slot];
  int found = -1;
  for (int p = 0; p < places.GetCount(); ++p) {
    // The first item is the first place that is not -1, the same one GetItem returns.
    if (places[p] != -1) {
      found = p;
      break;
    }
  }
  if (found < 0) return false;
  // Rebuild the slot without that place, so the items behind move up.
  TDArray<int> rest;
  for (int p = 0; p < places.GetCount(); ++p) {
    if (p != found && places[p] != -1) rest.Add(places[p]);
  }
  // An emptied slot keeps one -1 place rather than becoming zero-length: [-1, 7] becomes [-1], and
  // [-1, 7, 9] becomes [9].
  if (rest.GetCount() == 0) rest.Add(-1);
  places = static_cast<TDArray<int>&&>(rest);
  return true;
}

bool MvInventory::RemoveItemByID(int id) {
  // Negative ids are refused, so the -1 empty marker is never searched for.
  if (id < 0) return false;
  for (int s = 0; s < slots.GetCount(); ++s) {
    TDArray<int>& places = slots[s];
    for (int p = 0; p < places.GetCount(); ++p) {
      if (places[p] != id) continue;
      TDArray<int> rest;
      for (int q = 0; q < places.GetCount(); ++q) {
        // Rebuilding also drops every other -1 place in the slot, so only the items stay, in their
        // order.
        if (q != p && places[q] != -1) rest.Add(places[q]);
      }
      if (rest.GetCount() == 0) rest.Add(-1);
      places = static_cast<TDArray<int>&&>(rest);
      return true;
    }
  }
  return false;
}

int MvInventory::GetItem(int slot) const {
  if (!IsSlotIndexValid(slot)) return -1;
  const TDArray<int>& places = slots[slot];
  for (int p = 0; p < places.GetCount(); ++p) {
    if (places[p] != -1) return places[p];
  }
  return -1;
}

int MvInventory::GetNumberOfSlots() const { return slots.GetCount(); }

int MvInventory::GetNumItemsInSlot(int slot) const {
  if (!IsSlotIndexValid(slot)) return 0;
  const TDArray<int>& places = slots[slot];
  int n = 0;
  for (int p = 0; p < places.GetCount(); ++p) {
    if (places[p] != -1) ++n;
  }
  return n;
}

int MvInventory::GetNumberOfItems() const {
  int n = 0;
  for (int s = 0; s < slots.GetCount(); ++s) n += GetNumItemsInSlot(s);
  return n;
}

int MvInventory::GetNumItemsOfType(const MvStringT<char>& type) const {
  int n = 0;
  for (int s = 0; s < slots.GetCount(); ++s) {
    const TDArray<int>& places = slots[s];
    for (int p = 0; p < places.GetCount(); ++p) {
      if (places[p] == -1) continue;
      MvGameObj* item = ResolveItem(places[p]);
      // Ids that resolve to no object, or to an object that is not valid, are skipped rather than
      // counted.
      if (item && item->IsValid() && type == MvStringT<char>(item->GetName())) ++n;
    }
  }
  return n;
}

int MvInventory::ContainsItemOfType(const MvStringT<char>& type) {
  for (int s = 0; s < slots.GetCount(); ++s) {
    const TDArray<int>& places = slots[s];
    for (int p = 0; p < places.GetCount(); ++p) {
      if (places[p] == -1) continue;
      MvGameObj* item = ResolveItem(places[p]);
      if (item && item->IsValid() && type == MvStringT<char>(item->GetName())) return s;
    }
  }
  return -1;
}

MvActor* MvInventory::GetCarrier() {
  MvGameObj* object = ResolveItem(carrier);
  if (!object) return nullptr;
  // SafeCast against MvActor::Type makes the actor check; a carrier of -1 yields null already in
  // ResolveItem.
  return static_cast<MvActor*>(object->SafeCast(&MvActor::Type));
}

bool MvInventory::IsSlotEmpty(int slot) const { return GetNumItemsInSlot(slot) == 0; }

bool MvInventory::IsSlotIndexValid(int slot) const { return slot >= 0 && slot < slots.GetCount(); }

MvGameObj* MvInventory::ResolveItem(int id) {
  if (id < 0) return nullptr;
  MvObjectMgr* world = MvObjectMgr::Running();
  if (!world) return nullptr;
  MvGameObj* object = world->GetObject(id);
  // The manager's null object counts as no object, so callers need only a null check.
  if (!object || object->IsA(MvNullGameObj::Type)) return nullptr;
  return object;
}
