// MvKRNActor: starting a fight, the attack rhythm, building a blow and being
// struck (armour, effects, healing, death, experience, fly-ups).
#include <cmath>

#include "core/mvLog.h"
#include "engine/MvAudio.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNActorStates.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNMutator.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"

namespace {

MvGameObj* LookUpValid(int id) {
  MvObjectMgr* objects = MvObjectMgr::Running();
  if (!objects || id < 0) return nullptr;
  MvGameObj* object = objects->GetObject(id);
  return object && object->IsValid() ? object : nullptr;
}

MvKRNMutator* AsMutator(MvGameObj* object) {
  return object ? static_cast<MvKRNMutator*>(object->SafeCast(&MvKRNMutator::Type)) : nullptr;
}

}  // namespace

bool MvKRNActor::Attack(MvKRNActor* const target) {
  if (!target || IsAttacking(target) || !CanAttack(target) || !CanSee(target)) return false;
  MvBaseState* found = GetState(MvStringT<char>("MvKRNStateAttack"));
  MvKRNStateAttack* state = found ? static_cast<MvKRNStateAttack*>(found->SafeCast(&MvKRNStateAttack::Type)) : nullptr;
  if (!state) return false;
  ChangeToState(MvStringT<char>("MvKRNStateAttack"));
  // Entering the state clears its target: the target is set afterwards.
  state->SetTargetID(target->GetID());
  return false;
}

bool MvKRNActor::CanAttack(MvKRNActor* target) { return attackRange == 0.0f || HasAmmo(); }

bool MvKRNActor::IsAttacking(MvKRNActor* const target) {
  if (!target || !IsInState(MvStringT<char>("MvKRNStateAttack"))) return false;
  MvBaseState* current = GetCurrentState();
  MvKRNStateAttack* state =
      current ? static_cast<MvKRNStateAttack*>(current->SafeCast(&MvKRNStateAttack::Type)) : nullptr;
  return state && state->GetTargetID() == target->GetID();
}

float MvKRNActor::GetAttackRate() {
  MvKRNWeapon* weapon = GetWeapon(0);
  if (!weapon) return 2.0f;
  return 1.0f / weapon->GetWeaponSpeed();
}

bool MvKRNActor::CanAttackYet() {
  const float period = GetAttackRate();
  // A period of 0 or below (or not a number) would never end the loop.
  if (!(period > 0.0f) || !std::isfinite(period)) {
    static bool logged = false;
    if (!logged) {
      mvLogPrintf("WARNING: Attack period %f of %s is not positive", static_cast<double>(period), GetName());
      logged = true;
    }
    return false;
  }
  if (!(period < attackTimer)) return false;
  // Whole periods come off in one step, leaving a remainder above 0 and at
  // most one period: subtracting them one by one would never end once the
  // period is below the float spacing of the timer (a huge weapon bonus, or
  // a long wait).
  const float left = std::fmod(attackTimer, period);
  attackTimer = left > 0.0f ? left : period;
  return true;
}

MvKRNDamage MvKRNActor::GetAttackDMG() {
  MvKRNDamage damage;
  MvKRNWeapon* weapon = GetWeapon(0);
  if (weapon && weapon->IsValid()) weapon->GetWeaponDamage(damage);
  damage.SetOwnerID(GetID());
  // Without a weapon there is no touch attack to report.
  const bool touch = weapon && weapon->IsValid() && weapon->IsTouchAttack();
  // A hook may add or remove mutators: the count is read on every pass.
  for (int i = 0; i < mutators.GetCount(); ++i) {
    if (mutators[i] <= 0) continue;
    if (MvKRNMutator* mutator = AsMutator(LookUpValid(mutators[i]))) mutator->OwnerAttacks(nullptr, touch, damage);
  }
  return damage;
}

