// The content's timed effects applied through mutator commands on a
// generated level: healing, poison, flight, weakness, removal and speed;
// each acts for its time and is removed, and their saved forms.
#include <gtest/gtest.h>

#include <string>

#include "content/ContentMutators.h"
#include "content/Enemy.h"
#include "content/content_world.h"
#include "core/MvBin.h"
#include "engine/MvObjectMgr.h"
#include "game/world/MvKRNDamage.h"

// Immunity as a library beside the content could provide it: a name only.
class MUTImmune : public MvKRNMutator {
  // Carries no code beyond the spawnable declaration; the Immune(Poison) command in
  // ImmunityKeepsPoisonOutAndStopsItsHarm refers to it.
  MV_DECLARE_SPAWNABLE(MUTImmune, MvKRNMutator)
};
MV_IMPLEMENT_SPAWNABLE(MUTImmune, MvKRNMutator)

// An effect that never lets go of its creature.
class MUTStubborn : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTStubborn, MvKRNMutator)
  void Remove() override { ++removeCalls; }
  // Counts Remove calls across instances; the test resets it before use.
  static int removeCalls;
};
MV_IMPLEMENT_SPAWNABLE(MUTStubborn, MvKRNMutator)
int MUTStubborn::removeCalls = 0;

namespace contenttest {
namespace {

// Each test starts on a level with the player and an Orc spawned at the first open cell. The
// player's health is 40 there, as the poison and removal tests rely on.
class Mutators : public ContentWorld {
protected:
  void SetUp() override {
    ContentWorld::SetUp();
    ASSERT_NE(nullptr, Start());
    ASSERT_TRUE(OpenCell(1, x, y));
    player = Player();
    ASSERT_NE(nullptr, player);
    orc = SpawnAt<Enemy>("Orc", x, y);
    ASSERT_NE(nullptr, orc);
  }
  template <class T>
  T* Get(MvKRNActor* actor, const char* name, bool exact = true) {
    MvKRNMutator* mutator = actor->GetMutator(MvStringT<char>(name), exact);
    return mutator ? static_cast<T*>(mutator->SafeCast(&T::Type)) : nullptr;
  }
  static void Hit(MvKRNActor* actor, float points, int owner = -1, bool ranged = false, const char* edge = nullptr) {
    // An owner of -1 gives a hit with no attacker. An edge is added only when one is given.
    MvKRNDamage damage;
    damage.SetPoints(points);
    damage.SetOwnerID(owner);
    damage.SetRanged(ranged);
    if (edge) damage.AddEdge(MvStringT<char>(edge));
    actor->TakeDMG(damage);
  }
  // Saves from into a file and loads it into to.
  void RoundTrip(MvObject& from, MvObject& to) {
    {
      // The saving stream lives in its own block, so it is destroyed before the loading stream
      // opens the same file.
      MvBin bin(MvStringT<char>("mutator.bin"));
      // A four-letter tag and GEngineVer are written ahead of the object's data.
      char tag[4] = {'G', 'I', 'N', 'F'};
      for (char& letter : tag) bin.Stream(&letter, 1, 1);
      uint32_t version = GEngineVer;
      bin << version;
      from.Serialize(bin);
      ASSERT_TRUE(bin.IsOK());
    }
    MvBin bin;
    bin.Loading(false);
    ASSERT_TRUE(bin.Open("mutator.bin", 0));
    to.Serialize(bin);
    // An ASSERT here returns only from RoundTrip; the calling test then checks whatever was
    // loaded.
    ASSERT_TRUE(bin.IsOK());
  }
  MvKRNPlayer* player = nullptr;
  Enemy* orc = nullptr;
  int x = 0;
  int y = 0;
};

TEST_F(Mutators, HealHealsOnceByItsIntegerAmountAndLetsGo) {
  const struct {
    const char* command;
    int healed;
  } cases[] = {{"Heal", 10}, {"Heal(25)", 25}, {"Heal(2.9)", 2}};
  for (const auto& c : cases) {
    player->SetHealth(5);
    ASSERT_TRUE(player->ApplyMutator(c.command, false));
    EXPECT_EQ(5 + c.healed, player->GetHealth()) << c.command;
    // The heal mutator is gone straight after applying, even to a non-exact lookup.
    EXPECT_EQ(nullptr, player->GetMutator(MvStringT<char>("MUTHeal"), false)) << c.command;
  }
}

TEST_F(Mutators, PoisonTicksAfterASecondAndAPointAndClearsAfterItsMinute) {
  ASSERT_TRUE(player->ApplyMutator("Poison", false));
  MUTPoison* poison = Get<MUTPoison>(player, "MUTPoison");
  ASSERT_NE(nullptr, poison);
  EXPECT_EQ(1, Shown("You are poisoned!"));
  EXPECT_TRUE(poison->IsPublic());
  EXPECT_FLOAT_EQ(60.0f, poison->GetDuration());
  const int sound = audio.IdOf("Sounds\\poisoned.wav");
  ASSERT_GT(sound, 0);
  EXPECT_EQ(1, audio.PlaysOf(sound));

  // 0.1 a second: the first point after a little more than 10 seconds.
  float firstHurt = -1.0f;
  int hurts = 0;
  int health = player->GetHealth();
  // Up to 130 half-second steps, 65 seconds, which is enough to outlast the 60-second duration.
  for (int i = 1; i <= 130 && poison->IsValid(); ++i) {
    poison->Step(0.5f);
    if (player->GetHealth() < health) {
      ++hurts;
      if (firstHurt < 0.0f) firstHurt = 0.5f * static_cast<float>(i);
      health = player->GetHealth();
    }
  }
  // Twenty half-second steps of 0.05 sum to just above 1 point in floats.
  EXPECT_GE(firstHurt, 10.0f);
  EXPECT_LE(firstHurt, 10.5f);
  // 60 seconds at 0.1 a second is 6 points, but float accumulation can leave the last point short,
  // so 5 or 6 are accepted.
  EXPECT_GE(hurts, 5);
  EXPECT_LE(hurts, 6);
  EXPECT_EQ(40 - hurts, player->GetHealth());
  EXPECT_FALSE(poison->IsValid());
  EXPECT_EQ(nullptr, player->GetMutator(MvStringT<char>("MUTPoison"), false));
  EXPECT_EQ(1, Shown("Your head clears as the poison dissipates.."));
}

TEST_F(Mutators, SecondPoisonOnlyRaisesTheRate) {
  ASSERT_TRUE(orc->ApplyMutator("Poison", false));
  MUTPoison* poison = Get<MUTPoison>(orc, "MUTPoison");
  ASSERT_NE(nullptr, poison);
  // After a 5-second step the duration is 55, and later applications must not reset it.
  poison->Step(5.0f);
  const struct {
    const char* command;
    float rate;
  } cases[] = {{"Poison(0.5)", 0.5f}, {"Poison(0.05)", 0.5f}, {"Poison(inf)", 0.5f}};
  for (const auto& c : cases) {
    ASSERT_TRUE(orc->ApplyMutator(c.command, false));
    EXPECT_FLOAT_EQ(c.rate, poison->GetDmgPerSecond()) << c.command;
    EXPECT_FLOAT_EQ(55.0f, poison->GetDuration());
    EXPECT_EQ(poison, orc->GetMutator(MvStringT<char>("MUTPoison"), false));
    EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>(("MUT" + std::string(c.command)).c_str()), true));
  }
}

