// State machine and base state: adding states by class name, switching,
// going back, time in state, stepping and drawing only the current state,
// and rebuilding or destroying the states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "core/MvBin.h"
#include "engine/MvStateMachine.h"

namespace {

// A state that counts what the machine does to it.
class StateTestAlpha : public MvBaseState {
  MV_DECLARE_SPAWNABLE(StateTestAlpha, MvBaseState)

  StateTestAlpha() { ++live; }
  ~StateTestAlpha() override { --live; }
  // Counts the call, then defers to the base Init so the base bookkeeping still runs; the last
  // test shows that Init zeroes the time in state.
  bool Init() override {
    ++inits;
    return Super::Init();
  }
  void OnEntry() override {
    ++entries;
    Super::OnEntry();
  }
  void OnExit() override {
    ++exits;
    Super::OnExit();
  }
  // Only counts; render is never dereferenced, which is why the tests pass nullptr.
  void Draw(MvRenderBase* const render) override { ++draws; }

  int inits = 0;
  int entries = 0;
  int exits = 0;
  int draws = 0;
  static int live;
};
int StateTestAlpha::live = 0;
MV_IMPLEMENT_SPAWNABLE(StateTestAlpha, MvBaseState)

class StateTestBeta : public StateTestAlpha {
  // Deriving from StateTestAlpha gives Beta the same counters, so the helpers below can cast
  // either state to StateTestAlpha.
  MV_DECLARE_SPAWNABLE(StateTestBeta, StateTestAlpha)
};
MV_IMPLEMENT_SPAWNABLE(StateTestBeta, StateTestAlpha)

class TwoStateMachine : public MvStateMachine {
public:
  void AddStates() override {
    AddState("StateTestAlpha");
    AddState("StateTestBeta");
  }

  // The static_cast is sound only because every state that AddStates registers is a StateTestAlpha
  // or derives from it.
  StateTestAlpha* Alpha() const { return static_cast<StateTestAlpha*>(GetState("StateTestAlpha")); }
  StateTestAlpha* Beta() const { return static_cast<StateTestAlpha*>(GetState("StateTestBeta")); }
  StateTestAlpha* Current() const { return static_cast<StateTestAlpha*>(GetCurrentState()); }
  // previousState and states are members of MvStateMachine that only a derived class can reach;
  // these helpers expose them to the tests.
  MvBaseState* Previous() const { return previousState; }
  int NumStates() const { return states.GetCount(); }
  // Takes a state pointer rather than a name, so a test can pass nullptr.
  void SwitchTo(MvBaseState* state) { ChangeToState(state); }
  bool Has(const char* name) const { return HasState(name); }
};

class StateMachine : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    // An ASSERT in SetUp stops the test at once; every test below starts with both states built
    // and none current.
    ASSERT_TRUE(machine.Init());
    ASSERT_NE(nullptr, machine.Alpha());
    ASSERT_NE(nullptr, machine.Beta());
  }

  TwoStateMachine machine;
};

// After Init there are two states, each owned by the machine, named after its class, with Init
// called once and OnEntry not yet called.
TEST_F(StateMachine, AddStatesMakesOwnedNamedInitialisedStates) {
  EXPECT_EQ(2, machine.NumStates());
  EXPECT_EQ(2, StateTestAlpha::live);
  EXPECT_EQ(&machine, machine.Alpha()->GetOwner());
  EXPECT_STREQ("StateTestBeta", machine.Beta()->GetStateName().c_str());
  EXPECT_STREQ("StateTestBeta", machine.Beta()->GetName());
  EXPECT_TRUE(machine.Beta()->IsAExactly(StateTestBeta::Type));
  EXPECT_EQ(1, machine.Alpha()->inits);
  EXPECT_EQ(0, machine.Alpha()->entries);
  EXPECT_TRUE(machine.Has("StateTestAlpha"));
  // Name lookup is case sensitive: a lower-case first letter finds nothing.
  EXPECT_FALSE(machine.Has("stateTestAlpha"));
  // No state is current after Init.
  EXPECT_EQ(nullptr, machine.GetCurrentState());
  EXPECT_FALSE(machine.IsInState("StateTestAlpha"));
  EXPECT_EQ(0.0f, machine.TimeInCurrState());
}

