// Pickups read from an object configuration, and the minimap revealing a
// listed entity of the running map at its second listing.
#include <gtest/gtest.h>

#include <string>

#include "containers/TempLogFixture.h"
#include "core/MvCfgFile.h"
#include "engine/MvMap.h"
#include "engine/MvMiniMap.h"
#include "engine/MvPickup.h"
#include "engine/MvScriptDaemon.h"
#include "engine/modules/world/WorldTestSupport.h"
#include "support/RecordingRenderDevice.h"

namespace {

using worldtest::ScopedEngineSlot;
using worldtest::WorldEngineSlots;

// The render device, audio and script daemon are installed in engine slots for the test's
// lifetime. A three-section object configuration is written and opened before the map is
// initialised.
class MapEntities : public TempLogFixture {
protected:
  void SetUp() override {
    TempLogFixture::SetUp();
    ASSERT_TRUE(device.Init());
    // The [Pickup] hint is 80 characters, longer than a pickup keeps, and [ItemX] has no Hint at
    // all.
    const std::string text =
        "[PickupHealthPotion]\nHint=Drink it\n[Pickup]\nHint=" + std::string(80, 'h') + "\n[ItemX]\nText=x\n";
    ASSERT_TRUE(file.Open(WriteFile("objects.cfg", text).c_str(), 0x1000001));
    map.Init();
  }
  void TearDown() override {
    map.Destroy();
    file.Close();
    TempLogFixture::TearDown();
  }

  mvtest::RecordingRenderDevice device;
  mvtest::ScopedEngineRender useDevice{&device};
  worldtest::RecordingAudio audio;
  ScopedEngineSlot<MvAudioMgrBase> useAudio{WorldEngineSlots::AudioSlot(), &audio};
  MvScriptDaemon daemon;
  ScopedEngineSlot<MvScriptDaemon> useDaemon{WorldEngineSlots::ScriptSlot(), &daemon};
  MvCfgFile file;
  MvMap map;
  worldtest::ScopedRunningObjects running{&map.Objects()};
};

// A section name longer than "Pickup" gives the rest as the item type, so "PickupHealthPotion"
// gives "HealthPotion", while "Pickup" and "ItemX" give none. The 80-character hint is cut to 63
// with a warning, "Drink it" stays at 8, and a missing hint gives 0.
TEST_F(MapEntities, PickupTakesItsItemTypeAfterTheSixCharacterPrefixAndItsHint) {
  struct Case {
    const char* section;
    const char* itemType;
    size_t hintLength;
  };
  const Case cases[] = {{"PickupHealthPotion", "HealthPotion", 8}, {"Pickup", "", 63}, {"ItemX", "", 0}};
  for (const Case& c : cases) {
    MvPickup pickup;
    pickup.LoadScript(c.section, &file);
    EXPECT_STREQ(c.itemType, pickup.GetItemType().GetLength() ? pickup.GetItemType().c_str() : "") << c.section;
    EXPECT_EQ(c.hintLength, size_t(pickup.GetPickupHint().GetLength())) << c.section;
  }
  EXPECT_NE(std::string::npos, LogText().find("WARNING: MvStringT operator()"));
}

// Destroying first also destroys second even though second's id leads back to first. The pickup
// holding its own id is destroyed once, and both destroyed pickups end with id -1.
TEST_F(MapEntities, PickupDestroysItsItemOnceEvenWhenTheIdsLeadBack) {
  MvPickup* first = Engine().Spawn<MvPickup>("MvPickup");
  MvPickup* second = Engine().Spawn<MvPickup>("MvPickup");
  MvPickup* self = Engine().Spawn<MvPickup>("MvPickup");
  ASSERT_TRUE(first && second && self);
  const int firstId = map.AddObject(first);
  const int secondId = map.AddObject(second);
  const int selfId = map.AddObject(self);
  // Ids from a save game can point anywhere: at each other, or at itself.
  first->SetPickupID(secondId);
  second->SetPickupID(firstId);
  self->SetPickupID(selfId);

  first->Destroy();
  self->Destroy();
  EXPECT_FALSE(first->IsValid());
  EXPECT_FALSE(second->IsValid());
  EXPECT_FALSE(self->IsValid());
  EXPECT_EQ(-1, first->GetPickupID());
  EXPECT_EQ(-1, self->GetPickupID());
}

// The entity is revealed only at its second listing. An id with no object behind it still has its
// record marked kRevealed; that record is at index 1 because the entity's record is at index 0.
TEST_F(MapEntities, MiniMapRevealsARunningEntityAtItsSecondListingOnly) {
  MvDemoEntity* entity = Engine().Spawn<MvDemoEntity>("MvDemoEntity");
  ASSERT_NE(nullptr, entity);
  const int id = map.AddObject(entity);
  MvMiniMap mini;
  mini.AddActor(id, 1);
  EXPECT_FALSE(entity->GetRevealed());
  mini.AddActor(id, 1);
  EXPECT_TRUE(entity->GetRevealed());
  // A listed id whose object is gone is never revealed, only marked.
  mini.AddActor(99, 2);
  mini.AddActor(99, 2);
  EXPECT_EQ(MvMiniMap::kRevealed, mini.GetActors()[1].state);
}

}  // namespace
