// Creatures: fields read from their section, walking, sight, targets,
// carrying, fly-ups, and saving and loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/MvBin.h"
#include "engine/MvPickup.h"
#include "game/actor_test_support.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNWeapon.h"

namespace actortest {
namespace {

// Adds nothing to ActorWorld; the tests below use its map and its Goblin, Knight and other
// sections.
class ActorLifecycle : public ActorWorld {};

// Out-of-range section values are pulled to the nearest bound: ToHit 35 becomes 20, XP -3 becomes
// 0 and IQ 60 becomes 50. The three limbs all start empty, and the inventory has 20 slots and
// names the goblin as its carrier.
TEST_F(ActorLifecycle, SectionKeysAreReadAndClamped) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, goblin);
  EXPECT_EQ("Goblin", std::string(goblin->GetName()));
  EXPECT_FLOAT_EQ(20.0f, goblin->GetHitProbability());  // ToHit 35
  EXPECT_EQ(0, goblin->GetXPWorth());                    // XP -3
  EXPECT_EQ(50, goblin->GetIQ());                        // IQ 60
  EXPECT_EQ(10, goblin->GetHealth());
  ASSERT_EQ(3, goblin->GetAnatomy().GetCount());
  EXPECT_EQ("Hand", Text(goblin->GetAnatomy()[1].name));
  EXPECT_EQ("Head", Text(goblin->GetAnatomy()[2].name));
  EXPECT_FALSE(goblin->GetAnatomy()[2].occupied);
  EXPECT_EQ(-1, goblin->GetAnatomy()[2].equipmentId);
  ASSERT_EQ(1, goblin->GetCanCarryList().GetCount());
  // No "HUDColour": opaque white.
  EXPECT_EQ(MvARGB(255, 255, 255, 255).GetDWORD(), goblin->getHUDColour().GetDWORD());
  EXPECT_TRUE(goblin->IsInState("MvKRNStateNormal"));
  EXPECT_TRUE(goblin->GetPhysics());
  EXPECT_EQ(goblin->GetID(), goblin->Inventory().GetCarrierID());
  EXPECT_EQ(20, goblin->Inventory().GetNumberOfSlots());

  MvKRNActor* knight = SpawnActor("Knight", 3, 3);
  ASSERT_NE(nullptr, knight);
  // The four HUDColour entries are read in MvARGB order: alpha 10, then red, green and blue.
  EXPECT_EQ(MvARGB(10, 20, 30, 40).GetDWORD(), knight->getHUDColour().GetDWORD());
  // A colour list that is short is ignored (white) with a line.
  MvKRNActor* crowded = SpawnActor("Crowded", 4, 4);
  ASSERT_NE(nullptr, crowded);
  EXPECT_EQ(MvARGB(255, 255, 255, 255).GetDWORD(), crowded->getHUDColour().GetDWORD());
  EXPECT_EQ(1, LogCount("WARNING: HUDColour of Crowded needs four entries"));
}

// A creature built without a section keeps the constructor values. SetAttackRange takes cells, not
// world units: 5 becomes 5 times the grid scale.
TEST_F(ActorLifecycle, ConstructedCreatureHasTheDefaults) {
  MvKRNActor actor;
  EXPECT_FLOAT_EQ(100.0f, actor.GetGroundSpeed());
  EXPECT_FLOAT_EQ(0.0f, actor.GetAttackRange());
  EXPECT_FLOAT_EQ(1.0f, actor.GetStrength());
  EXPECT_FLOAT_EQ(1.0f, actor.GetHitProbability());
  EXPECT_FLOAT_EQ(0.0f, actor.GetArmourClass());
  EXPECT_EQ(1, actor.GetIQ());
  EXPECT_EQ(-1, actor.GetTouchWeaponID());
  actor.SetAttackRange(5.0f);
  EXPECT_FLOAT_EQ(5.0f * Map()->GridScale(), actor.GetAttackRange());
}

