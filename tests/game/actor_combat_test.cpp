// Combat: the hit chance, the attack rhythm, blows through armour and
// edges, healing, retaliation, death and experience, and the attack state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/mvRuntime.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "game/actor_test_support.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"

namespace actortest {
namespace {

// The attack state with its blow operations reachable.
class ProbeAttack : public MvKRNStateAttack {
public:
  using MvKRNStateAttack::MakeToHitRoll;
};

// A state that destroys its machine in its own step and then goes on.
class SelfDestroyingState : public MvBaseState {
  MV_DECLARE_SPAWNABLE(SelfDestroyingState, MvBaseState)
  ~SelfDestroyingState() override { --live; }
  SelfDestroyingState() { ++live; }
  void Step(float seconds) override {
    GetOwner()->Destroy();
    MvBaseState::Step(seconds);  // this state must still exist here
  }
  static int live;
};
MV_IMPLEMENT_SPAWNABLE(SelfDestroyingState, MvBaseState)
int SelfDestroyingState::live = 0;

class SelfDestroyingMachine : public MvStateMachine {
public:
  void AddStates() override {
    AddState("SelfDestroyingState");
    ChangeToState(MvStringT<char>("SelfDestroyingState"));
  }
};

TEST(ActorStateMachine, StateThatDestroysItsMachineIsDeletedAfterItsStep) {
  SelfDestroyingMachine machine;
  ASSERT_TRUE(machine.Init());
  SelfDestroyingState* state = static_cast<SelfDestroyingState*>(machine.GetCurrentState());
  ASSERT_NE(nullptr, state);
  EXPECT_EQ(1, SelfDestroyingState::live);
  machine.Step(0.5f);
  EXPECT_FALSE(machine.IsValid());
  EXPECT_EQ(nullptr, machine.GetCurrentState());
  EXPECT_EQ(0, SelfDestroyingState::live);  // deleted once the step returned
  // Outside a step, Destroy deletes at once, as before.
  ASSERT_TRUE(machine.Init());
  EXPECT_EQ(1, SelfDestroyingState::live);
  machine.Destroy();
  EXPECT_EQ(0, SelfDestroyingState::live);
}

struct ChanceCase {
  float hitProbability;
  float armourClass;
  float chance;
};

TEST(ActorCombatRoll, HitsFallWithinTheirBandOverManyTrials) {
  const ChanceCase cases[] = {
      {10.0f, 5.0f, 0.9f}, {3.0f, 20.0f, 0.15f}, {0.0f, 5.0f, 0.1f}, {0.5f, 0.0f, 0.5f},
      {5.0f, 10.0f, 0.5f}, {4.0f, 40.0f, 0.2f},  {20.0f, 1.0f, 0.9f},
  };
  mvSeedRand(4242);
  ProbeAttack state;  // no owner: no weapon is fired
  const int trials = 4000;
  for (const ChanceCase& c : cases) {
    int hits = 0;
    for (int i = 0; i < trials; ++i) hits += state.MakeToHitRoll(c.hitProbability, c.armourClass) ? 1 : 0;
    EXPECT_NEAR(c.chance, static_cast<double>(hits) / trials, 0.03) << c.hitProbability << " / " << c.armourClass;
  }
}

TEST(ActorCombatRoll, CreatureWithoutAnyWeaponWaitsTwoSeconds) {
  MvKRNActor actor;  // no map: no touch weapon can be made
  EXPECT_EQ(nullptr, actor.GetWeapon(0));
  EXPECT_FLOAT_EQ(2.0f, actor.GetAttackRate());
  // Building a blow without a weapon does not fail.
  MvKRNDamage blow = actor.GetAttackDMG();
  EXPECT_FLOAT_EQ(0.0f, blow.GetPoints());
}

class ActorCombat : public ActorWorld {
protected:
  // A weapon spawned by type into the creature's inventory and equipped.
  MvKRNWeapon* Arm(MvKRNActor* actor, const char* type) {
    MvDemoEntity* item = Map()->SpawnScripted(type);
    if (!item) return nullptr;
    item->SetDrawnByMap(false);
    Map()->AddObject(item);
    actor->AddToInventory(item->GetID());
    item->SetOwner(actor->GetID());
    MvKRNWeapon* weapon = static_cast<MvKRNWeapon*>(item->SafeCast(&MvKRNWeapon::Type));
    if (weapon) weapon->Equip(actor, true);
    return weapon;
  }
  CountingActor* Rat(int x, int y) { return static_cast<CountingActor*>(SpawnActor("Rat", x, y)); }
};

struct RhythmCase {
  float timer;
  bool strikes;
  float left;
};

TEST_F(ActorCombat, AttackRhythmFollowsTheWeaponSpeed) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_NE(nullptr, Arm(goblin, "Sword"));  // speed 2
  EXPECT_FLOAT_EQ(0.5f, goblin->GetAttackRate());
  const RhythmCase cases[] = {{1.3f, true, 0.3f}, {1.0f, true, 0.5f}, {0.5f, false, 0.5f}, {0.2f, false, 0.2f}};
  for (const RhythmCase& c : cases) {
    goblin->SetAttackTimer(c.timer);
    EXPECT_EQ(c.strikes, goblin->CanAttackYet()) << c.timer;
    EXPECT_NEAR(c.left, goblin->GetAttackTimer(), 1e-5f) << c.timer;
  }
  // A weapon of speed 0 gives no period: never a blow, and no endless loop.
  goblin->GetWeapon(0)->SetWeaponSpeed(0.0f);
  goblin->SetAttackTimer(100.0f);
  EXPECT_FALSE(goblin->CanAttackYet());
  EXPECT_FLOAT_EQ(100.0f, goblin->GetAttackTimer());
}

// Whole periods come off in one step however small the period is against
// the timer; a loop taking them one by one never ended here, so a hang fails
// the test through the alarm instead of blocking the run.
TEST_F(ActorCombat, AHugeBonusOrALongWaitGivesOneBlowAndKeepsItsRhythm) {
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  MvKRNWeapon* sword = Arm(goblin, "Sword");  // speed 2
  ASSERT_NE(nullptr, sword);
  const struct {
    int bonus;
    float timer;
  } cases[] = {{1000000, 1000.0f}, {0, 1.0e9f}, {1000000, 3.0e38f}};
  alarm(120);
  for (const auto& c : cases) {
    sword->SetBonus(c.bonus);
    const float period = goblin->GetAttackRate();
    goblin->SetAttackTimer(c.timer);
    EXPECT_TRUE(goblin->CanAttackYet()) << c.timer;
    EXPECT_GT(goblin->GetAttackTimer(), 0.0f) << c.timer;
    EXPECT_LE(goblin->GetAttackTimer(), period) << c.timer;
    // Then one blow a period, as usual.
    EXPECT_FALSE(goblin->CanAttackYet()) << c.timer;
  }
  alarm(0);
}

// A saved timer that is not a number, endless or negative would stop the
// creature's blows for good: it is read as 0 with a line. A large one is
// kept, and the first blow after loading comes at once.
TEST_F(ActorCombat, ALoadedAttackTimerIsChecked) {
  const struct {
    float saved;
    float loaded;
    int lines;
  } cases[] = {{std::nanf(""), 0.0f, 1},
               {-5.0f, 0.0f, 1},
               {std::numeric_limits<float>::infinity(), 0.0f, 1},
               {1.0e9f, 1.0e9f, 0},
               {0.25f, 0.25f, 0}};
  const std::string line = "WARNING: Loaded attack timer";
  int before = 0;
  for (const auto& c : cases) {
    MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
    ASSERT_NE(nullptr, Arm(goblin, "Sword"));
    goblin->SetAttackTimer(c.saved);
    SaveAndReload();
    MvKRNActor* loaded = FindActor("Goblin");
    ASSERT_NE(nullptr, loaded);
    EXPECT_FLOAT_EQ(c.loaded, loaded->GetAttackTimer()) << c.saved;
    EXPECT_EQ(before + c.lines, LogCount(line)) << c.saved;
    before = LogCount(line);
    alarm(120);
    EXPECT_EQ(c.loaded > 0.5f, loaded->CanAttackYet()) << c.saved;
    alarm(0);
    loaded->Destroy();
  }
}

struct BlowCase {
  int health;
  float armour;
  float points;
  float multiplier;
  const char* edge;
  int healthAfter;
  const char* flyup;  // nullptr: no fly-up
  uint32_t colour;
  bool usesInventory;
};

TEST_F(ActorCombat, BlowsPassArmourEdgesMultipliersAndHealing) {
  const uint32_t white = MvARGB(128, 255, 255, 255).GetDWORD();
  const uint32_t orange = MvARGB(128, 255, 120, 40).GetDWORD();
  const uint32_t red = MvARGB(128, 255, 0, 0).GetDWORD();
  const uint32_t yellow = MvARGB(128, 254, 241, 40).GetDWORD();
  const BlowCase cases[] = {
      {10, 3.0f, 5.0f, 1.0f, nullptr, 8, "2", white, false},
      {10, 3.0f, 5.0f, 1.0f, "Poison", 5, "5", white, false},
      {10, 3.0f, 2.0f, 1.0f, nullptr, 10, nullptr, white, false},   // armour took it all: no fly-up
      {10, 0.0f, 6.0f, 2.0f, nullptr, 4, "6x2", white, true},       // 4 < 10 / 2
      {10, 0.0f, 6.0f, 0.5f, nullptr, 7, "6/2", white, false},
      {10, 0.0f, 0.5f, 1.0f, nullptr, 10, "0", white, false},       // drawn as "MISS"
      {7, 0.0f, -5.0f, 1.0f, "Internal", 10, "+3", yellow, false},  // heals what is missing
      {4, 0.0f, 1.0f, 1.0f, nullptr, 3, "1", orange, true},
      {2, 0.0f, 1.0f, 1.0f, nullptr, 1, "1", red, true},
      {6, 0.0f, 1.0f, 1.0f, nullptr, 5, "1", white, false},         // 5 is not below 10 / 2
      {10, 5.0f, -4.0f, 1.0f, nullptr, 10, nullptr, yellow, false}, // healing without an edge: 0
  };
  for (const BlowCase& c : cases) {
    CountingActor* rat = Rat(3, 3);
    ASSERT_NE(nullptr, rat);
    rat->SetHealth(c.health);
    rat->SetArmourClass(c.armour);
    MvKRNDamage damage;
    damage.SetPoints(c.points);
    damage.SetMultiplier(c.multiplier);
    if (c.edge) damage.AddEdge(c.edge);
    rat->TakeDMG(damage);
    EXPECT_EQ(c.healthAfter, rat->GetHealth()) << c.points;
    EXPECT_EQ(c.colour, damage.GetColour().GetDWORD()) << c.points;
    if (c.flyup) {
      ASSERT_EQ(1, rat->GetDmgFlyups().GetCount()) << c.points;
      EXPECT_EQ(c.flyup, Text(rat->GetDmgFlyups()[0].text));
    } else {
      EXPECT_EQ(0, rat->GetDmgFlyups().GetCount()) << c.points;
    }
    EXPECT_EQ(c.usesInventory ? 1 : 0, rat->useInventoryCalls) << c.points;
    rat->Destroy();
  }
}

TEST_F(ActorCombat, MutatorHooksSeeBlowsAndHitEffectsAreApplied) {
  CountingActor* rat = Rat(3, 3);
  ASSERT_TRUE(rat->ApplyMutator("W2Hook(0.5)", false));
  MvKRNDamage damage;
  damage.SetPoints(6.0f);
  damage.AddHitEffect("Poison(2)");
  damage.AddHitEffect("Flying");
  rat->TakeDMG(damage);
  EXPECT_EQ(1, MUTW2Hook::takeCalls);
  EXPECT_EQ(7, rat->GetHealth());  // the hook halved the loss
  EXPECT_NE(nullptr, rat->GetMutator("MUTPoison(2)", true));
  EXPECT_FLOAT_EQ(10.0f, rat->GetMutator("MUTFlying", true)->GetDuration());

  // The attacker's hooks see its blow: a touch attack here.
  MvKRNActor* goblin = SpawnActor("Goblin", 2, 2);
  ASSERT_TRUE(goblin->ApplyMutator("W2Hook", false));
  MvKRNDamage blow = goblin->GetAttackDMG();
  EXPECT_EQ(1, MUTW2Hook::attackCalls);
  EXPECT_TRUE(MUTW2Hook::lastTouch);
  EXPECT_EQ(goblin->GetID(), blow.GetOwnerID());
  ASSERT_NE(nullptr, Arm(goblin, "Sword"));
  blow = goblin->GetAttackDMG();
  EXPECT_FALSE(MUTW2Hook::lastTouch);
  EXPECT_FLOAT_EQ(goblin->GetWeapon(0)->GetWeaponStrength(), blow.GetPoints());
}

TEST_F(ActorCombat, DeathGivesExperienceOnceAndDestroysTheMonster) {
  MvKRNActor* hero = SpawnActor("Hero", 1, 1);
  ASSERT_NE(nullptr, hero);
  MvKRNPlayer* player = static_cast<MvKRNPlayer*>(hero->SafeCast(&MvKRNPlayer::Type));
  ASSERT_NE(nullptr, player);
  const int xpBefore = player->GetXP();

  CountingActor* rat = Rat(3, 3);
  MvKRNDamage blow;
  blow.SetPoints(50.0f);
  blow.SetOwnerID(hero->GetID());
  blow.SetKillerText("a hero");
  rat->TakeDMG(blow);
  EXPECT_EQ(xpBefore + 7, player->GetXP());
  EXPECT_EQ(1, rat->killedCalls);
  EXPECT_EQ("a hero", rat->lastKiller);
  EXPECT_FALSE(rat->IsValid());
  // Struck again in the same frame: no second death.
  rat->TakeDMG(blow);
  EXPECT_EQ(xpBefore + 7, player->GetXP());
  EXPECT_EQ(1, rat->killedCalls);

  // A nested packet (a hit effect that strikes) kills: still one death and
  // one award, though the outer packet is lethal as well.
  CountingActor* second = Rat(4, 4);
  MvKRNDamage outer;
  outer.SetPoints(50.0f);
  outer.SetOwnerID(hero->GetID());
  const std::string harm = "W2Harm(100," + std::to_string(hero->GetID()) + ")";
  outer.AddHitEffect(harm.c_str());
  second->TakeDMG(outer);
  EXPECT_EQ(xpBefore + 14, player->GetXP());
  EXPECT_EQ(1, second->killedCalls);
  EXPECT_FALSE(second->IsValid());

  // A packet whose owner names no object gives nothing; the death goes on.
  CountingActor* third = Rat(5, 5);
  MvKRNDamage stray;
  stray.SetPoints(50.0f);
  stray.SetOwnerID(9999);
  third->TakeDMG(stray);
  EXPECT_EQ(1, third->killedCalls);
  EXPECT_EQ(xpBefore + 14, player->GetXP());
}

TEST_F(ActorCombat, KilledPlayerIsNotDestroyedByTheBlow) {
  MvKRNActor* hero = SpawnActor("Hero", 1, 1);
  ASSERT_NE(nullptr, hero);
  MvKRNDamage blow;
  blow.SetPoints(50.0f);
  hero->TakeDMG(blow);
  EXPECT_TRUE(hero->IsValid());
  EXPECT_TRUE(hero->IsDeathHandled());
}

TEST_F(ActorCombat, MeleeBlowDrawsRetaliationRangedDoesNot) {
  mvSeedRand(7);
  MvKRNActor* goblin = SpawnActor("Goblin", 3, 3);
  CountingActor* rat = Rat(3, 3);
  rat->SetMaxHealth(1000);
  rat->SetHealth(1000);
  ASSERT_NE(nullptr, Arm(goblin, "Sword"));
  goblin->Attack(rat);
  ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
  EXPECT_EQ(rat->GetID(), static_cast<MvKRNStateAttack*>(goblin->GetCurrentState())->GetTargetID());
  EXPECT_FALSE(rat->IsInState("MvKRNStateAttack"));
  goblin->SetAttackTimer(10.0f);
  goblin->Step(0.01f);
  EXPECT_TRUE(rat->IsAttacking(goblin));
  // Blows took whole periods off; the frame time came after the exchange.
  EXPECT_NEAR(0.51f, goblin->GetAttackTimer(), 1e-4f);

  // From range: the target does not answer.
  MvKRNActor* archer = SpawnActor("Goblin", 1, 1);
  CountingActor* target = Rat(4, 1);
  target->SetMaxHealth(1000);
  target->SetHealth(1000);
  MvDemoEntity* arrows = Map()->SpawnScripted("Arrow");
  Map()->AddObject(arrows);
  archer->AddToInventory(arrows->GetID());
  MvKRNWeapon* bow = Arm(archer, "Bow");
  ASSERT_NE(nullptr, bow);
  ASSERT_EQ(bow, archer->GetWeapon(0));
  archer->Attack(target);
  ASSERT_TRUE(archer->IsInState("MvKRNStateAttack"));
  archer->SetAttackTimer(10.0f);
  archer->Step(0.01f);
  EXPECT_FALSE(target->IsInState("MvKRNStateAttack"));
}

TEST_F(ActorCombat, RangedReachEndsExactlyAtTheRange) {
  // Bow range 5 cells: a target at exactly 5 cells is shot, one a little
  // further is walked towards.
  const std::pair<float, bool> cases[] = {{0.0f, true}, {1.0f, false}};
  for (const auto& c : cases) {
    MvKRNActor* archer = SpawnActor("Goblin", 1, 1);
    CountingActor* target = Rat(6, 1);
    target->Location().x += c.first;
    MvDemoEntity* arrow = Map()->SpawnScripted("Arrow");
    Map()->AddObject(arrow);
    archer->AddToInventory(arrow->GetID());
    ASSERT_NE(nullptr, Arm(archer, "Bow"));
    ASSERT_FLOAT_EQ(5.0f * Map()->GridScale(), archer->GetAttackRange());
    ASSERT_FLOAT_EQ(archer->GetAttackRange() + c.first, (target->Location() - archer->Location()).Size());
    archer->Attack(target);
    archer->SetAttackTimer(10.0f);
    archer->Step(0.01f);
    EXPECT_EQ(c.second, archer->GetAttackTimer() < 2.0f) << c.first;  // a blow took whole periods
    EXPECT_EQ(c.second ? nullptr : target, archer->GetTargetObj()) << c.first;
    archer->Destroy();
    target->Destroy();
  }
}

TEST_F(ActorCombat, OnlyThePlayersAttackStateDrawsTargetRings) {
  MvKRNActor* hero = SpawnActor("Hero", 2, 2);
  MvKRNActor* goblin = SpawnActor("Goblin", 3, 2);
  CountingActor* rat = Rat(2, 3);
  hero->Attack(rat);
  goblin->Attack(rat);
  ASSERT_TRUE(hero->IsInState("MvKRNStateAttack"));
  ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
  TextDevice render;
  ASSERT_TRUE(render.Init());
  goblin->GetCurrentState()->Draw(&render);
  EXPECT_TRUE(render.circles.empty());
  hero->GetCurrentState()->Draw(&render);
  ASSERT_EQ(2u, render.circles.size());
  const float width = rat->GetDrawScale().x;
  EXPECT_FLOAT_EQ(0.75f * width, render.circles[0].radius);
  EXPECT_EQ(MvARGB(128, 255, 0, 0).GetDWORD(), render.circles[0].colour);
  EXPECT_FLOAT_EQ(0.71f * width, render.circles[1].radius);
  EXPECT_EQ(MvARGB(200, 255, 0, 0).GetDWORD(), render.circles[1].colour);
  EXPECT_FLOAT_EQ(1.0f, render.circles[0].centre.y);
  EXPECT_FLOAT_EQ(rat->Location().x, render.circles[0].centre.x);
}

TEST_F(ActorCombat, AttackNeedsSightAndADeadTargetEndsTheFight) {
  MvKRNActor* goblin = SpawnActor("Goblin", 3, 3);
  CountingActor* rat = Rat(4, 3);
  rat->SetVisible(false);
  EXPECT_FALSE(goblin->Attack(rat));
  EXPECT_TRUE(goblin->IsInState("MvKRNStateNormal"));
  rat->SetVisible(true);
  goblin->Attack(rat);
  ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
  // Out of reach: the attacker heads for its target.
  goblin->Step(0.01f);
  EXPECT_EQ(rat, goblin->GetTargetObj());
  rat->SetHealth(0);
  goblin->Step(0.01f);
  EXPECT_TRUE(goblin->IsInState("MvKRNStateNormal"));
}

TEST_F(ActorCombat, CreatureKilledInItsOwnAttackStepIsLeftSafely) {
  mvSeedRand(11);
  MvKRNActor* goblin = SpawnActor("Goblin", 3, 3);
  CountingActor* rat = Rat(3, 3);
  rat->SetMaxHealth(1000);
  rat->SetHealth(1000);
  ASSERT_TRUE(goblin->ApplyMutator("W2Backfire", true));
  goblin->Attack(rat);
  ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
  for (int i = 0; i < 60 && goblin->IsValid(); ++i) {
    goblin->SetAttackTimer(10.0f);
    goblin->Step(0.01f);  // the running state survives its creature's death
  }
  EXPECT_FALSE(goblin->IsValid());
  EXPECT_TRUE(goblin->IsDeathHandled());
  EXPECT_EQ(nullptr, goblin->GetCurrentState());
}

TEST_F(ActorCombat, RangedAttackerOutOfAmmunitionChangesWeapon) {
  MvKRNActor* archer = SpawnActor("Goblin", 1, 1);
  CountingActor* target = Rat(4, 1);
  target->SetMaxHealth(1000);
  target->SetHealth(1000);
  MvDemoEntity* arrow = Map()->SpawnScripted("Arrow");
  Map()->AddObject(arrow);
  archer->AddToInventory(arrow->GetID());
  ASSERT_NE(nullptr, Arm(archer, "Bow"));
  EXPECT_TRUE(archer->HasAmmo());
  archer->Attack(target);
  ASSERT_TRUE(archer->IsInState("MvKRNStateAttack"));
  // The one arrow is shot; the bow is dry and the creature takes another
  // weapon (its touch weapon) in the same exchange.
  archer->SetAttackTimer(10.0f);
  archer->Step(0.01f);
  EXPECT_EQ(0, archer->Inventory().GetNumItemsOfType("Arrow"));
  ASSERT_NE(nullptr, archer->GetWeapon(0));
  EXPECT_TRUE(archer->GetWeapon(0)->IsTouchAttack());
  EXPECT_TRUE(archer->HasAmmo());
  // What a creature with a display (the player) is told, and that others
  // are not: RunningOutOfAmmunitionInAFightTellsThePlayerOnly.
}

// One exchange decided by the hit roll: a blow that kills names the killer,
// the victim's text and its worth; a miss names the attacker and plays the
// miss sound at the victim, whose health stays.
TEST_F(ActorCombat, MeleeHitsAndMissesAreToldAndAMissIsHeard) {
  worldtest::RecordingAudio audio;
  worldtest::ScopedEngineSlot<MvAudioMgrBase> useAudio(worldtest::WorldEngineSlots::AudioSlot(), &audio);
  const struct {
    bool hit;
    int health;
    const char* message;  // nullptr: none
    int healthAfter;
  } cases[] = {{true, 1, "Goblin killed the rat (7 XP)", -5},
               {true, 1000, nullptr, 994},
               {false, 1000, "Goblin missed!", 1000}};
  for (const auto& c : cases) {
    MvKRNActor* goblin = SpawnActor("Goblin", 3, 3);  // hit chance 0.9
    ASSERT_NE(nullptr, Arm(goblin, "Sword"));         // 5 + strength 1
    CountingActor* rat = Rat(3, 3);
    rat->SetText("rat");
    rat->SetMaxHealth(1000);
    rat->SetHealth(c.health);
    goblin->Attack(rat);
    ASSERT_TRUE(goblin->IsInState("MvKRNStateAttack"));
    // A seed whose first roll hits or misses as the case wants (the first
    // draw grows with the seed: small seeds all hit).
    unsigned seed = 1;
    for (; seed < 1000000; ++seed) {
      mvSeedRand(seed);
      if ((mvRandRangeF(0.0f, 1.0f) <= 0.9f) == c.hit) break;
    }
    ASSERT_LT(seed, 1000000u);
    mvSeedRand(seed);
    const size_t told = game->messages.size();
    const size_t heard = audio.plays.size();
    goblin->SetAttackTimer(10.0f);
    goblin->Step(0.01f);

    EXPECT_EQ(c.healthAfter, rat->GetHealth()) << c.message;
    ASSERT_EQ(told + (c.message ? 1u : 0u), game->messages.size()) << c.message;
    if (c.message) {
      EXPECT_EQ(c.message, game->messages.back());
    }
    int misses = 0;
    const int missSound = audio.IdOf("Sounds\\miss.wav");
    for (size_t i = heard; i < audio.plays.size(); ++i) {
      if (missSound == 0 || audio.plays[i].id != missSound) continue;
      ++misses;
      EXPECT_TRUE(audio.plays[i].positioned);
      EXPECT_EQ(rat->Location(), audio.plays[i].position);
    }
    EXPECT_EQ(c.hit ? 0 : 1, misses) << c.message;
    goblin->Destroy();
    rat->Destroy();
  }
}

}  // namespace
}  // namespace actortest
