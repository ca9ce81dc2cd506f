// Mutators: the command syntax, the creature's mutator list, timed and
// permanent effects, removal, vetoes, drawing and saving.
#include <gtest/gtest.h>

#include <string>

#include "core/MvBin.h"
#include "game/actor_test_support.h"
#include "game/world/MvKRNMutator.h"

namespace actortest {
namespace {

class ActorMutators : public ActorWorld {
protected:
  void SetUp() override {
    ActorWorld::SetUp();
    goblin = SpawnActor("Goblin", 2, 2);
    ASSERT_NE(nullptr, goblin);
  }
  std::vector<std::string> Params(MvKRNMutator* mutator) {
    std::vector<std::string> out;
    for (int i = 0; i < mutator->GetSpawnParams().GetCount(); ++i) out.push_back(Text(mutator->GetSpawnParams()[i]));
    return out;
  }
  MvKRNActor* goblin = nullptr;
};

struct CommandCase {
  const char* command;
  const char* className;
  const char* objectName;
  std::vector<std::string> params;
};

// Each row is applied to the goblin in turn. The object name is the command with "MUT" in front.
// Parameters are split at each comma and keep their spaces and empty fields: "W2Hook(a, b)" gives
// "a" and " b", and "W2Hook(a,,b)" gives three with an empty middle. An empty "()" gives no
// parameter at all, not one empty one.
TEST_F(ActorMutators, CommandsCreateTheirClassWithNameAndParameters) {
  const CommandCase cases[] = {
      {"Poison", "MUTPoison", "MUTPoison", {}},
      {"Poison(0.5)", "MUTPoison", "MUTPoison(0.5)", {"0.5"}},
      {"Remove(*MUTW2Hook)", "MUTRemove", nullptr, {}},  // removes itself at once
      {"W2Hook(a,b)", "MUTW2Hook", "MUTW2Hook(a,b)", {"a", "b"}},
      {"W2Hook(a, b)", "MUTW2Hook", "MUTW2Hook(a, b)", {"a", " b"}},
      {"W2Hook(a,,b)", "MUTW2Hook", "MUTW2Hook(a,,b)", {"a", "", "b"}},
      {"W2Hook()", "MUTW2Hook", "MUTW2Hook()", {}},
  };
  for (const CommandCase& c : cases) {
    ASSERT_TRUE(goblin->ApplyMutator(c.command, false)) << c.command;
    // A null object name marks a command whose mutator is not left attached, so there is nothing
    // to look up.
    if (!c.objectName) continue;
    // The exact lookup needs the full name with its bracket, so it would fail if the name were
    // built wrongly.
    MvKRNMutator* mutator = goblin->GetMutator(c.objectName, true);
    ASSERT_NE(nullptr, mutator) << c.command;
    EXPECT_TRUE(mutator->IsAExactly(dtiClass(c.className, nullptr))) << c.command;
    EXPECT_EQ(c.params, Params(mutator)) << c.command;
    // A mutator created by a command has the goblin as both its mutated creature and its owner.
    EXPECT_EQ(goblin->GetID(), mutator->GetMutatedID());
    EXPECT_EQ(goblin->GetID(), mutator->GetOwner());
    EXPECT_FALSE(mutator->GetDrawnByMap());
    // A timed (non-permanent) mutator starts with 10 seconds.
    EXPECT_FLOAT_EQ(10.0f, mutator->GetDuration());
  }
}

TEST_F(ActorMutators, MalformedOrUnknownCommandsAreRefusedWithALine) {
  GIsDebug = true;
  const int before = goblin->GetNumMutators();
  // Unknown names, including "(0.5)" with its empty name, log a spawn ERROR. Unbalanced brackets
  // or text after the closing bracket log a malformed WARNING. The empty command has its own
  // warning. The checks below expect each line exactly once.
  const char* refused[] = {"Nothing", "Poison(0.5", "(0.5)", "", "W2Hook)(", "Flying(a)b", "Flying)"};
  for (const char* command : refused) {
    EXPECT_FALSE(goblin->ApplyMutator(command, false)) << command;
  }
  // No refused command leaves an entry behind, not even a freed one.
  EXPECT_EQ(before, goblin->GetNumMutators());
  EXPECT_EQ(1, LogCount("ERROR: Failed to spawn mutator Nothing"));
  EXPECT_EQ(1, LogCount("ERROR: Failed to spawn mutator (0.5)"));
  EXPECT_EQ(1, LogCount("WARNING: Malformed mutator command Poison(0.5"));
  EXPECT_EQ(1, LogCount("WARNING: Malformed mutator command W2Hook)("));
  EXPECT_EQ(1, LogCount("WARNING: Malformed mutator command Flying(a)b"));
  EXPECT_EQ(1, LogCount("WARNING: Malformed mutator command Flying)"));
  EXPECT_EQ(1, LogCount("WARNING: Empty mutator command"));
}

// With false, GetMutator compares only the name before the bracket, so "MUTPoison(0.9)" finds
// "MUTPoison(0.5)", but the prefix "MUTPois" finds nothing. CountTimesMutatedBy compares the full
// name, so "MUTPoison" counts zero here, and a repeated command is counted once per application.
TEST_F(ActorMutators, LookupsMatchExactlyOrByNameBeforeTheBracket) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison(0.5)", false));
  EXPECT_NE(nullptr, goblin->GetMutator("MUTPoison", false));
  EXPECT_NE(nullptr, goblin->GetMutator("MUTPoison(0.9)", false));
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTPoison", true));
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTPois", false));
  EXPECT_EQ(1u, goblin->CountTimesMutatedBy("MUTPoison(0.5)"));
  EXPECT_EQ(0u, goblin->CountTimesMutatedBy("MUTPoison"));
  ASSERT_TRUE(goblin->ApplyMutator("Poison(0.5)", false));
  EXPECT_EQ(2u, goblin->CountTimesMutatedBy("MUTPoison(0.5)"));
}

TEST_F(ActorMutators, TimedMutatorExpiresAtItsTimeAndPermanentOnesStay) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("W2Hook", true));
  MvKRNMutator* poison = goblin->GetMutator("MUTPoison", true);
  MvKRNMutator* hook = goblin->GetMutator("MUTW2Hook", true);
  ASSERT_NE(nullptr, poison);
  ASSERT_NE(nullptr, hook);
  EXPECT_FLOAT_EQ(-1.0f, hook->GetDuration());

  // The whole seconds the icon shows before each step, then the steps.
  struct Frame {
    int shown;
    float step;
  };
  // Poison starts at 10 s. Steps of 4, 4 and 2.5 show 10, 6 and 2 as whole seconds and bring it to
  // -0.5, which expires it. The permanent hook takes the same steps and stays at -1.
  const Frame frames[] = {{10, 4.0f}, {6, 4.0f}, {2, 2.5f}};
  for (const Frame& f : frames) {
    ASSERT_TRUE(poison->IsValid());
    EXPECT_EQ(f.shown, static_cast<int>(poison->GetDuration()));
    TextDevice texts;
    ASSERT_TRUE(texts.Init());
    poison->DrawIcon(&texts, 0.1f, 0.1f, 0.05f, 0.05f);
    // The icon draws its remaining time as the truncated whole-second text, exactly once per draw.
    EXPECT_EQ(1, texts.Count(std::to_string(f.shown)));
    poison->Step(f.step);
    hook->Step(f.step);
  }
  EXPECT_FALSE(poison->IsValid());
  // An expired mutator no longer appears in the goblin's list.
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTPoison", true));
  EXPECT_EQ(hook, goblin->GetMutator("MUTW2Hook", true));
  EXPECT_FLOAT_EQ(-1.0f, hook->GetDuration());

  // A duration of exactly 0 never counts down.
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  MvKRNMutator* frozen = goblin->GetMutator("MUTPoison", true);
  frozen->SetDuration(0.0f);
  frozen->Step(100.0f);
  EXPECT_TRUE(frozen->IsValid());
}

