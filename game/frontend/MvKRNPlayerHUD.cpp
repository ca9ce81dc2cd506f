/*
 * Runs the player's heads-up display: it builds a grid of inventory cells as children of the
 * "ingame_playerhud" control, keeps quick-slot bindings by item type name, and keeps a list of
 * timed or held messages. The inventory tells the display about slot changes through
 * NewItemInInvSlot and LostItemInInvSlot, which hand slots to free cells or take them back. Step
 * advances the message, level-up, quick-slot and alarm timers. Draw shows the base display, then
 * the owner's info, cell overlays, messages, lantern and quick slots, but only while the owner id
 * still names a valid player. Freed message entries stay in the list and are reused.
 */
#include "game/frontend/MvKRNPlayerHUD.h"

#include "core/MvBin.h"
#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "engine/ui/MvUIEngineAccess.h"
#include "game/frontend/MvKRNInvItemCtrl.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNItem.h"
#include "game/world/MvKRNPlayer.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNPlayerHUD, MvKRNHUD)

float MvKRNPlayerHUD::mfInvPanelX = 0.25f;
float MvKRNPlayerHUD::mfInvPanelY = 0.8f;
float MvKRNPlayerHUD::mfInvPanelWidth = 0.5f;
float MvKRNPlayerHUD::mfInvPanelHeight = 0.133f;
// The slot counts are floats compared with int loop counters; with the defaults, 10 by 2 cells,
// each 0.5 / 10 = 0.05 wide and 0.133 / 2 = 0.0665 high.
float MvKRNPlayerHUD::mfInvSlotsWide = 10.0f;
float MvKRNPlayerHUD::mfInvSlotsHigh = 2.0f;
float MvKRNPlayerHUD::mfQuickSlotsPanelX = 0.3f;
float MvKRNPlayerHUD::mfQuickSlotsPanelY = 0.01f;
float MvKRNPlayerHUD::mfQuickSlotsPanelWidth = 0.4f;
float MvKRNPlayerHUD::cfPlayerCellX = 0.0f;
// Init replaces this with 1 minus the aspect ratio times the cell height; with an aspect ratio of
// 0.75 that gives 1 - 0.75 * 0.1929 = 0.855325.
float MvKRNPlayerHUD::cfPlayerCellY = 0.74f;
float MvKRNPlayerHUD::cfPlayerCellSizeX = 0.15f;
float MvKRNPlayerHUD::cfPlayerCellSizeY = 0.1929f;
float MvKRNPlayerHUD::cfLanternCellX = 0.85f;
// Static, so every player display shares these effector ids.
int MvKRNPlayerHUD::miDefIconFX = 0;
int MvKRNPlayerHUD::miFistIconFX = 0;
int MvKRNPlayerHUD::miHealthIconFX = 0;
int MvKRNPlayerHUD::miLanternCellFX = 0;
int MvKRNPlayerHUD::miOilIconFX = 0;
int MvKRNPlayerHUD::miPlayerCellFX = 0;
int MvKRNPlayerHUD::miRankIconFX = 0;
int MvKRNPlayerHUD::miSpdIconFX = 0;
int MvKRNPlayerHUD::miStatsBarFX = 0;
int MvKRNPlayerHUD::miStatsCellFX = 0;
int MvKRNPlayerHUD::miStrIconFX = 0;
int MvKRNPlayerHUD::miToHitIconFX = 0;
// Shared by all displays; ReleaseSounds stops both.
MvAudioID MvKRNPlayerHUD::miLowHealthSFX;
MvAudioID MvKRNPlayerHUD::miLowOilSFX;

namespace {

// Looked up by name on every use rather than kept, so a layout without it turns every cell
// operation into a no-op.
const char* const kCellsControl = "ingame_playerhud";
// At most one quick-slot use per this many seconds.
const float kQuickSlotInterval = 0.25f;
// Oil below this raises the low-oil alarm.
const float kLowOil = 20.0f;

MvMap* RunningMap() {
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  return app ? app->Map() : nullptr;
}

// Children that are not cells give null, so callers skip them and leave them out of any cell
// count.
MvKRNInvItemCtrl* AsCell(MvUIControl* control) {
  return control ? static_cast<MvKRNInvItemCtrl*>(control->SafeCast(&MvKRNInvItemCtrl::Type)) : nullptr;
}

// An entry of the list is free when it is timeless and not held.
bool IsFree(const MvKRNPlayerMsg& message) { return message.time < 0.0f && !message.held; }

}  // namespace

