// Weapons: speed and strength from the script and the bonus, the display
// text, the damage packet, ranged weapons with and without ammunition
// (equipping, firing, the missile that hits and the ammunition it uses), the
// wand's charges and beam, and a spent touch weapon that is not fired for
// ever.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/frontend/MvKRNAudio.h"
#include "game/item_test_support.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNDamage.h"

namespace {

class Weapons : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    useAudio.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), &audio));
    StartWorld(
        "[Slow]\nType=MvKRNWeapon\nText=Slow\nSpeed=0.05\n\n"
        "[Fast]\nType=MvKRNWeapon\nText=Fast\nSpeed=25\n\n"
        "[Claw]\nType=MvKRNWeapon\nText=Claw\nCharges=0\n\n"
        "[Brute]\nType=MvKRNActor\nText=Brute\nTouch=Claw\n\n"
        "[Sling]\nType=MvKRNRangedWeapon\nText=Sling\nDamage=7\nAmmoType=Bow\nEdge=Stone\n");
    hero = Spawn<MvKRNActor>("Hero");
    target = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, hero);
    ASSERT_NE(nullptr, target);
  }
  void TearDown() override {
    ItemWorld::TearDown();
    useAudio.reset();
  }
  // The bow equipped by the creature with count arrows carried.
  MvKRNRangedWeapon* ArmedBow(MvKRNActor* wielder, int count) {
    for (int i = 0; i < count; ++i) Give<MvKRNWeapon>(wielder, "Arrow");
    MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>(wielder, "Bow");
    EXPECT_TRUE(bow->Equip(wielder, true));
    return bow;
  }
  int Arrows(MvKRNActor* wielder) { return wielder->Inventory().GetNumItemsOfType("Arrow"); }

  worldtest::RecordingAudio audio;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> useAudio;
  MvKRNActor* hero = nullptr;
  MvKRNActor* target = nullptr;
};

TEST_F(Weapons, SpeedIsClampedAndTheBonusAddsTenths) {
  const struct {
    const char* type;
    int bonus;
    float speed;
    const char* text;
  } cases[] = {
      {"Slow", 0, 0.1f, "Slow (damage 0, speed 1)"},
      {"Fast", 0, 10.0f, "Fast (damage 0, speed 100)"},
      {"Sword", 3, 1.3f, "+3 Sword  (damage 7, speed 13)"},
  };
  for (const auto& c : cases) {
    MvKRNWeapon* weapon = Spawn<MvKRNWeapon>(c.type);
    weapon->SetBonus(c.bonus);
    EXPECT_FLOAT_EQ(c.speed, weapon->GetWeaponSpeed()) << c.type;
    EXPECT_EQ(MvStringT<char>(c.text), weapon->GetDisplayText()) << c.type;
  }
  MvKRNRangedWeapon* bow = Spawn<MvKRNRangedWeapon>("Bow");
  EXPECT_FLOAT_EQ(5.0f, bow->GetWeaponRange());
  bow->SetWeaponRange(-300.0f);
  EXPECT_FLOAT_EQ(300.0f, bow->GetWeaponRange());
}

TEST_F(Weapons, AMeleeBlowCarriesTheWieldersStrengthButShowsTheWeaponsOwn) {
  MvKRNWeapon* sword = Give<MvKRNWeapon>(hero, "Sword");
  sword->SetBonus(1);
  hero->SetStrength(3.0f);
  hero->SetAttackRange(2.0f);
  ASSERT_TRUE(sword->Equip(hero, true));
  EXPECT_FLOAT_EQ(0.0f, hero->GetAttackRange());
  EXPECT_FLOAT_EQ(8.0f, sword->GetWeaponStrength());
  EXPECT_EQ(MvStringT<char>("+1 Sword  (damage 5, speed 11)"), sword->GetDisplayText());
  MvKRNDamage blow;
  sword->GetWeaponDamage(blow);
  EXPECT_FLOAT_EQ(8.0f, blow.GetPoints());
  EXPECT_FALSE(blow.IsRanged());
  EXPECT_EQ(1, blow.GetNumHitEffects());
  EXPECT_EQ(MvStringT<char>("ItemMark"), blow.GetHitEffect(0));
  EXPECT_EQ(MvStringT<char>("Hero"), blow.GetKillerText());
  EXPECT_FALSE(sword->Equip(nullptr, true));
}

TEST_F(Weapons, RangedStrengthAndEdgesComeFromTheLoadedAmmunition) {
  MvKRNRangedWeapon* bow = ArmedBow(hero, 1);
  bow->SetBonus(1);
  hero->SetStrength(3.0f);
  EXPECT_FLOAT_EQ(6.0f, bow->GetWeaponStrength());
  EXPECT_EQ(1, bow->GetNumEdges());
  EXPECT_EQ(MvStringT<char>("Pierce"), bow->GetEdge(0));
  EXPECT_EQ(MvStringT<char>("None"), bow->GetEdge(1));
  MvKRNDamage shot;
  bow->GetWeaponDamage(shot);
  EXPECT_TRUE(shot.IsRanged());
  EXPECT_TRUE(shot.HasEdge("Pierce"));
  // Without ammunition: its own damage and edges.
  hero->Inventory().RemoveItem(hero->Inventory().ContainsItemOfType("Arrow"));
  EXPECT_EQ(nullptr, bow->GetLoadedAmmo());
  EXPECT_FLOAT_EQ(3.0f, bow->GetWeaponStrength());
  EXPECT_EQ(MvStringT<char>("Wood"), bow->GetEdge(0));
}