TEST_F(Mutators, ImmunityKeepsPoisonOutAndStopsItsHarm) {
  ASSERT_TRUE(orc->ApplyMutator("Poison(5)", false));
  MUTPoison* poison = Get<MUTPoison>(orc, "MUTPoison(5)");
  ASSERT_NE(nullptr, poison);
  ASSERT_TRUE(orc->ApplyMutator("Immune(Poison)", true));
  const int health = orc->GetHealth();
  poison->Step(3.0f);
  EXPECT_EQ(health, orc->GetHealth());
  // 3 seconds at 5 a second accumulate 15 points while immunity keeps the health unchanged.
  EXPECT_FLOAT_EQ(15.0f, poison->GetAccumulated());
  poison->Remove();
  // The call succeeds, but immunity stops a new poison from being attached.
  ASSERT_TRUE(orc->ApplyMutator("Poison", false));
  EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>("MUTPoison"), false));
}

TEST_F(Mutators, LethalPoisonTickEndsWithItsCreature) {
  Enemy* slug = SpawnAt<Enemy>("Slug", x, y);
  ASSERT_NE(nullptr, slug);
  ASSERT_TRUE(slug->ApplyMutator("Poison(1000)", false));
  MUTPoison* poison = Get<MUTPoison>(slug, "MUTPoison(1000)");
  ASSERT_NE(nullptr, poison);
  // 1.5 seconds at 1000 a second kills the Slug, and the poison becomes invalid with it.
  poison->Step(1.5f);
  EXPECT_FALSE(slug->IsValid());
  EXPECT_FALSE(poison->IsValid());
}