// The quick-slot timer starts at 0, so UseQuickSlot refuses until Step has added more than 0.25 s;
// -1 marks no level-up effect running.
MvKRNPlayerHUD::MvKRNPlayerHUD()
    : miDiffModeFX(0),
      miDiffModeSkullsFX(0),
      mfLevelUpTimer(-1.0f),
      mfQuickSlotTimer(0.0f),
      mfLowHealthTimer(-2.0f),
      mfLowOilTimer(-2.0f) {}

// Empties the message list, then runs the base Destroy.
MvKRNPlayerHUD::~MvKRNPlayerHUD() { MvKRNPlayerHUD::Destroy(); }

// Only the quick-slot bindings are saved beyond the base part; messages and timers are not.
void MvKRNPlayerHUD::Serialize(MvBin& bin) {
  MvKRNHUD::Serialize(bin);
  mQuickSlots.Serialize(bin);
}

// Resets messages, effect lists and the level-up timer. It pads the bindings up to kNumQuickSlots,
// so GetQuickSlot and the other binding methods work only after Init.
bool MvKRNPlayerHUD::Init() {
  MvKRNHUD::Init();
  CreateInvItemControls();
  EmptyMessages();
  mXPPieFX.RemoveAll();
  mHealthGaugeFX.RemoveAll();
  mLampFX.RemoveAll();
  mfLevelUpTimer = -1.0f;
  // A second Init keeps the bindings it finds rather than adding ten more.
  while (mQuickSlots.GetCount() < kNumQuickSlots) mQuickSlots.Add(MvStringT<char>());
  mQuickSlots.Compact();
  // Static, so one display's Init moves the player cell for all of them.
  if (MvRenderBase* render = UIRender()) cfPlayerCellY = 1.0f - render->GetAspectRatio() * cfPlayerCellSizeY;
  // Zeroed so these effectors are loaded again.
  miDiffModeFX = 0;
  miDiffModeSkullsFX = 0;
  return true;
}

MvUIControl* MvKRNPlayerHUD::CellsControl() { return GetControl(MvStringT<char>(kCellsControl), true); }

// Builds the grid row by row, each row left to right. For row 1, column 3 the cell sits at x =
// 0.25 + 3 * 0.05 = 0.4, y = 0.8 + 0.0665 = 0.8665.
void MvKRNPlayerHUD::CreateInvItemControls() {
  MvUIControl* cells = CellsControl();
  if (!cells) return;
  // A second Init finds its cells already there.
  if (GetInvCell(0)) return;
  const float w = mfInvPanelWidth / mfInvSlotsWide;
  const float h = mfInvPanelHeight / mfInvSlotsHigh;
  for (int r = 0; static_cast<float>(r) < mfInvSlotsHigh; ++r) {
    for (int c = 0; static_cast<float>(c) < mfInvSlotsWide; ++c) {
      MvKRNInvItemCtrl* cell = Engine().Spawn<MvKRNInvItemCtrl>("MvKRNInvItemCtrl");
      // A failed spawn leaves that grid position empty, and GetInvCell indices then count one
      // fewer cell.
      if (!cell) continue;
      cell->Init();
      // The owner id is copied into each cell when it is made.
      cell->SetCarrierID(hudOwner);
      cell->SetArea(mfInvPanelX + c * w, mfInvPanelY + r * h, w, h);
      cell->SetTexture(MvStringT<char>("Textures\\noshader.bmp"));
      cells->AddChildControl(cell);
    }
  }
}

// Returns the i-th cell in child order, skipping children that are not cells. This is a linear
// scan; a negative index or one past the end gives null.
MvKRNInvItemCtrl* MvKRNPlayerHUD::GetInvCell(int i) {
  MvUIControl* cells = CellsControl();
  if (!cells || i < 0) return nullptr;
  int n = 0;
  for (int k = 0; k < cells->GetNumChildControls(); ++k) {
    MvKRNInvItemCtrl* cell = AsCell(cells->GetChildControl(k));
    if (!cell) continue;
    if (n++ == i) return cell;
  }
  return nullptr;
}

int MvKRNPlayerHUD::GetInvCellSlot(int i) {
  MvKRNInvItemCtrl* cell = GetInvCell(i);
  return cell ? cell->GetInvItemSlotIndex() : -1;
}