// PathTo aims at the goal's x and z but at the creature's draw-scale height. The goal lies four
// cells away, and one one-second step at speed 100 moves exactly 100 along x.
TEST_F(ActorLifecycle, WalksStraightToAPointAndStops) {
  MvKRNActor* goblin = SpawnActor("Goblin", 1, 3);
  ASSERT_NE(nullptr, goblin);
  const MvVector goal = Centre(5, 3);
  ASSERT_TRUE(goblin->PathTo(goal));
  EXPECT_FLOAT_EQ(goblin->GetDrawScale().y, goblin->GetPathTarget().y);
  EXPECT_FLOAT_EQ(goal.x, goblin->GetPathTarget().x);
  const float startX = goblin->Location().x;
  goblin->Step(1.0f);
  EXPECT_NEAR(startX + 100.0f, goblin->Location().x, 0.01f);  // ground speed 100
  for (int i = 0; i < 10; ++i) goblin->Step(1.0f);
  // It stops once the target lies within its draw-scale width.
  const float distance = (goblin->GetPathTarget() - goblin->Location()).Size();
  EXPECT_LE(distance, goblin->GetDrawScale().x);
  EXPECT_GT(goblin->Location().x, startX + 300.0f);
}

// A target half a draw-scale width away is already within reach, so the creature does not move. A
// negative ground speed moves it neither forwards nor backwards.
TEST_F(ActorLifecycle, DoesNotMoveWithinReachOrWithNegativeSpeed) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, goblin);
  const MvVector start = goblin->Location();
  goblin->PathTo(start + MvVector(goblin->GetDrawScale().x * 0.5f, 0.0f, 0.0f));
  goblin->Step(1.0f);
  EXPECT_FLOAT_EQ(start.x, goblin->Location().x);

  goblin->PathTo(Centre(5, 2));
  goblin->SetGroundSpeed(-50.0f);
  goblin->Step(1.0f);
  EXPECT_FLOAT_EQ(start.x, goblin->Location().x);
  EXPECT_FLOAT_EQ(start.z, goblin->Location().z);
}

// The MUTFlying mutator lifts the path target to a fixed height of 128. Flying(high) is another
// name, so the target drops back to the draw-scale height.
TEST_F(ActorLifecycle, FlyingCreatureAimsAtHeight128) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, goblin);
  ASSERT_TRUE(goblin->ApplyMutator("Flying", false));
  goblin->PathTo(Centre(4, 4));
  EXPECT_FLOAT_EQ(128.0f, goblin->GetPathTarget().y);
  // Only the exact name counts.
  goblin->RemoveMutator("MUTFlying", false);
  ASSERT_TRUE(goblin->ApplyMutator("Flying(high)", false));
  goblin->PathTo(Centre(5, 5));
  EXPECT_FLOAT_EQ(goblin->GetDrawScale().y, goblin->GetPathTarget().y);
}

// PathTo reports true even here, yet the target inside the rock is not taken and the earlier one
// stays.
TEST_F(ActorLifecycle, PathThroughRockKeepsTheOldTarget) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, goblin);
  goblin->PathTo(Centre(4, 2));
  const MvVector kept = goblin->GetPathTarget();
  EXPECT_TRUE(goblin->PathTo(Centre(2, 7)));  // in the rock
  EXPECT_FLOAT_EQ(kept.x, goblin->GetPathTarget().x);
  EXPECT_FLOAT_EQ(kept.z, goblin->GetPathTarget().z);
}

// Sight needs a creature that is both present and visible. A null creature or a hidden one is
// never seen.
TEST_F(ActorLifecycle, SeesVisibleCreaturesInLineOfSight) {
  MvKRNActor* goblin = SpawnActor("Goblin", 1, 1);
  MvKRNActor* other = SpawnActor("Goblin", 5, 5);
  ASSERT_NE(nullptr, goblin);
  ASSERT_NE(nullptr, other);
  EXPECT_TRUE(goblin->CanSee(other));
  EXPECT_FALSE(goblin->CanSee(nullptr));
  other->SetVisible(false);
  EXPECT_FALSE(goblin->CanSee(other));
}

