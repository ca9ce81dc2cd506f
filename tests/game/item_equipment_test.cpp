// Equipment and armour: equipping with its effects and sound, the refusal of
// stacking items, bonus and display text, edges, armour's defence in the
// text, in the armour class and in the damage a wearer takes, and the
// version gate of the saved bonus.
#include <gtest/gtest.h>

#include <string>

#include "engine/modules/world/WorldArchive.h"
#include "game/item_test_support.h"
#include "game/world/MvKRNDamage.h"

namespace {

// Each test installs a RecordingAudio in the engine's audio slot so equip sounds can be counted.
// The Bangle script gives it a sound and two ItemMark effects.
class ItemEquipment : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    useAudio.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), &audio));
    StartWorld("[Bangle]\nType=Ring\nEquipSound=Sounds\\clink.wav\nEquipEffects=ItemMark,ItemMark\n");
    hero = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, hero);
  }
  // The world is torn down while the recording audio is still installed. Only then is the audio
  // slot released.
  void TearDown() override {
    ItemWorld::TearDown();
    useAudio.reset();
  }

  worldtest::RecordingAudio audio;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> useAudio;
  MvKRNActor* hero = nullptr;
};

// An audible equip plays the clink once and applies both ItemMark effects, giving 2 marks.
// Unequipping removes both marks and sets the wielder to -1.
TEST_F(ItemEquipment, EquippingAppliesItsEffectsAndUnequippingRemovesThem) {
  MvKRNDemoEquipment* bangle = Give<MvKRNDemoEquipment>(hero, "Bangle");
  const int clink = audio.IdOf("Sounds\\clink.wav");
  ASSERT_GT(clink, 0);
  EXPECT_TRUE(bangle->Equip(hero, false));
  EXPECT_TRUE(bangle->IsEquipped());
  EXPECT_EQ(hero->GetID(), bangle->GetWielderID());
  EXPECT_EQ(2, Marks(hero));
  EXPECT_EQ(1, audio.PlaysOf(clink));
  EXPECT_EQ(1, hero->GetNumEquippedItems());
  bangle->Unequip(hero);
  EXPECT_FALSE(bangle->IsEquipped());
  EXPECT_EQ(-1, bangle->GetWielderID());
  EXPECT_EQ(0, Marks(hero));
  // Quietly: no sound.
  EXPECT_TRUE(bangle->Equip(hero, true));
  EXPECT_EQ(1, audio.PlaysOf(clink));
  // No wearer: refused.
  bangle->Unequip(hero);
  EXPECT_FALSE(bangle->Equip(nullptr, false));
}

// The plays are cleared after the gem is given, so any sound from a refused equip would show up
// here.
TEST_F(ItemEquipment, StackingItemsAreNeverEquippedAndPlayNothing) {
  MvKRNDemoEquipment* gem = Give<MvKRNDemoEquipment>(hero, "Gem");
  audio.plays.clear();
  EXPECT_FALSE(gem->Equip(hero, false));
  EXPECT_FALSE(gem->IsEquipped());
  EXPECT_TRUE(audio.plays.empty());
}

// A bonus of 0 or below is stored as 0 and leaves the plain text. A positive n shows as "+n Ring".
TEST_F(ItemEquipment, BonusAndDisplayTextAndEdges) {
  MvKRNDemoEquipment* ring = Spawn<MvKRNDemoEquipment>("Ring");
  const struct {
    int set;
    int bonus;
    const char* text;
  } cases[] = {{0, 0, "Ring"}, {-2, 0, "Ring"}, {3, 3, "+3 Ring"}, {1, 1, "+1 Ring"}};
  for (const auto& c : cases) {
    ring->SetBonus(c.set);
    EXPECT_EQ(c.bonus, ring->GetBonus()) << c.set;
    EXPECT_EQ(MvStringT<char>(c.text), ring->GetDisplayText()) << c.set;
  }
  // The ring has two edges, with Cold at index 1. Indices -1 and 2 give None. HasEdge is
  // case-sensitive, so "fire" does not match. Only limb slot 0, Hand, exists.
  EXPECT_EQ(2, ring->GetNumEdges());
  EXPECT_EQ(MvStringT<char>("Cold"), ring->GetEdge(1));
  EXPECT_EQ(MvStringT<char>("None"), ring->GetEdge(-1));
  EXPECT_EQ(MvStringT<char>("None"), ring->GetEdge(2));
  EXPECT_TRUE(ring->HasEdge("Fire"));
  EXPECT_FALSE(ring->HasEdge("fire"));
  MvStringT<char> limb;
  EXPECT_TRUE(ring->GetLimbName(0, limb));
  EXPECT_EQ(MvStringT<char>("Hand"), limb);
  EXPECT_FALSE(ring->GetLimbName(1, limb));
  // Destroy keeps the edges and forgets the rest.
  ring->Destroy();
  EXPECT_EQ(2, ring->GetNumEdges());
  EXPECT_EQ(0, ring->GetNumLimbSlots());
}

