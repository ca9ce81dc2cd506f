// A game library in miniature for the class factory tests: loading it
// registers one state class from its static initialisers. Its states count
// time twice as fast, so a test can tell that the module's code runs.
#include "engine/MvStateMachine.h"

class MvModuleState : public MvBaseState {
  MV_DECLARE_SPAWNABLE(MvModuleState, MvBaseState)

  void Step(float seconds) override { Super::Step(2.0f * seconds); }
};

MV_IMPLEMENT_SPAWNABLE(MvModuleState, MvBaseState)
