// Whole levels through the generator map's Init on the world test fixture:
// seeded reproduction, the player's start, population by difficulty, level
// range and rarity, level settings, degenerate settings, the grid export,
// the configured player class and the library's registration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "content/MvRogueLevelInfo.h"
#include "content/MvRogueMap.h"
#include "content/rogue_test_support.h"
#include "core/mvRuntime.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNPlayer.h"
#include "game/world/MvKRNWidget.h"

using roguetest::FloorCells;
using roguetest::ReachableFloor;

namespace {

unsigned gFixedSeed = 4242;
unsigned FixedSeed() { return gFixedSeed; }

class RogueLevel : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    mvSetRogueSeedSource(&FixedSeed);
    WriteMediaFile("Config\\main.cfg", "[KRN]\nConfigs=Config\\objects.cfg\n");
  }
  void TearDown() override {
    mvSetRogueSeedSource(nullptr);
    WorldFixture::TearDown();
  }

  // Starts a game whose map is the generator map; the map or null.
  MvRogueMap* Start(const std::string& objects, int difficulty = 1) {
    WriteMediaFile("Config\\objects.cfg", objects);
    StartGame(difficulty);
    game->SetMapType(MvStringT<char>("MvRogueMap"));
    game->CreateMap();
    return Rogue();
  }
  MvRogueMap* Rogue() {
    MvMap* map = game ? game->Map() : nullptr;
    return map ? static_cast<MvRogueMap*>(map->SafeCast(&MvRogueMap::Type)) : nullptr;
  }
  // Runs a level change to the level.
  void GoTo(unsigned level) {
    Rogue()->SetLevel(level);
    Rogue()->Step(0.0f);
  }
  // Valid map objects named name.
  int Count(const std::string& name) {
    int n = 0;
    for (int id = 0; id < Rogue()->NumObjects(); ++id) {
      MvGameObj* obj = Rogue()->GetObject(id);
      if (obj && obj->IsValid() && name == obj->GetName()) ++n;
    }
    return n;
  }
  // Every valid map object named name stands on a dug cell.
  void ExpectOnFloor(const std::string& name) {
    for (int id = 0; id < Rogue()->NumObjects(); ++id) {
      MvGameObj* obj = Rogue()->GetObject(id);
      if (!obj || !obj->IsValid() || name != obj->GetName()) continue;
      const MvVector at = obj->Location();
      MvKRNCell* cell = Rogue()->GetCell(&at);
      EXPECT_TRUE(cell && cell->IsOccupied()) << name;
    }
  }
};

const char* const kSettings =
    "[Easy]\nType=MvRogueLevelInfo\nLevels=1,10\nRoomCount=4\nCavernCount=4\nDensity=50\n"
    "[Late]\nType=MvRogueLevelInfo\nLevels=5,20\nRoomCount=3\nCavernCount=2\nDensity=90\n";

TEST_F(RogueLevel, SameSeedGivesSameLevelAndThePlayerStandsOnFloor) {
  ASSERT_NE(Start(kSettings), nullptr);
  const auto first = roguetest::Picture(*Rogue());
  MvActor* player = game->GetPlayer();
  ASSERT_NE(player, nullptr);
  const MvVector start = player->Location();
  MvKRNCell* cell = Rogue()->GetCell(&start);
  ASSERT_TRUE(cell && cell->IsOccupied());
  int x = 0;
  int y = 0;
  Rogue()->GetCell(x, y, &start);
  EXPECT_EQ(ReachableFloor(*Rogue(), x, y), FloorCells(*Rogue()));
  EXPECT_FLOAT_EQ(start.y, player->GetDrawScale().y);

  game->CreateMap();  // a new game on the same seed
  EXPECT_EQ(roguetest::Picture(*Rogue()), first);
  gFixedSeed = 99;
  game->CreateMap();
  EXPECT_NE(roguetest::Picture(*Rogue()), first);
  gFixedSeed = 4242;
}

TEST_F(RogueLevel, LevelSettingsComeFromTheFirstDefinitionOfTheLevelsRange) {
  ASSERT_NE(Start(kSettings), nullptr);
  EXPECT_FLOAT_EQ(Rogue()->GetDensity(), 50.0f);
  EXPECT_EQ(Count("Easy"), 1);
  GoTo(7);  // both ranges hold 7: the first in table order wins
  EXPECT_EQ(Rogue()->GetLevel(), 7u);
  EXPECT_FLOAT_EQ(Rogue()->GetDensity(), 50.0f);
  GoTo(12);
  EXPECT_FLOAT_EQ(Rogue()->GetDensity(), 90.0f);
  EXPECT_EQ(Count("Late"), 1);
  EXPECT_EQ(Count("Easy"), 0);  // the old level's settings went with it
  GoTo(30);                     // no settings: the last counts and density stay
  EXPECT_FLOAT_EQ(Rogue()->GetDensity(), 90.0f);
  EXPECT_EQ(Rogue()->GetFloorEffectors().GetCount(), 8);
}