// The first cell in child order that shows no slot takes the new slot. When every cell is busy,
// the slot is shown nowhere.
void MvKRNPlayerHUD::NewItemInInvSlot(int slot) {
  MvUIControl* cells = CellsControl();
  if (!cells) return;
  for (int k = 0; k < cells->GetNumChildControls(); ++k) {
    MvKRNInvItemCtrl* cell = AsCell(cells->GetChildControl(k));
    if (cell && cell->GetInvItemSlotIndex() == -1) {
      cell->SetInvItemSlotIndex(slot);
      return;
    }
  }
}

// Only the first matching cell is cleared. It keeps its place in the grid, so the next new item
// fills the first free cell in child order.
void MvKRNPlayerHUD::LostItemInInvSlot(int slot) {
  MvUIControl* cells = CellsControl();
  if (!cells) return;
  for (int k = 0; k < cells->GetNumChildControls(); ++k) {
    MvKRNInvItemCtrl* cell = AsCell(cells->GetChildControl(k));
    if (cell && cell->GetInvItemSlotIndex() == slot) {
      cell->SetInvItemSlotIndex(-1);
      return;
    }
  }
}

// ---- Quick slots ---------------------------------------------------------------------

MvStringT<char> MvKRNPlayerHUD::GetQuickSlot(int index) const {
  // An index outside the fixed range gives "Unknown", while an unbound or not-yet-created slot
  // gives an empty string.
  if (index < 0 || index >= kNumQuickSlots) return MvStringT<char>("Unknown");
  // Before Init the slots do not exist yet: nothing is bound.
  if (index >= mQuickSlots.GetCount()) return MvStringT<char>();
  return mQuickSlots[index];
}

// Unlike AssignQuickSlot, this leaves other slots with the same type untouched.
void MvKRNPlayerHUD::SetQuickSlot(int index, const MvStringT<char>& typeName) {
  if (index < 0 || index >= kNumQuickSlots || index >= mQuickSlots.GetCount()) return;
  mQuickSlots[index] = typeName;
}

// Unbinds the type from every other slot first, so each type stays on at most one slot. For
// example, [A, B, ""] assigned A at 2 becomes ["", B, A].
void MvKRNPlayerHUD::AssignQuickSlot(int index, const MvStringT<char>& typeName) {
  if (index < 0 || index >= kNumQuickSlots || index >= mQuickSlots.GetCount()) return;
  for (int i = 0; i < mQuickSlots.GetCount(); ++i) {
    if (mQuickSlots[i] == typeName) mQuickSlots[i] = MvStringT<char>();
  }
  mQuickSlots[index] = typeName;
}

void MvKRNPlayerHUD::UseQuickSlot(int index) {
  if (index < 0 || index >= kNumQuickSlots || index >= mQuickSlots.GetCount()) return;
  // Limits uses to one per 0.25 s of Step time. The timer is reset only when a matching cell is
  // found, so a miss does not start a new wait.
  if (mfQuickSlotTimer <= kQuickSlotInterval) return;
  MvUIControl* cells = CellsControl();
  if (!cells) return;
  for (int k = 0; k < cells->GetNumChildControls(); ++k) {
    MvKRNInvItemCtrl* cell = AsCell(cells->GetChildControl(k));
    if (cell && cell->GetInvItemType() == mQuickSlots[index]) {
      // Clicks the first cell holding an item of the bound type at the cell's own position, as a
      // left click would. With Shift held, the cell shows the hot-key prompt instead.
      cell->LeftClick(cell->GetPosX(), cell->GetPosY());
      mfQuickSlotTimer = 0.0f;
      return;
    }
  }
}

// ---- Messages ------------------------------------------------------------------------

void MvKRNPlayerHUD::AddMessage(MvKRNPlayerMsg message) {
  // Duplicate text is dropped when both the new and the shown entry are timed, or when a timeless
  // one meets a held one. A free entry is timeless and not held, so it never blocks; a time of
  // exactly 0 is never dropped.
  if (message.text.GetLength() > 0) {
    for (int i = 0; i < mMessages.GetCount(); ++i) {
      const MvKRNPlayerMsg& shown = mMessages[i];
      if (shown.text != message.text) continue;
      if (message.time > 0.0f && shown.time > 0.0f) return;
      if (message.time < 0.0f && shown.held) return;
    }
  }
  // Reuses the first free entry before growing the list.
  for (int i = 0; i < mMessages.GetCount(); ++i) {
    if (IsFree(mMessages[i])) {
      mMessages[i] = message;
      return;
    }
  }
  mMessages.Add(message);
}

