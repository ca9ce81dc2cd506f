/*
 * Builds and runs the quick-slot prompt. OpenFor spawns it only when the game has a display,
 * styles it, copies the cell's item type through SetItemCtrl, adds it below the display and gives
 * it the focus. KeyPressed then acts on the first digit key. If the prompt is still the modal
 * control, the player's display binds that slot and the modal control is cleared. Otherwise the
 * prompt only deactivates itself.
 */
#include "game/frontend/MvKRNHotKeyPrompt.h"

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/frontend/MvKRNPlayerHUD.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNUIHotKeyPrompt, MvUIDialog)

MvKRNUIHotKeyPrompt::MvKRNUIHotKeyPrompt() {}

MvKRNUIHotKeyPrompt::~MvKRNUIHotKeyPrompt() { MvUIDialog::Destroy(); }

void MvKRNUIHotKeyPrompt::Serialize(MvBin& bin) { MvUIDialog::Serialize(bin); }

void MvKRNUIHotKeyPrompt::SetItemCtrl(MvKRNInvItemCtrl* cell) {
  // A cell whose slot holds no item gives "Unknown", which is stored like any other type name;
  // only a null cell leaves the type empty.
  itemType = cell ? cell->GetInvItemType() : MvStringT<char>();
}

void MvKRNUIHotKeyPrompt::KeyPressed(int key) {
  if (key < '0' || key > '9') return;
  MvGUI* gui = EngineAlive() ? Engine().GUI() : nullptr;
  // A prompt that is no longer on show (replaced or closed) assigns nothing.
  const bool onShow = gui && gui->GetModalControl() == this;
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvActor* player = app ? app->GetPlayer() : nullptr;
  MvHUD* own = player ? player->GetHUD() : nullptr;
  MvKRNPlayerHUD* display = own ? static_cast<MvKRNPlayerHUD*>(own->SafeCast(&MvKRNPlayerHUD::Type)) : nullptr;
  if (!onShow) {
    // Another modal control is on show: only this prompt goes.
    SetActive(false);
    return;
  }
  // The digit's code minus '0' is the slot: key '7' (55) binds quick slot 7, and key '0' binds
  // slot 0. An empty type binds nothing, yet the prompt still closes below.
  if (display && itemType.GetLength() > 0) display->AssignQuickSlot(key - '0', itemType);
  // Clearing the modal control runs this prompt's Destroy and gives the
  // camera its controller back.
  gui->SetModalControl(nullptr);
}

MvKRNUIHotKeyPrompt* MvKRNUIHotKeyPrompt::OpenFor(MvKRNInvItemCtrl* cell) {
  MvApplication* app = EngineAlive() ? Engine().App() : nullptr;
  MvGame* game = app && app->IsA(MvGame::Type) ? static_cast<MvGame*>(app) : nullptr;
  MvHUD* hud = game ? game->GetHUD() : nullptr;
  MvKRNUIHotKeyPrompt* prompt = hud ? Engine().Spawn<MvKRNUIHotKeyPrompt>("MvKRNUIHotKeyPrompt") : nullptr;
  if (!prompt) return nullptr;
  prompt->Init();
  prompt->SetID(MvStringT<char>("hotkeyctrl"));
  prompt->SetArea(0.25f, 0.45f, 0.5f, 0.1f);
  prompt->SetModal(true);
  prompt->SetTexture(MvStringT<char>("Textures\\ui\\menus\\savename.tga"));
  prompt->SetDialogText(MvStringT<char>("Assign hot key, press 1,2,3..0"));
  prompt->SetDialogFont(MvStringT<char>("Fonts\\fontScript.tga"));
  prompt->SetDialogTextSize(6);
  prompt->SetPadding(0.15f);
  prompt->SetItemCtrl(cell);
  hud->AddChildControl(prompt);
  prompt->SetActive(true);
  if (MvGUI* gui = Engine().GUI()) gui->SetFocusControl(prompt);
  return prompt;
}