TEST_F(Weapons, AmmunitionThatIsNotAWeaponOrIsTheLauncherCountsAsNone) {
  MvKRNRangedWeapon* bow = ArmedBow(hero, 1);
  MvStringT<char> rock("Rock");
  bow->SetAmmoType(rock);
  Give<MvKRNItem>(hero, "Rock");
  EXPECT_EQ(nullptr, bow->GetLoadedAmmo());
  MvStringT<char> self("Bow");
  bow->SetAmmoType(self);
  EXPECT_EQ(nullptr, bow->GetLoadedAmmo());
  EXPECT_FLOAT_EQ(2.0f, bow->GetWeaponStrength());
  // Two launchers loaded with each other: the ammunition counts in its own
  // melee form, so nothing recurses.
  MvKRNRangedWeapon* sling = Give<MvKRNRangedWeapon>(hero, "Sling");
  MvStringT<char> slings("Sling");
  bow->SetAmmoType(slings);
  EXPECT_EQ(sling, bow->GetLoadedAmmo());
  EXPECT_FLOAT_EQ(7.0f, bow->GetWeaponStrength());
  EXPECT_EQ(MvStringT<char>("Stone"), bow->GetEdge(0));
}

// The out-of-ammunition sound is one class-wide handle for both ways of
// running dry: a bow that cannot be equipped, and a bow that runs dry in a
// fight. A sound id names a sound of the audio device that made it, so each
// audio device in turn plays the sound from its own table, whichever way
// loaded it before.
TEST_F(Weapons, TheOutOfAmmunitionSoundPlaysOnTheRunningAudioDevice) {
  // Each run has its own archer, bow and target, made with the running
  // device, so that their own sounds are of that device too.
  const auto refused = [&] {
    MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
    ASSERT_NE(nullptr, player);
    MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>(player, "Bow");
    ASSERT_NE(nullptr, bow);
    EXPECT_FALSE(bow->Equip(player, true));
  };
  const auto ranDry = [&] {
    MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
    MvKRNActor* foe = Spawn<MvKRNActor>("Hero");
    ASSERT_TRUE(player && foe);
    foe->SetMaxHealth(1000);
    foe->SetHealth(1000);
    foe->Location() = player->Location();
    Give<MvKRNWeapon>(player, "Arrow");
    MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>(player, "Bow");
    ASSERT_TRUE(bow && bow->Equip(player, true));
    player->Attack(foe);
    ASSERT_TRUE(player->IsInState("MvKRNStateAttack"));
    player->SetAttackTimer(10.0f);
    player->Step(0.0f);
    EXPECT_FALSE(bow->IsEquipped());
  };
  // Both ways on one device, then each way first on a device of its own.
  worldtest::RecordingAudio second;
  worldtest::RecordingAudio third;
  const struct {
    worldtest::RecordingAudio* device;
    std::function<void()> way;
    const char* what;
  } runs[] = {{&audio, refused, "refused, first device"},
              {&audio, ranDry, "dry in a fight, first device"},
              {&second, ranDry, "dry in a fight, second device"},
              {&second, refused, "refused, second device"},
              {&third, refused, "refused, third device"},
              {&third, ranDry, "dry in a fight, third device"}};
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> use;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    if (run.device != &audio) {
      use.reset();
      use.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), run.device));
    }
    const size_t before = run.device->plays.size();
    run.way();
    const int ooammo = run.device->IdOf("Sounds\\ooammo.wav");
    ASSERT_GT(ooammo, 0);
    int played = 0;
    for (size_t i = before; i < run.device->plays.size(); ++i) {
      if (run.device->plays[i].id != ooammo) continue;
      ++played;
      EXPECT_FALSE(run.device->plays[i].positioned);
    }
    EXPECT_EQ(1, played);
  }
  // The game's end gives the handle back while its device still runs.
  KRNReleaseStaticSounds();
  EXPECT_FALSE(MvKRNStateAttack::miOutOfAmmoSFX.Ready());
}

TEST_F(Weapons, ARangedWeaponWithoutAmmunitionRefusesWithAWarning) {
  MvKRNPlayer* player = Spawn<MvKRNPlayer>("Player");
  ASSERT_NE(nullptr, player);
  MvKRNRangedWeapon* bow = Give<MvKRNRangedWeapon>(player, "Bow");
  EXPECT_FALSE(bow->Equip(player, true));
  EXPECT_FALSE(bow->IsEquipped());
  EXPECT_EQ(1, Shown(player, "!!! OUT OF AMMO !!!"));
  const int ooammo = audio.IdOf("Sounds\\ooammo.wav");
  ASSERT_GT(ooammo, 0);
  EXPECT_EQ(1, audio.PlaysOf(ooammo));
  EXPECT_FALSE(audio.plays.back().positioned);
  // With ammunition: equipped, and the range (in cells) becomes the reach.
  Give<MvKRNWeapon>(player, "Arrow");
  EXPECT_TRUE(bow->Equip(player, true));
  EXPECT_FLOAT_EQ(5.0f * Map()->GridScale(), player->GetAttackRange());
  bow->Unequip(player);
  EXPECT_FLOAT_EQ(0.0f, player->GetAttackRange());
}