TEST_F(ActorMutators, RemoveByNameIgnoresParameters) {
  // Both Flying entries go with the starred removal, one timed and one permanent with a parameter,
  // while Poison stays.
  ASSERT_TRUE(goblin->ApplyMutator("Flying", false));
  ASSERT_TRUE(goblin->ApplyMutator("Flying(fast)", true));
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("Remove(*MUTFlying)", false));
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTFlying", false));
  EXPECT_NE(nullptr, goblin->GetMutator("MUTPoison", true));
  // The removal mutator took itself off as well.
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTRemove", false));

  // Without "*" only the exact name goes.
  ASSERT_TRUE(goblin->ApplyMutator("Flying", false));
  ASSERT_TRUE(goblin->ApplyMutator("Flying(fast)", false));
  ASSERT_TRUE(goblin->ApplyMutator("Remove(MUTFlying)", false));
  // The exact name matches only the entry without a bracket, so the parameterised one survives.
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTFlying", true));
  EXPECT_NE(nullptr, goblin->GetMutator("MUTFlying(fast)", true));
}

// Two permanent and two timed Poisons are applied. An empty name removes nothing, so 4 remain. The
// permanent form given the command "Poison" removes one, leaving 3. The timed form given the class
// name removes both timed ones, leaving 1, whose duration of -1 shows it is permanent. The
// permanent form given the class name matches nothing, so 1 remains.
TEST_F(ActorMutators, PermanentAndTimedRemovalTakeTheirOwnKind) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison", true));
  ASSERT_TRUE(goblin->ApplyMutator("Poison", true));
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  goblin->RemoveMutator("", true);
  EXPECT_EQ(4u, goblin->CountTimesMutatedBy("MUTPoison"));
  goblin->RemoveMutator("Poison", true);  // one permanent
  EXPECT_EQ(3u, goblin->CountTimesMutatedBy("MUTPoison"));
  goblin->RemoveMutator("MUTPoison", false);  // every timed one
  EXPECT_EQ(1u, goblin->CountTimesMutatedBy("MUTPoison"));
  EXPECT_FLOAT_EQ(-1.0f, goblin->GetMutator("MUTPoison", true)->GetDuration());
  goblin->RemoveMutator("MUTPoison", true);  // the permanent form wants the command
  EXPECT_EQ(1u, goblin->CountTimesMutatedBy("MUTPoison"));
}