TEST_F(ActorLifecycle, CarriesTypesWhoseDefinitionsLeadToTheList) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, goblin);
  const std::pair<const char*, bool> cases[] = {
      {"Food", true}, {"Bread", true}, {"Crumb", true}, {"Stone", false}, {"Nowhere", false}, {"LoopA", false}};
  // The cases are walked twice so that the log count below proves the loop is reported only once.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      MvStringT<char> type(c.first);
      EXPECT_EQ(c.second, goblin->CanCarry(type)) << c.first;
    }
  }
  // Logged once, however often the loop is walked.
  EXPECT_EQ(1, LogCount("ERROR: Type chain of LoopA loops"));
}

// Once a step has passed, the path target follows the target object to the centre of its cell.
TEST_F(ActorLifecycle, HeadingForTargetsAndReachingThem) {
  MvKRNActor* goblin = SpawnActor("Goblin", 1, 1);
  MvKRNActor* other = SpawnActor("Goblin", 4, 1);
  ASSERT_NE(nullptr, goblin);
  ASSERT_NE(nullptr, other);
  goblin->HeadForTargetObj(other->GetID());
  EXPECT_EQ(other, goblin->GetTargetObj());
  goblin->Step(0.5f);
  EXPECT_NEAR(Centre(4, 1).x, goblin->GetPathTarget().x, 0.01f);

  // An id naming nothing stops the walk and clears the target.
  goblin->HeadForTargetObj(999);
  EXPECT_EQ(nullptr, goblin->GetTargetObj());
  EXPECT_FLOAT_EQ(goblin->Location().x, goblin->GetPathTarget().x);

  // A pickup that is reached is picked up (the base pickup destroys
  // itself); anything else only clears the target.
  MvPickup* pickup = new MvPickup();
  pickup->Location() = goblin->Location();
  Map()->AddObject(pickup);
  goblin->HeadForTargetObj(pickup->GetID());
  goblin->Step(0.1f);
  EXPECT_FALSE(pickup->IsValid());
  EXPECT_EQ(nullptr, goblin->GetTargetObj());

  // Reaching a creature that is not a pickup leaves it valid. It clears the target and logs no
  // "Actor reached invalid object" line.
  other->Location() = goblin->Location();
  goblin->HeadForTargetObj(other->GetID());
  goblin->Step(0.1f);
  EXPECT_TRUE(other->IsValid());
  EXPECT_EQ(nullptr, goblin->GetTargetObj());
  EXPECT_EQ(0, LogCount("Actor reached invalid object"));
}

// A fly-up keeps the value after the multiplier (6 × 2 = 12) and the text "6x2", and it lives for
// one second. A 0.5-point blow counts as 0 and is drawn as MISS in half-opaque white.
TEST_F(ActorLifecycle, FlyupsShowValueTextAndMiss) {
  MvKRNActor* goblin = SpawnActor("Goblin", 3, 3);
  ASSERT_NE(nullptr, goblin);
  goblin->SetMaxHealth(100);
  goblin->SetHealth(100);
  MvKRNDamage hit;
  hit.SetPoints(6.0f);
  hit.SetMultiplier(2.0f);
  hit.AddEdge("Internal");
  goblin->TakeDMG(hit);
  MvKRNDamage miss;
  miss.SetPoints(0.5f);
  miss.AddEdge("Internal");
  goblin->TakeDMG(miss);
  ASSERT_EQ(2, goblin->GetDmgFlyups().GetCount());
  EXPECT_EQ(12, goblin->GetDmgFlyups()[0].value);
  EXPECT_EQ("6x2", Text(goblin->GetDmgFlyups()[0].text));
  EXPECT_FLOAT_EQ(1.0f, goblin->GetDmgFlyups()[0].time);
  EXPECT_EQ(0, goblin->GetDmgFlyups()[1].value);

  // Place the camera so that the creature is on screen, then draw.
  game->Camera().Location() = goblin->Location() + MvVector(0.0f, 0.0f, -600.0f);
  TextDevice texts;
  ASSERT_TRUE(texts.Init());
  goblin->Draw(&texts);
  ASSERT_EQ(1, texts.Count("6x2"));
  ASSERT_EQ(1, texts.Count("MISS"));
  float startY = 0.0f;
  for (const TextDevice::Drawn& d : texts.texts) {
    if (d.text == "MISS") {
      EXPECT_EQ(MvARGB(128, 255, 255, 255).GetDWORD(), d.colour);
    }
    if (d.text == "6x2") startY = d.y;
  }
  // Half a second later the text has risen half of its 0.06.
  goblin->Step(0.5f);
  texts.texts.clear();
  goblin->Draw(&texts);
  for (const TextDevice::Drawn& d : texts.texts) {
    if (d.text == "6x2") {
      EXPECT_NEAR(startY - 0.03f, d.y, 1e-4f);
    }
  }
  // A spent fly-up's entry is reused.
  goblin->Step(1.0f);
  goblin->TakeDMG(hit);
  EXPECT_EQ(2, goblin->GetDmgFlyups().GetCount());
}

