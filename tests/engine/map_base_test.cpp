// Map base: object ids and lookups, stepping, debug toggles, level
// information, the base trace, the path graph and route finder, pickups,
// the minimap list, the brush and tree stand-ins, and the map's saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "containers/TempLogFixture.h"
#include "engine/MvBSP.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/MvPathNode.h"
#include "engine/MvPickup.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestObjects.h"
#include "engine/modules/world/WorldTestSupport.h"

namespace {

using worldtest::WorldTestObj;

// Builds a test object that is not yet in any map. The payload lets a loaded copy be told apart
// from the others. The persistent flag decides whether Unload keeps the object, as the stepping
// test below shows.
WorldTestObj* NewObj(int32_t payload = 0, bool persistent = false) {
  WorldTestObj* object = static_cast<WorldTestObj*>(WorldTestObj::Instantiate());
  object->SetName("WorldTestObj");  // saved as the class to spawn again
  object->payload = payload;
  object->SetPersistent(persistent);
  return object;
}

// A map whose cells see each other unless a wall separates them, and
// whose protected path operations the tests may call.
class LinesOfSightMap : public MvMap {
public:
  // Two points see each other unless they lie strictly on opposite sides of the plane x == wall. A
  // point exactly on the wall never blocks. With wall at 10, a trace from x 4 to x 20 is blocked,
  // which cuts node 4 off in the route test.
  bool CellTrace(const MvVector* from, const MvVector* to) override {
    return !(from->x < wall && to->x > wall) && !(from->x > wall && to->x < wall);
  }
  using MvMap::BuildPaths;
  using MvMap::ValidatePaths;
  // Kept far out by default so that every pair of path nodes sees each other unless a test moves
  // it.
  float wall = 1.0e9f;
};

// Each test gets a freshly initialised map, and TearDown destroys it before the log fixture
// closes.
class MapBase : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    map.Init();
  }
  void TearDown() override {
    map.Destroy();
    TempLogFixture::TearDown();
  }

  LinesOfSightMap map;
  // Declared after map because its initialiser takes the address of map's object list, so map must
  // already be constructed.
  worldtest::ScopedRunningObjects running{&map.Objects()};
};

// Ids are handed out in order from 0. Any id below 0 or at NumObjects yields an object whose
// IsValid is false, rather than a null pointer.
TEST_F(MapBase, BadIdsGiveTheNullObjectAndIdsAreNeverReissued) {
  EXPECT_EQ(0, map.AddObject(NewObj()));
  EXPECT_EQ(1, map.AddObject(NewObj()));
  EXPECT_FALSE(map.GetObject(-1)->IsValid());
  EXPECT_FALSE(map.GetObject(map.NumObjects())->IsValid());
  map.GetObject(0)->Destroy();
  map.Unload();  // collects the destroyed object
  // The collected object's slot still counts, so the total stays 2 and id 0 now gives the invalid
  // object.
  EXPECT_EQ(2, map.NumObjects());
  EXPECT_FALSE(map.GetObject(0)->IsValid());
}

// A destroyed object is not stepped even before an unload collects it, while a persistent object
// survives the unload at its old id.
TEST_F(MapBase, StepSkipsDestroyedObjectsAndUnloadKeepsPersistentOnes) {
  WorldTestObj* kept = NewObj(1, true);
  WorldTestObj* dropped = NewObj(2);
  map.AddObject(kept);
  map.AddObject(dropped);
  dropped->Destroy();
  // One step reaches only the live object, so kept counts 1 and dropped stays at 0.
  map.Step(0.1f);
  EXPECT_EQ(1, kept->steps);
  EXPECT_EQ(0, dropped->steps);
  map.Unload();
  EXPECT_TRUE(map.GetObject(0)->IsValid());
  EXPECT_FALSE(map.GetObject(1)->IsValid());
}

// Debug entries are matched by exact, case-sensitive name, so toggling "grid" leaves "Grid" off.
// ToggleTimingInfo returns the state it has just switched to.
TEST_F(MapBase, DebugTogglesAreExactNamesAndFlipBack) {
  map.ToggleDebugInfo(MvStringT<char>("grid"));
  EXPECT_FALSE(map.IsDebugInfoOn(MvStringT<char>("Grid")));
  map.ToggleDebugInfo(MvStringT<char>("Grid"));
  EXPECT_TRUE(map.IsDebugInfoOn(MvStringT<char>("Grid")));
  EXPECT_FALSE(map.IsDebugInfoOn(MvStringT<char>("Collision")));
  EXPECT_FALSE(map.IsDebugInfoOn(MvStringT<char>("Other")));
  map.ToggleDebugInfo(MvStringT<char>("Grid"));
  EXPECT_FALSE(map.IsDebugInfoOn(MvStringT<char>("Grid")));
  EXPECT_TRUE(map.ToggleTimingInfo());
  EXPECT_FALSE(map.ToggleTimingInfo());
}

