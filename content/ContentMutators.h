// The timed effects of the dungeon: flight, one-shot healing, poison,
// weakness to one damage edge, removal of other effects, and speed. They
// are made only by name through a creature's mutator command ("Poison(0.5)"
// makes MUTPoison with the parameter 0.5).
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvAudio.h"
#include "engine/MvClassFactory.h"
#include "game/world/MvKRNMutator.h"

class MvBillboard;
class MvBin;
class MvKRNActor;
class MvKRNDamage;
class MvRenderBase;
class MvVector;

// Flight for 60 seconds: the creature bobs above the floor at height 128
// and takes half damage from melee blows of walking creatures. The flap
// phase is kept in the object's general field.
class MUTFlying : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTFlying, MvKRNMutator)

  MUTFlying();
  ~MUTFlying() override;

  // Duration 60; true.
  bool Init() override;
  void Step(float dt) override;
  // Refused for no creature or one already flying under this exact name.
  bool Apply(MvKRNActor* actor) override;
  // Puts the creature back on its feet and stops it.
  void Remove() override;
  void OwnerTakeDMG(MvKRNDamage& damage) override;
  // Flight shows no mark over the creature.
  bool DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) override;

  float GetFlapPhase() const;

  // Bob height in world units and phase advance per second.
  static float mfFlapMag;
  static float mfFlapSpeed;

protected:
  void SetFlapPhase(float phase);
};

// Heals its creature once by the amount (10, or the integer parameter)
// and takes itself off at once.
class MUTHeal : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTHeal, MvKRNMutator)

  MUTHeal();
  ~MUTHeal() override;

  bool Apply(MvKRNActor* actor) override;

  float GetAmount() const { return amount; }

protected:
  void ParseSpawnParams() override;

  float amount;
};

// Poison for 60 seconds: damage accumulates at the rate per second and
// strikes once both more than a second and more than one point have
// gathered. A second poison only raises the rate of the first. The tick
// timer is kept in the object's general field.
class MUTPoison : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTPoison, MvKRNMutator)

  MUTPoison();
  ~MUTPoison() override;

  // The mutator part, then damage per second and accumulated damage.
  void Serialize(MvBin& bin) override;
  // Duration 60; true.
  bool Init() override;
  void Step(float dt) override;
  bool Apply(MvKRNActor* actor) override;
  void Remove() override;
  // Poison packets show green.
  void OwnerTakeDMG(MvKRNDamage& damage) override;
  void DrawIcon(MvRenderBase* const render, float x, float y, float w, float h) override;
  // Drawn whether public or not.
  bool DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) override;

  float GetDmgPerSecond() const { return dmgPerSecond; }
  // Non-finite rates become the default 0.1; the rate is kept in 0 .. 1e6.
  void SetDmgPerSecond(float rate);
  float GetAccumulated() const { return accumulated; }
  float GetTickTimer() const;

  // The poisoned sound; no sound until first used.
  static MvAudioID ApplySFX;

protected:
  // Accumulated 0, rate 0.1 or the decimal parameter.
  void ParseSpawnParams() override;
  void SetTickTimer(float seconds);

  float dmgPerSecond;
  float accumulated;
};

// Weakness to one damage edge (the parameter): packets of that edge hit
// twice as hard, and from the first such hit the creature shows it.
class MUTProne : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTProne, MvKRNMutator)

  MUTProne();
  ~MUTProne() override;

  // The edge first, then the mutator part.
  void Serialize(MvBin& bin) override;
  void OwnerTakeDMG(MvKRNDamage& damage) override;
  // The edge's icon under the prone icon; no duration.
  void DrawIcon(MvRenderBase* const render, float x, float y, float w, float h) override;
  bool DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size) override;

  const MvStringT<char>& GetEdge() const { return edge; }

protected:
  void ParseSpawnParams() override;

  MvStringT<char> edge;
  int32_t edgeIcon;
};

// Removes the creature's mutators named by the parameter (exactly, or by
// name without parameters when it holds a "*"), then itself.
class MUTRemove : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTRemove, MvKRNMutator)

  MUTRemove();
  ~MUTRemove() override;

  // The mutator part, then the target.
  void Serialize(MvBin& bin) override;
  bool Apply(MvKRNActor* actor) override;

  const MvStringT<char>& GetTarget() const { return target; }

protected:
  void ParseSpawnParams() override;

  MvStringT<char> target;
};

// Speed: the creature's ground speed rises by the bonus while it lasts.
class MUTSpeed : public MvKRNMutator {
  MV_DECLARE_SPAWNABLE(MUTSpeed, MvKRNMutator)

  MUTSpeed();
  ~MUTSpeed() override;

  bool Apply(MvKRNActor* actor) override;
  void Remove() override;

  float GetBonus() const { return bonus; }

protected:
  float bonus;
};
