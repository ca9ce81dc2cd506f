/*
 * Runs the options screen state. Init builds a hidden root with OK, Cancel and speaker-test
 * buttons and four right-aligned selectors for resolution, mouse speed, hints and music. OnEntry
 * shows the root and sets each selector from the configuration; MouseSpeedEntry and MouseSpeedOf
 * translate between stored speeds and entry texts. Draw paints the shared background and
 * parchment, the selector labels and the fixed list of controls, while the HUD draws the controls
 * themselves. OnExit only hides the root, and nothing in this file writes the configuration.
 */
#include "game/frontend/MvKRNStateOptions.h"

#include <cstdio>
#include <initializer_list>

#include "core/MvARGB.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvConfigCache.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateOptions, MvKRNGameState)

namespace {

typedef MvStringT<char> Str;

const char kRootId[] = "options";
const char kFont[] = "Fonts\\fontScript.tga";
// The selectors' right edge.
const float kRightEdge = 0.65f;
const int kSelectorTextSize = 3;

const MvARGB kBlack(255, 0, 0, 0);
const MvARGB kRollover(255, 255, 244, 0);

MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvHUD* RunningHUD() {
  MvGame* game = KRNAsGame(RunningApp());
  return game ? game->GetHUD() : nullptr;
}

void TextLook(MvUITextButton* button, int size) {
  button->SetFont(Str(kFont));
  button->SetTextColour(kBlack);
  button->SetRolloverTextColour(kRollover);
  button->SetTextSize(size);
}

void AddButton(MvUIControl* root, const char* id, float x, float h, const char* texture, const char* rollover) {
  // Every button lands at y 0.5 and is 0.18 wide; only x and height differ.
  KRNAddScreenButton(root, id, x, 0.5f, 0.18f, h, texture, rollover);
}

MvUISelector* AddSelector(MvUIControl* root, const char* id, float y, float w, float h) {
  MvUISelector* selector = Engine().Spawn<MvUISelector>("MvUISelector");
  if (!selector) return nullptr;
  // Init runs before the area, id and look are set, and the selector is attached to the root last,
  // once it is fully set up.
  selector->Init();
  selector->SetArea(0.48f, y, w, h);
  selector->SetID(Str(id));
  TextLook(selector, kSelectorTextSize);
  root->AddChildControl(selector);
  return selector;
}

MvUISelector* Selector(MvHUD* hud, const char* id) {
  MvUIControl* root = hud->GetControl(Str(kRootId), true);
  MvUIControl* control = root ? root->GetControl(Str(id), true) : nullptr;
  return control ? static_cast<MvUISelector*>(control->SafeCast(&MvUISelector::Type)) : nullptr;
}

void Select(MvUISelector* selector, const char* text) {
  if (!selector) return;
  selector->SetCurrSelection(Str(text));
  // Realigned after each change so that the new entry text ends at the selectors' right edge.
  selector->RightJustify(kRightEdge);
}

Str ResolutionText(int width, int height) {
  char text[48];
  // The text must match the entries Init adds, because OnEntry selects the configured resolution
  // by this same string; for example, 800 by 600 gives "<800x600>".
  std::snprintf(text, sizeof text, "<%dx%d>", width, height);
  return Str(text);
}

struct ControlPair {
  const char* left;
  const char* right;
};
const ControlPair kControls[] = {
    {"Left Mouse", "Move, Pickup"},    {"Left Mouse", "Use, Equip"},   {"Shift-Left Mouse", "Quick Slot"},
    {"Right Mouse", "Drop Item"},      {"A,D (J,L)", "Rotate Camera"}, {"W,S (I,K)", "Lantern Power"},
    {"Q,E (U,O)", "Minimap Zoom"},     {"P", "Pause"},                 {"ESC", "Options"},
    {"<,>", "Volume Up/Down"},
};

}  // namespace

MvKRNGameStateOptions::MvKRNGameStateOptions() : muiParchFX(0) {}

