/*
 * Implements two front-end states that run the menu controller over a still screen. The
 * shutting-down state builds its hidden button root once in Init and shows it on entry after
 * dropping any modal control. It loads the closing picture on its first draw and passes input on
 * each step so the buttons can be clicked, while the display draws the buttons and cursor. The
 * modal state only swaps the pointer and camera controller on entry, then draws the map and
 * minimap under a half-dark veil. Both reach the application and display through helpers that give
 * null once the engine is gone.
 */
#include "game/frontend/MvKRNStatesShutdown.h"

#include <algorithm>

#include "core/MvARGB.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "game/frontend/MvKRNCursor.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateShuttingDown, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateModal, MvKRNGameState)

namespace {

const char kSplashRoot[] = "demosplash";
const char kSplashEffect[] = "ShaderDemoSplashFX";
// The closing picture's own size in pixels.
const float kSplashWidth = 1024.0f;
const float kSplashHeight = 768.0f;

struct SplashButton {
  const char* id;
  float y;
  const char* texture;
  const char* rollover;
};
// Both buttons share x, width and height and differ only in row, 0.8 and 0.9 of the screen; at an
// aspect ratio of 1.33 the height is about 0.067, less than the 0.1 gap between rows.
const SplashButton kSplashButtons[] = {
    {"SplashBuyBtn", 0.8f, "Textures\\ui\\menus\\bn.tga", "Textures\\ui\\menus\\bno.tga"},
    {"SplashQuitBtn", 0.9f, "Textures\\ui\\menus\\exit.tga", "Textures\\ui\\menus\\exitover.tga"},
};
const float kButtonX = 0.7f;
const float kButtonW = 0.18f;
const float kButtonH = 0.05f;  // times the aspect ratio

// Null once the engine has gone, so every caller below checks the result before use.
MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvHUD* RunningHUD() {
  MvGame* game = KRNAsGame(RunningApp());
  return game ? game->GetHUD() : nullptr;
}

}  // namespace

// ---- MvKRNGameStateShuttingDown -------------------------------------------------------

MvKRNGameStateShuttingDown::MvKRNGameStateShuttingDown() : muiSplashFX(0) {}

MvKRNGameStateShuttingDown::~MvKRNGameStateShuttingDown() { MvBaseState::Destroy(); }

void MvKRNGameStateShuttingDown::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateShuttingDown::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  // Button height is scaled by the aspect ratio, e.g. 0.05 × 1.6 = 0.08; without a render device
  // the plain 0.05 is used.
  const float h = kButtonH * (render ? render->GetAspectRatio() : 1.0f);
  MvUIControl* root = KRNAddScreenRoot(GetOwner(), kSplashRoot, false);
  // Without a root the state still reports success, only with no buttons.
  if (!root) return true;
  for (const SplashButton& def : kSplashButtons) {
    KRNAddScreenButton(root, def.id, kButtonX, def.y, kButtonW, h, def.texture, def.rollover);
  }
  // The screen's own controls are hidden with it until it is entered: a
  // click elsewhere must not reach a hidden screen's buttons.
  root->SetActive(false);
  return true;
}

void MvKRNGameStateShuttingDown::OnEntry() {
  MvBaseState::OnEntry();
  // The exit question that led here goes, and with it its controller.
  if (MvGUI* gui = EngineAlive() ? Engine().GUI() : nullptr) gui->SetModalControl(nullptr);
  if (MvHUD* hud = RunningHUD()) hud->ActivateControl(MvStringT<char>(kSplashRoot), true);
}

void MvKRNGameStateShuttingDown::OnExit() {
  MvBaseState::OnExit();
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(MvStringT<char>(kSplashRoot), true);
}

void MvKRNGameStateShuttingDown::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateShuttingDown::Draw(MvRenderBase* const render) {
  if (render) {
    MvEffectorMgr* effectors = render->FXMgr();
    // The picture loads on the first draw that has a device; a failed load leaves 0 here, so the
    // next frame tries again.
    if (muiSplashFX == 0 && effectors) {
      const int id =
          effectors->LoadIcon(MvStringT<char>("Textures\\ui\\menus\\dsplash.dds"), MvStringT<char>(kSplashEffect));
      muiSplashFX = id > 0 ? static_cast<uint32_t>(id) : 0u;
    }
    const float width = static_cast<float>(render->GetWidth());
    const float height = static_cast<float>(render->GetHeight());
    // Fractions of the screen the picture covers at its own size: on 1280×960 both are 0.8, placed
    // at 0.1, 0.1; on an 800-wide screen sx is 1.28, so x clamps to 0 and the width to 1.
    const float sx = width > 0.0f ? kSplashWidth / width : 1.0f;
    const float sy = height > 0.0f ? kSplashHeight / height : 1.0f;
    // The sprite uses the effector looked up by the effect's name each frame, not the id kept in
    // muiSplashFX.
    const uint32_t fx = effectors ? effectors->GetEffector(MvStringT<char>(kSplashEffect)) : 0u;
    render->DrawSprite(std::max((1.0f - sx) / 2.0f, 0.0f), std::max((1.0f - sy) / 2.0f, 0.0f), std::min(sx, 1.0f),
                       std::min(sy, 1.0f), fx, 0.5f, MvARGB(255, 255, 255, 255), 0.0f, 0.001f, 0.001f, 0.999f,
                       0.999f);
  }
  MvBaseState::Draw(render);
}

void MvKRNGameStateShuttingDown::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}

// ---- MvKRNGameStateModal --------------------------------------------------------------

MvKRNGameStateModal::MvKRNGameStateModal() {}

MvKRNGameStateModal::~MvKRNGameStateModal() { MvBaseState::Destroy(); }

void MvKRNGameStateModal::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateModal::Init() {
  MvBaseState::Init();
  return true;
}

void MvKRNGameStateModal::OnEntry() {
  MvBaseState::OnEntry();
  // Plain pointer and the menu camera controller; OnExit restores neither.
  if (MvHUD* hud = RunningHUD()) hud->SetCursor(MvKRNCursor::muiBase);
  if (MvApplication* app = RunningApp()) app->Camera().SetControllerType(MvStringT<char>("MvKRNMenuCtrl"));
}

void MvKRNGameStateModal::OnExit() { MvBaseState::OnExit(); }

void MvKRNGameStateModal::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateModal::Draw(MvRenderBase* const render) {
  MvApplication* app = RunningApp();
  // Without a render device, application or map nothing is drawn, the minimap included.
  if (!render || !app || !app->Map()) return;
  app->Map()->Draw(render);
  MvGame* game = KRNAsGame(app);
  if (MvMiniMap* minimap = game ? game->GetMiniMap() : nullptr) minimap->Draw(render);
}

void MvKRNGameStateModal::DrawHUD(MvRenderBase* const render) {
  // The half-strength veil is drawn before the display's controls and cursor.
  if (render) render->DrawFadeTile(0.5f, 0.001f);
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