void MvKRNActor::TakeDMG(MvKRNDamage& damage) {
  const float healthShare = maxHealth != 0 ? static_cast<float>(health) / static_cast<float>(maxHealth) : 0.0f;
  if (damage.GetPoints() < 0.0f) {
    damage.SetColour(MvARGB(128, 254, 241, 40));
  } else if (healthShare < 0.25f) {
    damage.SetColour(MvARGB(128, 255, 0, 0));
  } else if (healthShare < 0.5f) {
    damage.SetColour(MvARGB(128, 255, 120, 40));
  } else {
    damage.SetColour(MvARGB(128, 255, 255, 255));
  }

  damage.ApplyArmour(armourClass);

  for (int i = 0; i < mutators.GetCount(); ++i) {
    if (mutators[i] < 0) continue;
    if (MvKRNMutator* mutator = AsMutator(LookUpValid(mutators[i]))) mutator->OwnerTakeDMG(damage);
  }

  // A hit effect may itself strike this creature; the packet's own list is
  // read by index.
  for (int i = 0; i < damage.GetNumHitEffects(); ++i) {
    ApplyMutator(damage.GetHitEffect(i), false);
    // An effect that killed the creature ends the blow: its death is done.
    if (deathHandled) return;
  }

  const float points = damage.GetPoints();
  if (points > 0.0f) {
    if (MvAudioMgrBase* audio = Engine().Audio()) audio->PlayAudio3D(hurtSound, Location());
  }

  const int32_t whole = mvKRNTruncToInt(points);
  if (points < 0.0f) {
    const int64_t heal = -static_cast<int64_t>(whole);
    const int64_t missing = static_cast<int64_t>(maxHealth) - health;
    // The fly-up shows what was really healed.
    if (missing < heal) damage.SetPoints(static_cast<float>(health - maxHealth));
    const int64_t healed = static_cast<int64_t>(health) - mvKRNTruncToInt(damage.GetPoints());
    SetHealth(healed > INT32_MAX ? INT32_MAX : static_cast<int32_t>(healed));
  } else {
    const int32_t scaled = mvKRNTruncToInt(points * damage.GetMultiplier());
    const int32_t loss = whole < scaled ? whole : scaled;
    const int64_t left = static_cast<int64_t>(health) - loss;
    health = left < INT32_MIN ? INT32_MIN : (left > INT32_MAX ? INT32_MAX : static_cast<int32_t>(left));
  }

  if (health <= 0) {
    // Death is handled once: a nested packet or a second blow in the same
    // frame finds the flag set.
    if (deathHandled) return;
    deathHandled = true;
    if (damage.GetOwnerID() != -1) {
      MvGameObj* owner = LookUpValid(damage.GetOwnerID());
      if (MvKRNPlayer* player = owner ? static_cast<MvKRNPlayer*>(owner->SafeCast(&MvKRNPlayer::Type)) : nullptr) {
        player->AddXP(xpWorth);
      }
    }
    Killed(damage.GetKillerText());
    if (!SafeCast(&MvKRNPlayer::Type)) Destroy();
    return;
  }

  if (damage.GetPoints() != 0.0f) SpawnDmgFlyup(damage);
  if (iq > 1 && health < maxHealth / 2) UseInventory();
}

void MvKRNActor::SpawnDmgFlyup(const MvKRNDamage& damage) {
  MvKRNDmgFlyup flyup;
  flyup.value = mvKRNTruncToInt(damage.GetMultiplier() * damage.GetPoints());
  flyup.time = cfDmgFlyupMaxDur;
  flyup.text = damage.GetDamageText();
  flyup.colour = damage.GetColour();
  for (int i = 0; i < dmgFlyups.GetCount(); ++i) {
    if (dmgFlyups[i].time <= 0.0f) {
      dmgFlyups[i] = flyup;
      return;
    }
  }
  dmgFlyups.Add(flyup);
}

void MvKRNActor::TargetKilled(const MvStringT<char>& targetText) {}

void MvKRNActor::UseInventory() {}