MvKRNGameStateOptions::~MvKRNGameStateOptions() { MvBaseState::Destroy(); }

void MvKRNGameStateOptions::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

bool MvKRNGameStateOptions::Init() {
  MvBaseState::Init();
  MvRenderBase* render = Engine().Render();
  // Control heights scale with the aspect ratio; without a device a ratio of 1 gives 0.05.
  const float h = 0.05f * (render ? render->GetAspectRatio() : 1.0f);
  MvUIControl* root = KRNAddScreenRoot(GetOwner(), kRootId, false);
  if (!root) return true;

  AddButton(root, "OptionsOKBtn", 0.7f, h, "Textures\\ui\\menus\\ok.tga", "Textures\\ui\\menus\\okover.tga");
  AddButton(root, "OptionsCancelBtn", 0.12f, h, "Textures\\ui\\menus\\cancel.tga",
            "Textures\\ui\\menus\\cancelover.tga");
  if (MvUITextButton* speaker = Engine().Spawn<MvUITextButton>("MvUITextButton")) {
    speaker->Init();
    speaker->SetArea(0.41f, 0.5f, 0.2f, h);
    speaker->SetID(Str("SpeakerTest"));
    speaker->SetText(Str("Speaker Test"));
    TextLook(speaker, 8);
    root->AddChildControl(speaker);
    speaker->CentreAt(0.5f, 0.39f);
  }

  if (MvUISelector* resolution = AddSelector(root, "OptResolution", 0.175f, 0.18f, h)) {
    // Adds one entry per mode the device reports, in the device's order; without a device the list
    // stays empty.
    const int modes = render ? render->GetNumResolutions() : 0;
    for (int i = 0; i < modes; ++i) {
      int width = 0;
      int height = 0;
      render->GetResolution(i, width, height);
      resolution->AddSelection(ResolutionText(width, height));
    }
    resolution->RightJustify(kRightEdge);
  }
  // These y values match the label rows Draw prints, so each label sits beside its selector.
  const struct {
    const char* id;
    float y;
    std::initializer_list<const char*> entries;
  } lists[] = {{"OptMouseSpeed", 0.215f, {"<Medium>", "<Fast>", "<Slow>"}},
               {"OptHints", 0.255f, {"<On>", "<Off>"}},
               {"OptMusic", 0.295f, {"<On>", "<Off>"}}};
  for (const auto& list : lists) {
    MvUISelector* selector = AddSelector(root, list.id, list.y, 0.2f, h);
    if (!selector) continue;
    for (const char* entry : list.entries) selector->AddSelection(Str(entry));
    selector->RightJustify(kRightEdge);
  }
  // The screen's own controls are hidden with it until it is entered: a
  // click elsewhere must not reach a hidden screen's buttons.
  root->SetActive(false);
  return true;
}

void MvKRNGameStateOptions::OnEntry() {
  MvBaseState::OnEntry();
  MvGame* game = KRNAsGame(GetOwner());
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  // Without the display or the configuration, the selectors keep whatever they showed before.
  if (!hud) return;
  hud->ActivateControl(Str(kRootId), true);
  MvConfigCache* config = Engine().GetConfig();
  if (!config) return;

  int width = 0;
  int height = 0;
  // Both keys must be present; if either is missing, the resolution selector is left unchanged.
  if (config->GetInteger(Str("Display"), Str("ScreenWidth"), width) &&
      config->GetInteger(Str("Display"), Str("ScreenHeight"), height)) {
    Select(Selector(hud, "OptResolution"), ResolutionText(width, height).c_str());
  }
  int value = 0;
  if (config->GetInteger(Str("App"), Str("MouseSpeedX"), value)) {
    Select(Selector(hud, "OptMouseSpeed"), MouseSpeedEntry(value));
  }
  if (config->GetInteger(Str("App"), Str("Hints"), value)) {
    // Any stored value other than 1 shows <Off>.
    Select(Selector(hud, "OptHints"), value == 1 ? "<On>" : "<Off>");
  }
  if (config->GetInteger(Str("Audio"), Str("NoMusic"), value)) {
    // This key stores the opposite sense: NoMusic 1 shows <Off>.
    Select(Selector(hud, "OptMusic"), value == 1 ? "<Off>" : "<On>");
  }
}