TEST_F(Weapons, AFiredMissileFliesToItsTargetHitsAndUsesOneArrow) {
  MvKRNRangedWeapon* bow = ArmedBow(hero, 3);
  hero->Location() = MvVector(0.0f, 0.0f, 0.0f);
  target->Location() = MvVector(600.0f, 0.0f, 0.0f);
  bow->Fire(target);
  EXPECT_TRUE(bow->IsFiring());
  EXPECT_EQ(target->GetID(), bow->GetFireTarget());
  EXPECT_EQ(2, Arrows(hero));
  MvKRNDamage shot;
  bow->GetWeaponDamage(shot);
  const int health = target->GetHealth();
  target->TakeDMG(shot);
  EXPECT_EQ(health - 5, target->GetHealth());

  // 600 units at 600 per second: drawn for the first second only.
  const struct {
    float step;
    int drawn;
  } frames[] = {{0.5f, 1}, {0.45f, 1}, {0.1f, 0}, {0.5f, 0}};
  for (const auto& f : frames) {
    bow->Step(f.step);
    const int before = device.GetBillboardsThisFrame();
    bow->Draw(&device);
    EXPECT_EQ(f.drawn, device.GetBillboardsThisFrame() - before) << bow->GetFireTimer();
    // Drawn where it has got to on its way.
    if (f.drawn) {
      EXPECT_EQ(MvVector(600.0f * bow->GetFireTimer(), 0.0f, 0.0f), bow->Missile().Location());
    }
  }
  EXPECT_FALSE(bow->IsFiring());
  EXPECT_EQ(-1, bow->GetFireTarget());
  EXPECT_NE(-1, bow->GetMissileEffector());
  EXPECT_FLOAT_EQ(16.0f, bow->Missile().ScaleX());
  // A target that no longer exists draws nothing.
  bow->Fire(target);
  target->Destroy();
  const int before = device.GetBillboardsThisFrame();
  bow->Draw(&device);
  EXPECT_EQ(before, device.GetBillboardsThisFrame());
}

TEST_F(Weapons, AWandSpendsItsChargesAndIsReplacedWhenTheyRunOut) {
  MvKRNWeaponWand* wand = Give<MvKRNWeaponWand>(hero, "Wand");
  ASSERT_TRUE(wand->Equip(hero, true));
  hero->Location() = MvVector(0.0f, 0.0f, 0.0f);
  target->Location() = MvVector(0.0f, 0.0f, 100.0f);
  wand->Fire(target);
  EXPECT_EQ(1, wand->GetCharges());
  EXPECT_EQ(1, Marks(hero));

  // The beam at distance 100 with sprites 16 wide: three sprites.
  const int before = device.GetBillboardsThisFrame();
  wand->Draw(&device);
  EXPECT_EQ(3, device.GetBillboardsThisFrame() - before);
  wand->Step(2.0f);

  wand->Fire(target);
  EXPECT_EQ(0, wand->GetCharges());
  EXPECT_EQ(2, Marks(hero));
  EXPECT_TRUE(wand->IsValid());
  // The firing ends with no charge left: the wand is spent and replaced.
  wand->Step(2.0f);
  EXPECT_FALSE(wand->IsValid());
  EXPECT_EQ(-1, hero->Inventory().ContainsItemOfType("Wand"));
  for (int i = 0; i < hero->GetAnatomy().GetCount(); ++i) EXPECT_EQ(-1, hero->GetAnatomy()[i].equipmentId);
  MvKRNWeapon* now = hero->GetWeapon(0);
  ASSERT_NE(nullptr, now);
  EXPECT_TRUE(now->IsTouchAttack());
}

TEST_F(Weapons, ASpentTouchWeaponHandsOverOnceAndIsNotFiredForEver) {
  MvKRNActor* brute = Spawn<MvKRNActor>("Brute");
  brute->EquipBestWeapon();
  MvKRNWeapon* claw = brute->GetWeapon(0);
  ASSERT_NE(nullptr, claw);
  ASSERT_TRUE(claw->IsEquipped());
  const int objects = MvObjectMgr::Running()->GetNumObjects();
  claw->Fire(target);
  EXPECT_FALSE(claw->IsValid());
  // The hand-over made at most two more claws; the creature still fights.
  EXPECT_LE(MvObjectMgr::Running()->GetNumObjects() - objects, 2);
  MvKRNWeapon* next = brute->GetWeapon(0);
  ASSERT_NE(nullptr, next);
  EXPECT_NE(claw, next);
}

}  // namespace