// A plain object at id 0 is skipped. Of the two level infos, the lower id wins, and with none
// present the result is null.
TEST_F(MapBase, LevelInfoIsTheFirstByIdOrNull) {
  map.AddObject(NewObj());
  EXPECT_EQ(nullptr, map.GetLevelInfo());
  MvLevelInfo* first = new MvLevelInfo();
  map.AddObject(first);
  map.AddObject(new MvLevelInfo());
  EXPECT_EQ(first, map.GetLevelInfo());
}

// Whatever the flags, the hit point is set to the end of the trace. The depth becomes 10 whenever
// bit 1 or bit 2 is set, and stays 0 for the flags 0, 4 and 8.
TEST_F(MapBase, BaseTraceEndsAtTheEndAndNestsOnlyForCollisions) {
  struct Case {
    unsigned int flags;
    int depthAfter;
  };
  // The flags are tested bit by bit: an entity's collide flags carry the
  // scripted bit 4 beside the collision bits, and still nest.
  const Case cases[] = {{1, 10},
                        {2, 10},
                        {3, 10},
                        {eCollideScripted | eCollideOther, 10},
                        {eCollideScripted | eCollideWorld, 10},
                        {eCollideScripted | eCollideOther | eCollideWorld, 10},
                        {0, 0},
                        {4, 0},
                        {8, 0}};
  for (const Case& c : cases) {
    // Starting at (9, 9, 9) makes a trace that never wrote the hit point fail the check.
    MvVector hit(9.0f, 9.0f, 9.0f);
    int depth = 0;
    map.Trace(MvVector(0, 0, 0), MvVector(1, 2, 3), 1.0f, c.flags, hit, depth, nullptr);
    EXPECT_EQ(MvVector(1, 2, 3), hit) << "flags " << c.flags;
    EXPECT_EQ(c.depthAfter, depth) << "flags " << c.flags;
  }
}

// BuildPaths reports false when some node has no visible neighbour, and true for an empty list.
// Each link's cost is the straight distance: from (0,0,0) to (3,4,0) it is sqrt(9+16) = 5, stored
// on both nodes.
TEST_F(MapBase, BuildPathsLinksVisibleNodesBothWaysWithTheDistance) {
  EXPECT_TRUE(map.BuildPaths());  // no nodes
  map.PathNodes().Add(MvPathNode(MvVector(0, 0, 0)));
  EXPECT_FALSE(map.BuildPaths());  // one node sees nobody
  // Clears the single node so the next build starts from two fresh nodes.
  map.PathNodes().RemoveAll();
  map.PathNodes().Add(MvPathNode(MvVector(0, 0, 0)));
  map.PathNodes().Add(MvPathNode(MvVector(3, 4, 0)));
  EXPECT_TRUE(map.BuildPaths());
  ASSERT_EQ(1, map.PathNodes()[0].links.GetCount());
  ASSERT_EQ(1, map.PathNodes()[1].links.GetCount());
  EXPECT_EQ(1, map.PathNodes()[0].links[0].node);
  EXPECT_EQ(0, map.PathNodes()[1].links[0].node);
  EXPECT_FLOAT_EQ(5.0f, map.PathNodes()[0].links[0].cost);
  EXPECT_FLOAT_EQ(5.0f, map.PathNodes()[1].links[0].cost);
}

// Nodes flagged discard are removed and the rest keep their order, so the third node moves to
// index 1. Every kept node gets y = 32 while x and z stay as they were.
TEST_F(MapBase, ValidatePathsDropsFlaggedNodesAndLevelsTheRest) {
  map.PathNodes().Add(MvPathNode(MvVector(1, 0, 0)));
  map.PathNodes().Add(MvPathNode(MvVector(2, 0, 0)));
  map.PathNodes().Add(MvPathNode(MvVector(3, 7, 0)));
  map.PathNodes()[1].discard = true;
  map.ValidatePaths();
  ASSERT_EQ(2, map.PathNodes().GetCount());
  EXPECT_EQ(MvVector(1, 32, 0), map.PathNodes()[0].position);
  EXPECT_EQ(MvVector(3, 32, 0), map.PathNodes()[1].position);
}

