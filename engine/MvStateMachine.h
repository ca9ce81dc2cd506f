// Named states: MvStateMachine holds a list of states, each an object of a
// class derived from MvBaseState created by class name, steps and draws
// only the current one, and switches between them by name, remembering the
// previous state so that it can go back. The application, every game
// object and the creatures are state machines.
#pragma once

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvObject.h"
#include "engine/MvClassFactory.h"

class MvRenderBase;
class MvStateMachine;

class MvBaseState : public MvObject {
  MV_DECLARE_SPAWNABLE(MvBaseState, MvObject)

  // No owner, no name, time in state 0.
  MvBaseState();
  // Copy owner, name and time in state.
  MvBaseState(const MvBaseState& other);
  MvBaseState& operator=(const MvBaseState& other);
  ~MvBaseState() override;

  // MvObject::Init, time in state 0; true.
  bool Init() override;
  // MvObject::Step, then time in state += seconds.
  void Step(float seconds) override;
  void Destroy() override;
  // The MvObject part only.
  void Serialize(MvBin& bin) override;

  // Entering restarts the time in state.
  virtual void OnEntry();
  // Does nothing.
  virtual void OnExit();
  // Does nothing.
  virtual void Draw(MvRenderBase* const render);

  void SetOwner(MvStateMachine* machine) { owner = machine; }
  MvStateMachine* GetOwner() const { return owner; }
  // The name by which the machine finds the state (the object name given
  // by Spawn stays as it is).
  void SetName(const MvStringT<char>& newName) { stateName = newName; }
  const MvStringT<char>& GetStateName() const { return stateName; }
  // Seconds since the state was last entered.
  float GetTimeInState() const { return timeInState; }

protected:
  MvStateMachine* owner;  // not owned
  MvStringT<char> stateName;
  float timeInState;
};

class MvStateMachine : public MvObject {
  MV_DECLARE_SPAWNABLE(MvStateMachine, MvObject)

  // No states, none current.
  MvStateMachine();
  // The machine owns its states: a copy would delete them twice.
  MvStateMachine(const MvStateMachine&) = delete;
  MvStateMachine& operator=(const MvStateMachine&) = delete;
  ~MvStateMachine() override;

  // DestroyStates, AddStates, then MvObject::Init's result. No state is
  // current afterwards.
  bool Init() override;
  // MvObject::Step, then the current state's Step.
  void Step(float seconds) override;
  // DestroyStates, then MvObject::Destroy.
  void Destroy() override;
  // The MvObject part only: states are not saved.
  void Serialize(MvBin& bin) override;

  // Adds the machine's states with AddState; nothing in this class.
  virtual void AddStates();
  // The current state's Draw, when there is one.
  virtual void Draw(MvRenderBase* const render);

  // Spawns a state of the class className, owned by this machine and named
  // after the class, Inits it and appends it. An empty name, a class that
  // cannot be spawned or one that is not a state adds nothing. Neither the
  // class nor a repeated name is tested otherwise: a second state of a name
  // is added but never found, as lookups take the first.
  void AddState(const MvStringT<char>& className);

  // Switches to the first state of that name (case-sensitive): the current
  // state's OnExit, the current becomes the previous, the named state's
  // OnEntry. A name not in the list changes nothing. Switching to the
  // current state makes it its own previous state.
  void ChangeToState(const MvStringT<char>& stateName);
  // With both a previous and a current state: the current's OnExit, the two
  // are exchanged, the new current's OnEntry. Otherwise nothing.
  void ChangeToPreviousState();

  // A current (previous) state exists and has that name.
  bool IsInState(const MvStringT<char>& stateName) const;
  bool WasInState(const MvStringT<char>& stateName) const;

  // The first state of that name, or null.
  MvBaseState* GetState(const MvStringT<char>& stateName) const;
  MvBaseState* GetCurrentState() const { return currentState; }
  // The current state's time in state; 0 without a current state.
  float TimeInCurrState() const;

protected:
  // Switches to the given state as ChangeToState by name does; null does
  // nothing.
  void ChangeToState(MvBaseState* state);
  bool HasState(const MvStringT<char>& stateName) const;
  // Forgets the current and previous state, deletes every state and empties
  // the list. While a state is being stepped the states are only set aside
  // and deleted when that step has returned, so that a machine destroyed
  // from inside its running state's Step does not free that state under it.
  void DestroyStates();

  MvBaseState* currentState;
  MvBaseState* previousState;
  TDArray<MvBaseState*> states;  // owned, in the order added
  TDArray<MvBaseState*> retiredStates;  // owned, deleted after the running step
  int stepDepth;                        // nesting of running state steps
};
