// Object manager: id allocation and reuse, the null object for bad ids,
// destroying and collecting (also during a step), leak reports, and the
// saved object list with its refusal of damaged lists.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestObjects.h"
#include "engine/modules/world/WorldTestSupport.h"

namespace worldtest {

// Counts of live instances. They are static and outlive single tests, so the fixture compares
// against the value at start.
int WorldTestObj::live = 0;
int WorldLeakyObj::live = 0;
// These registrations make the classes spawnable by name, which the leak test and the loading of
// saved lists rely on. WorldTestCtl is registered under MvController, not MvGameObj.
MV_IMPLEMENT_SPAWNABLE(WorldTestObj, MvGameObj)
MV_IMPLEMENT_SPAWNABLE(WorldLeakyObj, MvGameObj)
MV_IMPLEMENT_SPAWNABLE(WorldTestCtl, MvController)

namespace {

// Created through the spawn factory. Setting the name puts "WorldTestObj" into each saved body as
// well as its class record, which Nth counts on later.
WorldTestObj* NewObj(bool persistent = false) {
  WorldTestObj* object = static_cast<WorldTestObj*>(WorldTestObj::Instantiate());
  object->SetName("WorldTestObj");
  object->SetPersistent(persistent);
  return object;
}

// Substring match, since log lines carry prefixes around the expected text.
bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

class WorldObjectMgr : public TempLogFixture {
protected:
  // The event log is cleared and the live count recorded per test, because both are shared
  // statics.
  void SetUp() override {
    TempLogFixture::SetUp();
    WorldTestObj::Events().clear();
    liveAtStart = WorldTestObj::live;
  }
  void TearDown() override {
    // DestroyAllObjects must free everything the test added. The live count then has to return to
    // its start value, so any leak fails the test.
    manager.DestroyAllObjects();
    EXPECT_EQ(liveAtStart, WorldTestObj::live);
    TempLogFixture::TearDown();
  }

  int Live() const { return WorldTestObj::live - liveAtStart; }

