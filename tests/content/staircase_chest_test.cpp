// The staircase and the chest on generated levels: the next-level dialog,
// the level change and its save, the trap roll, the chest monster, the
// loot ring and its bound, and a chest opened without an audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "content/Enemy.h"
#include "content/Staircase.h"
#include "content/content_world.h"
#include "core/mvRuntime.h"
#include "engine/render/MvEffector.h"
#include "engine/ui/MvGUI.h"
#include "engine/ui/MvHUD.h"
#include "engine/ui/MvUIDialog.h"
#include "game/world/MvKRNPickup.h"

namespace contenttest {
namespace {

// A seed whose loot rolls give one ring no bonus and another the most.
const unsigned kLootSeed = 5;

const char* const kExtraChests =
    "[TrapBox]\nType=Chest\nRisk=1\n"
    "[SafeBox]\nType=Chest\nRisk=0\n"
    "[PlainBox]\nType=Chest\nOpenIcon=plain.tga\n";

class Fixtures : public ContentWorld {
protected:
  // Level 1 unless given; the player stands on open floor beside (x, y).
  void Begin(unsigned level = 1, const std::string& extra = kExtraChests) {
    ASSERT_NE(nullptr, Start(1, level, extra));
    ASSERT_TRUE(OpenCell(2, x, y));
    ASSERT_NE(nullptr, Player());
    Player()->Location() = Centre(x - 1, y, Player()->GetDrawScale().y);
  }
  MvUIDialog* Dialog(const char* id) {
    MvUIControl* control = game->GetHUD()->GetControl(MvStringT<char>(id), true);
    return control ? static_cast<MvUIDialog*>(control->SafeCast(&MvUIDialog::Type)) : nullptr;
  }
  // The valid objects that are T and lie within radius of the point.
  template <class T>
  std::vector<T*> Near(const MvVector& at, float radius) {
    std::vector<T*> out;
    for (int id = 0; id < Rogue()->NumObjects(); ++id) {
      MvGameObj* object = Rogue()->GetObject(id);
      if (!object || !object->IsValid()) continue;
      T* typed = static_cast<T*>(object->SafeCast(&T::Type));
      const float dx = object->Location().x - at.x;
      const float dz = object->Location().z - at.z;
      if (typed && std::sqrt(dx * dx + dz * dz) <= radius) out.push_back(typed);
    }
    return out;
  }
  int x = 0;
  int y = 0;
};

TEST_F(Fixtures, StaircaseOffersTheNextLevelAgainAndAgain) {
  Begin(3);
  Staircase* stairs = SpawnAt<Staircase>("Stairs", x, y);
  ASSERT_NE(nullptr, stairs);
  EXPECT_EQ(4u, stairs->GetTargetLevel(99));
  MvKRNPlayer* player = Player();
  player->PathTo(Centre(x + 2, y, player->GetDrawScale().y));
  // A user-interface manager, so that the dialog can be the modal control.
  MvGUI gui;
  worldtest::ScopedEngineSlot<MvGUI> useGui(worldtest::WorldEngineSlots::GUISlot(), &gui);
  MvHUD* hud = game->GetHUD();
  for (int use = 1; use <= 2; ++use) {
    stairs->UsedBy(player);
    ASSERT_EQ(use, hud->GetNumChildControls());
    MvUIControl* newest = hud->GetChildControl(use - 1);
    MvUIDialog* dialog = newest ? static_cast<MvUIDialog*>(newest->SafeCast(&MvUIDialog::Type)) : nullptr;
    ASSERT_NE(nullptr, dialog);
    EXPECT_STREQ("dlg_staircase", dialog->GetID().c_str());
    EXPECT_STREQ("MvKRNUIDialog", dialog->GetName());
    EXPECT_TRUE(dialog->IsModal());
    EXPECT_TRUE(dialog->IsActive());
    EXPECT_EQ(2, dialog->GetNumDialogOptions());
    // The options are made when the dialog is first drawn.
    dialog->Draw(&device);
    EXPECT_NE(nullptr, dialog->GetControl(MvStringT<char>("CancelModal"), true));
    EXPECT_NE(nullptr, dialog->GetControl(MvStringT<char>("DialogNextLevel"), true));
    EXPECT_EQ(use, Shown("Hero looks down the stairs"));
  }
  gui.SetModalControl(nullptr);
  // The user stopped where it stood; the staircase was not used up.
  EXPECT_FLOAT_EQ(player->Location().x, player->GetPathTarget().x);
  EXPECT_FLOAT_EQ(player->Location().z, player->GetPathTarget().z);
  EXPECT_EQ(0, stairs->GetTimesUsed());
}

TEST_F(Fixtures, NextLevelComesThroughTheLevelChangeAndIsSaved) {
  Begin(1);
  Staircase* stairs = SpawnAt<Staircase>("Stairs", x, y);
  ASSERT_NE(nullptr, stairs);
  // What the dispatcher does for "DialogNextLevel".
  Rogue()->SetLevel(stairs->GetTargetLevel(0));
  EXPECT_TRUE(game->IsInState(MvStringT<char>("MvKRNGameStateInterlude")));
  Rogue()->Step(0.0f);
  ASSERT_EQ(2u, Rogue()->GetLevel());
  EXPECT_FALSE(Rogue()->IsChangingLevel());
  ASSERT_NE(nullptr, Player());

  ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\stairs.gin")));
  GoTo(5);
  ASSERT_EQ(5u, Rogue()->GetLevel());
  ASSERT_TRUE(game->ReadSaveGame(MvStringT<char>("Saves\\stairs.gin"))) << LogText();
  ASSERT_NE(nullptr, Rogue());
  EXPECT_EQ(2u, Rogue()->GetLevel());

  // Entering the second world asks to save first.
  Rogue()->SetLevel(11);
  EXPECT_NE(nullptr, Dialog("dlg_worldcomplete"));
}

TEST_F(Fixtures, RiskDecidesTheTrapAtLoadAndDrawsOnlyWhenPositive) {
  Begin();
  struct Case {
    const char* name;
    bool trap;
    bool draws;
  };
  const Case cases[] = {{"TrapBox", true, true}, {"SafeBox", false, false}, {"PlainBox", false, false}};
  for (const Case& c : cases) {
    mvSeedRand(9);
    const int first = mvRand();
    mvSeedRand(9);
    Chest* chest = SpawnAt<Chest>(c.name, x, y);
    ASSERT_NE(nullptr, chest);
    EXPECT_EQ(c.trap, chest->IsMonster()) << c.name;
    EXPECT_EQ(c.draws, mvRand() != first) << c.name;
  }
}

TEST_F(Fixtures, TrappedChestOnLevelNineReleasesItsMonsterAndVanishes) {
  Begin(9);
  Chest* chest = SpawnAt<Chest>("TrapBox", x, y);
  ASSERT_NE(nullptr, chest);
  chest->SetDrawScale(MvVector(70.0f, 50.0f, 0.0f));
  ASSERT_TRUE(chest->CanUse(Player()));
  const int before = Count("ChestMonster");
  chest->UsedBy(Player());
  EXPECT_FALSE(chest->IsValid());
  ASSERT_EQ(before + 1, Count("ChestMonster"));
  std::vector<Enemy*> monsters = Near<Enemy>(chest->Location(), 1.0f);
  ASSERT_EQ(1u, monsters.size());
  Enemy* monster = monsters[0];
  EXPECT_EQ(36, monster->GetMaxHealth());
  EXPECT_EQ(36, monster->GetHealth());
  EXPECT_FLOAT_EQ(3.0f, monster->GetHitProbability());
  EXPECT_FLOAT_EQ(2.0f, monster->GetArmourClass());
  EXPECT_FLOAT_EQ(18.0f, monster->GetGroundSpeed());
  EXPECT_EQ(36, monster->GetXPWorth());
  EXPECT_EQ(1, monster->GetIQ());
  EXPECT_FLOAT_EQ(70.0f, monster->GetDrawScale().x);
  EXPECT_FLOAT_EQ(50.0f, monster->GetDrawScale().y);
}

TEST_F(Fixtures, ChestMonsterValuesNeitherWrapNorOverflowAtExtremeLevels) {
  Begin();
  const struct {
    unsigned level;
    int health;
    float toHit, armour, speed;
  } cases[] = {
      {0u, 0, 0.0f, 0.0f, 0.0f},
      {4294967295u, 2147483647, 1073741824.0f, 1073741823.0f, 8589934590.0f},
  };
  for (const auto& c : cases) {
    Rogue()->SetLevel(c.level);
    Chest* chest = SpawnAt<Chest>("TrapBox", x, y);
    ASSERT_NE(nullptr, chest);
    chest->UsedBy(Player());
    std::vector<Enemy*> monsters = Near<Enemy>(chest->Location(), 1.0f);
    ASSERT_EQ(1u, monsters.size()) << c.level;
    EXPECT_EQ(c.health, monsters[0]->GetMaxHealth()) << c.level;
    EXPECT_EQ(c.health, monsters[0]->GetXPWorth()) << c.level;
    EXPECT_FLOAT_EQ(c.toHit, monsters[0]->GetHitProbability()) << c.level;
    EXPECT_FLOAT_EQ(c.armour, monsters[0]->GetArmourClass()) << c.level;
    EXPECT_FLOAT_EQ(c.speed, monsters[0]->GetGroundSpeed()) << c.level;
    monsters[0]->Destroy();
  }
}

TEST_F(Fixtures, TrappedChestWithoutAMonsterDefinitionStillVanishes) {
  config.replace(config.find("[ChestMonster]\nType=Enemy"), 26, "[ChestMonster]\nType=MvKRNItem");
  Begin();
  Chest* chest = SpawnAt<Chest>("TrapBox", x, y);
  ASSERT_NE(nullptr, chest);
  chest->UsedBy(Player());
  EXPECT_FALSE(chest->IsValid());
  EXPECT_EQ(0u, Near<Enemy>(chest->Location(), 1.0f).size());
}

TEST_F(Fixtures, ChestOnLevelTwentyFiveReleasesThreeItemsInARingOnce) {
  Begin(25);
  Chest* chest = SpawnAt<Chest>("Box", x, y);
  ASSERT_NE(nullptr, chest);
  const MvVector at = chest->Location();
  const float ring = 1.25f * chest->GetDrawScale().x;
  ASSERT_EQ(0u, Near<MvKRNDemoEquipmentPickup>(at, ring + 1.0f).size());
  const unsigned seed = kLootSeed;
  mvSeedRand(seed);
  chest->UsedBy(Player());
  const int after = mvRand();
  // The model of the chest's draws: the phase, then per item the candidate
  // (LootRing is the level's only one) and the item's own bonus roll; the
  // chest adds one point, never above MaxBonus 2.
  mvSeedRand(seed);
  const float phase = mvRandRangeF(0.0f, 120.0f);
  std::vector<int> rolled;
  std::vector<int> bonuses;
  for (int i = 0; i < 3; ++i) {
    mvRand();  // the candidate: LootRing is the only one
    rolled.push_back(MvKRNDemoEquipmentPickup::RollBonus(2, 0));
    bonuses.push_back(std::min(rolled.back() + 1, 2));
  }
  EXPECT_EQ(after, mvRand()) << "the chest drew more or fewer numbers than the model";
  // The seed rolls one ring without a bonus (raised to 1) and one at
  // MaxBonus (held there).
  ASSERT_NE(rolled.end(), std::find(rolled.begin(), rolled.end(), 0));
  ASSERT_NE(rolled.end(), std::find(rolled.begin(), rolled.end(), 2));
  EXPECT_TRUE(chest->IsValid());
  EXPECT_EQ(1, chest->GetTimesUsed());
  EXPECT_FALSE(chest->CanUse(Player()));
  EXPECT_EQ(1, audio.PlaysOf(audio.IdOf("Sounds\\unlock.wav")));
  EXPECT_NE(0u, device.FXMgr()->GetEffector(MvStringT<char>("BB_chest_open.tga")));

  std::vector<MvKRNDemoEquipmentPickup*> loot = Near<MvKRNDemoEquipmentPickup>(at, ring + 1.0f);
  ASSERT_EQ(3u, loot.size());
  // In the order made: the first along +z, then the phase, then 120 more.
  std::vector<double> angles;
  for (MvKRNDemoEquipmentPickup* item : loot) {
    const float dx = item->Location().x - at.x;
    const float dz = item->Location().z - at.z;
    EXPECT_NEAR(ring, std::sqrt(dx * dx + dz * dz), 0.05f);
    EXPECT_FLOAT_EQ(item->GetDrawScale().y, item->Location().y);
    EXPECT_EQ(bonuses[angles.size()], item->GetBonus()) << "item " << angles.size();
    double angle = std::atan2(dx, dz) * 180.0 / 3.14159265358979;
    angles.push_back(angle < 0.0 ? angle + 360.0 : angle);
  }
  EXPECT_NEAR(0.0, angles[0], 0.05);
  EXPECT_NEAR(phase, angles[1], 0.05);
  EXPECT_NEAR(angles[1] + 120.0, angles[2], 0.05);
}

TEST_F(Fixtures, ChestWithoutLootCandidatesOrAudioStillOpens) {
  Begin(150, std::string(kExtraChests) + "[BadLoot]\nType=MvKRNPickup\nRarity=1\nLevels=101,300\n");
  Chest* chest = SpawnAt<Chest>("Box", x, y);
  ASSERT_NE(nullptr, chest);
  // The only candidate of the level can no longer be spawned.
  std::string changed = config + kExtraChests;
  WriteMediaFile("Config\\content.cfg", changed);
  useAudio.reset();
  const int before = static_cast<int>(Near<MvPickup>(chest->Location(), 200.0f).size());
  chest->UsedBy(Player());
  EXPECT_EQ(1, chest->GetTimesUsed());
  EXPECT_EQ(before, static_cast<int>(Near<MvPickup>(chest->Location(), 200.0f).size()));
  // Level 150 wants 16 items; the draws stop at 10 x 16 + 10.
  EXPECT_EQ(1, LogCount("WARNING: Chest Box made 0 of 16 loot items"));
  EXPECT_EQ(Chest::MaxLootDraws(16), LogCount("ERROR: Failed to spawn unknown type BadLoot"));
}

}  // namespace
}  // namespace contenttest