// Trace: entering Alpha gives Alpha 1 entry. Switching to Beta gives Alpha 1 exit and Beta 1
// entry. Going back gives Beta 1 exit and Alpha 2 entries. Going back again gives Alpha 2 exits
// and Beta 2 entries, so current and previous swap at each step.
TEST_F(StateMachine, ChangeAndGoBack) {
  StateTestAlpha* alpha = machine.Alpha();
  StateTestAlpha* beta = machine.Beta();
  machine.ChangeToState("StateTestAlpha");
  EXPECT_TRUE(machine.IsInState("StateTestAlpha"));
  // The first switch leaves no previous state, so nothing was "in" Alpha before.
  EXPECT_FALSE(machine.WasInState("StateTestAlpha"));
  EXPECT_EQ(nullptr, machine.Previous());

  machine.ChangeToState("StateTestBeta");
  EXPECT_EQ(beta, machine.Current());
  EXPECT_EQ(alpha, machine.Previous());
  EXPECT_TRUE(machine.WasInState("StateTestAlpha"));
  EXPECT_EQ(1, alpha->exits);

  machine.ChangeToPreviousState();
  EXPECT_EQ(alpha, machine.Current());
  EXPECT_EQ(beta, machine.Previous());
  EXPECT_EQ(1, beta->exits);
  EXPECT_EQ(2, alpha->entries);
  EXPECT_EQ(1, beta->entries);

  machine.ChangeToPreviousState();
  EXPECT_EQ(beta, machine.Current());
  EXPECT_EQ(alpha, machine.Previous());
  EXPECT_EQ(2, alpha->exits);
  EXPECT_EQ(2, beta->entries);
}

TEST_F(StateMachine, TimeInStateRestartsOnEntry) {
  machine.ChangeToState("StateTestAlpha");
  machine.Step(0.1f);
  machine.Step(0.1f);
  machine.Step(0.05f);
  // The steps add up: 0.1 + 0.1 + 0.05 = 0.25.
  EXPECT_FLOAT_EQ(0.25f, machine.TimeInCurrState());

  machine.ChangeToState("StateTestBeta");
  EXPECT_EQ(0.0f, machine.TimeInCurrState());
  machine.Step(0.5f);
  EXPECT_FLOAT_EQ(0.5f, machine.TimeInCurrState());
  // Alpha keeps its 0.25 because the 0.5 step reached only Beta.
  EXPECT_FLOAT_EQ(0.25f, machine.Alpha()->GetTimeInState());  // only the current state steps

  machine.ChangeToPreviousState();
  // Re-entering Alpha starts it at 0 again, not at the 0.25 it held when it was left.
  EXPECT_EQ(0.0f, machine.TimeInCurrState());
  EXPECT_FLOAT_EQ(0.5f, machine.Beta()->GetTimeInState());
}

TEST_F(StateMachine, SwitchesThatChangeNothing) {
  // Going back needs a current and a previous state.
  machine.ChangeToPreviousState();
  EXPECT_EQ(nullptr, machine.GetCurrentState());
  machine.ChangeToState("StateTestAlpha");
  machine.ChangeToPreviousState();
  // With no previous state, going back keeps Alpha current and does not call OnExit.
  EXPECT_EQ(machine.Alpha(), machine.Current());
  EXPECT_EQ(0, machine.Alpha()->exits);

  // Unknown names, wrong case and a null state are ignored.
  machine.ChangeToState("StateTestGamma");
  machine.ChangeToState("statetestbeta");
  machine.ChangeToState("");
  machine.SwitchTo(nullptr);
  EXPECT_EQ(machine.Alpha(), machine.Current());
  // The ignored switches record nothing, so the previous state is still null.
  EXPECT_EQ(nullptr, machine.Previous());
  EXPECT_EQ(0, machine.Alpha()->exits);
  EXPECT_EQ(1, machine.Alpha()->entries);
}

// Switching to the current state is a full exit and entry: Alpha records itself as previous, and
// the 1.0 s it had run is reset to 0.
TEST_F(StateMachine, SwitchingToTheCurrentStateReentersIt) {
  machine.ChangeToState("StateTestAlpha");
  machine.Step(1.0f);
  machine.ChangeToState("StateTestAlpha");
  EXPECT_EQ(1, machine.Alpha()->exits);
  EXPECT_EQ(2, machine.Alpha()->entries);
  EXPECT_EQ(machine.Alpha(), machine.Previous());
  EXPECT_TRUE(machine.WasInState("StateTestAlpha"));
  EXPECT_EQ(0.0f, machine.TimeInCurrState());
}

TEST_F(StateMachine, DrawReachesOnlyTheCurrentState) {
  // With no current state, Draw reaches no state.
  machine.Draw(nullptr);
  EXPECT_EQ(0, machine.Alpha()->draws);
  machine.ChangeToState("StateTestBeta");
  machine.Draw(nullptr);
  machine.Draw(nullptr);
  EXPECT_EQ(0, machine.Alpha()->draws);
  EXPECT_EQ(2, machine.Beta()->draws);
}