  MvObjectMgr manager;
  ScopedRunningObjects running{&manager};
  int liveAtStart = 0;
};

// Ids follow insertion order. A destroyed object keeps its slot, marked invalid, until collection
// frees it. After that, id 1 resolves to the null object while GetNumObjects still counts 3 ids,
// and the next object gets id 3, never 1.
TEST_F(WorldObjectMgr, IssuesConsecutiveIdsAndNeverReusesAFreedOne) {
  WorldTestObj* a = NewObj(true);
  WorldTestObj* b = NewObj(false);
  WorldTestObj* c = NewObj(true);
  EXPECT_EQ(0, manager.AddObject(a));
  EXPECT_EQ(1, manager.AddObject(b));
  EXPECT_EQ(2, manager.AddObject(c));
  EXPECT_EQ(3, manager.GetNumObjects());
  EXPECT_EQ(b, manager.GetObject(1));
  EXPECT_EQ(1, b->GetID());

  b->Destroy();
  // Destroyed but not collected: still there, invalid.
  EXPECT_EQ(b, manager.GetObject(1));
  EXPECT_FALSE(manager.GetObject(1)->IsValid());

  manager.DestroyNonPersistentObjects();
  EXPECT_EQ(2, Live());
  EXPECT_FALSE(manager.GetObject(1)->IsValid());
  EXPECT_STREQ("NullObject", manager.GetObject(1)->GetName());
  EXPECT_EQ(3, manager.GetNumObjects());
  EXPECT_EQ(a, manager.GetObject(0));
  EXPECT_EQ(c, manager.GetObject(2));

  WorldTestObj* d = NewObj();
  EXPECT_EQ(3, manager.AddObject(d));
  EXPECT_EQ(d, manager.GetObject(3));
  EXPECT_EQ(4, manager.GetNumObjects());

  // The walk of the held objects meets each once, in the order of their
  // ids, without the freed one; outside it is the null object.
  std::vector<MvGameObj*> walked;
  // Slots cover only the held objects, in id order. Any slot index outside 0 to GetNumSlots()-1
  // returns the null object.
  for (int slot = 0; slot < manager.GetNumSlots(); ++slot) walked.push_back(manager.GetSlotObject(slot));
  EXPECT_EQ((std::vector<MvGameObj*>{a, c, d}), walked);
  for (int slot : {-1, 3, INT_MAX}) EXPECT_EQ(manager.GetObject(-1), manager.GetSlotObject(slot)) << slot;
}

// Persistent objects are deleted too, and the id counter restarts at 0.
TEST_F(WorldObjectMgr, DestroyAllObjectsDeletesEverythingAndRestartsIdsAtZero) {
  manager.AddObject(NewObj(true));
  manager.AddObject(NewObj(false));
  ASSERT_EQ(2, Live());
  manager.DestroyAllObjects();
  EXPECT_EQ(0, Live());
  EXPECT_EQ(0, manager.GetNumObjects());
  EXPECT_EQ(0, manager.AddObject(NewObj()));
}

TEST_F(WorldObjectMgr, BadIdsYieldTheNullObject) {
  WorldTestObj* kept = NewObj(true);
  manager.AddObject(kept);
  WorldTestObj* freed = NewObj(false);
  manager.AddObject(freed);
  manager.DestroyNonPersistentObjects();  // frees id 1

  MvGameObj* null = manager.GetObject(-1);
  ASSERT_NE(nullptr, null);
  // Negative ids, the freed id 1 and ids past the last issued one all resolve to the same null
  // object.
  for (int id : {-1, -100, INT_MIN, 1, 2, 3, INT_MAX}) {
    SCOPED_TRACE(id);
    MvGameObj* found = manager.GetObject(id);
    EXPECT_EQ(null, found);
    EXPECT_FALSE(found->IsValid());
  }
  EXPECT_EQ(kept, manager.GetObject(0));
}

TEST_F(WorldObjectMgr, AddObjectRefusesNullAndDoesNotAddAnObjectTwice) {
  // A null object is refused with -1 and takes no id.
  EXPECT_EQ(-1, manager.AddObject(nullptr));
  EXPECT_EQ(0, manager.GetNumObjects());

  WorldTestObj* a = NewObj();
  EXPECT_EQ(0, manager.AddObject(a));
  // Adding an object that is already held returns its existing id, without a second slot or a
  // second PostInit.
  EXPECT_EQ(0, manager.AddObject(a));
  EXPECT_EQ(1, manager.GetNumObjects());
  EXPECT_EQ((std::vector<std::string>{"postinit 0"}), WorldTestObj::Events());
  // A second slot would make DestroyAllObjects delete it twice (the
  // sanitizer would report it).
}

// The non-persistent held object survives because its owner is persistent, keeping id 2 and owner
// 0. The loose one is freed.
TEST_F(WorldObjectMgr, DestroyNonPersistentKeepsWhatAPersistentOwnerHolds) {
  WorldTestObj* owner = NewObj(true);
  WorldTestObj* loose = NewObj(false);
  WorldTestObj* held = NewObj(false);
  manager.AddObject(owner);
  manager.AddObject(loose);
  manager.AddObject(held);
  ASSERT_TRUE(held->SetOwner(0));

  manager.DestroyNonPersistentObjects();
  EXPECT_EQ(2, Live());
  EXPECT_EQ(owner, manager.GetObject(0));
  EXPECT_FALSE(manager.GetObject(1)->IsValid());
  EXPECT_EQ(held, manager.GetObject(2));
  EXPECT_TRUE(held->IsValid());
  EXPECT_EQ(0, held->GetOwner());
}

// A step that walks the ids once, as the map does, where one object destroys
// another and adds a new one.
class WorldKillerObj : public WorldTestObj {
public:
  // Destroys the victim and adds an object while the caller is still walking the ids.
  void Step(float seconds) override {
    WorldTestObj::Step(seconds);
    MvGameObj* victim = MvObjectMgr::Running()->GetObject(victimId);
    victim->Destroy();
    WorldTestObj* spawned = NewObj(false);
    spawnedId = MvObjectMgr::Running()->AddObject(spawned);
  }
  int victimId = -1;
  int spawnedId = -1;
};

TEST_F(WorldObjectMgr, DestroyAndAddDuringAStepAreCollectedSafely) {
  WorldKillerObj* killer = new WorldKillerObj();
  killer->SetPersistent(true);
  WorldTestObj* victim = NewObj(true);
  manager.AddObject(killer);
  manager.AddObject(victim);
  killer->victimId = 1;

  // The bound is taken before stepping, so the object added mid-walk (id 2) is not stepped. The
  // victim is skipped because it is already invalid.
  const int n = manager.GetNumObjects();
  for (int id = 0; id < n; ++id) {
    MvGameObj* object = manager.GetObject(id);
    if (object->IsValid()) object->Step(0.1f);
  }
  EXPECT_EQ(1, killer->steps);
  EXPECT_EQ(0, victim->steps);  // destroyed before its turn
  EXPECT_EQ(2, killer->spawnedId);
  // Even a persistent object, once destroyed, keeps its slot until collection.
  EXPECT_EQ(victim, manager.GetObject(1));

  manager.DestroyNonPersistentObjects();
  // Collection frees the destroyed victim and the non-persistent spawned object.
  EXPECT_EQ(1, Live());  // the killer; victim collected, spawned object destroyed
  EXPECT_FALSE(manager.GetObject(1)->IsValid());
  EXPECT_FALSE(manager.GetObject(2)->IsValid());
  EXPECT_EQ(killer, manager.GetObject(0));
}

TEST_F(WorldObjectMgr, AnObjectThatStaysValidIsReportedDroppedAndFreed) {
  const int before = WorldLeakyObj::live;
  // This class stays valid after Destroy. Collection logs the leak message and still drops it from
  // the tables and deletes it, so its live count returns to the earlier value.
  MvGameObj* leaky = Engine().Spawn<MvGameObj>("WorldLeakyObj");
  ASSERT_NE(nullptr, leaky);
  manager.AddObject(leaky);
  manager.DestroyNonPersistentObjects();
  EXPECT_TRUE(Contains(LogLines(), "PLEASE REPORT: Memory Leak! Super::Destroy() missed on type WorldLeakyObj"));
  EXPECT_FALSE(manager.GetObject(0)->IsValid());
  // Out of the tables nothing else could ever free it.
  EXPECT_EQ(before, WorldLeakyObj::live);
}

// ---- Saved object lists ---------------------------------------------------------

class WorldObjectList : public WorldObjectMgr {
protected:
  // Objects 0 (persistent, payload 10), 1 (owned by 0), 2 (freed), 3
  // (persistent, owning 4), 4; saved after the collection.
  std::string SaveSample() {
    // The payloads are 10, 20, 30, 40 and 50. Object 1 survives collection through its persistent
    // owner 0, and object 4 through 3. Object 2 is destroyed and freed, so the save holds five ids
    // and four records.
    WorldTestObj* objects[5];
    for (int i = 0; i < 5; ++i) {
      objects[i] = NewObj(i == 0 || i == 3);
      objects[i]->payload = 10 * (i + 1);
      manager.AddObject(objects[i]);
    }
    EXPECT_TRUE(objects[1]->SetOwner(0));
    EXPECT_TRUE(objects[4]->SetOwner(3));
    objects[1]->SetText("child");
    objects[3]->Location() = MvVector(1.0f, 2.0f, 3.0f);
    objects[2]->Destroy();
    manager.DestroyNonPersistentObjects();
    // Serialize writes the manager's list to bytes for the load tests.
    return SaveToBytes(folder + "/objects.bin", [&](MvBin& bin) { manager.Serialize(bin); });
  }