struct PopulationCase {
  int difficulty;
};

// Monsters: Guard (fixed, levels 1-5), Deep (fixed, levels 6-9), Tame
// (fixed but never auto-spawned), Roamer (rejected half the time). Items:
// Coin (always accepted), Hidden (never auto-spawned).
const char* const kPopulation =
    "[Lvl]\nType=MvRogueLevelInfo\nLevels=1,20\nRoomCount=4\nCavernCount=4\nDensity=75\n"
    "[Guard]\nType=MvKRNActor\nRarity=0\nLevels=1,5\n"
    "[Deep]\nType=MvKRNActor\nRarity=0\nLevels=6,9\n"
    "[Tame]\nType=MvKRNActor\nRarity=0\nLevels=1,20\nNoAutoSpawn=1\n"
    "[Roamer]\nType=MvKRNActor\nRarity=0.5\nLevels=1,20\n"
    "[Coin]\nType=MvKRNPickup\nRarity=1\nLevels=1,20\n"
    "[Hidden]\nType=MvKRNPickup\nRarity=1\nLevels=1,20\nNoAutoSpawn=1\n";

TEST_F(RogueLevel, PopulationFollowsDifficultyLevelRangeAndRarity) {
  for (int d : {0, 1, 2, 3}) {
    ASSERT_NE(Start(kPopulation, d), nullptr);
    for (unsigned level : {1u, 6u}) {
      if (level != 1) GoTo(level);
      const unsigned a = Rogue()->GetRoomCount() + Rogue()->GetCavernCount();
      const int m = d == 0 ? a / 2 : d == 1 ? (a / 3) * 2 : d == 2 ? (a / 3) * 3 : (a / 3) * 4;
      SCOPED_TRACE("difficulty " + std::to_string(d) + " level " + std::to_string(level));
      EXPECT_EQ(Count("Guard"), level <= 5 ? 1 : 0);
      EXPECT_EQ(Count("Deep"), level >= 6 ? 1 : 0);
      EXPECT_EQ(Count("Tame"), 0);
      EXPECT_EQ(Count("Hidden"), 0);
      EXPECT_LE(Count("Roamer"), m);
      EXPECT_EQ(Count("Coin"), m + 2 * d + 2);
      for (const char* name : {"Guard", "Deep", "Roamer", "Coin"}) ExpectOnFloor(name);
    }
  }
}

TEST_F(RogueLevel, RarityOfMonstersRejectsAndOfItemsAccepts) {
  // A monster's rarity is its chance of being turned down on a try: Roamer
  // (0.9) is spawned on few tries, Never (1.0) on none (the draw would have
  // to be exactly 1). An item's rarity is its chance of being taken: Coin
  // (1.0) is never turned down.
  std::string objects = kPopulation;
  const std::string roamer = "[Roamer]\nType=MvKRNActor\nRarity=0.5\nLevels=1,20\n";
  objects.replace(objects.find(roamer), roamer.size(),
                  "[Roamer]\nType=MvKRNActor\nRarity=0.9\nLevels=1,20\n"
                  "[Never]\nType=MvKRNActor\nRarity=1\nLevels=1,20\n");
  int roamers = 0;
  int wanted = 0;
  ASSERT_NE(Start(objects, 3), nullptr);
  for (unsigned level = 1; level <= 8; ++level) {
    gFixedSeed = 4242 + 17 * level;  // a layout and draws of its own per level
    if (level > 1) GoTo(level);
    const unsigned a = Rogue()->GetRoomCount() + Rogue()->GetCavernCount();
    const int m = static_cast<int>((a / 3) * 4);
    SCOPED_TRACE("level " + std::to_string(level));
    EXPECT_EQ(0, Count("Never"));
    EXPECT_EQ(m + 2 * 3 + 2, Count("Coin"));
    roamers += Count("Roamer");
    wanted += m;
  }
  // About one try in thirty gives a Roamer (a third of the tries pick it, a
  // tenth of those keep it) out of 2m tries per level: near a fifteenth of
  // the monsters wanted; taken nine times in ten it would be most of them.
  gFixedSeed = 4242;
  EXPECT_GT(roamers, 0) << wanted;
  EXPECT_LT(roamers, wanted / 4) << roamers << " of " << wanted;
}