// Three names that yield no state: an empty name, an unregistered name, and a registered class
// that is not a state. Only the last one logs a warning.
TEST_F(StateMachine, AddStateSkipsWhatIsNotAState) {
  machine.AddState("");
  machine.AddState("StateTestGamma");
  machine.AddState("MvStateMachine");
  EXPECT_EQ(2, machine.NumStates());
  EXPECT_EQ(2, StateTestAlpha::live);
  EXPECT_EQ(std::vector<std::string>{"WARNING: Spawned class MvStateMachine is not a MvBaseState"}, LogLines());

  // A repeated name is added, but lookups find the first.
  StateTestAlpha* first = machine.Alpha();
  // A duplicate name raises the count to 3, yet GetState and ChangeToState still resolve to the
  // state registered first.
  machine.AddState("StateTestAlpha");
  EXPECT_EQ(3, machine.NumStates());
  EXPECT_EQ(first, machine.Alpha());
  machine.ChangeToState("StateTestAlpha");
  EXPECT_EQ(first, machine.Current());
}

// Init drops the extra third state: live falls from 3 to 2, so the old states are deleted before
// new ones are built.
TEST_F(StateMachine, InitRebuildsAndDestroyDeletesTheStates) {
  machine.ChangeToState("StateTestAlpha");
  machine.ChangeToState("StateTestBeta");
  machine.AddState("StateTestAlpha");
  EXPECT_EQ(3, StateTestAlpha::live);

  ASSERT_TRUE(machine.Init());
  EXPECT_EQ(2, StateTestAlpha::live);
  EXPECT_EQ(2, machine.NumStates());
  EXPECT_EQ(nullptr, machine.GetCurrentState());
  EXPECT_EQ(nullptr, machine.Previous());
  EXPECT_EQ(0, machine.Alpha()->entries);  // fresh states

  machine.ChangeToState("StateTestAlpha");
  machine.Destroy();
  EXPECT_EQ(0, StateTestAlpha::live);
  EXPECT_EQ(0, machine.NumStates());
  EXPECT_EQ(nullptr, machine.GetCurrentState());
  // After Destroy the machine reports itself invalid as well as empty.
  EXPECT_FALSE(machine.IsValid());
  machine.Destroy();  // a second Destroy is harmless
  EXPECT_EQ(0, StateTestAlpha::live);
}

// The machine's bytes are compared with those of a plain MvObject of the same name. Equal bytes
// show that the current state and the state list add nothing to the saved data.
TEST_F(StateMachine, StatesAreNotSaved) {
  machine.ChangeToState("StateTestAlpha");
  machine.SetName("Saved");
  {
    // The bin lives in its own block so that it is closed and written before ReadFile reads it.
    MvBin bin(MvStringT<char>("machine.bin"));
    ASSERT_TRUE(bin.IsValid());
    machine.Serialize(bin);
  }
  MvObject plain;
  plain.SetName("Saved");
  {
    MvBin bin(MvStringT<char>("object.bin"));
    ASSERT_TRUE(bin.IsValid());
    plain.Serialize(bin);
  }
  // The non-empty check keeps the comparison below from passing on two empty files.
  EXPECT_FALSE(ReadFile("object.bin").empty());
  EXPECT_EQ(ReadFile("object.bin"), ReadFile("machine.bin"));
}

// Uses no fixture: a lone base state with a stand-alone owner. Time is 0.5 + 0.25 = 0.75. A copy
// keeps the owner, name and time; OnEntry and Init reset the time to 0; assignment copies the time
// back.
TEST(StateBase, StepAddsTimeAndCopiesKeepOwnerNameAndTime) {
  MvStateMachine owner;
  MvBaseState state;
  EXPECT_TRUE(state.Init());
  state.SetOwner(&owner);
  state.SetName("Waiting");
  state.Step(0.5f);
  state.Step(0.25f);
  EXPECT_FLOAT_EQ(0.75f, state.GetTimeInState());

  MvBaseState copy(state);
  EXPECT_EQ(&owner, copy.GetOwner());
  EXPECT_STREQ("Waiting", copy.GetStateName().c_str());
  EXPECT_FLOAT_EQ(0.75f, copy.GetTimeInState());
  copy.OnEntry();
  EXPECT_EQ(0.0f, copy.GetTimeInState());
  copy = state;
  EXPECT_FLOAT_EQ(0.75f, copy.GetTimeInState());
  EXPECT_TRUE(copy.Init());
  EXPECT_EQ(0.0f, copy.GetTimeInState());
}

}  // namespace