TEST_F(ActorMutators, FreedEntriesAreReused) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("Flying", false));
  // Poison was applied first, so it holds entry 0.
  const int poisonId = goblin->GetMutatorID(0);
  goblin->GetMutator("MUTPoison", true)->Remove();
  // Removal frees the entry, which then reads -1, without shrinking the list: the count stays 2.
  EXPECT_EQ(-1, goblin->GetMutatorID(0));
  EXPECT_EQ(2, goblin->GetNumMutators());
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  EXPECT_EQ(2, goblin->GetNumMutators());
  // The next mutator fills the freed entry 0 instead of appending, and has a new ID.
  EXPECT_NE(poisonId, goblin->GetMutatorID(0));
  EXPECT_EQ(goblin->GetMutator("MUTPoison", true)->GetID(), goblin->GetMutatorID(0));
}

TEST_F(ActorMutators, AnAttachedMutatorCanVetoNewCommands) {
  ASSERT_TRUE(goblin->ApplyMutator("W2Veto", false));
  // The object count is taken after the veto mutator is attached, so the next object added is the
  // refused Poison.
  const int count = Map()->NumObjects();
  EXPECT_FALSE(goblin->ApplyMutator("Poison", false));
  EXPECT_EQ(nullptr, goblin->GetMutator("MUTPoison", true));
  // The vetoed mutator was added to the map and destroyed there.
  ASSERT_EQ(count + 1, Map()->NumObjects());
  // The refused mutator is the object at index count, just past the earlier ones.
  EXPECT_FALSE(Map()->GetObject(count)->IsValid());
}

TEST_F(ActorMutators, ReapplyingElsewhereMovesTheMutator) {
  MvKRNActor* other = SpawnActor("Goblin", 4, 4);
  ASSERT_NE(nullptr, other);
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  MvKRNMutator* poison = goblin->GetMutator("MUTPoison", true);
  ASSERT_EQ(poison->GetID(), goblin->GetMutatorID(0));
  // Apply on an attached mutator removes it first, which destroys it: the
  // first creature's entry is freed (a lookup alone would skip the
  // destroyed mutator anyway), and the other creature carries nothing.
  poison->Apply(other);
  EXPECT_FALSE(poison->IsValid());
  EXPECT_EQ(-1, goblin->GetMutatorID(0));
  EXPECT_EQ(nullptr, other->GetMutator("MUTPoison", true));
  EXPECT_EQ(0u, other->CountTimesMutatedBy("MUTPoison"));
}