  bool Load(MvObjectMgr& target, const std::string& bytes) {
    // The target is bound as running while loading, so ids in the saved links resolve in the
    // target, not in the fixture's manager.
    ScopedRunningObjects bind(&target);
    return LoadFromBytes(folder + "/load.bin", bytes, [&](MvBin& bin) { target.Serialize(bin); });
  }

  static WorldTestObj* At(MvObjectMgr& target, int id) {
    // Returns null when the id holds the null object or any class other than WorldTestObj.
    return static_cast<WorldTestObj*>(target.GetObject(id)->SafeCast(&WorldTestObj::Type));
  }

  // Offset of the n-th (0-based) occurrence of text in bytes.
  static size_t Nth(const std::string& bytes, const std::string& text, int n) {
    // Each search starts one past the previous hit. If there are fewer than n+1 hits, npos is
    // returned.
    size_t at = std::string::npos;
    for (int i = 0; i <= n; ++i) {
      at = bytes.find(text, at == std::string::npos ? 0 : at + 1);
      if (at == std::string::npos) break;
    }
    return at;
  }
};

TEST_F(WorldObjectList, RoundTripKeepsIdsSlotsLinksAndBodies) {
  const std::string bytes = SaveSample();
  MvObjectMgr loaded;
  WorldTestObj::Events().clear();
  ASSERT_TRUE(Load(loaded, bytes));

  // All five ids come back; the freed id 2 stays the null object.
  EXPECT_EQ(5, loaded.GetNumObjects());
  for (int id : {0, 1, 3, 4}) {
    SCOPED_TRACE(id);
    WorldTestObj* object = At(loaded, id);
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(id, object->GetID());
    EXPECT_EQ(10 * (id + 1), object->payload);
    EXPECT_TRUE(object->IsValid());
  }
  EXPECT_FALSE(loaded.GetObject(2)->IsValid());
  EXPECT_EQ(0, At(loaded, 1)->GetOwner());
  EXPECT_TRUE(At(loaded, 0)->GetChildren().Contains(1));
  EXPECT_EQ(1, At(loaded, 0)->GetChildren().GetCount());
  EXPECT_EQ(3, At(loaded, 4)->GetOwner());
  EXPECT_TRUE(At(loaded, 3)->GetChildren().Contains(4));
  // Object 1 is persistent again only through its reloaded owner 0.
  EXPECT_TRUE(At(loaded, 1)->IsPersistent());
  EXPECT_EQ(MvStringT<char>("child"), At(loaded, 1)->GetText());
  EXPECT_EQ(MvVector(1.0f, 2.0f, 3.0f), At(loaded, 3)->Location());

  // Each object's PostInit ran before its own body was read, in slot order.
  EXPECT_EQ((std::vector<std::string>{"postinit 0", "body 0", "postinit 1", "body 1", "postinit 3", "body 3",
                                      "postinit 4", "body 4"}),
            WorldTestObj::Events());

  // Links keep working on the loaded objects, and ids go on from 5.
  {
    // Binding makes SetOwner act on the loaded manager. Detaching 4 empties 3's list, and the next
    // id continues from 5.
    ScopedRunningObjects bind(&loaded);
    ASSERT_TRUE(At(loaded, 4)->SetOwner(-1));
    EXPECT_EQ(0, At(loaded, 3)->GetChildren().GetCount());
    EXPECT_EQ(5, loaded.AddObject(NewObj()));
    loaded.DestroyAllObjects();
  }
}

TEST_F(WorldObjectList, ADamagedListIsRefusedAndTheHeldObjectsStayUntouched) {
  const std::string good = SaveSample();
  // Header (8 bytes), id map (capacity, count, then its slots), record
  // count, then the first record's name length and name.
  const size_t firstNameAt = Nth(good, "WorldTestObj", 0);
  ASSERT_NE(std::string::npos, firstNameAt);
  const size_t recordCountAt = firstNameAt - 8;
  const size_t firstSlotAt = firstNameAt + 13;
  const size_t firstIdAt = firstSlotAt + 4;
  const size_t secondNameAt = Nth(good, "WorldTestObj", 2);  // the body repeats the name
  ASSERT_NE(std::string::npos, secondNameAt);
  // Four records and a 12-character class name confirm the offsets before any patching.
  ASSERT_EQ(good.substr(recordCountAt, 8), Le32(4) + Le32(12));

  // Each patch overwrites bytes in place on a fresh copy of the good save.
  auto patched = [&](size_t at, const std::string& with) {
    std::string bytes = good;
    bytes.replace(at, with.size(), with);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  // Slots of the four records run from 0 to 3, so 4 and -1 are out of range. Id 5 lies past the
  // five-entry id map. The first record is slot 0, which id 0 names, so id 1 points elsewhere.
  // Offset 8 + 8 + 4 × 2 is the id map's entry for the freed id 2.
  const Case cases[] = {
      {"cut in the id map", good.substr(0, 20), "cut short"},
      {"cut before the records", good.substr(0, recordCountAt + 2), "cut short"},
      {"cut in a record's name", good.substr(0, firstNameAt + 5), "cut short"},
      {"cut in the first body", good.substr(0, firstIdAt + 20), "cut short"},
      {"last byte missing", good.substr(0, good.size() - 1), "cut short"},
      {"unknown class", patched(firstNameAt, "WorldTestObX"), "Failed to spawn saved object of class WorldTestObX"},
      {"class not a game object", patched(firstNameAt, "WorldTestCtl"), "Failed to spawn saved object"},
      {"slot out of range", patched(firstSlotAt, Le32(4)), "bad or repeated slot 4"},
      {"negative slot", patched(firstSlotAt, Le32(-1)), "bad or repeated slot -1"},
      {"repeated slot", patched(secondNameAt + 13, Le32(0)), "bad or repeated slot 0"},
      {"id beyond the id map", patched(firstIdAt, Le32(5)), "bad object id 5"},
      {"id mapped to another slot", patched(firstIdAt, Le32(1)), "bad object id 1"},
      {"record count above the ids", patched(recordCountAt, Le32(6)), "bad record count 6"},
      {"negative record count", patched(recordCountAt, Le32(-1)), "bad record count -1"},
      {"id map names a missing slot", patched(8 + 8 + 4 * 2, Le32(7)), "maps id 2 to slot 7"},
      // Refused as the id map is read: its slot is named by id 0 already.
      {"id map aliases an object", patched(8 + 8 + 4 * 2, Le32(0)), "maps id 2 to slot 0, which another id names"},
  };

  // Each case starts a new target holding a linked pair. A failed load must leave the pair, the
  // link and the live count exactly as they were, and must log both the specific reason and the
  // summary line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MvObjectMgr target;
    WorldTestObj* held = NewObj(true);
    WorldTestObj* heldChild = NewObj(false);
    {
      ScopedRunningObjects bind(&target);
      target.AddObject(held);
      target.AddObject(heldChild);
      ASSERT_TRUE(heldChild->SetOwner(0));
    }
    const int liveBefore = WorldTestObj::live;

    EXPECT_FALSE(Load(target, c.bytes));

    EXPECT_EQ(liveBefore, WorldTestObj::live);  // nothing half-loaded is left
    EXPECT_EQ(2, target.GetNumObjects());
    EXPECT_EQ(held, target.GetObject(0));
    EXPECT_EQ(heldChild, target.GetObject(1));
    EXPECT_TRUE(held->IsValid());
    EXPECT_TRUE(heldChild->IsValid());
    EXPECT_EQ(0, heldChild->GetOwner());
    EXPECT_TRUE(held->GetChildren().Contains(1));
    const std::vector<std::string> lines = LogLines();
    EXPECT_TRUE(Contains(lines, c.logged));
    EXPECT_TRUE(Contains(lines, "ERROR: Failed to load the object list; the objects already in the map are kept"));
    // The target is rebound to free its objects, because the bind inside Load has ended.
    ScopedRunningObjects bind(&target);
    target.DestroyAllObjects();
  }
}

TEST_F(WorldObjectList, OwnerCycleFromAFileEndsAsNotPersistent) {
  WorldTestObj* a = NewObj(false);
  WorldTestObj* b = NewObj(false);
  manager.AddObject(a);
  manager.AddObject(b);
  // The forced links form a cycle that SetOwner itself would refuse, and that cycle is what gets
  // saved.
  a->ForceOwner(1);
  b->ForceOwner(0);
  a->ForceChild(1);
  b->ForceChild(0);
  const std::string bytes = SaveToBytes(folder + "/cycle.bin", [&](MvBin& bin) { manager.Serialize(bin); });

  MvObjectMgr loaded;
  ASSERT_TRUE(Load(loaded, bytes));
  ScopedRunningObjects bind(&loaded);
  WorldTestObj* first = At(loaded, 0);
  WorldTestObj* second = At(loaded, 1);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  // The cycle has no persistent member, so the loaded objects are not persistent.
  EXPECT_FALSE(first->IsPersistent());
  // Links that would close the cycle again are refused.
  ASSERT_TRUE(first->SetOwner(-1));
  EXPECT_FALSE(first->SetOwner(1));
  EXPECT_EQ(-1, first->GetOwner());
  EXPECT_TRUE(Contains(LogLines(), "WARNING: Object 0 refused owner 1: the owners would form a cycle"));
  // Collection walks the chain without end checks of its own.
  loaded.DestroyNonPersistentObjects();
  EXPECT_FALSE(loaded.GetObject(0)->IsValid());
  EXPECT_FALSE(loaded.GetObject(1)->IsValid());
}

}  // namespace
}  // namespace worldtest
