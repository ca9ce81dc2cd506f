// The inventory base of mvgam on its own: slot order of its virtual
// operations, adding and removing by slot and by id, a full inventory, the
// type and carrier queries through the running object manager, copying,
// and the saved layout with refused corrupt loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "engine/MvActor.h"
#include "engine/MvObjectMgr.h"
#include "engine/modules/world/WorldArchive.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "platform/mvgam/MvInventory.h"
#include "support/VirtualSlot.h"

namespace {

// An inventory of a chosen number of slots, one empty place each, with its
// slot array reachable for the tests.
class SmallInventory : public MvInventory {
public:
  // The count is kept so that SetInventorySize can rebuild the same number of slots each time it
  // runs. A count of 0 builds no slots, which the load tests use for an inventory whose slot count
  // must come from the saved bytes.
  explicit SmallInventory(int count = 3) : count(count) {}
  // The array is cleared first, so a repeated call replaces the old slots instead of appending to
  // them. Each slot gets one place holding -1, which GetItem reports as empty.
  void SetInventorySize() override {
    slots.RemoveAll();
    for (int i = 0; i < count; ++i) {
      TDArray<int> places;
      places.Add(-1);
      slots.Add(places);
    }
  }
  // Appends an id to the slot's places (a stack as the derived class makes).
  void Stack(int slot, int id) { slots[slot].Add(id); }
  // Counts raw places, including the -1 placeholder. GetNumItemsInSlot reports 0 for an emptied
  // slot, while this still reports 1.
  int Places(int slot) { return slots[slot].GetCount(); }
  using MvInventory::IsSlotEmpty;
  using MvInventory::IsSlotIndexValid;

private:
  int count;
};

// Each test gets TempLogFixture's folder and log lines, plus its own object manager installed as
// the running one. Inventory queries that take an object id are answered from that manager.
class InventoryBase : public TempLogFixture {
protected:
  // A named object of the running manager; returns its id.
  template <class T>
  int AddNamed(const char* name) {
    T* object = new T();
    object->SetName(name);
    return objects.AddObject(object);
  }

  // Save and Load both go through the one Serialize method and the same file in the fixture
  // folder, so each Save overwrites the previous file.
  std::string Save(MvInventory& inventory) {
    return worldtest::SaveToBytes(folder + "/inv.bin", [&](MvBin& bin) { inventory.Serialize(bin); });
  }
  bool Load(MvInventory& inventory, const std::string& bytes) {
    return worldtest::LoadFromBytes(folder + "/inv.bin", bytes, [&](MvBin& bin) { inventory.Serialize(bin); });
  }

  MvObjectMgr objects;
  // Declared after objects, so it is built after the manager and torn down before it.
  worldtest::ScopedRunningObjects running{&objects};
};

// Packs each value as 4 raw bytes in host order. For example, {5, 3} becomes 8 bytes, so an
// expected saved layout can be compared byte for byte. memcpy avoids any alignment demand on the
// string's buffer.
std::string Int32s(const std::vector<int32_t>& values) {
  std::string bytes(values.size() * 4, '\0');
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(&bytes[i * 4], &values[i], 4);
  return bytes;
}

// The eight inventory operations must take the eight virtual slots directly after IsAExactly, in
// this order. A virtual added to MvInventory ahead of them would shift every index and fail here.
// The type record must be named MvInventory with MvObject as its parent.
TEST(InventoryBaseSlots, VirtualOperationsFollowTheTypeRecordOperationsInOrder) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slot probing needs the Itanium layout";
  // The index of the first inventory operation is one past IsAExactly's slot.
  const long first = mvtest::VirtualSlot(&MvObject::IsAExactly) + 1;
  const long slots[] = {
      mvtest::VirtualSlot(&MvInventory::AddItem),        mvtest::VirtualSlot(&MvInventory::DropItem),
      mvtest::VirtualSlot(&MvInventory::UseItem),        mvtest::VirtualSlot(&MvInventory::LeftClickItem),
      mvtest::VirtualSlot(&MvInventory::RightClickItem), mvtest::VirtualSlot(&MvInventory::SetInventorySize),
      mvtest::VirtualSlot(&MvInventory::RemoveItem),     mvtest::VirtualSlot(&MvInventory::RemoveItemByID),
  };
  for (long i = 0; i < 8; ++i) EXPECT_EQ(first + i, slots[i]) << "operation " << i;
  EXPECT_STREQ("MvInventory", MvInventory::Type.GetName());
  EXPECT_STREQ("MvObject", MvInventory::Type.GetParent()->GetName());
}

