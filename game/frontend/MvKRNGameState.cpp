/*
 * Supplies the base game state's do-nothing hooks and the helpers that states use to build screens
 * and drive input. KRNAsGame checks the machine's type before it casts. The screen helpers spawn
 * nothing when no game, HUD or parent is there. Each control they make is initialised and
 * configured first, and only then attached to its parent. KRNControllerInput clamps the step time
 * before the active controller processes it.
 */
#include "game/frontend/MvKRNGameState.h"

#include "containers/mvValue.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIControl.h"
#include "engine/ui/MvUIButtons.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameState, MvBaseState)

MvKRNGameState::MvKRNGameState() {}

MvKRNGameState::~MvKRNGameState() { MvBaseState::Destroy(); }

void MvKRNGameState::Serialize(MvBin& bin) { MvBaseState::Serialize(bin); }

void MvKRNGameState::DrawHUD(MvRenderBase* const) {}

bool MvKRNGameState::LeftClick() { return false; }

bool MvKRNGameState::RightClick() { return false; }

MvGame* KRNAsGame(MvStateMachine* machine) {
  return machine && machine->IsA(MvGame::Type) ? static_cast<MvGame*>(machine) : nullptr;
}

MvUIControl* KRNAddScreenRoot(MvStateMachine* owner, const char* id, bool active) {
  MvGame* game = KRNAsGame(owner);
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  MvUIControl* root = hud ? Engine().Spawn<MvUIControl>("MvUIControl") : nullptr;
  // A null HUD stops this before the spawn, so no control is made that nothing would hold.
  if (!root) return nullptr;
  root->Init();
  root->SetID(MvStringT<char>(id));
  root->SetArea(0.0f, 0.0f, 1.0f, 1.0f);
  if (!active) root->SetActive(false);
  hud->AddChildControl(root);
  return root;
}

MvUIControlButton* KRNAddScreenButton(MvUIControl* parent, const char* id, float x, float y, float w, float h,
                                      const char* texture, const char* rollover) {
  MvUIControlButton* button = parent ? Engine().Spawn<MvUIControlButton>("MvUIControlButton") : nullptr;
  if (!button) return nullptr;
  button->Init();
  button->SetArea(x, y, w, h);
  button->SetID(MvStringT<char>(id));
  button->SetTexture(MvStringT<char>(texture));
  button->SetRolloverTexture(MvStringT<char>(rollover));
  parent->AddChildControl(button);
  return button;
}

void KRNControllerInput(float seconds) {
  if (GExit) return;
  MvApplication* app = Engine().App();
  MvController* controller = app ? app->ActiveController() : nullptr;
  if (!controller) return;
  // Limits the step to the range 0 to kLongestControllerStep. For example, a 1.2 s stall is
  // processed as 0.25 s, and a negative step as 0.
  mvClamp(seconds, 0.0f, kLongestControllerStep);
  controller->ProcessInput(seconds);
}