TEST_F(Mutators, FlightLiftsHalvesWalkersBlowsAndEnds) {
  ASSERT_TRUE(player->ApplyMutator("Flying", false));
  // The call returns true, but the count below stays at 1.
  ASSERT_TRUE(player->ApplyMutator("Flying", false));  // refused: one flight
  EXPECT_EQ(1u, player->CountTimesMutatedBy(MvStringT<char>("MUTFlying")));
  MUTFlying* flight = Get<MUTFlying>(player, "MUTFlying");
  ASSERT_NE(nullptr, flight);
  EXPECT_EQ(1, Shown("You feel weightless! You can fly!"));
  EXPECT_FLOAT_EQ(60.0f, flight->GetDuration());
  flight->Step(0.1f);
  EXPECT_GE(player->Location().y, 128.0f);
  EXPECT_LE(std::abs(player->GetDrawOffset().y), MUTFlying::mfFlapMag);

  Enemy* bat = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, bat);
  ASSERT_TRUE(bat->ApplyMutator("Flying", false));
  const struct {
    float points;
    int owner;
    bool ranged;
    const char* edge;
    int loss;
  } cases[] = {
      {1.0f, orc->GetID(), false, nullptr, 1},  {4.0f, orc->GetID(), false, nullptr, 2},
      {4.0f, orc->GetID(), true, nullptr, 4},   {4.0f, bat->GetID(), false, nullptr, 4},
      {4.0f, orc->GetID(), false, "Poison", 4}, {4.0f, -1, false, nullptr, 4},
  };
  for (const auto& c : cases) {
    player->SetHealth(40);
    Hit(player, c.points, c.owner, c.ranged, c.edge);
    EXPECT_EQ(40 - c.loss, player->GetHealth()) << c.points << " " << c.ranged;
  }

  flight->Step(60.0f);
  EXPECT_FALSE(flight->IsValid());
  EXPECT_EQ(nullptr, player->GetMutator(MvStringT<char>("MUTFlying"), false));
  EXPECT_EQ(1, Shown("You feel your weight return."));
  // On landing, the vertical location returns to the draw scale's y and the flap offset returns to
  // 0.
  EXPECT_FLOAT_EQ(player->GetDrawScale().y, player->Location().y);
  EXPECT_FLOAT_EQ(0.0f, player->GetDrawOffset().y);
}

TEST_F(Mutators, ProneDoublesItsEdgeAndShowsFromTheFirstSuchHit) {
  ASSERT_TRUE(orc->ApplyMutator("Prone(Fire)", false));
  ASSERT_TRUE(orc->ApplyMutator("Prone", false));
  MUTProne* prone = Get<MUTProne>(orc, "MUTProne(Fire)");
  MUTProne* blank = Get<MUTProne>(orc, "MUTProne");
  ASSERT_TRUE(prone && blank);
  MvBillboard board;
  // No billboard is drawn before a matching hit has landed.
  EXPECT_FALSE(prone->DrawBillboard(&device, board, orc->Location(), 10.0f));
  // The creature's rules take min(points, points x multiplier) from its
  // health; the doubled packet shows in its fly-up.
  const struct {
    const char* edge;
    int shown;
  } cases[] = {{"Cold", 4}, {"Fire", 8}, {"", 4}};
  for (const auto& c : cases) {
    orc->SetHealth(40);
    Hit(orc, 4.0f, -1, false, c.edge);
    ASSERT_GT(orc->GetDmgFlyups().GetCount(), 0);
    EXPECT_EQ(c.shown, orc->GetDmgFlyups()[orc->GetDmgFlyups().GetCount() - 1].value) << c.edge;
    EXPECT_EQ(36, orc->GetHealth()) << c.edge;
  }
  EXPECT_TRUE(prone->IsPublic());
  // The blank Prone is never public, while Prone(Fire) became public through the Fire hit.
  EXPECT_FALSE(blank->IsPublic());
  EXPECT_TRUE(prone->DrawBillboard(&device, board, orc->Location(), 10.0f));
  prone->Step(10.0f);
  EXPECT_FALSE(prone->IsValid());
}