// With bonus 2, the text shows defence 4 while GetDefence gives 4.5, and the display puts two
// spaces before the bracket. The wearer's armour class equals the helm's defence while it is worn
// and returns to 0 after.
TEST_F(ItemEquipment, ArmourShowsAndAddsItsDefenceWithTheBonus) {
  MvKRNArmour* helm = Give<MvKRNArmour>(hero, "Helm");
  EXPECT_EQ(MvStringT<char>("Helm (defence 2)"), helm->GetText());
  EXPECT_EQ(MvStringT<char>("Helm (defence 2)"), helm->GetDisplayText());
  helm->SetBonus(2);
  EXPECT_EQ(MvStringT<char>("+2 Helm  (defence 4)"), helm->GetDisplayText());
  EXPECT_FLOAT_EQ(4.5f, helm->GetDefence());
  ASSERT_TRUE(helm->Equip(hero, true));
  EXPECT_FLOAT_EQ(4.5f, hero->GetArmourClass());
  helm->Unequip(hero);
  EXPECT_FLOAT_EQ(0.0f, hero->GetArmourClass());
  // Not worn: taking it off again changes nothing.
  helm->Unequip(hero);
  EXPECT_FLOAT_EQ(0.0f, hero->GetArmourClass());

  // Armour made without a script has no defence part to cut.
  std::unique_ptr<MvKRNArmour> cap(Engine().Spawn<MvKRNArmour>("MvKRNArmour"));
  cap->SetText("Cap");
  cap->SetDefence(1.0f);
  cap->SetBonus(1);
  EXPECT_EQ(MvStringT<char>("+1 Cap (defence 2)"), cap->GetDisplayText());
}

// From full health, the unworn helm lets all 8 points land and leaves 2, so full health is 10.
// Worn, 3.5 points get through, 3 are lost and 7 remain.
TEST_F(ItemEquipment, WornArmourLowersTheDamageItsWearerTakes) {
  MvKRNArmour* helm = Give<MvKRNArmour>(hero, "Helm");
  helm->SetBonus(2);
  const struct {
    bool worn;
    int health;
  } cases[] = {{false, 2}, {true, 7}};
  for (const auto& c : cases) {
    if (c.worn) {
      ASSERT_TRUE(helm->Equip(hero, true));
    }
    hero->SetHealth(hero->GetMaxHealth());
    MvKRNDamage blow;
    blow.SetPoints(8.0f);
    hero->TakeDMG(blow);
    // 8 - 4.5 = 3.5 points, of which 3 whole ones are lost.
    EXPECT_EQ(c.health, hero->GetHealth()) << c.worn;
  }
}

TEST_F(ItemEquipment, TheSavedBonusNeedsVersion263) {
  MvKRNDemoEquipment* ring = Give<MvKRNDemoEquipment>(hero, "Ring");
  ring->SetBonus(4);
  ASSERT_TRUE(ring->Equip(hero, true));
  const std::string path = folder + "/ring.bin";
  // Both versions restore the equipped state and the wielder. Only version 263 and later carry the
  // bonus, so a version-262 load leaves it at 0.
  for (int32_t version : {269, 262}) {
    const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { ring->Serialize(bin); }, version);
    MvKRNDemoEquipment* copy = Spawn<MvKRNDemoEquipment>("Ring");
    ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { copy->Serialize(bin); })) << version;
    EXPECT_TRUE(copy->IsEquipped()) << version;
    EXPECT_EQ(hero->GetID(), copy->GetWielderID()) << version;
    EXPECT_EQ(version >= 263 ? 4 : 0, copy->GetBonus()) << version;
  }
}

}  // namespace