// Costs are straight distances: 0-1 and 1-3 are each sqrt(4+1), about 2.24, so about 4.47 along
// the bottom. Over the top, 0-2 and 2-3 are each sqrt(4+81), about 9.22, so about 18.4. With the
// wall at 10, node 4 at x 20 links to nothing.
TEST_F(MapBase, RouteFinderTakesTheCheapestRouteAndReportsUnreachableGoals) {
  // 0 - 1 - 3 along the bottom is shorter than 0 - 2 - 3 over the top; node
  // 4 lies behind a wall nothing crosses.
  const MvVector points[] = {MvVector(0, 0, 0), MvVector(2, 0, 1), MvVector(2, 0, 9), MvVector(4, 0, 0),
                             MvVector(20, 0, 0)};
  for (const MvVector& point : points) map.PathNodes().Add(MvPathNode(point));
  map.wall = 10.0f;
  map.BuildPaths();
  // Cut the direct links from 0 to 3 so that the route must use a middle node.
  for (int from : {0, 3}) {
    TDArray<MvPathLink> kept;
    const TDArray<MvPathLink>& links = map.PathNodes()[from].links;
    for (int i = 0; i < links.GetCount(); ++i) {
      if (links[i].node != 3 - from) kept.Add(links[i]);
    }
    map.PathNodes()[from].links = kept;
  }
  TDArray<int> route;
  ASSERT_TRUE(MvRouteFinder::FindRoute(map.PathNodes(), 0, 3, route));
  ASSERT_EQ(3, route.GetCount());
  EXPECT_EQ(0, route[0]);
  EXPECT_EQ(1, route[1]);
  EXPECT_EQ(3, route[2]);
  // An unreachable goal returns false and leaves the route empty. Goal 5 is past the last node and
  // is refused as well. A start equal to the goal gives a one-node route.
  EXPECT_FALSE(MvRouteFinder::FindRoute(map.PathNodes(), 0, 4, route));
  EXPECT_EQ(0, route.GetCount());
  EXPECT_FALSE(MvRouteFinder::FindRoute(map.PathNodes(), 0, 5, route));
  ASSERT_TRUE(MvRouteFinder::FindRoute(map.PathNodes(), 2, 2, route));
  EXPECT_EQ(1, route.GetCount());
}

// PickedUp destroys both the pickup and the object whose id it holds, then resets the held id to
// -1.
TEST_F(MapBase, DestroyingAPickupDestroysTheObjectItStandsFor) {
  WorldTestObj* item = NewObj();
  const int itemId = map.AddObject(item);
  MvPickup* pickup = new MvPickup();
  map.AddObject(pickup);
  pickup->SetPickupID(itemId);
  pickup->PickedUp(nullptr);
  EXPECT_FALSE(pickup->IsValid());
  EXPECT_FALSE(item->IsValid());
  EXPECT_EQ(-1, pickup->GetPickupID());

  MvPickup* lone = new MvPickup();
  map.AddObject(lone);
  // Destroying this pickup leaves its held id unchanged and destroys no other object.
  lone->SetPickupID(itemId);  // already destroyed: only the pickup goes
  WorldTestObj* bystander = NewObj();
  map.AddObject(bystander);
  lone->Destroy();
  EXPECT_EQ(itemId, lone->GetPickupID());
  EXPECT_TRUE(bystander->IsValid());
}

// The first AddActor for an id lists it, and a second one for the same id reveals it and takes the
// new icon. Removing an unknown id changes nothing. Removing a known id sets the record's id to
// -1, and the next AddActor reuses that record as listed instead of growing the list.
TEST_F(MapBase, MiniMapListsFirstRevealsSecondAndReusesFreedRecords) {
  MvMiniMap mini;
  mini.AddActor(7, 11);
  ASSERT_EQ(1, mini.GetActors().GetCount());
  EXPECT_EQ(MvMiniMap::kListed, mini.GetActors()[0].state);
  mini.AddActor(7, 12);
  EXPECT_EQ(MvMiniMap::kRevealed, mini.GetActors()[0].state);
  EXPECT_EQ(12u, mini.GetActors()[0].icon);
  mini.RemoveActor(99);
  EXPECT_EQ(7, mini.GetActors()[0].id);
  mini.RemoveActor(7);
  EXPECT_EQ(-1, mini.GetActors()[0].id);
  EXPECT_EQ(MvMiniMap::kRevealed, mini.GetActors()[0].state);  // kept until reused
  mini.AddActor(8, 3);
  ASSERT_EQ(1, mini.GetActors().GetCount());
  EXPECT_EQ(8, mini.GetActors()[0].id);
  EXPECT_EQ(MvMiniMap::kListed, mini.GetActors()[0].state);
  mini.Init();
  EXPECT_EQ(0, mini.GetActors().GetCount());
}

