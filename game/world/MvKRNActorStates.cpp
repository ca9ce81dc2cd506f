/*
 * The states a creature's state machine switches between: normal, which does nothing of its own,
 * and attack, which on each step checks its one target, strikes it when in range or heads for it,
 * and falls back to normal otherwise. The target id is the only data the attack state keeps. The
 * creature's Attack changes to this state first and sets the id afterwards, because entering
 * clears it. A hit passes the attacker's GetAttackDMG packet to the target's TakeDMG, and a miss
 * passes an empty packet. Sound handles are loaded lazily for each audio device through
 * LoadForRunningDevice.
 */
#include "game/world/MvKRNActorStates.h"

#include "core/MvBin.h"
#include "core/MvPlane.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvObjectMgr.h"
#include "engine/render/MvRenderBase.h"
#include "game/frontend/MvKRNPlayerHUD.h"
#include "game/world/MvKRNActor.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWeapon.h"

namespace {

// Where a class-wide sound handle was loaded: the audio device and the
// sound its id named there. Another device, or another device at the same
// address, has other sounds under the same ids.
struct LoadedWith {
  // The device the handle was last loaded with; null before the first load and after
  // ReleaseSounds.
  MvAudioMgrBase* device = nullptr;
  // The sound the handle named on that device right after loading, compared later to catch an id
  // that now names another sound.
  const MvSoundFX* sound = nullptr;
};

// The running audio device, with handle holding file's sound of it: loaded
// the first time it is needed, and again when the running device is not the
// one it was loaded with (in the game the device lives as long as the
// engine, so that is the first load). Null without a device.
MvAudioMgrBase* LoadForRunningDevice(MvAudioID& handle, LoadedWith& loaded, const char* file) {
  MvAudioMgrBase* audio = Engine().Audio();
  if (!audio) return nullptr;
  // The handle is reused only when all three checks match; any mismatch reloads it, so a replaced
  // device or a reused id never plays the wrong sound.
  if (handle.Ready() && loaded.device == audio && audio->GetAudio(handle) == loaded.sound) return audio;
  audio->CreateAudio(MvStringT<char>(file), handle);
  loaded.device = audio;
  loaded.sound = audio->GetAudio(handle);
  return audio;
}

// Record for the out-of-ammunition handle; the miss sound keeps its own record as a function
// static in MeleeMiss.
LoadedWith gOutOfAmmoLoaded;

}  // namespace

// ---- MvKRNBaseState --------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MvKRNBaseState, MvBaseState)

MvKRNBaseState::MvKRNBaseState() {}

MvKRNBaseState::MvKRNBaseState(const MvKRNBaseState& other) : MvBaseState(other) {}

MvKRNBaseState& MvKRNBaseState::operator=(const MvKRNBaseState& other) {
  MvBaseState::operator=(other);
  return *this;
}

MvKRNBaseState::~MvKRNBaseState() {}

void MvKRNBaseState::Serialize(MvBin& bin) { MvBaseState::Serialize(bin); }

MvKRNActor* MvKRNBaseState::GetActor() const {
  MvStateMachine* machine = GetOwner();
  return machine ? static_cast<MvKRNActor*>(machine->SafeCast(&MvKRNActor::Type)) : nullptr;
}

void MvKRNBaseState::Draw(MvRenderBase* const render) {
  MvKRNActor* actor = GetActor();
  if (!actor) return;
  // GetWeapon(0) falls back to the touch weapon and spawns one when none is valid, so drawing can
  // create that object.
  if (MvKRNWeapon* weapon = actor->GetWeapon(0)) weapon->Draw(render);
}

// ---- MvKRNStateNormal ------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MvKRNStateNormal, MvKRNBaseState)

MvKRNStateNormal::MvKRNStateNormal() {}

MvKRNStateNormal::MvKRNStateNormal(const MvKRNStateNormal& other) : MvKRNBaseState(other) {}

MvKRNStateNormal& MvKRNStateNormal::operator=(const MvKRNStateNormal& other) {
  MvKRNBaseState::operator=(other);
  return *this;
}

MvKRNStateNormal::~MvKRNStateNormal() {}

bool MvKRNStateNormal::Init() { return true; }

void MvKRNStateNormal::Step(float seconds) {}

void MvKRNStateNormal::Destroy() { MvKRNBaseState::Destroy(); }

void MvKRNStateNormal::Serialize(MvBin& bin) { MvKRNBaseState::Serialize(bin); }

void MvKRNStateNormal::OnEntry() {}

void MvKRNStateNormal::OnExit() {}

// ---- MvKRNStateAttack ------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MvKRNStateAttack, MvKRNBaseState)

MvAudioID MvKRNStateAttack::miOutOfAmmoSFX;

void MvKRNStateAttack::PlayOutOfAmmoSound() {
  if (MvAudioMgrBase* audio = LoadForRunningDevice(miOutOfAmmoSFX, gOutOfAmmoLoaded, "Sounds\\ooammo.wav")) {
    audio->PlayAudio2D(miOutOfAmmoSFX);
  }
}