// With the content's own monster and staircase classes registered: a
// monster starts at least five cells' length from the player, and the
// staircase stands over the exit hole on a cell whose eight neighbours are
// floor, reachable from the player's start.
TEST_F(RogueLevel, MonstersKeepTheirDistanceAndTheStaircaseIsReachable) {
  const std::string objects = std::string(kPopulation) +
                              "[Brute]\nType=Enemy\nRarity=0\nLevels=1,20\n"
                              "[Stairs]\nType=Staircase\nIsFloor=1\nLevels=1,20\n";
  for (unsigned seed : {4242u, 7u, 1234u, 99999u}) {
    gFixedSeed = seed;
    ASSERT_NE(Start(objects, 1), nullptr);
    SCOPED_TRACE("seed " + std::to_string(seed));
    MvActor* player = game->GetPlayer();
    ASSERT_NE(player, nullptr);
    const MvVector start = player->Location();
    int px = 0;
    int py = 0;
    Rogue()->GetCell(px, py, &start);
    ASSERT_EQ(Count("Brute"), 1);
    ASSERT_EQ(Count("Stairs"), 1);
    for (int id = 0; id < Rogue()->NumObjects(); ++id) {
      MvGameObj* obj = Rogue()->GetObject(id);
      if (!obj || !obj->IsValid()) continue;
      const std::string name = obj->GetName();
      const MvVector at = obj->Location();
      if (name == "Brute") {
        MvVector floorAt = at;
        floorAt.y = 0.0f;
        EXPECT_GE((floorAt - start).Size(), 5.0f * Rogue()->GridScale());
      }
      if (name == "Stairs") {
        int sx = 0;
        int sy = 0;
        ASSERT_NE(Rogue()->GetCell(sx, sy, &at), nullptr);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            MvKRNCell* cell = Rogue()->GetCell(sx + dx, sy + dy);
            EXPECT_TRUE(!cell || cell->IsOccupied()) << dx << "," << dy;
          }
        }
        // The staircase stands over the exit hole. Every floor cell is
        // reached from the start, the staircase's too.
        EXPECT_TRUE(Rogue()->IsExitHole(sx, sy));
        EXPECT_TRUE(Rogue()->GetCell(sx, sy)->IsOccupied());
        EXPECT_EQ(ReachableFloor(*Rogue(), px, py), FloorCells(*Rogue()));
      }
    }
  }
  gFixedSeed = 4242;
}

// Crowded levels (small caverns, three widgets, many wide monsters and
// pickups at difficulty 3): free spots run short, so widgets may first land
// next to rock and be moved.
const char* const kCrowded =
    "[Lvl]\nType=MvRogueLevelInfo\nLevels=1,20\nRoomCount=1\nCavernCount=4\nDensity=90\n"
    "[Stairs]\nType=Staircase\nIsFloor=1\nSize=64\nLevels=1,20\n"
    "[Box]\nType=Chest\nSize=48\nLevels=1,20\n"
    "[Crate]\nType=Chest\nSize=48\nLevels=1,20\n"
    "[Brute]\nType=Enemy\nRarity=0.1\nLevels=1,20\nSize=400\n"
    "[Coin]\nType=MvKRNPickup\nRarity=1\nLevels=1,20\nSize=16\n";

// The staircase's cell is the level's only exit hole, also when it was
// moved away from rock after its first placement; and a widget's cell holds
// nothing else that stands on the floor.
TEST_F(RogueLevel, TheExitHoleIsUnderTheStaircaseAndAWidgetsCellHoldsNothingElse) {
  // The seeds include levels where the monsters crowd the staircase's first
  // spots and it lands next to rock (seed 46).
  int holesChecked = 0;
  for (unsigned seed = 40; seed < 48; ++seed) {
    gFixedSeed = seed;
    ASSERT_NE(Start(kCrowded, 3), nullptr);
    SCOPED_TRACE("seed " + std::to_string(seed));
    MvRogueMap* map = Rogue();
    // Every other floor cell keeps the floor type it was dug with.
    std::vector<int> holes;
    for (int y = 0; y < map->GridHeight(); ++y) {
      for (int x = 0; x < map->GridWidth(); ++x) {
        if (map->IsExitHole(x, y)) holes.push_back(y * map->GridWidth() + x);
        const unsigned type = map->GetCell(x, y)->GetFloorType();
        if (map->GetCell(x, y)->IsOccupied() && !map->IsExitHole(x, y)) {
          EXPECT_TRUE(type >= 1 && type <= 3) << type;
        }
      }
    }
    std::vector<int> widgetCells;
    std::vector<std::pair<int, std::string>> standing;
    for (int id = 0; id < map->NumObjects(); ++id) {
      MvGameObj* obj = map->GetObject(id);
      if (!obj->IsValid() || !obj->GetDrawnByMap() || !obj->SafeCast(&MvDemoEntity::Type)) continue;
      int x = 0;
      int y = 0;
      const MvVector at = obj->Location();
      ASSERT_NE(map->GetCell(x, y, &at), nullptr) << obj->GetName();
      const int cell = y * map->GridWidth() + x;
      if (obj->SafeCast(&MvKRNWidget::Type)) widgetCells.push_back(cell);
      standing.emplace_back(cell, obj->GetName());
      if (std::string("Stairs") == obj->GetName()) {
        EXPECT_EQ(holes, std::vector<int>{cell});
        ++holesChecked;
      }
    }
    for (const int widgetCell : widgetCells) {
      int sharing = 0;
      for (const auto& object : standing) sharing += object.first == widgetCell ? 1 : 0;
      EXPECT_EQ(sharing, 1) << "cell " << widgetCell;
    }
  }
  EXPECT_EQ(holesChecked, 8);
  gFixedSeed = 4242;
}

