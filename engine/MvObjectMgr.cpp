#include "engine/MvObjectMgr.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "core/MvBin.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"

namespace {

MvObjectMgr* gRunningObjectMgr = nullptr;

// Bytes a saved record takes at least: the class name's length field, the
// slot index and the id.
const int64_t kMinRecordBytes = 12;

}  // namespace

MvObjectMgr::MvObjectMgr() { Init(); }

MvObjectMgr::~MvObjectMgr() {
  Destroy();
  if (gRunningObjectMgr == this) gRunningObjectMgr = nullptr;
}

void MvObjectMgr::Init() {
  nullObject.Destroy();
  nullObject.SetName("NullObject");
}

void MvObjectMgr::Destroy() {
  DestroyAllObjects();
  nullObject.Destroy();
}

MvObjectMgr* MvObjectMgr::Running() {
  if (gRunningObjectMgr) return gRunningObjectMgr;
  if (!EngineAlive() || !Engine().App()) return nullptr;
  MvMap* map = Engine().App()->Map();
  return map ? &map->Objects() : nullptr;
}

void MvObjectMgr::SetRunning(MvObjectMgr* manager) { gRunningObjectMgr = manager; }

int MvObjectMgr::AddObject(MvGameObj* object) {
  if (!object) return -1;
  // Adding an object twice would give it two slots, and it would later be
  // deleted twice.
  const int known = object->GetID();
  if (known >= 0 && known < idMap.GetCount()) {
    const int slot = idMap[known];
    if (slot >= 0 && slot < slots.GetCount() && slots[slot] == object) return known;
  }
  const int slot = slots.Add(object);
  const int newId = idMap.Add(slot);
  object->SetID(newId);
  object->PostInit();
  return newId;
}

MvGameObj* MvObjectMgr::GetObject(int id) {
  if (id < 0 || id >= idMap.GetCount()) return &nullObject;
  const int slot = idMap[id];
  if (slot < 0 || slot >= slots.GetCount()) return &nullObject;
  MvGameObj* object = slots[slot];
  return object ? object : &nullObject;
}

int MvObjectMgr::GetNumObjects() const { return idMap.GetCount(); }

MvGameObj* MvObjectMgr::GetSlotObject(int slot) {
  if (slot < 0 || slot >= slots.GetCount() || !slots[slot]) return &nullObject;
  return slots[slot];
}

// The walks below go by index and read the count again on every step: a
// Destroy may add objects (loot left by a dying creature).

void MvObjectMgr::DestroyNonPersistentObjects() {
  for (int i = 0; i < slots.GetCount(); ++i) {
    MvGameObj* object = slots[i];
    if (object && !object->IsPersistent()) object->Destroy();
  }
  CollectGarbage();
}

void MvObjectMgr::DestroyAllObjects() {
  for (int i = 0; i < slots.GetCount(); ++i) {
    MvGameObj* object = slots[i];
    if (!object) continue;
    object->Destroy();
    // Emptied before the delete, so that lookups made while the object is
    // torn down no longer find it.
    slots[i] = nullptr;
    delete object;
  }
  CollectGarbage();
  slots.RemoveAll();
  idMap.RemoveAll();
}

void MvObjectMgr::CollectGarbage() {
  // Which objects stay is decided first, while every id still leads to its
  // object: persistence follows the owner chain through lookups, which a
  // half-moved table would answer wrongly.
  const int count = slots.GetCount();
  TDArray<bool> keep;
  for (int i = 0; i < count; ++i) {
    MvGameObj* object = slots[i];
    keep.Add(object && object->IsPersistent() && object->IsValid());
  }

  TDArray<MvGameObj*> kept;
  TDArray<MvGameObj*> dropped;
  for (int i = 0; i < count; ++i) {
    if (keep[i]) RemapObject(i, &slots, &kept);
  }
  for (int i = 0; i < count; ++i) {
    MvGameObj* object = slots[i];
    if (!object) continue;
    slots[i] = nullptr;
    const int id = object->GetID();
    if (id >= 0 && id < idMap.GetCount()) idMap[id] = -1;
    // An object still valid here: its class's Destroy never reached the
    // root's. It is reported, and freed all the same: the manager is its
    // only owner (it deletes every object it holds when it empties), and
    // once out of the tables nothing would ever free it. A save naming such
    // a class (a brush, say) would leak at every collection. Its destructor
    // finishes the game-object part its Destroy skipped.
    if (object->IsValid()) {
      mvLogPrintf("PLEASE REPORT: Memory Leak! Super::Destroy() missed on type %s", object->GetName());
    }
    dropped.Add(object);
  }
  slots = std::move(kept);
  // Deleted only once the tables are whole again, so that lookups made by
  // their destructors find consistent tables.
  for (int i = 0; i < dropped.GetCount(); ++i) delete dropped[i];
}

