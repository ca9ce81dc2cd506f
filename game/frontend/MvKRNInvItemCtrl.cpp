/*
 * Draws and handles one inventory cell. The cell keeps only a slot index and its carrier's object
 * id, and each call looks the carrier and its item up again in the running map, so a stale cell
 * finds nothing. Draw lays down the cell back, the item's HUD effector through the base control,
 * an equipped overlay and, under the mouse, a grown icon with the item's text. Left and right
 * clicks hand the slot to the carrier's inventory, and a Shift-click opens the hot-key prompt
 * instead.
 */
#include "game/frontend/MvKRNInvItemCtrl.h"

#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvEngine.h"
#include "engine/MvMap.h"
#include "engine/render/MvEffector.h"
#include "engine/render/MvFont.h"
#include "engine/render/MvRenderBase.h"
#include "game/frontend/MvKRNHotKeyPrompt.h"
#include "game/frontend/MvKRNPlayerMsg.h"
#include "game/world/MvKRNEquipment.h"
#include "game/world/MvKRNInventory.h"
#include "game/world/MvKRNPlayer.h"
#include "platform/win32/win32_input.h"

MV_IMPLEMENT_SPAWNABLE(MvKRNInvItemCtrl, MvUIControl)

namespace {

const float kHudDepth = 0.001f;
const float kUVMin = 0.001f;
const float kUVMax = 0.999f;
// How far the icon grows on each side under the mouse.
const float kRolloverGrow = 0.004f;

MvMap* RunningMap() {
  if (!EngineAlive()) return nullptr;
  MvApplication* app = Engine().App();
  return app ? app->Map() : nullptr;
}

}  // namespace

// -1 stands for no slot, no carrier and effects not yet built; GetSlotItem, the clicks and Draw
// all test for it.
MvKRNInvItemCtrl::MvKRNInvItemCtrl() : slotIndex(-1), equippedFX(-1), cellBackFX(-1), carrierId(-1) {}

MvKRNInvItemCtrl::~MvKRNInvItemCtrl() { MvUIControl::Destroy(); }

void MvKRNInvItemCtrl::Serialize(MvBin& bin) { MvUIControl::Serialize(bin); }

bool MvKRNInvItemCtrl::Init() { return MvUIControl::Init(); }

MvKRNInventory* MvKRNInvItemCtrl::GetOwnerInventory() {
  MvMap* map = RunningMap();
  if (!map || carrierId < 0) return nullptr;
  MvGameObj* object = map->GetObject(carrierId);
  MvKRNPlayer* player = object ? static_cast<MvKRNPlayer*>(object->SafeCast(&MvKRNPlayer::Type)) : nullptr;
  return player && player->IsValid() ? &player->Inventory() : nullptr;
}

MvDemoEntity* MvKRNInvItemCtrl::GetSlotItem() {
  MvKRNInventory* inventory = GetOwnerInventory();
  // The index is checked against the slot count before GetItem is called, so a cell past the
  // inventory's end shows nothing.
  if (!inventory || slotIndex < 0 || slotIndex >= inventory->GetNumberOfSlots()) return nullptr;
  const int id = inventory->GetItem(slotIndex);
  MvMap* map = RunningMap();
  if (!map || id < 0) return nullptr;
  MvGameObj* object = map->GetObject(id);
  MvDemoEntity* item = object ? static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type)) : nullptr;
  return item && item->IsValid() ? item : nullptr;
}

MvStringT<char> MvKRNInvItemCtrl::GetInvItemType() {
  MvDemoEntity* item = GetSlotItem();
  return item ? MvStringT<char>(item->GetName()) : MvStringT<char>("Unknown");
}

void MvKRNInvItemCtrl::SetInvItemSlotIndex(int index) {
  slotIndex = index;
  // The tint is reset to white on each assignment. Only equipment with a bonus above zero turns it
  // to (255,200,195,255), so an empty slot or a bonus of 0 stays white.
  colour = MvARGB(255, 255, 255, 255);
  MvDemoEntity* item = GetSlotItem();
  MvKRNDemoEquipment* equipment =
      item ? static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type)) : nullptr;
  if (equipment && equipment->GetBonus() > 0) colour = MvARGB(255, 200, 195, 255);
}

