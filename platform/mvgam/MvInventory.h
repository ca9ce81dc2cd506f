// The inventory base class of the mvgam library: a list of slots, each a
// list of item object ids (-1 marks an empty place), and the id of the
// carrying actor. The game framework derives its creature inventory from it
// and works on the slot array directly.
//
// The order of the virtual operations is a binary contract with the game
// libraries: after the type-record operations come AddItem, DropItem,
// UseItem, LeftClickItem, RightClickItem, SetInventorySize, RemoveItem and
// RemoveItemByID. Never reorder, insert or remove one.
//
// Items are map objects resolved by id through the running object manager
// (MvObjectMgr::Running), never through stored pointers.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "containers/TArray.h"
#include "core/MvObject.h"

class MvActor;
class MvBin;
class MvGameObj;
class MvVector;

class MvInventory : public MvObject {
  MV_DECLARE_CLASS(MvInventory, MvObject)

  // No slots, no carrier (-1).
  MvInventory();
  // Copies the slots and the carrier.
  MvInventory(const MvInventory& other);
  MvInventory& operator=(const MvInventory& other);
  ~MvInventory() override;

  // The slots and the carrier (layout in the source file); the root
  // object's fields are not part of it. A load that is cut short or holds impossible counts logs
  // a line, sets the stream's error flag and leaves the inventory as it was.
  void Serialize(MvBin& bin) override;
  // Builds the slots through the virtual SetInventorySize.
  bool Init() override;
  // Empties every slot (the slot list itself goes). Safe to repeat.
  void Destroy() override;

  // ---- Virtual operations added -----------------------------------------------
  // Puts the id into the first empty slot and returns the slot's index; -1
  // when no slot is empty (the id is then not stored).
  virtual int AddItem(int id);
  // Handling operations of the derived inventory: nothing here.
  virtual void DropItem(int slot, const MvVector& pos, bool spawnPickup);
  virtual void UseItem(int slot);
  virtual void LeftClickItem(int slot);
  virtual void RightClickItem(int slot);
  // Builds no slots here; the derived inventory chooses its size.
  virtual void SetInventorySize();
  // Takes out the slot's first item (the one GetItem reports); the items
  // behind it move up, and the last one leaves one empty place. False when
  // the index is invalid or the slot holds no item.
  virtual bool RemoveItem(int slot);
  // Removes that id from the first slot holding it; false when none does.
  virtual bool RemoveItemByID(int id);

  // ---- Queries ------------------------------------------------------------------
  // The slot's first item id; -1 for an empty slot or an invalid index.
  int GetItem(int slot) const;
  int GetNumberOfSlots() const;
  // Items (places other than -1) in the slot; 0 for an invalid index.
  int GetNumItemsInSlot(int slot) const;
  // Items in all slots.
  int GetNumberOfItems() const;
  // Valid item objects whose object name equals type.
  int GetNumItemsOfType(const MvStringT<char>& type) const;
  // The first slot holding a valid item object of that name; -1 when none.
  int ContainsItemOfType(const MvStringT<char>& type);

  // The running map's object of the carrier id when it is an actor, else null.
  MvActor* GetCarrier();
  int GetCarrierID() const { return carrier; }
  void SetCarrier(int id) { carrier = id; }

protected:
  // True for an invalid index too: such a slot holds nothing.
  bool IsSlotEmpty(int slot) const;
  bool IsSlotIndexValid(int slot) const;
  // The running map's object of that id, null when there is no running map
  // or the id names no object (the null object is not returned).
  static MvGameObj* ResolveItem(int id);

  TDArray<TDArray<int>> slots;
  int32_t carrier;
};
