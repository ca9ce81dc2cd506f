// The inventory every creature embeds: 20 slots of item object ids on the
// inventory base of mvgam. Items of a stackable type share a slot up to
// their stack size, clicks on a slot use, equip, unequip or drop the item,
// dropped items become pickups on the floor, and enough items of one type
// combine into a new item (a compound). For the player it tells the
// heads-up display when a slot fills or empties.
//
// Items are map objects resolved by id through the running map; the
// inventory holds only their ids.
#pragma once

#include <cstdint>

#include "containers/MvString.h"
#include "engine/MvClassFactory.h"
#include "platform/mvgam/MvInventory.h"

class MvBin;
class MvGameObj;
class MvKRNActor;
class MvKRNItem;
class MvKRNPlayerHUD;
class MvObjectMgr;
class MvVector;

class MvKRNInventory : public MvInventory {
  MV_DECLARE_SPAWNABLE(MvKRNInventory, MvInventory)

  MvKRNInventory();
  MvKRNInventory(const MvKRNInventory& other);
  MvKRNInventory& operator=(const MvKRNInventory& other);
  ~MvKRNInventory() override;

  // The base's form. A loaded inventory that does not have miNumSlots
  // slots is rebuilt empty (logged); for a player carrier the display is
  // then told about every slot.
  void Serialize(MvBin& bin) override;

  // Stacks onto a slot whose first item has the same text (GetText, which
  // a bonus does not change) and holds fewer than the stack size; otherwise
  // the base's first empty slot.
  // -1 when no slot takes the id, and for an id that names no valid item
  // (logged): only items enter a slot.
  int AddItem(int id) override;
  // Takes one item out of the slot; a pickup standing for it is spawned at
  // pos when spawnPickup, otherwise (or when none can be made) the item is
  // destroyed. What is no valid item only leaves the slot.
  void DropItem(int slot, const MvVector& pos, bool spawnPickup) override;
  // Uses the slot's first item on the carrier; a spent item leaves the slot.
  void UseItem(int slot) override;
  // Equips or unequips equipment; uses an item with charges.
  void LeftClickItem(int slot) override;
  // Drops the item on the floor beside the carrier.
  void RightClickItem(int slot) override;
  // Empties the slots, then builds miNumSlots slots of one empty place.
  void SetInventorySize() override;
  // Tells a player's display when the slot's last item goes, then the base.
  bool RemoveItem(int slot) override;
  // As RemoveItem for the slot holding the id, so that a player's display
  // also hears of a slot emptied by id.
  bool RemoveItemByID(int id) override;

  // ---- Virtual operations added -----------------------------------------------
  // The first slot whose first item's spawn type leads to the native class
  // nativeType; -1 when none.
  virtual int GetSlotContainingNativeBase(const MvStringT<char>& nativeType);

  // After a load, once every object is read: a place naming anything but a
  // valid item of objects is emptied with a line (a player's display is
  // told of slots left empty).
  void EmptyPlacesOfNonItems(MvObjectMgr& objects);

  // An empty slot, or a slot whose first item has that object name and
  // holds fewer items than its stack size.
  bool HasRoomFor(const MvStringT<char>& typeName);
  // Builds one compound when the inventory holds enough ingredients of one
  // type; true when it did.
  bool CheckForCompounds();

protected:
  // Puts the id into the slot's first empty place, or appends it.
  int AddToExistingStack(int id, int slot);
  // Consumes count ingredients of name and makes one compoundOf; the new
  // item, or null.
  MvKRNItem* ProcessCompoundEffect(MvStringT<char>& name, MvStringT<char>& compoundOf, int count);
  // Takes count items of that object name out and destroys them.
  void ConsumeCompoundsOfType(MvStringT<char>& name, int count);
  // The carrier's player display, null for any other carrier.
  MvKRNPlayerHUD* GetPlayerHUD();
  // The carrier when it is a framework creature, else null.
  MvKRNActor* GetCreatureCarrier();
  // Makes the pickup standing for item at pos and adds it to the map; false
  // when none can be made.
  bool SpawnPickupFor(MvKRNItem* item, const MvVector& pos);

  static const int miNumSlots = 20;
};

// The player heads-up display of an object that is the player; null for
// null, for any other object, and for a player without one.
MvKRNPlayerHUD* krnPlayerHUDOf(MvGameObj* object);