// Frees every entry with this text. Empty text is ignored, since freed entries may still carry
// text.
void MvKRNPlayerHUD::RemoveMessage(MvKRNPlayerMsg message) {
  if (message.text.GetLength() == 0) return;
  for (int i = 0; i < mMessages.GetCount(); ++i) {
    if (mMessages[i].text == message.text) RemoveMessage(i);
  }
}

// Freeing keeps the entry and its text; only the time, held flag and icons are cleared, so
// AddMessage can reuse the entry.
void MvKRNPlayerHUD::RemoveMessage(int index) {
  if (index < 0 || index >= mMessages.GetCount()) return;
  MvKRNPlayerMsg& message = mMessages[index];
  message.time = -1.0f;
  message.held = false;
  message.icons.RemoveAll();
  message.resultIcon = 0;
}

void MvKRNPlayerHUD::EmptyMessages() {
  for (int i = 0; i < mMessages.GetCount(); ++i) mMessages[i].text = MvStringT<char>();
  mMessages.RemoveAll();
}

// Stacks visible entries upward from y 0.7, one enlarged line apart. Free or expired, unheld
// entries take no line; render must not be null.
void MvKRNPlayerHUD::DrawMessages(MvRenderBase* const render) {
  MvFontMgr* fonts = render->FontMgr();
  if (fonts) fonts->SizeUp(3);
  float y = 0.7f;
  for (int i = 0; i < mMessages.GetCount(); ++i) {
    MvKRNPlayerMsg& message = mMessages[i];
    if (!(message.time > 0.0f || message.held)) continue;
    message.Draw(render, 0.5f, y);
    if (fonts) y -= fonts->GetNewLineHeight();
  }
  if (fonts) fonts->SizeDown(3);
}

// ---- Lifecycle -----------------------------------------------------------------------

void MvKRNPlayerHUD::DoLevelUp() { mfLevelUpTimer = cfLevelUpEffectDurationSECs; }

