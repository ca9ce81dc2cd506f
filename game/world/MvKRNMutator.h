// Timed or permanent effects attached to one creature.
//
// A mutator is created from a mutator command: a name alone ("Poison") or a
// name followed by "(", parameters separated by "," and ")" (such as
// "Remove(*MUTFlying)"). The command creates the class "MUT" + name; the
// mutator's object name is "MUT" + the whole command. It is a world object
// of the map (so it is saved with the game), not drawn by the map. The
// creature keeps the ids of its mutators (MvKRNActor) and asks them before
// a new one is applied, when it takes damage and when it attacks.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvVector.h"
#include "engine/MvGameObj.h"

class MvBillboard;
class MvBin;
class MvKRNActor;
class MvKRNDamage;
class MvRenderBase;

class MvKRNMutator : public MvGameObj {
  MV_DECLARE_SPAWNABLE(MvKRNMutator, MvGameObj)

  // Duration 10 seconds, not attached (-1), no parameters, no icon, not
  // public.
  MvKRNMutator();
  ~MvKRNMutator() override;

  // A timed mutator (duration above 0) counts down and removes itself when
  // its time is up; then the game-object step. -1 (permanent) and exactly 0
  // never count down.
  void Step(float dt) override;
  // Empties the spawn parameters, then the game-object part.
  void Destroy() override;
  // The game-object part, duration, mutated id, spawn parameters.
  void Serialize(MvBin& bin) override;

  // ---- Virtual operations added, in this order ------------------------------
  // Attaches the mutator to the actor (removing it first from a creature it
  // is attached to): the actor records it and becomes its owner. True.
  // Derived classes apply their effect and call this.
  virtual bool Apply(MvKRNActor* actor);
  // Detaches the mutator from its creature (the mutated id becomes -1) and
  // destroys it. Derived classes undo their effect first.
  virtual void Remove();
  // Hooks called while the creature takes a packet and while it builds its
  // blow; nothing here.
  virtual void OwnerTakeDMG(MvKRNDamage& damage);
  virtual void OwnerAttacks(MvKRNActor* target, bool touch, MvKRNDamage& damage);
  // Asked before another command is applied to the creature; a derived
  // class vetoes with false. True here.
  virtual bool CanApplyOther(const MvStringT<char>& command);
  // The heads-up icon with the whole seconds left in its lower right
  // corner.
  virtual void DrawIcon(MvRenderBase* const render, float x, float y, float w, float h);
  // Public mutators draw their mark through the creature's billboard; false
  // for the others.
  virtual bool DrawBillboard(MvRenderBase* render, MvBillboard& billboard, const MvVector& position, float size);

protected:
  // Called after the spawn parameters were filled; nothing here.
  virtual void ParseSpawnParams();
  // The whole seconds left, one font size up, when above 0.
  virtual void DrawDuration(MvRenderBase* const render, float x, float y);
  // The duration truncated toward zero.
  virtual int GetDurationSECs();

public:
  // The creature this mutator is attached to, looked up by id in the running
  // map on every call (a kept pointer could outlive the creature); null
  // when there is none.
  MvKRNActor* GetMutated() const;
  void SetMutated(int actorId) { mutatedId = actorId; }
  int GetMutatedID() const { return mutatedId; }

  // Splits the parameter text at every "," (nothing trimmed, empty parts
  // kept) into the spawn parameters, then ParseSpawnParams.
  void ParseCmdLine(MvStringT<char>& params);
  const TDArray<MvStringT<char>>& GetSpawnParams() const { return spawnParams; }
  void ClearSpawnParams() { spawnParams.RemoveAll(); }

  float GetDuration() const { return duration; }
  float SetDuration(float seconds) {
    duration = seconds;
    return duration;
  }
  bool IsPublic() const { return isPublic; }

protected:
  float duration;
  int32_t mutatedId;
  TDArray<MvStringT<char>> spawnParams;
  int32_t iconEffector;
  bool isPublic;
};
