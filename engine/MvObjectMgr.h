// The table from object id to world object that every map embeds: it issues
// ids, answers lookups (a bad id yields the built-in null object, never a
// null pointer), destroys and collects objects, and writes and reads the
// object list of a save game.
//
// Ids are issued consecutively from 0 and never reused while the tables
// live: a freed id stays in the id map as -1. Only DestroyAllObjects starts
// them again at 0.
#pragma once

#include <cstdint>

#include "containers/TArray.h"
#include "engine/MvGameObj.h"

class MvBin;
class MvMap;

// The abstract object-table interface. It is embedded through its one
// implementation and never deleted through this type, so it has no virtual
// destructor.
class IObjectMgr {
public:
  // Writes or reads the whole object list.
  virtual void Serialize(MvBin& bin) = 0;
  // Destroys and deletes every object and empties the tables.
  virtual void DestroyAllObjects() = 0;
  // Destroys every object that is not persistent, then collects garbage.
  virtual void DestroyNonPersistentObjects() = 0;
  // The number of ids issued so far, freed ids included.
  virtual int GetNumObjects() const = 0;
  virtual MvGameObj* GetObject(int id) = 0;
  // The new object's id.
  virtual int AddObject(MvGameObj* object) = 0;

protected:
  virtual void CollectGarbage() = 0;
  ~IObjectMgr() = default;
};

class MvObjectMgr : public IObjectMgr {
public:
  // Empty tables and the null object, then Init.
  MvObjectMgr();
  // Owns its objects: a copy would delete them twice.
  MvObjectMgr(const MvObjectMgr&) = delete;
  MvObjectMgr& operator=(const MvObjectMgr&) = delete;

  // Saving: the id map, the record count, then per slot the class name,
  // slot, id and body. Loading empties the manager first and checks every
  // number read: the record count, each slot index (in range, used once),
  // each id (in range, mapped to that slot), the class name (spawnable, a
  // game object). A load that fails any check, or a body that comes up
  // short, sets the stream's error flag, logs the reason and leaves the
  // manager empty.
  void Serialize(MvBin& bin) override;
  void DestroyAllObjects() override;
  void DestroyNonPersistentObjects() override;
  int GetNumObjects() const override;
  // The object with that id; the null object for an id below 0 or not
  // below GetNumObjects, a freed id, or an empty slot. A destroyed object
  // that is not collected yet is still returned.
  MvGameObj* GetObject(int id) override;
  // Appends the object, gives it the next id and calls its PostInit; -1 for
  // null. An object already held here keeps its id and is not added again.
  int AddObject(MvGameObj* object) override;

  // The objects held, by slot: each once, in the order of their ids, without
  // walking the ids freed before them. GetSlotObject gives the null object
  // for a slot out of range or empty.
  int GetNumSlots() const { return slots.GetCount(); }
  MvGameObj* GetSlotObject(int slot);

  // Destroy.
  virtual ~MvObjectMgr();
  // Resets the null object and names it "NullObject"; the tables stay.
  virtual void Init();
  // DestroyAllObjects, then the null object's Destroy.
  virtual void Destroy();

  // The object manager of the running application's map, through which
  // world objects resolve owner, child and target ids; null when there is
  // none.
  // The manager bound with SetRunning (a map being loaded, or a test's
  // manager) when there is one, else the running application's map's.
  static MvObjectMgr* Running();
  static void SetRunning(MvObjectMgr* manager);

  // The map whose spawning hooks make the objects of a save read into this
  // manager: the map that embeds it, which need not be the running one (a
  // save is read into a new map before it replaces the running map). A
  // manager of no map uses the running application's map.
  void SetOwnerMap(MvMap* map) { ownerMap = map; }

protected:
  // Keeps valid persistent objects (in their order) and deletes the
  // others; a non-persistent one still valid (its Destroy missed the
  // root's) is reported as a leak before it is deleted.
  void CollectGarbage() override;
  // Moves the object of slot from `from` to the end of `to` and points its
  // id at the new index.
  virtual void RemapObject(int slot, TDArray<MvGameObj*>* from, TDArray<MvGameObj*>* to);

private:
  // Reads the object list into the emptied manager; false on the first
  // failed check (logged), with the stream's error flag set.
  bool LoadObjects(MvBin& bin);
  // A new object of the saved class name: the spawning hooks of the owner
  // map (else the running map) first, then the class factory; null unless
  // it is a game object.
  MvGameObj* SpawnSaved(const MvStringT<char>& className);

  TDArray<MvGameObj*> slots;  // owned, in the order added
  TDArray<int> idMap;         // id -> slot index, -1 once freed
  MvNullGameObj nullObject;
  MvMap* ownerMap = nullptr;
};

// Binds manager as the running object manager for the scope's lifetime
// (a map being loaded, so that its objects resolve ids in the map they are
// read into), then restores the previous binding.
class MvScopedRunningObjects {
public:
  explicit MvScopedRunningObjects(MvObjectMgr* manager) : previous(MvObjectMgr::Running()) {
    MvObjectMgr::SetRunning(manager);
  }
  ~MvScopedRunningObjects() { MvObjectMgr::SetRunning(previous); }
  MvScopedRunningObjects(const MvScopedRunningObjects&) = delete;
  MvScopedRunningObjects& operator=(const MvScopedRunningObjects&) = delete;

private:
  MvObjectMgr* previous;
};