// The Knight's section gives two items, both worn, plus a permanent MUTFlying (duration -1) and
// MUTW2Hook. Each item type exists exactly once in the world.
TEST_F(ActorLifecycle, StartEquipmentAndSpecialsAreGivenOnce) {
  MvKRNActor* knight = SpawnActor("Knight", 2, 2);
  ASSERT_NE(nullptr, knight);
  EXPECT_EQ(2, knight->Inventory().GetNumberOfItems());
  EXPECT_EQ(2, knight->GetNumEquippedItems());
  EXPECT_NE(nullptr, knight->GetMutator("MUTFlying", true));
  EXPECT_FLOAT_EQ(-1.0f, knight->GetMutator("MUTFlying", true)->GetDuration());
  EXPECT_NE(nullptr, knight->GetMutator("MUTW2Hook", true));
  EXPECT_EQ(1, CountObjects("Sword"));
  EXPECT_EQ(1, CountObjects("Helmet"));
}

TEST_F(ActorLifecycle, SavedCreatureLoadsBackWithoutDuplicatedEquipmentOrEffects) {
  MvKRNActor* knight = SpawnActor("Knight", 2, 2);
  ASSERT_NE(nullptr, knight);
  knight->SetStrength(3.5f);
  knight->SetArmourClass(4.0f);
  knight->SetHitProbability(7.0f);
  knight->SetAttackTimer(0.25f);
  knight->SetHealth(12);
  ASSERT_TRUE(knight->ApplyMutator("Poison(0.5)", false));
  knight->PathTo(Centre(5, 5));
  ASSERT_NE(nullptr, knight->GetWeapon(0));
  const int touchId = knight->GetTouchWeaponID();
  const int mutatorCount = knight->GetNumMutators();

  // Changed values, an applied poison mutator and a path target are set before the save. That way
  // each one can be told apart from the section defaults after loading.
  SaveAndReload();

  MvKRNActor* loaded = FindActor("Knight");
  ASSERT_NE(nullptr, loaded);
  EXPECT_FLOAT_EQ(3.5f, loaded->GetStrength());
  EXPECT_FLOAT_EQ(4.0f, loaded->GetArmourClass());
  EXPECT_FLOAT_EQ(7.0f, loaded->GetHitProbability());
  EXPECT_FLOAT_EQ(0.25f, loaded->GetAttackTimer());
  EXPECT_EQ(12, loaded->GetHealth());
  // The touch weapon was made before saving, and its id comes back unchanged rather than being
  // made again.
  EXPECT_EQ(touchId, loaded->GetTouchWeaponID());
  EXPECT_EQ(mutatorCount, loaded->GetNumMutators());
  EXPECT_EQ(2, loaded->Inventory().GetNumberOfItems());
  EXPECT_EQ(2, loaded->GetNumEquippedItems());
  ASSERT_EQ(3, loaded->GetAnatomy().GetCount());
  EXPECT_TRUE(loaded->GetAnatomy()[2].occupied);
  EXPECT_EQ(2, loaded->GetStartEquipment().GetCount());
  // Nothing was spawned a second time while loading.
  EXPECT_EQ(1, CountObjects("Sword"));
  EXPECT_EQ(1, CountObjects("Helmet"));
  EXPECT_EQ(1, CountObjects("MUTFlying"));
  EXPECT_EQ(1, CountObjects("MUTW2Hook"));
  EXPECT_EQ(1, CountObjects("MUTPoison(0.5)"));
  EXPECT_NE(nullptr, loaded->GetMutator("MUTFlying", true));
  EXPECT_EQ(loaded->GetID(), loaded->GetMutator("MUTPoison", false)->GetMutatedID());
  EXPECT_NEAR(Centre(5, 5).x, loaded->GetPathTarget().x, 0.01f);
  // Values the save does not hold come from the script again.
  EXPECT_EQ(0, loaded->GetXPWorth());
  EXPECT_EQ(0, loaded->GetDmgFlyups().GetCount());
}