void MvKRNStateAttack::ReleaseSounds() {
  miOutOfAmmoSFX.Stop();
  // Clearing the record forces a reload on the next play, even if the same device is running
  // again.
  gOutOfAmmoLoaded = LoadedWith();
}

MvKRNStateAttack::MvKRNStateAttack() : targetId(-1) {}

MvKRNStateAttack::MvKRNStateAttack(const MvKRNStateAttack& other) : MvKRNBaseState(other), targetId(other.targetId) {}

MvKRNStateAttack& MvKRNStateAttack::operator=(const MvKRNStateAttack& other) {
  MvKRNBaseState::operator=(other);
  targetId = other.targetId;
  return *this;
}

MvKRNStateAttack::~MvKRNStateAttack() {}

bool MvKRNStateAttack::Init() {
  targetId = -1;
  return true;
}

void MvKRNStateAttack::Destroy() {
  targetId = -1;
  MvKRNBaseState::Destroy();
}

void MvKRNStateAttack::OnEntry() { targetId = -1; }

void MvKRNStateAttack::OnExit() {}

void MvKRNStateAttack::Serialize(MvBin& bin) {
  MvKRNBaseState::Serialize(bin);
  bin << targetId;
  // A negative id read from the file becomes -1, the single no-target value the other members test
  // with < 0.
  if (bin.IsLoading() && targetId < 0) targetId = -1;
}

MvKRNActor* MvKRNStateAttack::GetTarget() const {
  MvObjectMgr* objects = MvObjectMgr::Running();
  // GetTarget does not test IsValid; Step, HandleOutOfRange and Draw test it themselves.
  if (!objects || targetId < 0) return nullptr;
  MvGameObj* object = objects->GetObject(targetId);
  return object ? static_cast<MvKRNActor*>(object->SafeCast(&MvKRNActor::Type)) : nullptr;
}

void MvKRNStateAttack::Step(float seconds) {
  MvKRNActor* target = GetTarget();
  MvKRNActor* attacker = GetActor();
  if (target && target->IsValid() && target->GetHealth() > 0 && attacker && attacker->CanAttack(target) &&
      attacker->CanSee(target)) {
    if (TargetInRange()) {
      HandleInRange();
    } else {
      HandleOutOfRange();
    }
  } else if (attacker) {
    // Only the state changes here; the base step below still runs for this state in the same call.
    attacker->ChangeToState(MvStringT<char>("MvKRNStateNormal"));
  }
  MvBaseState::Step(seconds);
}

bool MvKRNStateAttack::TargetInRange() const {
  MvKRNActor* attacker = GetActor();
  MvKRNActor* target = GetTarget();
  if (!attacker || !target) return false;
  // A range below 1 means melee: range 0.5 tests touching, not a distance of 0.5.
  if (attacker->GetAttackRange() < 1.0f) return attacker->IsTouching(target);
  return (target->Location() - attacker->Location()).Size() <= attacker->GetAttackRange();
}

void MvKRNStateAttack::HandleInRange() {
  MvKRNActor* attacker = GetActor();
  if (!attacker) return;
  attacker->StopPathing();
  // -1 means no target object, the same value HandleOutOfRange passes when it gives up, so the
  // attacker stands while striking.
  attacker->HeadForTargetObj(-1);

  // CanAttackYet uses up the attack timer, so at most one blow is struck per call.
  if (attacker->CanAttackYet()) {
    MvKRNActor* target = GetTarget();
    // A missing target skips the roll and goes to MeleeMiss, which returns at once without a
    // target.
    if (target && MakeToHitRoll(attacker->GetHitProbability(), target->GetArmourClass())) {
      MeleeHit();
    } else {
      MeleeMiss();
    }
    // Retaliation, for melee blows only; a target the blow killed does not
    // answer, nor does one that is no longer in the map, and nobody answers
    // an attacker that died in its own blow.
    target = GetTarget();
    // The weapon is read again after the blow; a ranged attacker is never answered, because the
    // target may not be able to reach it.
    MvKRNWeapon* weapon = attacker->IsValid() ? attacker->GetWeapon(0) : nullptr;
    const bool ranged = weapon && weapon->SafeCast(&MvKRNRangedWeapon::Type);
    if (attacker->IsValid() && target && target->IsValid() && target->GetHealth() > 0 &&
        !target->IsInState(MvStringT<char>("MvKRNStateAttack")) && !ranged) {
      // The target's Attack still refuses when it cannot attack, cannot see, or is already
      // attacking this creature.
      target->Attack(attacker);
    }
  }

  // The attacker may have died in its own blow (a weapon effect that hurt
  // its wielder): nothing more to do for it.
  if (!attacker->IsValid()) return;
  MvKRNWeapon* weapon = attacker->GetWeapon(0);
  // In EquipBestWeapon a ranged weapon whose ammunition is missing scores 0 and cannot beat the
  // start score of 0, so another weapon or the touch weapon is taken.
  if (weapon && weapon->SafeCast(&MvKRNRangedWeapon::Type) && !attacker->HasAmmo()) {
    attacker->EquipBestWeapon();
    // Only an attacker with a player HUD gets the message and the sound; other creatures change
    // weapon silently.
    if (MvKRNPlayerHUD* hud = attacker->GetHUD()
                                  ? static_cast<MvKRNPlayerHUD*>(attacker->GetHUD()->SafeCast(&MvKRNPlayerHUD::Type))
                                  : nullptr) {
      MvKRNPlayerMsg message;
      message.text = "!!! OUT OF AMMO !!!";
      message.colour = MvARGB(200, 255, 0, 0);
      message.time = 5.0f;
      hud->AddMessage(message);
      PlayOutOfAmmoSound();
    }
  }
}