// AddItem returns the slot it used: ids 10, 11 and 12 take slots 0, 1 and 2. After slot 1 is
// emptied, id 13 lands in slot 1 rather than failing, so the search for an empty slot starts from
// slot 0 again.
TEST_F(InventoryBase, AddsToFirstEmptySlotAndRefusesWhenFull) {
  SmallInventory inventory(3);
  ASSERT_TRUE(inventory.Init());
  ASSERT_EQ(3, inventory.GetNumberOfSlots());
  EXPECT_EQ(0, inventory.AddItem(10));
  EXPECT_EQ(1, inventory.AddItem(11));
  EXPECT_EQ(2, inventory.AddItem(12));
  // Full: -1 and nothing stored.
  EXPECT_EQ(-1, inventory.AddItem(13));
  EXPECT_EQ(3, inventory.GetNumberOfItems());
  // An emptied slot is reused first.
  EXPECT_TRUE(inventory.RemoveItem(1));
  EXPECT_EQ(-1, inventory.GetItem(1));
  EXPECT_EQ(1, inventory.AddItem(13));
  EXPECT_EQ(13, inventory.GetItem(1));
}

TEST_F(InventoryBase, InvalidSlotsAnswerEmpty) {
  SmallInventory inventory(2);
  inventory.Init();
  inventory.AddItem(4);
  // Each probe is out of range: -1, 2 (one past the last of two slots) and 1000. Every query
  // answers as if the slot were empty, and IsSlotEmpty is true even though the index is invalid.
  // Only IsSlotIndexValid tells an invalid slot from an empty one.
  for (int slot : {-1, 2, 1000}) {
    EXPECT_EQ(-1, inventory.GetItem(slot)) << slot;
    EXPECT_EQ(0, inventory.GetNumItemsInSlot(slot)) << slot;
    EXPECT_FALSE(inventory.RemoveItem(slot)) << slot;
    EXPECT_FALSE(inventory.IsSlotIndexValid(slot)) << slot;
    EXPECT_TRUE(inventory.IsSlotEmpty(slot)) << slot;
  }
  EXPECT_FALSE(inventory.RemoveItem(1));  // valid but empty
  // -1 is the empty-place marker, and removing it by id is refused just like an absent id. The
  // item count stays at 1.
  EXPECT_FALSE(inventory.RemoveItemByID(99));
  EXPECT_FALSE(inventory.RemoveItemByID(-1));
  EXPECT_EQ(1, inventory.GetNumberOfItems());
}

// Slot 0 holds 5, 6 and 7. RemoveItem takes the front id, so 6 moves to the front. By-id removal
// then takes 7 and 6. Once the last id is gone, one -1 place is left, so the slot looks like a
// freshly sized one, and a further RemoveItem is refused.
TEST_F(InventoryBase, RemovingFromAStackMovesTheRestUpAndLeavesOneEmptyPlace) {
  SmallInventory inventory(2);
  inventory.Init();
  ASSERT_EQ(0, inventory.AddItem(5));
  inventory.Stack(0, 6);
  inventory.Stack(0, 7);
  EXPECT_EQ(3, inventory.GetNumItemsInSlot(0));
  EXPECT_TRUE(inventory.RemoveItem(0));
  EXPECT_EQ(6, inventory.GetItem(0));
  EXPECT_EQ(2, inventory.GetNumItemsInSlot(0));
  // By id from the middle or end of a slot.
  EXPECT_TRUE(inventory.RemoveItemByID(7));
  EXPECT_EQ(1, inventory.GetNumItemsInSlot(0));
  EXPECT_EQ(6, inventory.GetItem(0));
  EXPECT_TRUE(inventory.RemoveItemByID(6));
  EXPECT_EQ(0, inventory.GetNumItemsInSlot(0));
  EXPECT_EQ(-1, inventory.GetItem(0));
  EXPECT_EQ(1, inventory.Places(0));
  EXPECT_FALSE(inventory.RemoveItem(0));
}