void MvKRNInvItemCtrl::Draw(MvRenderBase* const render) {
  if (!render) return;
  if (cellBackFX == -1) {
    const int fx = mvKRNMakeAlpha2DEffect(render, "ShaderInvCellBackFX", "Textures\\ui\\invcellback.jpg");
    // Without a device to build it on, it is tried again on the next draw.
    if (fx > 0) cellBackFX = fx;
  }
  if (cellBackFX > 0) {
    render->DrawSprite(posX, posY, width, height, static_cast<uint32_t>(cellBackFX), kHudDepth,
                       MvARGB(128, 128, 128, 128), 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
  }

  MvDemoEntity* item = GetSlotItem();
  if (!item) return;
  // The item's HUD effector is copied in on every draw, so the base Draw shows the item the slot
  // holds now.
  effector = static_cast<int32_t>(item->GetHUDEffector());
  // The display is not stepped while a modal control is shown: a hover
  // from before it came up shows nothing under it.
  const bool hovered = rollover && !IsBelowModal();
  if (hovered) {
    const float aspect = render->GetAspectRatio();
    const float x = posX, y = posY, w = width, h = height;
    // The height grows by the aspect ratio times the width's growth. A cell at 0.1,0.2 sized 0.05
    // by 0.05, with aspect 0.75, draws at 0.096,0.196 sized 0.058 by 0.056. The old area is
    // restored right after, so hit tests keep the true cell.
    SetArea(x - kRolloverGrow, y - kRolloverGrow, w + 2 * kRolloverGrow, h + 2 * kRolloverGrow * aspect);
    MvUIControl::Draw(render);
    SetArea(x, y, w, h);
  } else {
    MvUIControl::Draw(render);
  }

  MvKRNDemoEquipment* equipment = static_cast<MvKRNDemoEquipment*>(item->SafeCast(&MvKRNDemoEquipment::Type));
  if (equipment && equipment->IsEquipped()) {
    // The overlay is loaded once an effect manager exists. Any result but -1 is stored, so a load
    // that returns 0 is not tried again and no overlay is drawn.
    if (equippedFX == -1 && render->FXMgr()) {
      equippedFX = render->FXMgr()->LoadIcon(MvStringT<char>("Textures\\ui\\equippeditem.tga"),
                                             MvStringT<char>("ShaderEquippedItemFX"));
    }
    if (equippedFX > 0) {
      render->DrawSprite(posX, posY, width, height, static_cast<uint32_t>(equippedFX), kHudDepth,
                         MvARGB(255, 255, 255, 255), 0.0f, kUVMin, kUVMin, kUVMax, kUVMax);
    }
  }

  if (hovered) {
    MvFontMgr* fonts = render->FontMgr();
    // SizeUp and SizeDown by the same step leave the font size as other drawers expect it.
    if (fonts) fonts->SizeUp(2);
    const MvStringT<char> text = equipment ? equipment->GetDisplayText() : item->GetText();
    render->DrawTextf(0.5f, 0.75f, MvARGB(255, 255, 255, 255), FFF_Centre, "%s",
                      text.GetLength() > 0 ? text.c_str() : "");
    if (fonts) fonts->SizeDown(2);
  }
}

bool MvKRNInvItemCtrl::LeftClick(float x, float y) {
  // A click outside the cell, or on an inactive cell, returns false and so is not taken by this
  // control.
  if (!CoversPoint(x, y) || !active) return false;
  if (slotIndex == -1) return true;
  // Shift-click opens the prompt that binds the item to a quick-slot key.
  if ((static_cast<uint16_t>(GetAsyncKeyState(VK_SHIFT)) & 0x8000u) != 0) {
    if (GetSlotItem()) MvKRNUIHotKeyPrompt::OpenFor(this);
    return true;
  }
  MvKRNInventory* inventory = GetOwnerInventory();
  if (inventory && GetSlotItem()) inventory->LeftClickItem(slotIndex);
  return true;
}

bool MvKRNInvItemCtrl::RightClick(float, float) {
  if (slotIndex == -1) return true;
  MvKRNInventory* inventory = GetOwnerInventory();
  if (inventory && GetSlotItem()) inventory->RightClickItem(slotIndex);
  return true;
}