void MvKRNStateAttack::HandleOutOfRange() {
  MvKRNActor* attacker = GetActor();
  if (!attacker) return;
  MvKRNActor* target = GetTarget();
  if (target && target->IsValid() && attacker->CanSee(target)) {
    attacker->HeadForTargetObj(target->GetID());
  } else {
    attacker->ChangeToState(MvStringT<char>("MvKRNStateNormal"));
    attacker->HeadForTargetObj(-1);
  }
}

bool MvKRNStateAttack::MakeToHitRoll(float hitProbability, float armourClass) {
  if (MvKRNActor* attacker = GetActor()) {
    // The weapon fires before the roll, so it fires on misses as well as hits.
    if (MvKRNWeapon* weapon = attacker->GetWeapon(0)) weapon->Fire(GetTarget());
  }
  // Example: hitProbability 3 against armour 10 gives 0.3; armour 0.5 is raised to 1, giving 3,
  // which is capped at 0.9; armour 40 is lowered to 20, giving 0.15.
  const float armour = armourClass < 1.0f ? 1.0f : (armourClass > 20.0f ? 20.0f : armourClass);
  float chance = hitProbability / armour;
  // With these bounds any blow keeps at least a 0.1 chance to hit and at least a 0.1 chance to
  // miss.
  chance = chance < 0.1f ? 0.1f : (chance > 0.9f ? 0.9f : chance);
  return mvRandRangeF(0.0f, 1.0f) <= chance;
}

void MvKRNStateAttack::MeleeHit() {
  MvKRNActor* attacker = GetActor();
  MvKRNActor* target = GetTarget();
  if (!attacker || !target) return;
  MvKRNDamage damage = attacker->GetAttackDMG();
  target->TakeDMG(damage);
  // A killed target is destroyed but stays in the map until collection, so
  // its text and worth can still be read here.
  if (target->GetHealth() <= 0) {
    const MvStringT<char> text = target->GetText();
    if (MvApplication* app = krnApp()) {
      // c_str() can be null, so an empty string is printed instead.
      app->DisplayMsgf("%s killed the %s (%i XP)", attacker->GetName(), text.c_str() ? text.c_str() : "",
                       target->GetXPWorth());
    }
    attacker->TargetKilled(text);
  }
}

void MvKRNStateAttack::MeleeMiss() {
  static MvAudioID missSound;
  static LoadedWith missLoaded;
  MvKRNActor* attacker = GetActor();
  MvKRNActor* target = GetTarget();
  if (!attacker || !target) return;
  if (MvAudioMgrBase* audio = LoadForRunningDevice(missSound, missLoaded, "Sounds\\miss.wav")) {
    audio->PlayAudio3D(missSound, target->Location());
  }
  if (MvApplication* app = krnApp()) app->DisplayMsgf("%s missed!", attacker->GetName());
  MvKRNDamage damage;
  // The default packet still passes through the target's TakeDMG, so its armour and mutator hooks
  // also see a miss.
  target->TakeDMG(damage);
}

void MvKRNStateAttack::Draw(MvRenderBase* const render) {
  MvKRNActor* attacker = GetActor();
  MvKRNActor* target = GetTarget();
  // Rings are drawn only for a player attacker, at height 1 under the target, with radii of 0.75
  // and 0.71 times its x draw scale (a scale of 2 gives 1.5 and 1.42).
  if (render && attacker && attacker->SafeCast(&MvKRNPlayer::Type) && target && target->IsValid()) {
    MvVector centre(target->Location().x, 1.0f, target->Location().z);
    MvPlane plane(MvVector(0.0f, 1.0f, 0.0f), target->Location() + MvVector(0.0f, 1.0f, 0.0f));
    const float width = target->GetDrawScale().x;
    render->Draw3DCircle(&centre, &plane, 0.75f * width, MvARGB(128, 255, 0, 0));
    render->Draw3DCircle(&centre, &plane, 0.71f * width, MvARGB(200, 255, 0, 0));
  }
  // The weapon is drawn even when no rings are drawn.
  MvKRNBaseState::Draw(render);
}