// Null when there is no map, the owner id is negative, or the object is not a valid player.
MvKRNPlayer* MvKRNPlayerHUD::GetOwnerPlayer() {
  MvMap* map = RunningMap();
  if (!map || hudOwner < 0) return nullptr;
  MvGameObj* owner = map->GetObject(hudOwner);
  MvKRNPlayer* player = owner ? static_cast<MvKRNPlayer*>(owner->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  return player && player->IsValid() ? player : nullptr;
}

// Low means under 33% of the maximum or under 5 points: 30/100 is low, 40/100 is not, and 4/10 is
// low through the second test. A missing actor is not low.
bool MvKRNPlayerHUD::IsHealthLow() {
  MvMap* map = RunningMap();
  if (!map || hudOwner < 0) return false;
  MvGameObj* owner = map->GetObject(hudOwner);
  MvActor* actor = owner ? static_cast<MvActor*>(owner->SafeCast(&MvActor::Type)) : nullptr;
  if (!actor) return false;
  const int health = actor->GetHealth();
  const int maximum = actor->GetMaxHealth();
  // No sensible fraction without a positive maximum: counted as low.
  if (maximum <= 0) return true;
  return static_cast<float>(health) / static_cast<float>(maximum) < 0.33f || health < 5;
}

// The quick-slot timer grows without bound. The base Step runs after this display's own timers.
void MvKRNPlayerHUD::Step(float dt) {
  mfQuickSlotTimer += dt;
  for (int i = 0; i < mMessages.GetCount(); ++i) {
    MvKRNPlayerMsg& message = mMessages[i];
    // Free entries stay free; stepping them would only run their time down.
    if (IsFree(message)) continue;
    message.Step(dt);
    // A message whose time ran out and is not held is freed, not removed from the list.
    if (message.time < 0.0f && !message.held) RemoveMessage(i);
  }
  if (mfLevelUpTimer > 0.0f) {
    mfLevelUpTimer -= dt;
    // Snapping to -1 restores the no-effect marker. A timer landing on exactly 0 stays at 0 and
    // stops counting.
    if (mfLevelUpTimer < 0.0f) mfLevelUpTimer = -1.0f;
  }
  // An owner that is not a player (an old display whose id now names
  // another object) runs no alarm timers.
  if (MvKRNPlayer* player = GetOwnerPlayer()) {
    // Oil at 19.5 keeps the timer growing, and exactly 20 resets it. Without a player both alarm
    // timers keep their values.
    if (player->GetOilRemaining() < kLowOil)
      mfLowOilTimer += dt;
    else
      mfLowOilTimer = 0.0f;
    if (IsHealthLow())
      mfLowHealthTimer += dt;
    else
      mfLowHealthTimer = 0.0f;
  }
  MvKRNHUD::Step(dt);
}

void MvKRNPlayerHUD::Destroy() {
  EmptyMessages();
  MvKRNHUD::Destroy();
}

// Without a valid owner player, only the base display is drawn.
void MvKRNPlayerHUD::Draw(MvRenderBase* const render) {
  // A hidden display draws nothing: the player draws it with itself in
  // every state that shows the dungeon.
  if (!render || !IsActive()) return;
  MvKRNHUD::Draw(render);
  MvKRNPlayer* player = GetOwnerPlayer();
  if (!player) return;
  DrawEquippedWeaponInfo(render, player);
  DrawPlayerInfo(render, player);
  DrawCellOverlays(render, player);
  DrawMessages(render);
  if (player->hasLantern()) DrawLanternCell(render, player);
  DrawQuickSlots(render);
}

// Draws the item count, the charges and the equipment bonus over each active cell that shows a
// valid item.
void MvKRNPlayerHUD::DrawCellOverlays(MvRenderBase* const render, MvKRNPlayer* player) {
  MvUIControl* cells = CellsControl();
  MvMap* map = RunningMap();
  // The overlays belong to their cells: none while the pack is hidden
  // (outside play), where the cells themselves are not drawn.
  if (!cells || !cells->IsActive() || !map) return;
  MvFontMgr* fonts = render->FontMgr();
  MvKRNInventory& inventory = player->Inventory();
  const MvARGB white(255, 255, 255, 255);
  for (int k = 0; k < cells->GetNumChildControls(); ++k) {
    MvKRNInvItemCtrl* cell = AsCell(cells->GetChildControl(k));
    if (!cell || !cell->IsActive()) continue;
    const int slot = cell->GetInvItemSlotIndex();
    // A cell whose slot lies outside the inventory gets no overlay.
    if (slot < 0 || slot >= inventory.GetNumberOfSlots()) continue;
    const int id = inventory.GetItem(slot);
    if (id < 0) continue;
    MvGameObj* object = map->GetObject(id);
    MvKRNItem* item = object ? static_cast<MvKRNItem*>(object->SafeCast(&MvKRNItem::Type)) : nullptr;
    if (!item || !item->IsValid()) continue;
    const float x = cell->GetPosX(), y = cell->GetPosY(), w = cell->GetWidth(), h = cell->GetHeight();
    // The shown number is the slot's item count, not the stack size tested here. For a cell at x
    // 0.4, w 0.05 it is centred at 0.44.
    if (item->GetStackSize() > 0) {
      if (fonts) fonts->SizeUp(2);
      render->DrawTextf(x + 0.8f * w, y + 0.6f * h, white, FFF_Centre, "%i", inventory.GetNumItemsInSlot(slot));
      if (fonts) fonts->SizeDown(2);
    }
    if (item->GetCharges() > 1) {
      if (fonts) fonts->SizeUp(2);
      render->DrawTextf(x + 0.05f * w, y + 0.6f * h, MvARGB(255, 75, 75, 255), FFF_Left, "%i", item->GetCharges());
      if (fonts) fonts->SizeDown(2);
    }
    MvKRNDemoEquipment* equipment =
        static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type));
    // Only equipment with a bonus above 0 gets "+n" near the cell's top right.
    if (equipment && equipment->GetBonus() > 0) {
      render->DrawTextf(x + 0.8f * w, y + 0.05f * h, MvARGB(255, 246, 255, 0), FFF_Centre, "+%i",
                        equipment->GetBonus());
    }
  }
}

// ---- The running player's display -----------------------------------------------------

MvKRNPlayerHUD* MvKRNPlayerHUD::OfRunningPlayer() {
  // Null at each missing link: engine, application, player or display, or when the display is not
  // a player display.
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  MvActor* player = app ? app->GetPlayer() : nullptr;
  MvHUD* hud = player ? player->GetHUD() : nullptr;
  return hud ? static_cast<MvKRNPlayerHUD*>(hud->SafeCast(&MvKRNPlayerHUD::Type)) : nullptr;
}

// Draws only an active display; Draw repeats that check.
void MvKRNPlayerHUD::DrawPlayerHUD(MvRenderBase* const render) {
  MvKRNPlayerHUD* hud = OfRunningPlayer();
  if (hud && render && hud->IsActive()) hud->Draw(render);
}

// The sounds are static, so this stops them for every display.
void MvKRNPlayerHUD::ReleaseSounds() {
  miLowHealthSFX.Stop();
  miLowOilSFX.Stop();
}
