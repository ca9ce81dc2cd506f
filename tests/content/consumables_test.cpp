// Food and fuel: the Restore key and its text, the eating sound, healing
// once, the lantern refill, refusal by monsters, and what a save keeps.
#include <gtest/gtest.h>

#include <string>

#include "content/Consumables.h"
#include "content/Enemy.h"
#include "content/content_world.h"
#include "core/mvLog.h"
#include "game/world/MvKRNDamage.h"

namespace contenttest {
namespace {

class Consumables : public ContentWorld {
protected:
  void SetUp() override {
    ContentWorld::SetUp();
    ASSERT_NE(nullptr, Start(1, 1, "[Feast]\nType=Food\nText=Feast\nRestore=1e20\n"));
    ASSERT_TRUE(OpenCell(1, x, y));
    ASSERT_NE(nullptr, Player());
  }
  // The object of the running map named name (the first valid one).
  template <class T>
  T* Find(const std::string& name) {
    for (int id = 0; Rogue() && id < Rogue()->NumObjects(); ++id) {
      MvGameObj* object = Rogue()->GetObject(id);
      if (object && object->IsValid() && name == object->GetName()) return static_cast<T*>(object->SafeCast(&T::Type));
    }
    return nullptr;
  }
  int x = 0;
  int y = 0;
};

TEST_F(Consumables, RestoreIsTruncatedAndShownInTheText) {
  struct Case {
    const char* name;
    int restore;
    const char* text;
  };
  const Case cases[] = {
      {"Bread", 12, "Bread (restores 12)"}, {"Apple", 10, "Apple"},
      {"Mush", 0, "Mush (restores 0)"},     {"Toadstool", -8, "Toadstool (restores -8)"},
      // Out of the int range: clamped rather than converted undefined.
      {"Feast", 2147483647, "Feast (restores 2147483647)"},
  };
  for (const Case& c : cases) {
    Food* food = SpawnAt<Food>(c.name, x, y);
    ASSERT_NE(nullptr, food) << c.name;
    EXPECT_EQ(c.restore, food->GetRestore()) << c.name;
    EXPECT_STREQ(c.text, food->GetText().c_str()) << c.name;
  }
  Fuel* oil = SpawnAt<Fuel>("Oil", x, y);
  ASSERT_NE(nullptr, oil);
  EXPECT_EQ(30, oil->GetRestore());
  EXPECT_STREQ("Oil (restores 30)", oil->GetText().c_str());
}

TEST_F(Consumables, DefaultUseSoundBecomesTheEatingSound) {
  // The device names its sounds by path below the media folder, and the
  // food compares in that form.
  Food* apple = SpawnAt<Food>("Apple", x, y);
  Food* pie = SpawnAt<Food>("Pie", x, y);
  Fuel* oil = SpawnAt<Fuel>("Oil", x, y);
  ASSERT_TRUE(apple && pie && oil);
  EXPECT_EQ("Sounds\\eat.wav", audio.FileOf(apple->GetUseSound()));
  EXPECT_EQ("Sounds\\pie.wav", audio.FileOf(pie->GetUseSound()));
  EXPECT_EQ("Sounds\\pickup.wav", audio.FileOf(oil->GetUseSound()));

  // Without an audio device food still loads, with no sound.
  useAudio.reset();
  Food* quiet = SpawnAt<Food>("Apple", x, y);
  ASSERT_NE(nullptr, quiet);
  EXPECT_FALSE(quiet->GetUseSound().Ready());
  EXPECT_EQ(10, quiet->GetRestore());
}

TEST_F(Consumables, FoodHealsItsEaterOnceAndIsUsedUp) {
  MvKRNPlayer* player = Player();
  player->SetHealth(10);
  Food* bread = Give<Food>(player, "Bread");
  ASSERT_NE(nullptr, bread);
  const int eat = audio.IdOf("Sounds\\eat.wav");
  ASSERT_GT(eat, 0);
  const int slot = player->Inventory().ContainsItemOfType(MvStringT<char>("Bread"));
  ASSERT_GE(slot, 0);
  player->Inventory().UseItem(slot);
  EXPECT_EQ(22, player->GetHealth());
  EXPECT_FALSE(bread->IsValid());
  EXPECT_EQ(0, player->Inventory().GetNumberOfItems());
  EXPECT_EQ(1, audio.PlaysOf(eat));

  // Without an eater: nobody is healed and nothing breaks.
  Food* spare = Give<Food>(player, "Bread");
  ASSERT_NE(nullptr, spare);
  spare->Use(nullptr);
  EXPECT_EQ(22, player->GetHealth());
}

TEST_F(Consumables, FuelFillsThePlayersLanternAndIsRefusedByMonsters) {
  MvKRNPlayer* player = Player();
  player->AddOil(-100.0f);
  ASSERT_FLOAT_EQ(0.0f, player->GetOilRemaining());
  Fuel* oil = Give<Fuel>(player, "Oil");
  ASSERT_NE(nullptr, oil);
  player->Inventory().UseItem(player->Inventory().ContainsItemOfType(MvStringT<char>("Oil")));
  EXPECT_FLOAT_EQ(30.0f, player->GetOilRemaining());
  EXPECT_EQ(1, Shown("Hero fills his lantern"));
  EXPECT_FALSE(oil->IsValid());
  // Clamped at 100.
  for (int i = 0; i < 4; ++i) Give<Fuel>(player, "Oil");
  for (int i = 0; i < 4; ++i) player->Inventory().UseItem(player->Inventory().ContainsItemOfType(MvStringT<char>("Oil")));
  EXPECT_FLOAT_EQ(100.0f, player->GetOilRemaining());

  GIsDebug = true;
  Enemy* orc = SpawnAt<Enemy>("Orc", x, y);
  ASSERT_NE(nullptr, orc);
  Fuel* kept = Give<Fuel>(orc, "Oil");
  ASSERT_NE(nullptr, kept);
  EXPECT_FALSE(kept->Use(orc));
  orc->Inventory().UseItem(0);
  EXPECT_TRUE(kept->IsValid());
  EXPECT_EQ(1, orc->Inventory().GetNumberOfItems());
  EXPECT_EQ(2, LogCount("WARNING: Non player entity tried to use oil"));
  GIsDebug = false;
}

TEST_F(Consumables, SaveKeepsFuelsRestoreWhileFoodTakesTheScript) {
  // Carried by the player, the items go into the save with it.
  ASSERT_NE(nullptr, Give<Fuel>(Player(), "Oil"));
  ASSERT_NE(nullptr, Give<Food>(Player(), "Bread"));
  ASSERT_TRUE(game->SaveGame(MvStringT<char>("Saves\\food.gin")));
  // The script changes before the game is loaded again.
  std::string changed = config;
  changed.replace(changed.find("Restore=30"), 10, "Restore=5");
  changed.replace(changed.find("Restore=12.9"), 12, "Restore=3");
  WriteMediaFile("Config\\content.cfg", changed);

  // Loaded by the running game, whose map spawns saved objects by name.
  ASSERT_TRUE(game->ReadSaveGame(MvStringT<char>("Saves\\food.gin"))) << LogText();
  MvMap* loaded = game->Map();
  ASSERT_NE(nullptr, loaded);
  Fuel* oil = nullptr;
  Food* bread = nullptr;
  for (int id = 0; id < loaded->NumObjects(); ++id) {
    MvGameObj* object = loaded->GetObject(id);
    if (!object || !object->IsValid()) continue;
    if (!oil) oil = static_cast<Fuel*>(object->SafeCast(&Fuel::Type));
    if (!bread) bread = static_cast<Food*>(object->SafeCast(&Food::Type));
  }
  ASSERT_TRUE(oil && bread);
  EXPECT_EQ(30, oil->GetRestore());
  EXPECT_EQ(3, bread->GetRestore());
}

}  // namespace
}  // namespace contenttest