// Object 0 is a real creature (here the goblin): a removed mutator must not
// name it, or its Remove and Apply overrides would act on that creature.
TEST_F(ActorMutators, ARemovedMutatorNamesNoCreature) {
  ASSERT_EQ(0, goblin->GetID());
  MvKRNActor* other = SpawnActor("Goblin", 4, 4);
  ASSERT_NE(nullptr, other);
  ASSERT_TRUE(other->ApplyMutator("Poison", false));
  MvKRNMutator* poison = other->GetMutator("MUTPoison", true);
  // GetMutated resolves the stored mutated ID back to the creature itself.
  ASSERT_EQ(other, poison->GetMutated());
  poison->Remove();
  // After removal the mutated ID reads -1 rather than 0, which the assertion above pins to the
  // goblin.
  EXPECT_EQ(-1, poison->GetMutatedID());
  EXPECT_EQ(nullptr, poison->GetMutated());
  EXPECT_EQ(0u, other->CountTimesMutatedBy("MUTPoison"));
}

TEST_F(ActorMutators, PublicMutatorsDrawStackedMarks) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("W2Hook", false));
  ASSERT_TRUE(goblin->ApplyMutator("Flying", false));
  MvKRNMutator* hook = goblin->GetMutator("MUTW2Hook", true);
  goblin->DrawMutators(&device);
  // The expected mark position lifts the goblin's location by its drawn height plus 22 and 44. The
  // billboard's x scale, checked below, is also 22.
  const MvVector expected = goblin->Location() + MvVector(0.0f, goblin->GetDrawScale().y + 22.0f + 44.0f, 0.0f);
  const MvVector at = goblin->MutatorBillboard().Location();
  EXPECT_FLOAT_EQ(expected.x, at.x);
  EXPECT_FLOAT_EQ(expected.y, at.y);
  EXPECT_FLOAT_EQ(expected.z, at.z);
  EXPECT_FLOAT_EQ(22.0f, goblin->MutatorBillboard().ScaleX());
  EXPECT_TRUE(hook->IsPublic());
  // Poison draws no billboard mark: its DrawBillboard returns false.
  EXPECT_FALSE(goblin->GetMutator("MUTPoison", true)->DrawBillboard(&device, goblin->MutatorBillboard(),
                                                                     MvVector(), 1.0f));
}

TEST_F(ActorMutators, MutatorsAreSavedAndLoaded) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison(0.5)", false));
  ASSERT_TRUE(goblin->ApplyMutator("W2Hook(2,x)", true));
  // Three seconds off Poison's 10 should come back as 7 after reloading.
  goblin->GetMutator("MUTPoison(0.5)", true)->Step(3.0f);
  SaveAndReload();
  MvKRNActor* loaded = FindActor("Goblin");
  ASSERT_NE(nullptr, loaded);
  // Each mutator exists exactly once after reloading, so loading does not duplicate it.
  EXPECT_EQ(1, CountObjects("MUTPoison(0.5)"));
  EXPECT_EQ(1, CountObjects("MUTW2Hook(2,x)"));
  MvKRNMutator* poison = loaded->GetMutator("MUTPoison", false);
  ASSERT_NE(nullptr, poison);
  EXPECT_FLOAT_EQ(7.0f, poison->GetDuration());
  // The reloaded mutator points at the reloaded goblin's ID.
  EXPECT_EQ(loaded->GetID(), poison->GetMutatedID());
  EXPECT_EQ(std::vector<std::string>({"0.5"}), Params(poison));
  MvKRNMutator* hook = loaded->GetMutator("MUTW2Hook(2,x)", true);
  ASSERT_NE(nullptr, hook);
  EXPECT_FLOAT_EQ(-1.0f, hook->GetDuration());
  EXPECT_EQ(std::vector<std::string>({"2", "x"}), Params(hook));
}

TEST_F(ActorMutators, DestroyingTheCreatureDestroysItsMutators) {
  ASSERT_TRUE(goblin->ApplyMutator("Poison", false));
  ASSERT_TRUE(goblin->ApplyMutator("Flying", true));
  MvKRNMutator* poison = goblin->GetMutator("MUTPoison", true);
  MvKRNMutator* flying = goblin->GetMutator("MUTFlying", true);
  goblin->Destroy();
  EXPECT_FALSE(poison->IsValid());
  EXPECT_FALSE(flying->IsValid());
  // Destroying the creature invalidates its timed and permanent mutators alike and clears the list
  // to zero entries, not just freed ones.
  EXPECT_EQ(0, goblin->GetNumMutators());
  goblin->Destroy();  // harmless a second time
}

}  // namespace
}  // namespace actortest