TEST_F(Mutators, RemoveTakesExactNamesOrAllByNameAndEnds) {
  ASSERT_TRUE(orc->ApplyMutator("Flying", false));
  ASSERT_TRUE(orc->ApplyMutator("Flying(2)", false));
  // An exact name removes "MUTFlying" only, leaving "MUTFlying(2)".
  ASSERT_TRUE(orc->ApplyMutator("Remove(MUTFlying)", false));
  EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>("MUTFlying"), true));
  EXPECT_NE(nullptr, orc->GetMutator(MvStringT<char>("MUTFlying(2)"), true));
  ASSERT_TRUE(orc->ApplyMutator("Flying", false));
  // A leading '*' makes the name a non-exact match, so every flight is removed. The Remove mutator
  // does not stay attached afterwards.
  ASSERT_TRUE(orc->ApplyMutator("Remove(*MUTFlying)", false));
  EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>("MUTFlying"), false));
  EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>("MUTRemove"), false));

  // An effect that does not let go is asked once, not for ever.
  MUTStubborn::removeCalls = 0;
  ASSERT_TRUE(orc->ApplyMutator("Stubborn", false));
  ASSERT_TRUE(orc->ApplyMutator("Remove(MUTStubborn)", false));
  // A mutator whose Remove leaves it attached gets Remove called once, and the Remove mutator
  // still ends.
  EXPECT_EQ(1, MUTStubborn::removeCalls);
  EXPECT_EQ(nullptr, orc->GetMutator(MvStringT<char>("MUTRemove"), false));
}

TEST_F(Mutators, SpeedStacksOnlyUnderAnotherNameAndReturns) {
  const float base = player->GetGroundSpeed();
  ASSERT_TRUE(player->ApplyMutator("Speed", false));
  // A second "Speed" under the same name is refused, so the speed stays at base plus 125.
  ASSERT_TRUE(player->ApplyMutator("Speed", false));  // refused
  EXPECT_FLOAT_EQ(base + 125.0f, player->GetGroundSpeed());
  MUTSpeed* first = Get<MUTSpeed>(player, "MUTSpeed");
  ASSERT_NE(nullptr, first);
  first->Step(5.0f);
  // A different name stacks a second +125. Each bonus is taken back when its own 10 seconds run
  // out.
  ASSERT_TRUE(player->ApplyMutator("Speed(2)", false));
  MUTSpeed* second = Get<MUTSpeed>(player, "MUTSpeed(2)");
  ASSERT_NE(nullptr, second);
  EXPECT_FLOAT_EQ(base + 250.0f, player->GetGroundSpeed());
  EXPECT_EQ(2, Shown("You feel light and nimble!"));
  first->Step(5.0f);
  EXPECT_FALSE(first->IsValid());
  EXPECT_FLOAT_EQ(base + 125.0f, player->GetGroundSpeed());
  second->Step(5.0f);
  EXPECT_TRUE(second->IsValid());
  second->Step(5.0f);
  EXPECT_FALSE(second->IsValid());
  EXPECT_FLOAT_EQ(base, player->GetGroundSpeed());
  EXPECT_EQ(2, Shown("Your feet are heavy once more."));
}

TEST_F(Mutators, EveryEffectRefusesAMissingCreature) {
  const char* names[] = {"MUTFlying", "MUTHeal", "MUTPoison", "MUTRemove", "MUTSpeed"};
  for (const char* name : names) {
    // Each effect is spawned by name, so the test owns it and deletes it, since it is never
    // attached.
    MvKRNMutator* mutator = Engine().Spawn<MvKRNMutator>(name);
    ASSERT_NE(nullptr, mutator) << name;
    mutator->Init();
    EXPECT_FALSE(mutator->Apply(nullptr)) << name;
    EXPECT_FALSE(mutator->IsValid()) << name;
    delete mutator;
  }
}