// Type queries look each stored id up in the running manager and compare the object's name. Slot 0
// holds coinA with coinB stacked on it, so Coin counts 2. ContainsItemOfType returns the slot
// index, or -1 if no slot holds that name.
TEST_F(InventoryBase, TypeAndCarrierQueriesResolveThroughTheRunningMap) {
  SmallInventory inventory(4);
  inventory.Init();
  const int coinA = AddNamed<MvGameObj>("Coin");
  const int key = AddNamed<MvGameObj>("Key");
  const int coinB = AddNamed<MvGameObj>("Coin");
  const int actor = AddNamed<MvActor>("Hero");
  const int plain = AddNamed<MvGameObj>("Rock");
  inventory.AddItem(coinA);
  inventory.AddItem(key);
  inventory.Stack(0, coinB);

  EXPECT_EQ(2, inventory.GetNumItemsOfType("Coin"));
  EXPECT_EQ(1, inventory.GetNumItemsOfType("Key"));
  EXPECT_EQ(0, inventory.GetNumItemsOfType("Nope"));
  EXPECT_EQ(1, inventory.ContainsItemOfType("Key"));
  EXPECT_EQ(0, inventory.ContainsItemOfType("Coin"));
  EXPECT_EQ(-1, inventory.ContainsItemOfType("Nope"));
  // A destroyed item no longer counts.
  objects.GetObject(key)->Destroy();
  EXPECT_EQ(-1, inventory.ContainsItemOfType("Key"));

  // GetCarrier resolves the stored id and yields an object only for an actor. Rock is a plain game
  // object and 9999 names nothing, so both give nullptr.
  EXPECT_EQ(nullptr, inventory.GetCarrier());
  inventory.SetCarrier(actor);
  EXPECT_EQ(objects.GetObject(actor), inventory.GetCarrier());
  inventory.SetCarrier(plain);
  EXPECT_EQ(nullptr, inventory.GetCarrier());
  inventory.SetCarrier(9999);
  EXPECT_EQ(nullptr, inventory.GetCarrier());
}

// The copy is taken before the original loses its front item, and it still holds 3 with two items
// in the slot. Carrier 42 names no object, yet GetCarrierID returns it as stored. Calling Destroy
// twice is harmless and leaves no slots.
TEST_F(InventoryBase, CopyKeepsSlotsAndCarrierAndDestroyEmptiesSlots) {
  SmallInventory inventory(2);
  inventory.Init();
  inventory.AddItem(3);
  inventory.Stack(0, 8);
  inventory.SetCarrier(42);
  SmallInventory copy(inventory);
  inventory.RemoveItem(0);
  EXPECT_EQ(3, copy.GetItem(0));
  EXPECT_EQ(2, copy.GetNumItemsInSlot(0));
  EXPECT_EQ(42, copy.GetCarrierID());
  copy.Destroy();
  copy.Destroy();
  EXPECT_EQ(0, copy.GetNumberOfSlots());
  EXPECT_EQ(0, copy.GetNumberOfItems());
}

