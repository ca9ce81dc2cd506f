/*
 * Builds and runs the load-game and mods menus from one shared ListMenu description, which names
 * each menu's root control, load button, list box and title. Init builds an inactive root holding
 * two buttons and a parchment list box. OnEntry refits the list, creates the menu's folder and
 * activates the root; OnExit deactivates it. Every Draw first refills the list from its folder,
 * then paints the dimmed background, so the list follows the folder while the screen is open.
 * DrawHUD draws the controls and the cursor. Both menus use the same back button id.
 */
#include "game/frontend/MvKRNStatesListMenus.h"

#include <vector>

#include "core/MvARGB.h"
#include "core/mvRuntime.h"
#include "engine/MvApplication.h"
#include "engine/MvController.h"
#include "engine/MvEngine.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIButtons.h"
#include "engine/ui/MvUIListBox.h"
#include "game/frontend/MvKRNFileList.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateLoadGameMenu, MvKRNGameState)
MV_IMPLEMENT_SPAWNABLE(MvKRNGameStateModsMenu, MvKRNGameState)

namespace {

typedef MvStringT<char> Str;

const char kLoadRoot[] = "loadgame";
const char kLoadList[] = "LoadGameListBox";
const char kModsRoot[] = "modsmenu";
const char kModsList[] = "ModsMenuListBox";

// The look of one list menu.
struct ListMenu {
  const char* root;
  const char* loadId;
  // list is the control id that EnterListMenu and Refill look up; title is the text set on the
  // list box.
  const char* list;
  const char* title;
};
const ListMenu kLoadMenu = {kLoadRoot, "LoadLoadBtn", kLoadList, "LOAD"};
const ListMenu kModsMenu = {kModsRoot, "ModsLoadBtn", kModsList, "MODS"};

// Every helper here returns null or a default when the engine is not alive, and callers skip their
// work in that case.
MvApplication* RunningApp() { return EngineAlive() ? Engine().App() : nullptr; }

MvHUD* RunningHUD() {
  MvGame* game = KRNAsGame(RunningApp());
  return game ? game->GetHUD() : nullptr;
}

float Aspect() {
  MvRenderBase* render = EngineAlive() ? Engine().Render() : nullptr;
  // Without a render device the aspect ratio is taken as 1.
  return render ? render->GetAspectRatio() : 1.0f;
}

// The list is vertically centred, half as high as the screen is wide.
void PlaceList(MvUIControl* list) {
  const float a = Aspect();
  // With an aspect ratio of 0.75 the list is 0.375 high and its top sits at (1 - 0.375) / 2 =
  // 0.3125, across x 0.3 to 0.7.
  list->SetArea(0.3f, (1.0f - 0.5f * a) / 2.0f, 0.4f, 0.5f * a);
}

void AddButton(MvUIControl* root, const char* id, float x, const char* texture, const char* rollover) {
  // Both buttons sit at y 0.5 and are 0.18 wide; their height scales with the aspect ratio, so
  // 0.75 gives 0.0375.
  KRNAddScreenButton(root, id, x, 0.5f, 0.18f, 0.05f * Aspect(), texture, rollover);
}

void BuildListMenu(MvStateMachine* owner, const ListMenu& menu) {
  MvUIControl* root = KRNAddScreenRoot(owner, menu.root, false);
  // Without a root nothing is built, and the menu has no controls.
  if (!root) return;
  AddButton(root, menu.loadId, 0.7f, "Textures\\ui\\menus\\load.tga", "Textures\\ui\\menus\\loadover.tga");
  AddButton(root, "LoadBackBtn", 0.12f, "Textures\\ui\\menus\\cancel.tga", "Textures\\ui\\menus\\cancelover.tga");
  // If the spawn fails, the menu has buttons but no list, and Refill later finds no list and
  // returns.
  if (MvUIControlListBox* list = Engine().Spawn<MvUIControlListBox>("MvUIControlListBox")) {
    list->Init();
    PlaceList(list);
    list->setTitle(Str(menu.title));
    list->SetID(Str(menu.list));
    list->SetTexture(Str("Textures\\ui\\menus\\parchbox.tga"));
    list->SetSelectTexture(Str("Textures\\ui\\menus\\listboxselect.tga"));
    root->AddChildControl(list);
  }
  // The menu's own controls are hidden with it until it is entered: a
  // click elsewhere must not reach a hidden screen's buttons.
  root->SetActive(false);
}

void EnterListMenu(const ListMenu& menu, const Str& folderToMake) {
  MvHUD* hud = RunningHUD();
  // The list is refitted on each entry because the aspect ratio may differ from the one used when
  // Init placed it.
  if (MvUIControl* list = hud ? hud->GetControl(Str(menu.list), true) : nullptr) PlaceList(list);
  // The folder is created on every entry; whether it already exists is not checked here.
  mvCreateDirectory(folderToMake.c_str());
  if (hud) hud->ActivateControl(Str(menu.root), true);
}

void LeaveListMenu(const ListMenu& menu) {
  if (MvHUD* hud = RunningHUD()) hud->DeactivateControl(Str(menu.root), true);
}

// The list emptied and filled again; its selected and top rows stay.
void Refill(const char* listId, const std::vector<Str>& names) {
  MvGUI* gui = EngineAlive() ? Engine().GUI() : nullptr;
  MvUIControl* control = gui ? gui->GetControl(Str(listId), true) : nullptr;
  // A missing control, or one that is not a list box, fails SafeCast and leaves nothing changed.
  MvUIControlListBox* list =
      control ? static_cast<MvUIControlListBox*>(control->SafeCast(&MvUIControlListBox::Type)) : nullptr;
  if (!list) return;
  list->ClearList();
  for (const Str& name : names) list->AddListItem(name);
}

// The main menu's background picture, dimmed, over the whole screen.
void DrawBackground(MvRenderBase* const render) {
  MvEffectorMgr* effectors = render->FXMgr();
  // Without an effector manager, effector id 0 is drawn.
  const uint32_t back = effectors ? effectors->GetEffector(Str("ShaderSplashFX")) : 0u;
  // The grey of 100 in each colour channel darkens the picture behind the parchment list.
  render->DrawSprite(0.0f, 0.0f, 1.0f, 1.0f, back, 0.5f, MvARGB(255, 100, 100, 100), 0.0f, 0.001f, 0.001f, 0.999f,
                     0.999f);
}

}  // namespace