TEST_F(RogueLevel, DegenerateSettingsStillGiveAPlayableLevel) {
  const char* const rows[] = {
      "RoomCount=1\nCavernCount=0\nDensity=75\n",
      "RoomCount=0\nCavernCount=0\nDensity=75\n",
      "RoomCount=4\nCavernCount=4\nDensity=0\n",
      "RoomCount=0\nCavernCount=1\nDensity=100\n",
  };
  for (const char* row : rows) {
    SCOPED_TRACE(row);
    const std::string objects = std::string("[Lvl]\nType=MvRogueLevelInfo\nLevels=1,20\n") + row +
                                "[Guard]\nType=MvKRNActor\nRarity=0\nLevels=1,20\n"
                                "[Coin]\nType=MvKRNPickup\nRarity=1\nLevels=1,20\n";
    ASSERT_NE(Start(objects, 3), nullptr);
    MvActor* player = game->GetPlayer();
    ASSERT_NE(player, nullptr);
    const MvVector at = player->Location();
    MvKRNCell* cell = Rogue()->GetCell(&at);
    ASSERT_TRUE(cell && cell->IsOccupied());
    EXPECT_EQ(Count("Guard"), 1);
    EXPECT_GE(Count("Coin"), 2);
    ExpectOnFloor("Guard");
    ExpectOnFloor("Coin");
  }
}

TEST_F(RogueLevel, GridExportMatchesTheGrid) {
  ASSERT_NE(Start(kSettings), nullptr);
  Rogue()->ExportTestMap();
  std::string file;
  for (const auto& entry : std::filesystem::directory_iterator(MediaPath("Maps")))
    file = entry.path().string();
  ASSERT_FALSE(file.empty());
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int w = Rogue()->GridWidth();
  const int h = Rogue()->GridHeight();
  ASSERT_EQ(bytes.size(), static_cast<size_t>(18 + 3 * w * h));
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]) | static_cast<unsigned char>(bytes[13]) << 8, w);
  EXPECT_EQ(static_cast<unsigned char>(bytes[14]) | static_cast<unsigned char>(bytes[15]) << 8, h);
  // Rows are stored bottom row first, pixels as blue, green, red: black
  // rock, red tunnels, green caverns, blue rooms.
  int mismatches = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = 18 + 3 * static_cast<size_t>((h - 1 - y) * w + x);
      const unsigned b = static_cast<unsigned char>(bytes[at]);
      const unsigned g = static_cast<unsigned char>(bytes[at + 1]);
      const unsigned r = static_cast<unsigned char>(bytes[at + 2]);
      MvKRNCell* cell = Rogue()->GetCell(x, y);
      unsigned er = 0, eg = 0, eb = 0;
      if (cell->IsOccupied()) {
        switch (cell->GetFloorType()) {
          case 1: er = 255; break;
          case 2: eg = 255; break;
          case 3: eb = 255; break;
          default: er = 128; eg = 64; eb = 255; break;  // exit floor
        }
      }
      mismatches += (r != er || g != eg || b != eb) ? 1 : 0;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST_F(RogueLevel, ConfiguredPlayerClassMustBeAPlayer) {
  cache->SetString("KRN", "PlayerTypes", "Statue");
  ASSERT_NE(Start(std::string(kSettings) + "[Statue]\nType=MvDemoEntity\n"), nullptr);
  EXPECT_EQ(Count("Statue"), 0);
  EXPECT_GE(LogCount("ERROR: Failed to spawn unknown type Statue"), 1);
  MvActor* player = game->GetPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->IsA(MvKRNPlayer::Type));

  cache->SetString("KRN", "PlayerTypes", "Hero");
  ASSERT_NE(Start(std::string(kSettings) + "[Hero]\nType=MvKRNPlayer\n"), nullptr);
  EXPECT_EQ(Count("Hero"), 1);
}

}  // namespace
