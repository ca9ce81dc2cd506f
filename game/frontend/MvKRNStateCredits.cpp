/*
 * Runs the credits screen as a state of the game's state machine. Init builds its hidden button
 * root, OnEntry shows it and restarts the scroll, and OnExit hides it again. Step lowers mfScroll
 * by 0.075 per second while the state machine counts time in the state. Draw lays out the credit
 * table afresh each frame from mfScroll downward, so a line's place is mfScroll plus the advances
 * of every earlier line. DoCredit clips each line to the window between 0.2 and 0.8.
 */
#include "game/frontend/MvKRNStateCredits.h"

#include "core/MvARGB.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateCredits, MvKRNGameState)

namespace {

const char kRootId[] = "credits";
// The first line starts at 0.85 and moves up 0.075 per second, so it reaches the window's bottom
// edge (0.8) after about two thirds of a second.
const float kScrollStart = 0.85f;
// Screen heights per second.
const float kScrollSpeed = 0.075f;
// Compared with the state machine's time in the current state, not with the scroll position.
const float kReturnSeconds = 40.0f;
const float kWindowTop = 0.2f;
const float kWindowBottom = 0.8f;

// The credit lines. Each is drawn lines[i].advance line heights (taken at
// the size current before the line's own size step) below the previous
// one, at the size step relative to the size Draw starts with.
struct CreditLine {
  float advance;
  int size;
  const char* text;
};
const CreditLine kCredits[] = {
    {0, 2, "MORVANE"},
    {1, 0, "is"},
    {3, 1, "PROGRAMMING"},
    {2, 0, "Ansel Tregarth"},
    {3, 1, "ART"},
    {2, 0, "Ilse Marrow"},
    {3, 1, "MUSIC"},
    {2, 0, "Corwin Lisle of Fernhollow Sound"},
    {3, 1, "ADDITIONAL ART and AUDIO"},
    {2, 0, "Petra Quillon"},
    {1, 0, "Doran Vesk"},
    {1, 0, "Maud Ellery"},
    {1, 0, "Tobin Sarrow"},
    {1, 0, "Wren Halloway"},
    {1, 0, "Inkwell Yard Studio"},
    {3, 1, "TESTING"},
    {2, 0, "Hollis Brack"},
    {1, 0, "Juna Fairweather"},
    {1, 0, "Osric Penn"},
    {1, 0, "Talia Moorcroft"},
    {1, 0, "Evander Cole"},
    {3, 1, "THANKS TO"},
    {2, 0, "Rhoswen Tate"},
    {1, 0, "Bram Ostley"},
    {1, 0, "Nell Carrick"},
    {1, 0, "Fenwick Dray"},
    {4, 0, "www.morvane.example"},
    {4, 0, "Published by"},
    {1, 0, "www.publisher.example"},
    {2, -2, "May your lantern never run dry,"},
    {1, -2, "your rope never fray,"},
    {1, -2, "and the stairs always lead down."},
    {2, 0, "Thanks for playing!"},
};

MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvHUD* RunningHUD() {
  MvGame* game = KRNAsGame(RunningApp());
  return game ? game->GetHUD() : nullptr;
}

// Moves the font manager from size step `from` to `to` (relative steps).
void ResizeFont(MvFontMgr* fonts, int from, int to) {
  if (!fonts || from == to) return;
  if (to > from) fonts->SizeUp(to - from);
  else fonts->SizeDown(from - to);
}

}  // namespace

MvKRNGameStateCredits::MvKRNGameStateCredits() : muiParchFX(0), mfScroll(kScrollStart) {}

MvKRNGameStateCredits::~MvKRNGameStateCredits() { MvBaseState::Destroy(); }

void MvKRNGameStateCredits::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateCredits::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  const float aspect = render ? render->GetAspectRatio() : 1.0f;
  MvUIControl* root = KRNAddScreenRoot(GetOwner(), kRootId, false);
  // Without a root no button is made, and Init still reports success.
  if (!root) return true;
  KRNAddScreenButton(root, "CreditsOKBtn", 0.7f, 0.5f, 0.18f, 0.05f * aspect, "Textures\\ui\\menus\\ok.tga",
                     "Textures\\ui\\menus\\okover.tga");
  // The screen's own controls are hidden with it until it is entered: a
  // click elsewhere must not reach a hidden screen's buttons.
  root->SetActive(false);
  return true;
}

void MvKRNGameStateCredits::OnEntry() {
  MvBaseState::OnEntry();
  if (MvHUD* hud = KRNAsGame(GetOwner()) ? KRNAsGame(GetOwner())->GetHUD() : nullptr) {
    hud->ActivateControl(MvStringT<char>(kRootId), true);
  }
  mfScroll = kScrollStart;
}

void MvKRNGameStateCredits::OnExit() {
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(MvStringT<char>(kRootId), true);
  MvBaseState::OnExit();
}

void MvKRNGameStateCredits::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
  mfScroll -= dt * kScrollSpeed;
  MvStateMachine* owner = GetOwner();
  if (owner && owner->TimeInCurrState() > kReturnSeconds) {
    owner->ChangeToState(MvStringT<char>("MvKRNGameStateMainMenu"));
  }
}

void MvKRNGameStateCredits::DoCredit(MvRenderBase* const render, float y, const char* text) {
  if (y > kWindowTop && y < kWindowBottom) render->DrawText(0.5f, y, MvARGB(255, 0, 0, 0), FFF_Centre, text);
}

void MvKRNGameStateCredits::Draw(MvRenderBase* const render) {
  if (render) {
    MvEffectorMgr* effectors = render->FXMgr();
    // The parchment is loaded on the first Draw that has an effector manager. A failed load (id 0
    // or less) stays 0 and is retried next frame. The effect name is the same one the options
    // screen loads it under.
    if (muiParchFX == 0 && effectors) {
      const int id = effectors->LoadIcon(MvStringT<char>("Textures\\ui\\menus\\parchbox.tga"),
                                         MvStringT<char>("ShaderOptionsParch"));
      muiParchFX = id > 0 ? static_cast<uint32_t>(id) : 0u;
    }
    // The background is looked up by name, not loaded; the main menu's Draw is what registers it.
    const uint32_t back = effectors ? effectors->GetEffector(MvStringT<char>("ShaderSplashFX")) : 0u;
    render->DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, back, 0.5f, MvARGB(255, 100, 100, 100), 0.0f, 0.001f, 0.001f,
                       0.999f, 0.999f);
    render->DrawSprite(0.3f, 0.1f, 0.4f, 0.8f, muiParchFX, 0.001f, MvARGB(255, 255, 255, 255), 0.0f, 0.001f,
                       0.001f, 0.999f, 0.999f);

    MvFontMgr* fonts = render->FontMgr();
    float y = mfScroll;
    int size = 0;
    for (const CreditLine& line : kCredits) {
      // Headings step up after their advance; names and the closing note
      // step before it.
      const int before = line.size > 0 ? 0 : line.size;
      ResizeFont(fonts, size, before);
      size = before;
      // With no font manager the height is 0, and every line is drawn at mfScroll.
      const float lineHeight = fonts ? fonts->GetNewLineHeight() : 0.0f;
      y += line.advance * lineHeight;
      ResizeFont(fonts, size, line.size);
      size = line.size;
      DoCredit(render, y, line.text);
    }
    // Restores the size Draw started with, so text drawn afterwards is not left at the last line's
    // size.
    ResizeFont(fonts, size, 0);
  }
  MvBaseState::Draw(render);
}

void MvKRNGameStateCredits::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