void MvObjectMgr::RemapObject(int slot, TDArray<MvGameObj*>* from, TDArray<MvGameObj*>* to) {
  if (!from || !to || slot < 0 || slot >= from->GetCount()) return;
  MvGameObj* object = (*from)[slot];
  if (!object) return;
  const int newSlot = to->Add(object);
  const int id = object->GetID();
  if (id >= 0 && id < idMap.GetCount()) idMap[id] = newSlot;
  (*from)[slot] = nullptr;
}

void MvObjectMgr::Serialize(MvBin& bin) {
  if (bin.IsLoading()) {
    // The objects held now are set aside while the list is read into the
    // emptied manager (so that ids start at 0 and whatever the new objects
    // add during loading lands here, as after DestroyAllObjects). Only when
    // the whole list was read are they destroyed; a refused list is
    // destroyed instead and they come back untouched. Each set is destroyed
    // while it alone is in the tables, so that its owner and child
    // notifications reach its own objects.
    TDArray<MvGameObj*> heldSlots(std::move(slots));
    TDArray<int> heldIdMap(std::move(idMap));
    slots.RemoveAll();
    idMap.RemoveAll();

    const bool loaded = LoadObjects(bin);

    TDArray<MvGameObj*> loadedSlots(std::move(slots));
    TDArray<int> loadedIdMap(std::move(idMap));
    if (loaded) {
      slots = std::move(heldSlots);
      idMap = std::move(heldIdMap);
      DestroyAllObjects();
      slots = std::move(loadedSlots);
      idMap = std::move(loadedIdMap);
    } else {
      slots = std::move(loadedSlots);
      idMap = std::move(loadedIdMap);
      DestroyAllObjects();
      slots = std::move(heldSlots);
      idMap = std::move(heldIdMap);
      mvLogPrintf("ERROR: Failed to load the object list; the objects already in the map are kept");
    }
    return;
  }

  idMap.Serialize(bin);
  int32_t recordCount = slots.GetCount();
  bin << recordCount;
  for (int i = 0; i < slots.GetCount(); ++i) {
    MvGameObj* object = slots[i];
    if (!object) continue;
    MvStringT<char> className(object->GetName());
    int32_t slot = i;
    int32_t id = object->GetID();
    bin << className;
    bin << slot;
    bin << id;
    object->Serialize(bin);
  }
}

