// Items: settings read from their section, use with charges down to zero,
// use effects on the user, the use sound, a spent item leaving its user's
// inventory, spent equipment released before it is destroyed, and the
// saved form.
#include <gtest/gtest.h>

#include <string>

#include "core/MvCfgFile.h"
#include "core/MvFile.h"
#include "engine/modules/world/WorldArchive.h"
#include "game/item_test_support.h"

namespace {

class ItemUse : public itemtest::ItemWorld {
protected:
  void SetUp() override {
    ItemWorld::SetUp();
    // The recording device is put in its slot before the world starts, so the sounds the items
    // load come from it and IdOf can match their ids.
    useAudio.reset(new worldtest::ScopedEngineSlot<MvAudioMgrBase>(worldtest::WorldEngineSlots::AudioSlot(), &audio));
    // Tonic's Charges=2.9 is read as 2, and it lists ItemMark twice. Charm names the Ring
    // definition as its type and adds one charge, so it spawns as equipment with Ring's equip
    // effect.
    StartWorld(
        "[Tonic]\nType=MvKRNItem\nCharges=2.9\nUseEffects=ItemMark,ItemMark\nUseSound=Sounds\\gulp.wav\n"
        "CompoundOf=Elixir\nCompoundSize=4\nStackSize=7\n\n"
        "[Drop]\nType=MvKRNItem\nCharges=1\nUseEffects=ItemMark\n\n"
        "[Charm]\nType=Ring\nCharges=1\n");
    hero = Spawn<MvKRNActor>("Hero");
    ASSERT_NE(nullptr, hero);
  }
  void TearDown() override {
    // The world goes first, while the audio slot is still set; the slot is released after it, in
    // the reverse order of SetUp.
    ItemWorld::TearDown();
    useAudio.reset();
  }