const char* MvKRNGameStateOptions::MouseSpeedEntry(int speed) {
  // Example: 25 or less gives <Slow>, 30 gives <Medium>, and 46 and above give <Fast>.
  return speed <= 25 ? "<Slow>" : speed <= 45 ? "<Medium>" : "<Fast>";
}

int MvKRNGameStateOptions::MouseSpeedOf(const MvStringT<char>& entry) {
  // Maps the other way for the three entries: <Slow> 25, <Medium> 45, <Fast> 100, and any other
  // text 0. A stored 30 shows <Medium> but maps back to 45.
  if (entry == Str("<Slow>")) return 25;
  if (entry == Str("<Medium>")) return 45;
  if (entry == Str("<Fast>")) return 100;
  return 0;
}

void MvKRNGameStateOptions::OnExit() {
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(Str(kRootId), true);
  MvBaseState::OnExit();
}

void MvKRNGameStateOptions::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateOptions::DrawControlPair(MvRenderBase* const render, float y, const char* left,
                                            const char* right) {
  // The left text starts at 0.35 and the right text ends at 0.65, the same edges as the labels and
  // selectors.
  render->DrawTextf(0.35f, y, kBlack, FFF_Left, "%s", left);
  render->DrawTextf(0.65f, y, kBlack, FFF_Right, "%s", right);
}

void MvKRNGameStateOptions::Draw(MvRenderBase* const render) {
  if (render) {
    MvEffectorMgr* effectors = render->FXMgr();
    // Loaded once, under the same name the credits screen uses; a failed load keeps 0 and is tried
    // again on the next Draw.
    if (muiParchFX == 0 && effectors) {
      const int id = effectors->LoadIcon(Str("Textures\\ui\\menus\\parchbox.tga"), Str("ShaderOptionsParch"));
      muiParchFX = id > 0 ? static_cast<uint32_t>(id) : 0u;
    }
    // Looked up by name only; the main menu's Draw is what registers this background.
    const uint32_t back = effectors ? effectors->GetEffector(Str("ShaderSplashFX")) : 0u;
    render->DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, back, 0.5f, MvARGB(255, 100, 100, 100), 0.0f, 0.001f, 0.001f,
                       0.999f, 0.999f);
    render->DrawSprite(0.3f, 0.1f, 0.4f, 0.85f, muiParchFX, 0.001f, MvARGB(255, 255, 255, 255), 0.0f, 0.001f,
                       0.001f, 0.999f, 0.999f);
    MvFontMgr* fonts = render->FontMgr();
    if (fonts) {
      // The labels are drawn one step above the starting size. The two steps down put the control
      // list one step below it, and the step up after the list returns to the starting size.
      fonts->SizeUp(1);
      const struct {
        const char* text;
        float y;
      } labels[] = {{"Resolution", 0.175f}, {"Mouse Speed", 0.215f}, {"Hints", 0.255f}, {"Music", 0.295f}};
      for (const auto& label : labels) fonts->DrawText(0.35f, label.y, kBlack, FFF_Left, Str(label.text));
      fonts->SizeDown(1);
      fonts->SizeDown(1);
    }
    int row = 0;
    // Ten rows, 0.04 apart, from y 0.47 to 0.83.
    for (const ControlPair& pair : kControls) DrawControlPair(render, 0.47f + 0.04f * static_cast<float>(row++), pair.left, pair.right);
    if (fonts) fonts->SizeUp(1);
  }
  MvBaseState::Draw(render);
}

void MvKRNGameStateOptions::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
