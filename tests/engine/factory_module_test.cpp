// A library loaded after start-up registers its classes from its static
// initialisers, and they spawn and run like the engine's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvClassFactory.h"
#include "engine/MvStateMachine.h"
#include "platform/win32/win32_library.h"

namespace {

class ModuleMachine : public MvStateMachine {
public:
  void AddStates() override { AddState("MvModuleState"); }
};

class FactoryModule : public TempLogFixture {};

TEST_F(FactoryModule, LibraryLoadedLaterRegistersItsClass) {
  EXPECT_EQ(nullptr, ClassRegistry().Spawn("MvModuleState"));

  GIsDebug = true;
  HMODULE module = LoadLibraryA(MV_ENGINE_TEST_MODULE_DIR "\\MvEngineTestModule.dll");
  ASSERT_NE(nullptr, module) << w32LastLibraryError();
  const std::vector<std::string> lines = LogLines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "SUCCESS: Registered MvModuleState"));

  MvBaseState* state = SpawnAs<MvBaseState>(ClassRegistry(), "MvModuleState");
  ASSERT_NE(nullptr, state);
  EXPECT_STREQ("MvModuleState", state->GetName());
  EXPECT_FALSE(state->IsAExactly(MvBaseState::Type));
  state->Step(0.5f);  // the module's Step counts double
  EXPECT_FLOAT_EQ(1.0f, state->GetTimeInState());
  delete state;

  // Not a state machine: refused and deleted.
  EXPECT_EQ(nullptr, SpawnAs<MvStateMachine>(ClassRegistry(), "MvModuleState"));

  ModuleMachine machine;
  ASSERT_TRUE(machine.Init());
  machine.ChangeToState("MvModuleState");
  ASSERT_TRUE(machine.IsInState("MvModuleState"));
  machine.Step(0.25f);
  EXPECT_FLOAT_EQ(0.5f, machine.TimeInCurrState());
}

}  // namespace
