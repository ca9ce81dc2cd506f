// Game object: defaults, owner and child links, persistence along the owner
// chain, the null object, turning and looking, and the heads-up control.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvObjectMgr.h"
#include "engine/modules/world/WorldTestObjects.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"

namespace worldtest {
namespace {

// Sets the persistence flag before the object reaches any manager.
WorldTestObj* NewObj(bool persistent = false) {
  WorldTestObj* object = new WorldTestObj();
  object->SetPersistent(persistent);
  return object;
}

// The running-objects guard makes the fixture's manager the one SetOwner resolves ids against.
// SetOwner fails when no manager is running.
class WorldGameObj : public TempLogFixture {
protected:
  // Fills ids 0 to n-1.
  std::vector<WorldTestObj*> AddObjects(int n) {
    // The manager is empty in each test, so consecutive ids make entry i hold id i.
    std::vector<WorldTestObj*> added;
    for (int i = 0; i < n; ++i) {
      added.push_back(NewObj());
      manager.AddObject(added.back());
    }
    return added;
  }

  MvObjectMgr manager;
  ScopedRunningObjects running{&manager};
};

// An unmanaged object has id and owner -1, "Unknown" text, the identity frame at the origin,
// physics off and no HUD.
TEST_F(WorldGameObj, ANewObjectHasNoIdOwnerOrChildrenAndTheDefaultFrame) {
  MvGameObj object;
  EXPECT_EQ(-1, object.GetID());
  EXPECT_EQ(-1, object.GetOwner());
  EXPECT_EQ(0, object.GetChildren().GetCount());
  EXPECT_EQ(MvStringT<char>("Unknown"), object.GetText());
  EXPECT_EQ(MvVector(1, 0, 0), object.GetCoords().xAxis);
  EXPECT_EQ(MvVector(0, 1, 0), object.GetCoords().yAxis);
  EXPECT_EQ(MvVector(0, 0, 1), object.GetCoords().zAxis);
  EXPECT_EQ(MvVector(0, 0, 0), object.Location());
  EXPECT_TRUE(object.GetDrawnByMap());
  EXPECT_FALSE(object.IsPersistent());
  EXPECT_FALSE(object.GetPhysics());
  EXPECT_EQ(nullptr, object.GetHUD());
}

TEST_F(WorldGameObj, SetOwnerLinksBothSidesOnceAndDetaches) {
  std::vector<WorldTestObj*> objects = AddObjects(10);
  WorldTestObj* owner = objects[5];
  WorldTestObj* child = objects[9];

  // Setting the same owner twice succeeds and still lists the child only once.
  ASSERT_TRUE(child->SetOwner(5));
  ASSERT_TRUE(child->SetOwner(5));
  EXPECT_EQ(5, child->GetOwner());
  EXPECT_EQ(1, owner->GetChildren().GetCount());
  EXPECT_TRUE(owner->GetChildren().Contains(9));

  // Owner -1 detaches, and the child is also removed from the former owner's list.
  ASSERT_TRUE(child->SetOwner(-1));
  EXPECT_EQ(-1, child->GetOwner());
  EXPECT_EQ(0, owner->GetChildren().GetCount());

  // An owner id that names no object is stored, and nothing is linked.
  ASSERT_TRUE(child->SetOwner(42));
  EXPECT_EQ(42, child->GetOwner());
  EXPECT_FALSE(manager.GetObject(42)->IsValid());
}

TEST_F(WorldGameObj, SetOwnerWithoutARunningMapChangesNothing) {
  std::vector<WorldTestObj*> objects = AddObjects(2);
  // With no running manager, SetOwner returns false and leaves both sides as they were. The
  // manager is restored before the owner's list is checked.
  MvObjectMgr::SetRunning(nullptr);
  EXPECT_FALSE(objects[1]->SetOwner(0));
  EXPECT_EQ(-1, objects[1]->GetOwner());
  MvObjectMgr::SetRunning(&manager);
  EXPECT_EQ(0, objects[0]->GetChildren().GetCount());
}

TEST_F(WorldGameObj, SetOwnerRefusesItselfAndCycles) {
  std::vector<WorldTestObj*> objects = AddObjects(3);
  ASSERT_TRUE(objects[1]->SetOwner(0));
  ASSERT_TRUE(objects[2]->SetOwner(1));
  // Owning itself is refused. So is 0 taking 2, since 2 → 1 → 0 would then close a loop. Neither
  // attempt leaves a link behind.
  EXPECT_FALSE(objects[0]->SetOwner(0));
  EXPECT_FALSE(objects[0]->SetOwner(2));
  EXPECT_EQ(-1, objects[0]->GetOwner());
  EXPECT_EQ(0, objects[2]->GetChildren().GetCount());
}

TEST_F(WorldGameObj, DestroyingAnOwnerOrAChildUnlinksIt) {
  std::vector<WorldTestObj*> objects = AddObjects(4);
  ASSERT_TRUE(objects[1]->SetOwner(0));
  ASSERT_TRUE(objects[2]->SetOwner(0));
  ASSERT_TRUE(objects[3]->SetOwner(0));

  // Destroying a child drops it from its owner's list, and its own owner resets to -1.
  objects[2]->Destroy();
  EXPECT_EQ(-1, objects[2]->GetOwner());
  EXPECT_FALSE(objects[0]->GetChildren().Contains(2));
  EXPECT_EQ(2, objects[0]->GetChildren().GetCount());

  // Destroying an owner resets every remaining child's owner to -1 and empties its list.
  objects[0]->Destroy();
  EXPECT_EQ(-1, objects[1]->GetOwner());
  EXPECT_EQ(-1, objects[3]->GetOwner());
  EXPECT_EQ(0, objects[0]->GetChildren().GetCount());
}

TEST_F(WorldGameObj, LostOwnerFromAnotherObjectLeavesTheOwner) {
  std::vector<WorldTestObj*> objects = AddObjects(3);
  ASSERT_TRUE(objects[2]->SetOwner(0));
  // Object 1 lists 2 as a child although 2's owner is 0. Destroying 1 therefore tells 2 it lost
  // owner 1, which does not match, so 2 keeps owner 0 and the mismatch is logged.
  objects[1]->ForceChild(2);  // object 1 wrongly lists 2
  GIsDebug = true;
  objects[1]->Destroy();
  EXPECT_EQ(0, objects[2]->GetOwner());
  const std::vector<std::string> lines = LogLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ("ERROR: Object 2 lost owner 1, but had owner 0", lines.back());
}

// Persistence is read through the owner chain at query time, not copied when linking. Once 1 moves
// under the non-persistent 3, object 2 stops being persistent.
TEST_F(WorldGameObj, PersistenceIsInheritedAlongTheOwnerChain) {
  std::vector<WorldTestObj*> objects = AddObjects(4);
  objects[0]->SetPersistent(true);
  ASSERT_TRUE(objects[1]->SetOwner(0));
  ASSERT_TRUE(objects[2]->SetOwner(1));
  EXPECT_TRUE(objects[2]->IsPersistent());
  EXPECT_FALSE(objects[3]->IsPersistent());
  ASSERT_TRUE(objects[1]->SetOwner(3));
  EXPECT_FALSE(objects[2]->IsPersistent());
}

// An owner that is persistent by its class, not by its stored flag.
class KeptByClass : public WorldTestObj {
public:
  bool IsPersistent() override { return true; }
};

// Object 0 takes id 0, so the keeper and its chain get ids 1 to 3. Both held objects inherit
// through the keeper's overridden IsPersistent, and collection of non-persistent objects spares
// them.
TEST_F(WorldGameObj, PersistenceIsInheritedThroughTheOwnersVirtualAnswer) {
  std::vector<WorldTestObj*> objects = AddObjects(1);
  KeptByClass* keeper = new KeptByClass();
  ASSERT_EQ(1, manager.AddObject(keeper));
  WorldTestObj* held = NewObj();
  ASSERT_EQ(2, manager.AddObject(held));
  WorldTestObj* heldDeeper = NewObj();
  ASSERT_EQ(3, manager.AddObject(heldDeeper));
  ASSERT_TRUE(held->SetOwner(1));
  ASSERT_TRUE(heldDeeper->SetOwner(2));
  EXPECT_TRUE(held->IsPersistent());
  EXPECT_TRUE(heldDeeper->IsPersistent());
  EXPECT_FALSE(objects[0]->IsPersistent());
  // So a map's unload keeps what such an owner holds.
  manager.DestroyNonPersistentObjects();
  EXPECT_TRUE(held->IsValid());
  EXPECT_TRUE(heldDeeper->IsValid());
  EXPECT_TRUE(heldDeeper->IsPersistent());
}

// The stale ids make Destroy send its lost-child and lost-owner notices to the shared null object.
// It must stay invalid, ownerless and childless, and the real object 1 must stay untouched.
TEST_F(WorldGameObj, TheNullObjectStaysInertThroughStaleLinks) {
  std::vector<WorldTestObj*> objects = AddObjects(2);
  MvGameObj* null = manager.GetObject(-1);
  objects[0]->ForceOwner(7);  // stale owner id
  objects[0]->ForceChild(8);  // stale child id
  objects[0]->Destroy();  // LostChild and LostOwner go to the null object

  EXPECT_FALSE(null->IsValid());
  EXPECT_FALSE(null->SetOwner(1));
  EXPECT_EQ(-1, null->GetOwner());
  EXPECT_EQ(0, null->GetChildren().GetCount());
  EXPECT_EQ(0, objects[1]->GetChildren().GetCount());
}

TEST_F(WorldGameObj, RotationsTurnTwoAxesAboutTheThird) {
  struct Case {
    const char* name;
    // A member-function pointer lets one loop drive all three rotations.
    void (MvGameObj::*rotate)(float);
    MvVector x, y, z;
  };
  // A 90° turn moves the two axes other than the rotation axis. For yaw about y, x goes to
  // (0,0,-1) and z goes to (1,0,0).
  const Case cases[] = {
      {"yaw", &MvGameObj::YawBy, MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0)},
      {"pitch", &MvGameObj::PitchBy, MvVector(1, 0, 0), MvVector(0, 0, 1), MvVector(0, -1, 0)},
      {"roll", &MvGameObj::RollBy, MvVector(0, 1, 0), MvVector(-1, 0, 0), MvVector(0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MvGameObj object;
    (object.*c.rotate)(90.0f);
    EXPECT_EQ(c.x, object.GetCoords().xAxis);
    EXPECT_EQ(c.y, object.GetCoords().yAxis);
    EXPECT_EQ(c.z, object.GetCoords().zAxis);
  }
}

// The yaw count is shared by all objects, and every fiftieth call re-orthogonalises the frame
// before turning. The skewed z axis (1,0,1) is expected to come out as that vector scaled to unit
// length.
TEST_F(WorldGameObj, EveryFiftiethYawOverAllObjectsReOrthogonalisesFirst) {
  // A skewed frame that a turn of 0 degrees leaves alone unless the frame
  // is re-orthogonalised first.
  const MvCoords skewed(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(1, 0, 1), MvVector(0, 0, 0));
  MvGameObj skewedObj;
  MvGameObj other;
  skewedObj.GetCoords() = skewed;
  // Find where the shared count stands: turn until the frame changes.
  int calls = 0;
  // The 60-call limit ends the loop if the frame never changes. The assertion then requires the
  // change to come within one period of 50 calls.
  while (skewedObj.GetCoords().zAxis == skewed.zAxis && calls < 60) {
    skewedObj.YawBy(0.0f);
    ++calls;
  }
  ASSERT_LE(calls, 50);
  EXPECT_EQ(MvVector(1.0f / std::sqrt(2.0f), 0, 1.0f / std::sqrt(2.0f)), skewedObj.GetCoords().zAxis);

  // The count restarted there: 48 turns of another object, then the 49th
  // call leaves the skewed frame and the 50th re-orthogonalises it.
  skewedObj.GetCoords() = skewed;
  for (int i = 0; i < 48; ++i) other.YawBy(0.0f);
  skewedObj.YawBy(0.0f);
  EXPECT_EQ(skewed.zAxis, skewedObj.GetCoords().zAxis);
  skewedObj.YawBy(0.0f);
  EXPECT_EQ(MvVector(1.0f / std::sqrt(2.0f), 0, 1.0f / std::sqrt(2.0f)), skewedObj.GetCoords().zAxis);
}

TEST_F(WorldGameObj, LookAtTurnsTheFrameAndKeepsTheLocation) {
  struct Case {
    MvVector point;
    MvVector x, y, z;
  };
  // Looking from (5,5,5) toward +x makes z (1,0,0) and x (0,0,-1). Looking toward -z makes z
  // (0,0,-1) and x (-1,0,0). In both cases y stays up.
  const Case cases[] = {
      {MvVector(15, 5, 5), MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0)},
      {MvVector(5, 5, -5), MvVector(-1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, -1)},
      // Straight up: no side axis can be made.
      {MvVector(5, 50, 5), MvVector(0, 0, 0), MvVector(0, 0, 0), MvVector(0, 1, 0)},
  };
  for (const Case& c : cases) {
    MvGameObj object;
    object.Location() = MvVector(5, 5, 5);
    // LookAt takes a pointer, so the case point is copied into a local.
    MvVector point = c.point;
    object.LookAt(&point);
    EXPECT_EQ(c.x, object.GetCoords().xAxis);
    EXPECT_EQ(c.y, object.GetCoords().yAxis);
    EXPECT_EQ(c.z, object.GetCoords().zAxis);
    EXPECT_EQ(MvVector(5, 5, 5), object.Location());
  }
  MvGameObj target;
  target.Location() = MvVector(0, 0, 9);
  MvGameObj looker;
  // The object overload aims at the target's location: from the origin toward (0,0,9), z becomes
  // (0,0,1).
  looker.LookAt(&target);
  EXPECT_EQ(MvVector(0, 0, 1), looker.GetCoords().zAxis);
}

// Counts the physics steps it is given.
class WorldPhysicsObj : public MvGameObj {
public:
  // Sums the seconds passed to DoPhysics.
  float simulated = 0.0f;

protected:
  void DoPhysics(float seconds) override { simulated += seconds; }
};

// The first Step runs no physics. After switching on, 0.25 + 0.25 = 0.5 is simulated. Init returns
// true and switches physics off, so the later 1.0 is not added.
TEST_F(WorldGameObj, StepRunsPhysicsOnlyWhileSwitchedOnAndInitSwitchesItOff) {
  WorldPhysicsObj object;
  object.Step(0.5f);
  object.SetPhysics(true);
  object.Step(0.25f);
  object.Step(0.25f);
  EXPECT_FLOAT_EQ(0.5f, object.simulated);
  EXPECT_TRUE(object.Init());
  EXPECT_FALSE(object.GetPhysics());
  object.Step(1.0f);
  EXPECT_FLOAT_EQ(0.5f, object.simulated);
}

// A game object whose HUD type can be chosen.
class WorldHUDObj : public MvGameObj {
public:
  // hudType is the class name that CreateHUD spawns.
  explicit WorldHUDObj(const char* type) { hudType = type; }
};

TEST_F(WorldGameObj, CreateHUDHandsTheSpawnedDisplayToTheInterfaceManager) {
  MvGUI gui;
  ScopedEngineSlot<MvGUI> useGui(WorldEngineSlots::GUISlot(), &gui);
  struct Case {
    const char* type;
    bool made;
  };
  // An empty name, an unknown class and a class that is not a HUD all fail; only MvHUD yields a
  // display.
  const Case cases[] = {{"", false}, {"WorldNoSuchHUD", false}, {"MvGameObj", false}, {"MvHUD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    WorldHUDObj object(c.type);
    EXPECT_EQ(c.made, object.CreateHUD());
    // Init succeeds whether or not a HUD was made.
    EXPECT_TRUE(object.Init());
    if (c.made) {
      ASSERT_NE(nullptr, object.GetHUD());
      EXPECT_TRUE(object.GetHUD()->IsA(MvHUD::Type));
      // The created HUD is registered with the GUI slot's manager, which is destroyed at the end
      // of the test.
      EXPECT_TRUE(gui.HasControl(object.GetHUD()));
    } else {
      EXPECT_EQ(nullptr, object.GetHUD());
    }
  }
  gui.Destroy();
}

}  // namespace
}  // namespace worldtest