  worldtest::RecordingAudio audio;
  std::unique_ptr<worldtest::ScopedEngineSlot<MvAudioMgrBase>> useAudio;
  MvKRNActor* hero = nullptr;
};

TEST_F(ItemUse, SettingsComeFromTheSection) {
  MvKRNItem* tonic = Spawn<MvKRNItem>("Tonic");
  EXPECT_EQ(2, tonic->GetCharges());
  EXPECT_EQ(2, tonic->GetNumUseEffects());
  EXPECT_EQ(7, tonic->GetStackSize());
  EXPECT_EQ(MvStringT<char>("Elixir"), tonic->GetCompoundOf());
  EXPECT_EQ(4, tonic->GetCompoundSize());
  EXPECT_EQ(audio.IdOf("Sounds\\gulp.wav"), tonic->GetUseSound().GetID());
  // Without "UseSound" the pickup sound; without the other keys the
  // defaults.
  MvKRNItem* rock = Spawn<MvKRNItem>("Rock");
  EXPECT_EQ(audio.IdOf("Sounds\\pickup.wav"), rock->GetUseSound().GetID());
  EXPECT_EQ(0, rock->GetCompoundOf().GetLength());
  // A value of -1 means the key was absent: the item has no charges and no stack size.
  EXPECT_EQ(-1, rock->GetCharges());
  EXPECT_EQ(-1, rock->GetStackSize());

  // A second section without "UseEffects" (or other keys) keeps the values
  // of the first.
  MvCfgFile file;
  ASSERT_TRUE(file.Open(MediaPath("Config\\items.cfg").c_str(), MVFILE_READONLY));
  // The Rock section is loaded over the already loaded Tonic to show that absent keys overwrite
  // nothing.
  tonic->LoadScript("Rock", &file);
  EXPECT_EQ(2, tonic->GetNumUseEffects());
  EXPECT_EQ(7, tonic->GetStackSize());
  EXPECT_EQ(2, tonic->GetCharges());
}

TEST_F(ItemUse, ChargesGiveTheirEffectsUntilTheLastUseDestroysTheItem) {
  struct Case {
    const char* type;
    int usesBeforeSpent;  // uses answering false
    int marksPerUse;
  } cases[] = {{"Tonic", 1, 2}, {"Drop", 0, 1}, {"Rock", 0, 0}};
  for (const Case& c : cases) {
    MvKRNItem* item = Give<MvKRNItem>(hero, c.type);
    const int marks = Marks(hero);
    for (int i = 0; i < c.usesBeforeSpent; ++i) EXPECT_FALSE(item->Use(hero)) << c.type;
    EXPECT_TRUE(item->IsValid()) << c.type;
    EXPECT_TRUE(item->Use(hero)) << c.type;
    EXPECT_FALSE(item->IsValid()) << c.type;
    // Traced: Tonic gives 2 × (1 + 1) = 4 marks, Drop 1 × (0 + 1) = 1 and Rock 0.
    EXPECT_EQ(marks + c.marksPerUse * (c.usesBeforeSpent + (c.marksPerUse ? 1 : 0)), Marks(hero)) << c.type;
  }
  // Rock (no charges) took itself out of the inventory; the others leave
  // that to the inventory's UseItem.
  EXPECT_EQ(-1, hero->Inventory().ContainsItemOfType("Rock"));
}

TEST_F(ItemUse, UseWithoutAUserSpendsAChargeQuietly) {
  MvKRNItem* tonic = Spawn<MvKRNItem>("Tonic");
  const size_t plays = audio.plays.size();
  // With a null user the charge still drops from 2 to 1, but no effects apply and no sound is
  // played.
  EXPECT_FALSE(tonic->Use(nullptr));
  EXPECT_EQ(1, tonic->GetCharges());
  EXPECT_EQ(plays, audio.plays.size());
}

TEST_F(ItemUse, TheUseSoundPlaysAtTheUser) {
  MvKRNItem* potion = Give<MvKRNItem>(hero, "Potion");
  hero->Location() = MvVector(1.0f, 2.0f, 3.0f);
  audio.plays.clear();
  potion->Use(hero);
  ASSERT_EQ(1u, audio.plays.size());
  EXPECT_EQ(audio.IdOf("Sounds\\pickup.wav"), audio.plays[0].id);
  // The sound is placed at the user's location rather than played flat.
  EXPECT_TRUE(audio.plays[0].positioned);
  EXPECT_EQ(MvVector(1.0f, 2.0f, 3.0f), audio.plays[0].position);
}

TEST_F(ItemUse, SpentEquipmentIsTakenOffBeforeItIsDestroyed) {
  MvKRNDemoEquipment* charm = Give<MvKRNDemoEquipment>(hero, "Charm");
  ASSERT_NE(nullptr, charm);
  ASSERT_TRUE(charm->Equip(hero, true));
  ASSERT_EQ(1, Marks(hero));
  // Charm's single charge is spent through the inventory, which must unequip it (the mark is
  // removed and every anatomy slot is freed) before destroying it.
  hero->Inventory().UseItem(hero->Inventory().ContainsItemOfType("Charm"));
  EXPECT_FALSE(charm->IsValid());
  EXPECT_EQ(0, Marks(hero));
  for (int i = 0; i < hero->GetAnatomy().GetCount(); ++i) {
    EXPECT_FALSE(hero->GetAnatomy()[i].occupied) << i;
    EXPECT_EQ(-1, hero->GetAnatomy()[i].equipmentId) << i;
  }
  EXPECT_EQ(0, hero->Inventory().GetNumberOfItems());
}

TEST_F(ItemUse, TheSavedFormKeepsEffectsChargesStackAndCompound) {
  MvKRNItem* tonic = Spawn<MvKRNItem>("Tonic");
  tonic->Use(nullptr);
  const std::string path = folder + "/item.bin";
  // After one use the Tonic has 1 charge. The bytes are loaded into a Rock, so every value checked
  // below must come from the stream and not from Rock's defaults.
  const std::string bytes = worldtest::SaveToBytes(path, [&](MvBin& bin) { tonic->Serialize(bin); });
  MvKRNItem* copy = Spawn<MvKRNItem>("Rock");
  ASSERT_TRUE(worldtest::LoadFromBytes(path, bytes, [&](MvBin& bin) { copy->Serialize(bin); }));
  EXPECT_EQ(1, copy->GetCharges());
  EXPECT_EQ(2, copy->GetNumUseEffects());
  EXPECT_EQ(7, copy->GetStackSize());
  EXPECT_EQ(MvStringT<char>("Elixir"), copy->GetCompoundOf());
  EXPECT_EQ(4, copy->GetCompoundSize());
  // Cut short: the stream reports it.
  MvKRNItem* cut = Spawn<MvKRNItem>("Rock");
  // Dropping the last three bytes makes the load report failure.
  EXPECT_FALSE(worldtest::LoadFromBytes(path, bytes.substr(0, bytes.size() - 3),
                                        [&](MvBin& bin) { cut->Serialize(bin); }));
}

}  // namespace