bool MvObjectMgr::LoadObjects(MvBin& bin) {
  // Each id map entry is checked as it arrives: -1 for a freed id, or the
  // slot of one object, below the number of ids and named by no other id
  // (the records and the checks below require it in any case). So an id
  // map whose count lies is refused at its first bad entry, before it costs
  // memory: a sparse file's holes read as zeros, slot 0 again and again.
  std::vector<uint8_t> named;
  idMap.Serialize(bin, [&named](int id, int ids, int slot) {
    if (slot == -1) return true;
    if (slot < -1 || slot >= ids) {
      mvLogPrintf("ERROR: Object list maps id %i to slot %i of at most %i", id, slot, ids);
      return false;
    }
    const size_t byte = static_cast<size_t>(slot) / 8;
    const uint8_t bit = static_cast<uint8_t>(1u << (slot % 8));
    if (byte >= named.size()) named.resize(byte + 1, 0);
    if (named[byte] & bit) {
      mvLogPrintf("ERROR: Object list maps id %i to slot %i, which another id names", id, slot);
      return false;
    }
    named[byte] |= bit;
    return true;
  });
  int32_t recordCount = 0;
  bin << recordCount;
  if (!bin.IsOK()) {
    mvLogPrintf("ERROR: Object list was cut short before its records");
    bin.SetError();
    return false;
  }
  if (recordCount < 0 || recordCount > idMap.GetCount() ||
      static_cast<int64_t>(recordCount) * kMinRecordBytes > bin.BytesLeft()) {
    mvLogPrintf("ERROR: Object list has a bad record count %i for %i ids", recordCount, idMap.GetCount());
    bin.SetError();
    return false;
  }
  for (int i = 0; i < idMap.GetCount(); ++i) {
    if (idMap[i] < -1 || idMap[i] >= recordCount) {
      mvLogPrintf("ERROR: Object list maps id %i to slot %i of %i", i, idMap[i], recordCount);
      bin.SetError();
      return false;
    }
  }

  slots.Grow(recordCount);
  for (int i = 0; i < recordCount; ++i) slots.Add(nullptr);

  for (int record = 0; record < recordCount; ++record) {
    MvStringT<char> className;
    int32_t slot = -1;
    bin << className;
    bin << slot;
    if (!bin.IsOK()) {
      mvLogPrintf("ERROR: Object list was cut short at record %i", record);
      return false;
    }
    if (slot < 0 || slot >= recordCount || slots[slot] != nullptr) {
      mvLogPrintf("ERROR: Object record %i names a bad or repeated slot %i", record, slot);
      bin.SetError();
      return false;
    }
    MvGameObj* object = SpawnSaved(className);
    if (!object) {
      mvLogPrintf("ERROR: Failed to spawn saved object of class %s", className.GetLength() ? className.c_str() : "");
      bin.SetError();
      return false;
    }
    int32_t id = -1;
    bin << id;
    if (!bin.IsOK() || id < 0 || id >= idMap.GetCount() || idMap[id] != slot) {
      mvLogPrintf("ERROR: Object record %i has a bad object id %i for slot %i", record, id, slot);
      bin.SetError();
      delete object;
      return false;
    }
    object->SetID(id);
    slots[slot] = object;
    object->PostInit();
    object->Serialize(bin);
    if (!bin.IsOK()) {
      mvLogPrintf("ERROR: Object list was cut short in the body of record %i (%s)", record, className.c_str());
      return false;
    }
    if (object->GetID() != id) {
      mvLogPrintf("ERROR: Object record %i stores id %i in its body, not %i", record, object->GetID(), id);
      bin.SetError();
      return false;
    }
  }

  // Every id that names a slot must be the id of the object in it; another
  // would reach that object under a second id.
  for (int i = 0; i < idMap.GetCount(); ++i) {
    const int slot = idMap[i];
    if (slot >= 0 && slots[slot]->GetID() != i) {
      mvLogPrintf("ERROR: Object list maps id %i to the object of id %i", i, slots[slot]->GetID());
      bin.SetError();
      return false;
    }
  }
  return true;
}

MvGameObj* MvObjectMgr::SpawnSaved(const MvStringT<char>& className) {
  if (className.GetLength() == 0) return nullptr;
  // The map's hooks first: timed effects ("MUT" and the effect's name) and
  // scripted entities are made by the concrete map, from the definitions of
  // the map being read (the running map may have none, or other ones).
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvMap* map = ownerMap ? ownerMap : (app ? app->Map() : nullptr);
  if (map) {
    if (className.GetLength() > 3 && className.Find(MvStringT<char>("MUT")) == 0) {
      MvStringT<char> params;
      if (MvGameObj* effect = map->SpawnMutator(className(3, className.GetLength() - 3), params)) return effect;
    } else if (MvDemoEntity* entity = map->SpawnScripted(className)) {
      return entity;
    }
  }
  return Engine().Spawn<MvGameObj>(className.c_str());
}