TEST_F(MapBase, MapRoundTripKeepsObjectsTogglesAndNodeCount) {
  WorldTestObj* parent = NewObj(41, true);
  WorldTestObj* child = NewObj(42, true);
  map.AddObject(parent);
  map.AddObject(child);
  ASSERT_TRUE(child->SetOwner(parent->GetID()));
  map.AddObject(Engine().Spawn<MvGameObj>("MvBrush"));
  map.AddObject(Engine().Spawn<MvGameObj>("MvSolidLeafBSP"));
  map.PathNodes().Add(MvPathNode(MvVector(1, 2, 3)));
  map.PathNodes().Add(MvPathNode(MvVector(4, 5, 6)));
  map.ToggleDebugInfo(MvStringT<char>("Collision"));
  // SaveToBytes writes through a file under the test folder and returns that file's bytes.
  const std::string bytes = worldtest::SaveToBytes(folder + "/map.bin", [&](MvBin& bin) { map.Serialize(bin); });

  LinesOfSightMap loaded;
  loaded.Init();
  // The loaded map binds its own object list as the running objects while it is filled.
  worldtest::ScopedRunningObjects loading(&loaded.Objects());
  ASSERT_TRUE(worldtest::LoadFromBytes(folder + "/map.bin", bytes, [&](MvBin& bin) { loaded.Serialize(bin); }))
      << LogText();
  ASSERT_EQ(4, loaded.NumObjects());
  auto* a = static_cast<WorldTestObj*>(loaded.GetObject(0)->SafeCast(&WorldTestObj::Type));
  auto* b = static_cast<WorldTestObj*>(loaded.GetObject(1)->SafeCast(&WorldTestObj::Type));
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(41, a->payload);
  EXPECT_EQ(42, b->payload);
  EXPECT_EQ(0, b->GetOwner());
  EXPECT_EQ(1, b->GetID());
  EXPECT_NE(nullptr, loaded.GetObject(2)->SafeCast(&MvBrush::Type));
  EXPECT_NE(nullptr, loaded.GetObject(3)->SafeCast(&MvSolidLeafBSP::Type));
  EXPECT_TRUE(loaded.IsDebugInfoOn(MvStringT<char>("Collision")));
  EXPECT_FALSE(loaded.IsDebugInfoOn(MvStringT<char>("Grid")));
  ASSERT_EQ(2, loaded.PathNodes().GetCount());
  EXPECT_EQ(MvVector(), loaded.PathNodes()[1].position);
  loaded.Destroy();
}

// A plain MvGameObj's saved size gives the offset of the map's path-node capacity, followed by its
// count. Each damaged pair must make the load fail, leave no path nodes and log the error.
TEST_F(MapBase, ImpossiblePathNodeCountsAreRefused) {
  const std::string bytes = worldtest::SaveToBytes(folder + "/map.bin", [&](MvBin& bin) { map.Serialize(bin); });
  // After the header (8 bytes) and the game-object part come capacity and
  // count; find them as the two zero words right before the timing byte.
  MvGameObj plain;
  const std::string objectPart =
      worldtest::SaveToBytes(folder + "/obj.bin", [&](MvBin& bin) { plain.MvGameObj::Serialize(bin); });
  const size_t at = objectPart.size();
  struct Case {
    int32_t capacity;
    int32_t count;
  };
  // The cases are a negative capacity, a count above the capacity, a negative count, a capacity
  // one past kMaxPathNodes, and the largest int32 capacity with a count of 5.
  const Case cases[] = {{-1, 0}, {2, 3}, {0, -1}, {MvMap::kMaxPathNodes + 1, 0}, {0x7FFFFFFF, 5}};
  for (const Case& c : cases) {
    std::string damaged = bytes;
    // Each value overwrites four bytes in the machine's own byte order.
    std::memcpy(&damaged[at], &c.capacity, 4);
    std::memcpy(&damaged[at + 4], &c.count, 4);
    LinesOfSightMap loaded;
    EXPECT_FALSE(worldtest::LoadFromBytes(folder + "/bad.bin", damaged, [&](MvBin& bin) { loaded.Serialize(bin); }))
        << c.capacity << " " << c.count;
    EXPECT_EQ(0, loaded.PathNodes().GetCount());
  }
  EXPECT_NE(std::string::npos, LogText().find("ERROR: Map holds an impossible path-node count"));
}

// GetLeaf gives -1 for any point tried. Each listed class spawns by name as exactly that class,
// and is deleted directly because no map owns it.
TEST(MapStubs, TreeHasNoLeavesAndStubsSpawnByName) {
  MvSolidLeafBSP tree;
  EXPECT_EQ(-1, tree.GetLeaf(MvVector()));
  EXPECT_EQ(-1, tree.GetLeaf(MvVector(5, -3, 2)));
  for (const char* name : {"MvBrush", "MvBrushList", "MvSolidLeafBSP", "MvPickup", "MvGameHint", "MvLevelInfo",
                           "MvMap", "MvMiniMap", "MvPathNode", "MvRouteFinder", "MvTerrainTile"}) {
    MvObject* object = Engine().Spawn(name);
    ASSERT_NE(nullptr, object) << name;
    EXPECT_TRUE(object->IsAExactly(dtiClass(name, nullptr))) << name;
    delete object;
  }
}

}  // namespace