// The file gets the same header as a game save: the four-letter tag, the engine version and then
// the map.
TEST_F(ActorLifecycle, CutShortCreatureSaveIsRefused) {
  MvKRNActor* knight = SpawnActor("Knight", 2, 2);
  ASSERT_NE(nullptr, knight);
  ASSERT_TRUE(knight->ApplyMutator("Poison(0.5)", false));
  {
    MvBin bin(MvStringT<char>("cut.bin"));
    char tag[4] = {'G', 'I', 'N', 'F'};
    for (char& letter : tag) bin.Stream(&letter, 1, 1);
    uint32_t version = GEngineVer;
    bin << version;
    Map()->Serialize(bin);
  }
  // Cut at many places: every length is checked, nothing is read past the
  // end, and the load is refused; cuts inside the creatures are logged.
  const std::uintmax_t size = std::filesystem::file_size("cut.bin");
  // The cut starts at 8 bytes, just past the tag and version, and steps by about a fortieth of the
  // file. Each cut is loaded into a fresh map.
  for (std::uintmax_t keep = 8; keep < size; keep += size / 40 + 1) {
    std::filesystem::copy_file("cut.bin", "part.bin", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file("part.bin", keep);
    game->CreateMap();
    MvBin bin;
    bin.Loading(false);
    ASSERT_TRUE(bin.Open("part.bin", 0));
    Map()->Serialize(bin);
    EXPECT_FALSE(bin.IsOK()) << keep;
  }
  EXPECT_GE(LogCount("ERROR: Object list was cut short in the body of record"), 1);
}

// A limb is written as its name string, then one byte for occupied, then the four-byte equipment
// id. The round trip must give back all three.
TEST_F(ActorLifecycle, LimbIsSavedAsNameOccupiedByteAndId) {
  MvKRNLimb limb(MvStringT<char>("Hand"));
  limb.occupied = true;
  limb.equipmentId = 7;
  {
    MvBin bin(MvStringT<char>("limb.bin"));
    bin << limb;
  }
  // Length, four characters and the terminator, one byte, four bytes.
  EXPECT_EQ(4u + 5u + 1u + 4u, std::filesystem::file_size("limb.bin"));
  MvBin bin;
  bin.Loading(false);
  ASSERT_TRUE(bin.Open("limb.bin", 0));
  MvKRNLimb loaded;
  bin << loaded;
  ASSERT_TRUE(bin.IsOK());
  EXPECT_EQ("Hand", Text(loaded.name));
  EXPECT_TRUE(loaded.occupied);
  EXPECT_EQ(7, loaded.equipmentId);
}

// Only the target id is checked after reading. A bare MvKRNStateAttack with no owner is enough to
// read the state back.
TEST_F(ActorLifecycle, SavedAttackStateKeepsItsTarget) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  MvKRNActor* other = SpawnActor("Goblin", 3, 2);
  ASSERT_NE(nullptr, goblin);
  ASSERT_NE(nullptr, other);
  goblin->Attack(other);
  ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
  MvKRNStateAttack* state = static_cast<MvKRNStateAttack*>(goblin->GetCurrentState());
  EXPECT_EQ(other->GetID(), state->GetTargetID());
  {
    MvBin bin(MvStringT<char>("state.bin"));
    state->Serialize(bin);
  }
  MvKRNStateAttack copy;
  MvBin bin;
  bin.Loading(false);
  ASSERT_TRUE(bin.Open("state.bin", 0));
  copy.Serialize(bin);
  ASSERT_TRUE(bin.IsOK());
  EXPECT_EQ(other->GetID(), copy.GetTargetID());
}

}  // namespace
}  // namespace actortest
