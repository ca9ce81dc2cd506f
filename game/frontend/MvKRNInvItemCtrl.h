// One cell of the player's inventory view on the heads-up display: a small
// control bound to one slot of its carrier's inventory. It draws a
// translucent background, the icon of the slot's item (larger under the
// mouse), a mark over worn equipment and the item's description under the
// mouse; a left click uses or equips the item, a right click drops it. What
// using, equipping and dropping do is the inventory's business: the cell
// only passes its slot on.
//
// The carrier is kept as an object id and looked up on every draw and
// click, never kept as a pointer: the player and its inventory die with the
// map while the cells live on in the player's display.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "engine/ui/MvUIControl.h"

class MvDemoEntity;
class MvKRNInventory;

class MvKRNInvItemCtrl : public MvUIControl {
  MV_DECLARE_SPAWNABLE(MvKRNInvItemCtrl, MvUIControl)

  // No slot, no carrier, nothing loaded.
  MvKRNInvItemCtrl();
  // MvUIControl::Destroy, then the base.
  ~MvKRNInvItemCtrl() override;

  // The MvUIControl part only.
  void Serialize(MvBin& bin) override;
  // MvUIControl::Init; returns false, as the base does.
  bool Init() override;
  // The background always; the item's icon, the worn mark and, under the
  // mouse, its description only for a slot holding a valid item.
  void Draw(MvRenderBase* const render) override;
  // Not covering the point or inactive: false. Otherwise the click is
  // taken (true): with Shift a valid item gets the hot-key prompt, without
  // it the item is used or equipped through the inventory's LeftClickItem.
  bool LeftClick(float x, float y) override;
  // Taken (true); a valid item is dropped through the inventory's
  // RightClickItem.
  bool RightClick(float x, float y) override;

  void SetCarrierID(int id) { carrierId = id; }
  int GetCarrierID() const { return carrierId; }
  int GetInvItemSlotIndex() const { return slotIndex; }
  // Shows the slot (-1: none) and recolours the cell: opaque white, or
  // lavender (255, 200, 195, 255) for equipment with a bonus above 0.
  void SetInvItemSlotIndex(int index);
  // The carrier's inventory when the carrier is a player of the running
  // map; null otherwise. Looked up on every call.
  MvKRNInventory* GetOwnerInventory();
  // The object name (its type name) of the slot's valid item; "Unknown"
  // when the slot holds none.
  MvStringT<char> GetInvItemType();
  // The slot's item when it is a valid entity; null otherwise.
  MvDemoEntity* GetSlotItem();

protected:
  // Index of the inventory slot shown; -1 = none.
  int32_t slotIndex;
  // Effector of the worn-equipment mark; -1 until loaded.
  int32_t equippedFX;
  // Effector of the background ("ShaderInvCellBackFX"); -1 until built.
  int32_t cellBackFX;
  // Object id of the actor whose inventory is shown; -1 = none.
  int32_t carrierId;
};