// ---- MvKRNGameStateLoadGameMenu -------------------------------------------------------

MvKRNGameStateLoadGameMenu::MvKRNGameStateLoadGameMenu() {}

MvKRNGameStateLoadGameMenu::~MvKRNGameStateLoadGameMenu() { MvBaseState::Destroy(); }

void MvKRNGameStateLoadGameMenu::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

MvStringT<char> MvKRNGameStateLoadGameMenu::SaveFolder() {
  // Built as the start-up folder, then the media folder, then Saves, all joined with backslashes.
  return Str(Engine().AppDir()) + Str("\\") + Engine().getMediaDir() + Str("\\Saves");
}

bool MvKRNGameStateLoadGameMenu::Init() {
  MvBaseState::Init();
  BuildListMenu(GetOwner(), kLoadMenu);
  return true;
}

void MvKRNGameStateLoadGameMenu::OnEntry() {
  MvBaseState::OnEntry();
  EnterListMenu(kLoadMenu, Engine().getMediaDir() + Str("\\Saves"));
}

void MvKRNGameStateLoadGameMenu::OnExit() {
  LeaveListMenu(kLoadMenu);
  MvBaseState::OnExit();
}

void MvKRNGameStateLoadGameMenu::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

void MvKRNGameStateLoadGameMenu::RefreshGameList() {
  // A mod's save folder that leads out of it lists nothing (asked every
  // frame: the load itself says why).
  const Str folder = SaveFolder();
  const bool allowed = Engine().MediaPathAllowed(folder.c_str(), false);
  // When the path is refused, the list is emptied rather than left with stale entries. Only
  // entries matching *.gin are listed.
  Refill(kLoadList, allowed ? KRNListFolder(folder, "*.gin", false) : std::vector<Str>());
}

void MvKRNGameStateLoadGameMenu::Draw(MvRenderBase* const render) {
  // The list is refilled before anything is drawn, so the frame shows the folder's current
  // contents.
  RefreshGameList();
  if (render) DrawBackground(render);
  // The base draw comes after the background so that it is painted over it.
  MvBaseState::Draw(render);
}

void MvKRNGameStateLoadGameMenu::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}

// ---- MvKRNGameStateModsMenu -----------------------------------------------------------

MvKRNGameStateModsMenu::MvKRNGameStateModsMenu() {}

MvKRNGameStateModsMenu::~MvKRNGameStateModsMenu() { MvBaseState::Destroy(); }

void MvKRNGameStateModsMenu::Serialize(MvBin& bin) { MvKRNGameState::Serialize(bin); }

MvStringT<char> MvKRNGameStateModsMenu::ModsFolder() { return Str(Engine().AppDir()) + Str("\\Mods"); }

bool MvKRNGameStateModsMenu::Init() {
  MvBaseState::Init();
  BuildListMenu(GetOwner(), kModsMenu);
  return true;
}

void MvKRNGameStateModsMenu::OnEntry() {
  MvBaseState::OnEntry();
  EnterListMenu(kModsMenu, Str("Mods"));
}

void MvKRNGameStateModsMenu::OnExit() {
  LeaveListMenu(kModsMenu);
  MvBaseState::OnExit();
}

void MvKRNGameStateModsMenu::Step(float dt) {
  MvKRNGameState::Step(dt);
  KRNControllerInput(dt);
}

// Every entry matching "*" under ModsFolder() is listed, with the third argument set to true where
// the save list passes false.
void MvKRNGameStateModsMenu::RefreshModsList() { Refill(kModsList, KRNListFolder(ModsFolder(), "*", true)); }

void MvKRNGameStateModsMenu::Draw(MvRenderBase* const render) {
  RefreshModsList();
  if (render) DrawBackground(render);
  MvBaseState::Draw(render);
}

void MvKRNGameStateModsMenu::DrawHUD(MvRenderBase* const render) {
  if (MvHUD* hud = RunningHUD()) hud->Draw(render);
}