// Trace of the calls: slot 0 holds {7, 9}. Slot 1 gets 4, is emptied, then receives 2 as the first
// empty slot. Slot 2 keeps its single -1. So the nine values are carrier 5, 3 slots, then 2,7,9 /
// 1,2 / 1,-1: 36 bytes after the first 8.
TEST_F(InventoryBase, SavedLayoutIsFixedWidthAndLoadsBackEveryAnswer) {
  SmallInventory inventory(3);
  inventory.Init();
  inventory.AddItem(7);
  inventory.Stack(0, 9);
  inventory.AddItem(4);
  inventory.RemoveItem(1);
  inventory.AddItem(2);
  inventory.SetCarrier(5);
  const std::string bytes = Save(inventory);
  // Carrier, slot count, then per slot its place count and ids.
  const std::string expected = Int32s({5, 3, 2, 7, 9, 1, 2, 1, -1});
  ASSERT_EQ(8 + expected.size(), bytes.size());
  EXPECT_EQ(expected, bytes.substr(8));

  // This inventory sizes itself to no slots, yet it loads 3, so the slot count comes from the
  // file. The items are 7, 9 and 2.
  SmallInventory loaded(0);
  ASSERT_TRUE(Load(loaded, bytes));
  EXPECT_EQ(5, loaded.GetCarrierID());
  ASSERT_EQ(3, loaded.GetNumberOfSlots());
  for (int slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(inventory.GetItem(slot), loaded.GetItem(slot)) << slot;
    EXPECT_EQ(inventory.GetNumItemsInSlot(slot), loaded.GetNumItemsInSlot(slot)) << slot;
  }
  EXPECT_EQ(3, loaded.GetNumberOfItems());
}

TEST_F(InventoryBase, CorruptOrCutShortLoadsAreRefusedAndChangeNothing) {
  // The first 8 bytes of any save come before the inventory's own values. They are taken from an
  // empty inventory so each body below can follow them.
  const std::string header = Save(*std::make_unique<SmallInventory>(0)).substr(0, 8);
  // The good body is carrier 5 and 2 slots: {7} and {8, -1}. A valid file therefore has 8 at the
  // front of slot 1.
  const std::string good = Int32s({5, 2, 1, 7, 2, 8, -1});
  struct Case {
    const char* what;
    std::string body;
  };
  // Each case is either cut short or out of range. 0x7fffffff is the largest int32. -1 is allowed
  // as an empty place, but anything below it is refused.
  const Case cases[] = {
      {"empty", ""},
      {"carrier only", Int32s({5})},
      {"cut in a slot", good.substr(0, good.size() - 4)},
      {"cut inside a value", good.substr(0, good.size() - 1)},
      {"negative slot count", Int32s({5, -1})},
      {"huge slot count", Int32s({5, 0x7fffffff, 1, 7})},
      {"negative place count", Int32s({5, 1, -3})},
      {"huge place count", Int32s({5, 1, 1000000, 7})},
      {"id below -1", Int32s({5, 1, 1, -5})},
  };
  // Each refused load targets a filled inventory (2 slots, 33 in slot 0, carrier 1). All three
  // values must survive, so a refusal may not leave partial changes.
  for (const Case& c : cases) {
    SmallInventory inventory(2);
    inventory.Init();
    inventory.AddItem(33);
    inventory.SetCarrier(1);
    EXPECT_FALSE(Load(inventory, header + c.body)) << c.what;
    EXPECT_EQ(2, inventory.GetNumberOfSlots()) << c.what;
    EXPECT_EQ(33, inventory.GetItem(0)) << c.what;
    EXPECT_EQ(1, inventory.GetCarrierID()) << c.what;
  }
  // Each refusal logs exactly one line starting with this text, so the count must equal the nine
  // cases.
  int refusals = 0;
  for (const std::string& line : LogLines()) refusals += line.find("ERROR: Inventory load refused") == 0 ? 1 : 0;
  EXPECT_EQ(static_cast<int>(sizeof(cases) / sizeof(cases[0])), refusals);
  // The same header with the good body loads, which shows the refusals come from the bodies and
  // not from the header.
  SmallInventory inventory(0);
  EXPECT_TRUE(Load(inventory, header + good));
  EXPECT_EQ(8, inventory.GetItem(1));
}

}  // namespace