TEST_F(Mutators, EffectsWhoseCreatureIsGoneOnlyRunOut) {
  // As after loading a save whose creature id no longer resolves.
  ASSERT_TRUE(orc->ApplyMutator("Flying", false));
  ASSERT_TRUE(orc->ApplyMutator("Poison(5)", false));
  MvKRNMutator* effects[] = {Get<MvKRNMutator>(orc, "MUTFlying"), Get<MvKRNMutator>(orc, "MUTPoison(5)")};
  for (MvKRNMutator* effect : effects) {
    ASSERT_NE(nullptr, effect);
    // 999999 resolves to no creature; the effects still count down and end after their 60 seconds.
    effect->SetMutated(999999);
    effect->Step(30.0f);
    EXPECT_TRUE(effect->IsValid());
    EXPECT_FLOAT_EQ(30.0f, effect->GetDuration());
    effect->Step(30.0f);
    EXPECT_FALSE(effect->IsValid());
  }
  // Neither effect touched the orc once its creature id was replaced.
  EXPECT_EQ(40, orc->GetHealth());
}

TEST_F(Mutators, PoisonWorksWithoutAnAudioDevice) {
  useAudio.reset();
  ASSERT_TRUE(orc->ApplyMutator("Poison", false));
  EXPECT_NE(nullptr, orc->GetMutator(MvStringT<char>("MUTPoison"), true));
  // With no audio device, the poison sound is never made ready, yet the poison still attaches.
  EXPECT_FALSE(MUTPoison::ApplySFX.Ready());
}

TEST_F(Mutators, SavedFormsComeBack) {
  ASSERT_TRUE(orc->ApplyMutator("Poison(0.5)", false));
  MUTPoison* poison = Get<MUTPoison>(orc, "MUTPoison(0.5)");
  ASSERT_NE(nullptr, poison);
  poison->Step(1.5f);
  MUTPoison poisonBack;
  RoundTrip(*poison, poisonBack);
  EXPECT_FLOAT_EQ(0.5f, poisonBack.GetDmgPerSecond());
  // Rate, accumulated damage, tick timer, duration and creature id all come back after the
  // 1.5-second step.
  EXPECT_FLOAT_EQ(poison->GetAccumulated(), poisonBack.GetAccumulated());
  EXPECT_FLOAT_EQ(poison->GetTickTimer(), poisonBack.GetTickTimer());
  EXPECT_FLOAT_EQ(poison->GetDuration(), poisonBack.GetDuration());
  EXPECT_EQ(orc->GetID(), poisonBack.GetMutatedID());

  ASSERT_TRUE(orc->ApplyMutator("Prone(Fire)", false));
  MUTProne* prone = Get<MUTProne>(orc, "MUTProne(Fire)");
  ASSERT_NE(nullptr, prone);
  MUTProne proneBack;
  RoundTrip(*prone, proneBack);
  EXPECT_STREQ("Fire", proneBack.GetEdge().c_str());
  // The edge and the full name with its argument are restored.
  EXPECT_STREQ("MUTProne(Fire)", proneBack.GetName());

  MUTRemove remove;
  remove.Init();
  MvStringT<char> params("*MUTFlying");
  // The target text, including its '*', is what the save keeps.
  remove.ParseCmdLine(params);
  MUTRemove removeBack;
  RoundTrip(remove, removeBack);
  EXPECT_STREQ("*MUTFlying", removeBack.GetTarget().c_str());

  Chest* trap = SpawnAt<Chest>("Box", x, y);
  ASSERT_NE(nullptr, trap);
  trap->SetMonster(true);
  Chest chestBack;
  RoundTrip(*trap, chestBack);
  EXPECT_TRUE(chestBack.IsMonster());
  // A Chest round-trips its monster flag, and its open icon comes back as chest_open.tga.
  EXPECT_STREQ("chest_open.tga", chestBack.GetOpenIcon().c_str());
}

}  // namespace
}  // namespace contenttest
