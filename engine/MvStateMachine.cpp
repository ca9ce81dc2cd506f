/*
 * Keeps a list of states spawned by class name, steps and draws only the current one, and switches
 * between them by name while remembering one previous state. Init rebuilds the list through the
 * virtual AddStates, so subclasses fill it there. Step counts how deeply a state's Step is running
 * in stepDepth; DestroyStates reads that count and, during a step, moves states to retiredStates
 * instead of deleting them. The outermost Step then deletes the retired states once the running
 * state has returned. ChangeToState always calls the old state's OnExit before the new state's
 * OnEntry.
 */
#include "engine/MvStateMachine.h"

#include "core/MvBin.h"

// ---- MvBaseState ---------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MvBaseState, MvObject)

MvBaseState::MvBaseState() : owner(nullptr), timeInState(0.0f) {}

MvBaseState::MvBaseState(const MvBaseState& other)
    : MvObject(other), owner(other.owner), stateName(other.stateName), timeInState(other.timeInState) {}

MvBaseState& MvBaseState::operator=(const MvBaseState& other) {
  MvObject::operator=(other);
  owner = other.owner;
  stateName = other.stateName;
  timeInState = other.timeInState;
  return *this;
}

// Qualified so this class's Destroy runs; by this point any derived part of the object is already
// gone.
MvBaseState::~MvBaseState() { MvBaseState::Destroy(); }

bool MvBaseState::Init() {
  Super::Init();
  timeInState = 0.0f;
  return true;
}

void MvBaseState::Step(float seconds) {
  Super::Step(seconds);
  timeInState += seconds;
}

void MvBaseState::Destroy() { Super::Destroy(); }

void MvBaseState::Serialize(MvBin& bin) { Super::Serialize(bin); }

void MvBaseState::OnEntry() { timeInState = 0.0f; }

void MvBaseState::OnExit() {}

void MvBaseState::Draw(MvRenderBase* const render) {}

// ---- MvStateMachine ------------------------------------------------------------

MV_IMPLEMENT_SPAWNABLE(MvStateMachine, MvObject)

MvStateMachine::MvStateMachine() : currentState(nullptr), previousState(nullptr), stepDepth(0) {}

// Destroy empties the live list; any states still retired from an interrupted step are deleted
// here as well.
MvStateMachine::~MvStateMachine() {
  MvStateMachine::Destroy();
  for (int i = 0; i < retiredStates.GetCount(); ++i) delete retiredStates[i];
  retiredStates.RemoveAll();
}

bool MvStateMachine::Init() {
  DestroyStates();
  AddStates();
  return Super::Init();
}

// Example: a state's Step calls the machine's Init, whose DestroyStates sees stepDepth 1 and only
// retires the states. The state's own object stays valid until Step returns, stepDepth falls to 0
// and the retired states are deleted below.
void MvStateMachine::Step(float seconds) {
  Super::Step(seconds);
  if (!currentState) return;
  ++stepDepth;
  currentState->Step(seconds);
  --stepDepth;
  // A nested Step of the same machine raises stepDepth to 2, so only the outermost call frees the
  // retired states.
  if (stepDepth == 0) {
    for (int i = 0; i < retiredStates.GetCount(); ++i) delete retiredStates[i];
    retiredStates.RemoveAll();
  }
}

void MvStateMachine::Destroy() {
  DestroyStates();
  Super::Destroy();
}

void MvStateMachine::Serialize(MvBin& bin) { Super::Serialize(bin); }

void MvStateMachine::AddStates() {}

void MvStateMachine::Draw(MvRenderBase* const render) {
  if (currentState) currentState->Draw(render);
}

void MvStateMachine::AddState(const MvStringT<char>& className) {
  if (className.GetLength() == 0) return;
  // Null for an unknown class name or for a class that is not an MvBaseState, so nothing is
  // appended.
  MvBaseState* state = SpawnAs<MvBaseState>(ClassRegistry(), className.c_str());
  if (!state) return;
  state->SetOwner(this);
  // The state is named after its class, so ChangeToState and GetState look states up by their
  // class name.
  state->SetName(className);
  state->Init();
  states.Add(state);
}

void MvStateMachine::ChangeToState(const MvStringT<char>& stateName) {
  if (MvBaseState* state = GetState(stateName)) ChangeToState(state);
}

void MvStateMachine::ChangeToState(MvBaseState* state) {
  if (!state) return;
  if (currentState) currentState->OnExit();
  previousState = currentState;
  currentState = state;
  currentState->OnEntry();
}

// Example: after A then B, this call makes A current and B previous; calling it again returns to
// B.
void MvStateMachine::ChangeToPreviousState() {
  if (!previousState || !currentState) return;
  currentState->OnExit();
  MvBaseState* const leaving = currentState;
  currentState = previousState;
  previousState = leaving;
  currentState->OnEntry();
}

bool MvStateMachine::IsInState(const MvStringT<char>& stateName) const {
  return currentState && currentState->GetStateName() == stateName;
}

bool MvStateMachine::WasInState(const MvStringT<char>& stateName) const {
  return previousState && previousState->GetStateName() == stateName;
}

MvBaseState* MvStateMachine::GetState(const MvStringT<char>& stateName) const {
  for (int i = 0; i < states.GetCount(); ++i) {
    if (states[i]->GetStateName() == stateName) return states[i];
  }
  return nullptr;
}

bool MvStateMachine::HasState(const MvStringT<char>& stateName) const { return GetState(stateName) != nullptr; }

float MvStateMachine::TimeInCurrState() const { return currentState ? currentState->GetTimeInState() : 0.0f; }

// Both pointers are cleared before the states are deleted or retired, so the machine keeps no
// pointer to a freed state.
void MvStateMachine::DestroyStates() {
  currentState = nullptr;
  previousState = nullptr;
  for (int i = 0; i < states.GetCount(); ++i) {
    if (stepDepth > 0) {
      retiredStates.Add(states[i]);
    } else {
      delete states[i];
    }
  }
  states.RemoveAll();
}
