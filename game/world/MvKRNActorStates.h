// The two states of a creature: normal (it walks wherever its path target
// and target object lead it; the walking itself is the creature's Step) and
// attack (it pursues and strikes one target creature). Both draw the
// creature's current weapon.
#pragma once

#include <cstdint>

#include "engine/MvAudio.h"
#include "engine/MvStateMachine.h"

class MvBin;
class MvKRNActor;
class MvRenderBase;

class MvKRNBaseState : public MvBaseState {
  MV_DECLARE_SPAWNABLE(MvKRNBaseState, MvBaseState)

  MvKRNBaseState();
  MvKRNBaseState(const MvKRNBaseState& other);
  MvKRNBaseState& operator=(const MvKRNBaseState& other);
  ~MvKRNBaseState() override;

  // The base state's form only.
  void Serialize(MvBin& bin) override;
  // The owner's current weapon, when the owner is a creature that has one.
  void Draw(MvRenderBase* const render) override;

protected:
  // The owner as a creature, or null.
  MvKRNActor* GetActor() const;
};

class MvKRNStateNormal : public MvKRNBaseState {
  MV_DECLARE_SPAWNABLE(MvKRNStateNormal, MvKRNBaseState)

  MvKRNStateNormal();
  MvKRNStateNormal(const MvKRNStateNormal& other);
  MvKRNStateNormal& operator=(const MvKRNStateNormal& other);
  ~MvKRNStateNormal() override;

  // True.
  bool Init() override;
  // Nothing: the creature walks in its own Step, and the time in state is
  // not advanced.
  void Step(float seconds) override;
  void Destroy() override;
  void Serialize(MvBin& bin) override;
  void OnEntry() override;
  void OnExit() override;
};

class MvKRNStateAttack : public MvKRNBaseState {
  MV_DECLARE_SPAWNABLE(MvKRNStateAttack, MvKRNBaseState)

  // No target.
  MvKRNStateAttack();
  MvKRNStateAttack(const MvKRNStateAttack& other);
  MvKRNStateAttack& operator=(const MvKRNStateAttack& other);
  ~MvKRNStateAttack() override;

  // No target; true.
  bool Init() override;
  // Fights while the target is alive, valid, attackable and seen: one
  // exchange when in range, else heads for it; otherwise back to normal.
  // Then the base state's step.
  void Step(float seconds) override;
  // No target.
  void Destroy() override;
  // The base state's form, then the target id (int32).
  void Serialize(MvBin& bin) override;
  // No target: Attack sets it after the change.
  void OnEntry() override;
  void OnExit() override;
  // For the player, two rings around the target; then the weapon.
  void Draw(MvRenderBase* const render) override;

  int GetTargetID() const { return targetId; }
  void SetTargetID(int id) { targetId = id; }

  // The out-of-ammunition sound of the running audio device; see
  // PlayOutOfAmmoSound.
  static MvAudioID miOutOfAmmoSFX;
  // Plays the out-of-ammunition sound in 2D: for the attack's change of a
  // dry ranged weapon and for a ranged weapon that cannot be equipped for
  // want of ammunition. The handle is loaded the first time it is needed,
  // and again when the running audio device is not the one it was loaded
  // with: a sound id names a sound of the device that made it only.
  // Nothing without an audio device.
  static void PlayOutOfAmmoSound();
  // Releases the handle with the running device (the game's end, while the
  // device still runs).
  static void ReleaseSounds();

protected:
  // The object with the target id when it is a creature, else null.
  MvKRNActor* GetTarget() const;
  // Melee (range below 1): touching; ranged: distance at most the range.
  bool TargetInRange() const;
  // One attack exchange: blow when the timer allows, retaliation, and a
  // change of weapon when a ranged one has run dry.
  void HandleInRange();
  // Heads for a seen target; otherwise back to normal with no target.
  void HandleOutOfRange();
  // The attacker's blow goes to the target; a kill is announced.
  void MeleeHit();
  // The miss sound and message, and an empty packet to the target.
  void MeleeMiss();
  // Fires the weapon, then rolls against hitProbability / armourClass
  // (armour 1 .. 20, chance 0.1 .. 0.9).
  bool MakeToHitRoll(float hitProbability, float armourClass);

  int32_t targetId;
};
