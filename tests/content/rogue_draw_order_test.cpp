// The random draws of the generator, checked against a model that draws
// from the same seeded sequence in the documented order: rooms and caverns
// (y before x, then the sizes), and the population of a level (per random
// monster or item try the rarity draw, then the candidate; per placement
// the cell x then y, two draws inside the cell, the cell again after a
// refusal; per carried item one or two carrier draws). Also the bounded
// paths of placement: the distance to the player given up, the first free
// floor cell, a widget left next to rock, and the warning of a monster
// placed near the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "content/MvRogueMap.h"
#include "content/rogue_test_support.h"
#include "core/mvRuntime.h"
#include "engine/MvBounds.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNActor.h"

// The generator map with its steps reachable, as the game's map.
class RogueDrawOrderMap : public MvRogueMap {
  MV_DECLARE_SPAWNABLE(RogueDrawOrderMap, MvRogueMap)

  using MvRogueMap::GenerateWidgets;
  using MvRogueMap::IsEdgeCell;
  using MvRogueMap::PlaceCaverns;
  using MvRogueMap::PlaceEntityAtRandomPos;
  using MvRogueMap::PlaceRooms;
  using MvRogueMap::PopulateMap;

  // A grid of w x h cells; the cells marked in floor (row by row) are dug
  // room floor, all of them when floor is empty.
  void Open(int w, int h, const std::vector<std::string>& floor = {}) {
    InitGrid(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool dug = floor.empty() || (y < static_cast<int>(floor.size()) &&
                                           x < static_cast<int>(floor[y].size()) && floor[y][x] != '#');
        GetCell(x, y)->SetValid(dug);
        GetCell(x, y)->SetFloorType(dug ? RoomFloor : NONE);
      }
    }
  }
};
MV_IMPLEMENT_SPAWNABLE(RogueDrawOrderMap, MvRogueMap)

namespace {

unsigned FixedSeed() { return 31; }

const char* const kObjects =
    "[Lvl]\nType=MvRogueLevelInfo\nLevels=1,20\nRoomCount=3\nCavernCount=3\nDensity=50\n"
    "[Hero]\nType=MvKRNPlayer\nSize=16\nNoAutoSpawn=1\n"
    "[Guard]\nType=MvKRNActor\nRarity=0\nLevels=1,20\nSize=8\n"
    "[Roamer]\nType=MvKRNActor\nRarity=0.4\nLevels=1,20\nSize=8\nCanCarry=Coin\n"
    "[Coin]\nType=MvKRNItem\nNoAutoSpawn=1\n"
    "[Gem]\nType=MvKRNItem\nNoAutoSpawn=1\n"
    "[PickupCoin]\nType=MvKRNPickup\nRarity=0.5\nLevels=1,20\nSize=4\n"
    "[PickupGem]\nType=MvKRNPickup\nRarity=0.8\nLevels=1,20\nSize=4\n"
    "[Brute]\nType=Enemy\nNoAutoSpawn=1\nSize=8\n";

class RogueDrawOrder : public krntest::WorldFixture {
protected:
  void SetUp() override {
    WorldFixture::SetUp();
    mvSetRogueSeedSource(&FixedSeed);
    WriteMediaFile("Config\\main.cfg", "[KRN]\nConfigs=Config\\objects.cfg\n");
    WriteMediaFile("Config\\objects.cfg", kObjects);
    cache->SetString("KRN", "PlayerTypes", "Hero");
    StartGame(1);
    game->SetMapType(MvStringT<char>("RogueDrawOrderMap"));
    game->CreateMap();
    map = game->Map() ? static_cast<RogueDrawOrderMap*>(game->Map()->SafeCast(&RogueDrawOrderMap::Type)) : nullptr;
    ASSERT_NE(nullptr, map);
    player = game->GetPlayer();
    ASSERT_NE(nullptr, player);
    // Only the player stays of the generated level.
    map->Unload();
  }
  void TearDown() override {
    mvSetRogueSeedSource(nullptr);
    WorldFixture::TearDown();
  }

  // The valid objects of the map named name, in the order of their ids.
  std::vector<MvDemoEntity*> Named(const std::string& name) {
    std::vector<MvDemoEntity*> found;
    for (int id = 0; id < map->NumObjects(); ++id) {
      MvGameObj* object = map->GetObject(id);
      if (object->IsValid() && name == object->GetName()) {
        found.push_back(static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type)));
      }
    }
    return found;
  }

  RogueDrawOrderMap* map = nullptr;
  MvActor* player = nullptr;
};

TEST_F(RogueDrawOrder, RoomsAndCavernsDrawTheirPlaceYFirstThenTheirSize) {
  const int w = 40;
  const int h = 30;
  for (const unsigned seed : {3u, 404u, 5151u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    map->Open(w, h, {"#"});  // all rock
    map->SetRoomCount(4);
    map->SetCavernCount(3);
    mvSeedRand(seed);
    map->PlaceRooms();
    map->PlaceCaverns();

    // The model: default sizes 6 x 6 rooms and radius-4 caverns, variance 2.
    std::vector<std::string> model(h, std::string(w, '#'));
    auto dug = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && model[y][x] != '#'; };
    mvSeedRand(seed);
    for (int placed = 0, tries = 0; placed < 4 && tries <= 4000;) {
      ++tries;
      const int y = mvRand() % h;
      const int x = mvRand() % w;
      const int rw = mvRand() % 4 + 4;
      const int rh = mvRand() % 4 + 4;
      const int x0 = x < 1 ? 0 : x - 1;
      bool fits = !(x0 + rw + 2 > w || y + 1 + rh + 2 > h || y - rh - 1 < 0);
      for (int cy = y - rh; fits && cy <= y + 1; ++cy) {
        for (int cx = x0; fits && cx <= x0 + rw + 1; ++cx) fits = !dug(cx, cy);
      }
      if (!fits) continue;
      for (int cy = y - rh + 1; cy <= y; ++cy) {
        for (int cx = x; cx < x + rw; ++cx) model[cy][cx] = '3';
      }
      ++placed;
    }
    for (int placed = 0, tries = 0; placed < 3 && tries <= 3000;) {
      ++tries;
      const int y = mvRand() % h;
      const int x = mvRand() % w;
      const int r = mvRand() % 4 + 2;
      bool fits = !(x + r + 1 > w - 1 || y + r + 1 > h - 1 || x - (r + 1) < 0 || y - (r + 1) < 0);
      for (int cy = y - r - 1; fits && cy <= y + r + 1; ++cy) {
        for (int cx = x - r - 1; fits && cx <= x + r + 1; ++cx) {
          fits = (cx - x) * (cx - x) + (cy - y) * (cy - y) > (r + 1) * (r + 1) || !dug(cx, cy);
        }
      }
      if (!fits) continue;
      for (int cy = y - r; cy <= y + r; ++cy) {
        for (int cx = x - r; cx <= x + r; ++cx) {
          if ((cx - x) * (cx - x) + (cy - y) * (cy - y) <= r * r) model[cy][cx] = '2';
        }
      }
      ++placed;
    }
    EXPECT_EQ(model, roguetest::Picture(*map));
    EXPECT_EQ(4u, map->GetRoomCount());
    EXPECT_EQ(3u, map->GetCavernCount());
  }
}

// A model of placement on a grid whose every cell is floor: a spot is
// refused next to the high edges (the clearance box of a small body
// reaches one cell further) and where it touches a body already there.
struct PlacementModel {
  struct Body {
    MvVector at;
    float radius;
  };
  RogueDrawOrderMap* map;
  std::vector<Body> bodies;

  MvVector Place(float radius) {
    const int w = map->GridWidth();
    const int h = map->GridHeight();
    int x = mvRand() % w;
    int y = mvRand() % h;
    for (;;) {
      const MvVector corner = map->GetCellTopLeft(x, y);
      MvVector p = corner;
      p.x += mvRandRangeF(0.0f, map->GridScale());
      p.z += mvRandRangeF(0.0f, map->GridScale());
      int cx = 0;
      int cy = 0;
      map->GetCell(cx, cy, &p);
      bool free = cx + 1 < w && cy + 1 < h;
      for (const Body& body : bodies) free = free && !MvSphere(p, radius).Intersects(MvSphere(body.at, body.radius));
      if (free) {
        p.y = radius;  // the bodies stand at their own height (Size sets both)
        bodies.push_back(Body{p, radius});
        return p;
      }
      x = mvRand() % w;
      y = mvRand() % h;
    }
  }
};

TEST_F(RogueDrawOrder, PopulationDrawsInTheDocumentedOrder) {
  map->Open(24, 24);
  map->SetRoomCount(3);
  map->SetCavernCount(3);
  map->CellCentre(0, 0, &player->Location());
  player->Location().y = player->GetDrawScale().y;
  PlacementModel model{map, {}};
  for (int id = 0; id < map->NumObjects(); ++id) {
    MvGameObj* object = map->GetObject(id);
    auto* entity = static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type));
    if (entity && entity->IsValid()) model.bodies.push_back({entity->Location(), entity->GetDrawScale().x});
  }
  const unsigned seed = 777;
  mvSeedRand(seed);
  map->PopulateMap();
  const int after = mvRand();

  // Difficulty 1 with 6 rooms and caverns: 4 random monsters in at most 8
  // tries, 8 random pickups in at most 48.
  mvSeedRand(seed);
  std::vector<MvVector> monsters;
  std::vector<bool> carries;  // per monster: a Roamer, which carries coins
  monsters.push_back(model.Place(8.0f));
  carries.push_back(false);
  for (int tries = 0, spawned = 0; tries < 8 && spawned < 4; ++tries) {
    const float r = mvRandRangeF(0.0f, 1.0f);
    const int k = mvRand() % 2;  // Guard, Roamer
    const float rarity = k == 0 ? 0.0f : 0.4f;
    if (rarity > 0.0f && rarity <= r) {
      monsters.push_back(model.Place(8.0f));
      carries.push_back(true);
      ++spawned;
    }
  }
  std::vector<MvVector> pickups;
  std::vector<bool> coin;
  for (int tries = 0, spawned = 0; tries < 48 && spawned < 8; ++tries) {
    const float r = mvRandRangeF(0.0f, 1.0f);
    const int k = mvRand() % 2;  // PickupCoin, PickupGem
    const float rarity = k == 0 ? 0.5f : 0.8f;
    if (rarity > 0.0f && r <= rarity) {
      pickups.push_back(model.Place(4.0f));
      coin.push_back(k == 0);
      ++spawned;
    }
  }
  std::vector<int> carried(monsters.size(), 0);
  std::vector<bool> onFloor(pickups.size(), true);
  std::vector<int> carriers;
  for (size_t m = 0; m < monsters.size(); ++m) {
    if (carries[m]) carriers.push_back(static_cast<int>(m));
  }
  for (size_t i = 0; i < pickups.size(); ++i) {
    if (!coin[i] || carriers.empty()) continue;
    int k = mvRand() % static_cast<int>(carriers.size());
    k = mvRand() % static_cast<int>(carriers.size());  // every carrier has slots: drawn again
    ++carried[static_cast<size_t>(carriers[static_cast<size_t>(k)])];
    onFloor[i] = false;
  }
  ASSERT_GE(carriers.size(), 1u) << "the seed gives no carrier: the carrier draws go untested";
  EXPECT_EQ(mvRand(), after) << "population drew more or fewer numbers than the model";

  std::vector<MvDemoEntity*> placed = Named("Guard");
  const std::vector<MvDemoEntity*> roamers = Named("Roamer");
  placed.insert(placed.end(), roamers.begin(), roamers.end());
  ASSERT_EQ(monsters.size(), placed.size());
  for (size_t m = 0; m < monsters.size(); ++m) {
    SCOPED_TRACE("monster " + std::to_string(m));
    EXPECT_FLOAT_EQ(monsters[m].x, placed[m]->Location().x);
    EXPECT_FLOAT_EQ(monsters[m].z, placed[m]->Location().z);
    MvKRNActor* actor = static_cast<MvKRNActor*>(placed[m]->SafeCast(&MvKRNActor::Type));
    ASSERT_NE(nullptr, actor);
    EXPECT_EQ(carried[m], actor->Inventory().GetNumberOfItems());
  }
  std::vector<MvDemoEntity*> lying = Named("PickupCoin");
  const std::vector<MvDemoEntity*> gems = Named("PickupGem");
  lying.insert(lying.end(), gems.begin(), gems.end());
  std::vector<MvVector> expectedLying;
  for (size_t i = 0; i < pickups.size(); ++i) {
    if (onFloor[i] && coin[i]) expectedLying.push_back(pickups[i]);
  }
  for (size_t i = 0; i < pickups.size(); ++i) {
    if (!coin[i]) expectedLying.push_back(pickups[i]);
  }
  ASSERT_EQ(expectedLying.size(), lying.size());
  for (size_t i = 0; i < lying.size(); ++i) {
    EXPECT_FLOAT_EQ(expectedLying[i].x, lying[i]->Location().x) << i;
    EXPECT_FLOAT_EQ(expectedLying[i].z, lying[i]->Location().z) << i;
  }
}

// A staircase whose spot lies next to rock is placed again until all nine
// cells around it are floor, and its exit hole goes with it. This one is
// too big for any spot to pass the clearance test, so each placement takes
// the first dug cell drawn after 200 tries, next to rock or not (20 of the
// room's 36 cells are), and the draws follow a model: per try the cell's
// two numbers, then the next cell; the cell of its own hole refused.
TEST_F(RogueDrawOrder, AStaircaseNextToRockIsMovedWithItsHole) {
  WriteMediaFile("Config\\objects.cfg",
                 std::string(kObjects) + "[Way]\nType=Staircase\nIsFloor=1\nSize=4000\nLevels=1,20\n");
  map->GetObjCfg().Reset();
  map->GetObjCfg().LoadTypesFromFile(MvStringT<char>(MediaPath("Config/objects.cfg").c_str()));
  const int side = 12;
  const std::vector<std::string> room = {
      "############", "############", "############", "###......###", "###......###", "###......###",
      "###......###", "###......###", "###......###", "############", "############", "############"};
  auto dug = [&](int x, int y) { return x >= 0 && y >= 0 && x < side && y < side && room[y][x] != '#'; };
  auto edge = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < side && ny < side && !dug(nx, ny)) return true;
      }
    }
    return false;
  };
  auto place = [&](std::pair<int, int> hole) {
    int x = mvRand() % side;
    int y = mvRand() % side;
    for (int tries = 0;; ++tries) {
      mvRand();
      mvRand();
      if (tries >= 200 && dug(x, y) && std::make_pair(x, y) != hole) return std::make_pair(x, y);
      x = mvRand() % side;
      y = mvRand() % side;
    }
  };
  int moved = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    map->Unload();
    map->Open(side, side, room);
    map->CellCentre(0, 0, &player->Location());
    mvSeedRand(seed);
    map->GenerateWidgets();
    const int after = mvRand();

    mvSeedRand(seed);
    std::pair<int, int> cell = place({-1, -1});
    while (edge(cell.first, cell.second)) {
      cell = place(cell);
      ++moved;
    }
    EXPECT_EQ(after, mvRand()) << "the placements drew more or fewer numbers than the model";

    const std::vector<MvDemoEntity*> placed = Named("Way");
    ASSERT_EQ(1u, placed.size());
    const MvVector at = placed[0]->Location();
    int x = 0;
    int y = 0;
    ASSERT_NE(nullptr, map->GetCell(x, y, &at));
    EXPECT_EQ(cell, std::make_pair(x, y));
    EXPECT_FALSE(map->IsEdgeCell(at));
    // The hole is under the staircase alone; the cells it left are room
    // floor again.
    std::vector<std::pair<int, int>> holes;
    int roomFloor = 0;
    for (int cy = 0; cy < side; ++cy) {
      for (int cx = 0; cx < side; ++cx) {
        if (map->IsExitHole(cx, cy)) holes.emplace_back(cx, cy);
        roomFloor += map->GetCell(cx, cy)->GetFloorType() == RoomFloor ? 1 : 0;
      }
    }
    EXPECT_EQ((std::vector<std::pair<int, int>>{cell}), holes);
    EXPECT_EQ(35, roomFloor);
  }
  EXPECT_GT(moved, 0) << "no seed put the staircase next to rock first";
}

// The bounded paths of placement, each on a level made so that the normal
// test can never pass: every one logs its warning and still puts the
// object on floor, and none falls back further than it needs (the
// clearance is given up after 200 tries and the player's distance after
// 1000, before the first free floor cell is taken after 5000).
TEST_F(RogueDrawOrder, PlacementGivesUpWhatCannotBeHadAndStillFinishes) {
  struct Case {
    const char* name;  // a monster, a pickup, or the level's staircase "Way"
    std::vector<std::string> floor;  // the level (all floor when empty)
    int width;
    int height;
    const char* warning;
  } cases[] = {
      // Every cell lies within five cells of the player.
      {"Brute", {}, 4, 4, "WARNING: No free spot 5 cells from the player for Brute"},
      // One floor cell in a wide grid, too small for the clearance box.
      {"PickupCoin", {"#"}, 300, 300, "WARNING: No free spot found for PickupCoin"},
      // A corridor: no cell has floor all around it.
      {"Way", {"##########", "#........#", "##########"}, 10, 3, "WARNING: No cell away from the walls for Way"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int fallbacks = LogCount("WARNING: No free spot found");
    map->Unload();
    map->Open(c.width, c.height, c.floor);
    if (std::string(c.name) == "PickupCoin") {
      map->GetCell(123, 234)->SetValid(true);
      map->GetCell(123, 234)->SetFloorType(3);
    }
    map->CellCentre(0, 0, &player->Location());
    mvSeedRand(12);
    if (std::string(c.name) == "Way") {
      // Spawned by the level's widgets: only for definitions of the level.
      WriteMediaFile("Config\\objects.cfg", std::string(kObjects) + "[Way]\nType=Staircase\nIsFloor=1\nLevels=1,20\n");
      map->GetObjCfg().Reset();
      map->GetObjCfg().LoadTypesFromFile(MvStringT<char>(MediaPath("Config/objects.cfg").c_str()));
      map->GenerateWidgets();
    } else {
      MvDemoEntity* entity = map->SpawnScripted(MvStringT<char>(c.name));
      ASSERT_NE(nullptr, entity);
      map->PlaceEntityAtRandomPos(entity, false);
    }
    EXPECT_EQ(1, LogCount(c.warning));
    if (std::string(c.name) != "PickupCoin") {
      EXPECT_EQ(fallbacks, LogCount("WARNING: No free spot found"));
    }
    const std::vector<MvDemoEntity*> placed = Named(c.name);
    ASSERT_EQ(1u, placed.size());
    const MvVector at = placed[0]->Location();
    MvKRNCell* cell = map->GetCell(&at);
    ASSERT_NE(nullptr, cell);
    EXPECT_TRUE(cell->IsOccupied());
  }
}

// The warning of a monster placed nearer than five cells to the player is
// given once its spot is chosen, and only when the spot is that near: with
// the distance it stands at and the spots refused before. A wide grid of
// rock holds one floor cell under the player and one far away, so that the
// distance is given up on many placements (after 1000 refused spots) and
// the spot drawn after that is sometimes the far one. How many spots a
// placement refused is read from the random draws it made: two for the
// first cell, four per refused spot, two in the spot taken.
TEST_F(RogueDrawOrder, NearMonsterWarningNamesTheDistanceOfTheSpotTaken) {
  const int side = 32;
  map->Unload();
  map->Open(side, side, {"#"});
  for (const auto& cell : {std::make_pair(0, 0), std::make_pair(30, 30)}) {
    map->GetCell(cell.first, cell.second)->SetValid(true);
    map->GetCell(cell.first, cell.second)->SetFloorType(RoomFloor);
  }
  map->CellCentre(0, 0, &player->Location());
  const MvVector start = player->Location();
  // The draws made since seed until the three values that followed them.
  auto drawsBefore = [](unsigned seed, const int (&next)[3]) {
    mvSeedRand(seed);
    int window[3] = {mvRand(), mvRand(), mvRand()};
    for (int made = 0; made < 100000; ++made) {
      if (window[0] == next[0] && window[1] == next[1] && window[2] == next[2]) return made;
      window[0] = window[1];
      window[1] = window[2];
      window[2] = mvRand();
    }
    return -1;
  };
  int givenUpNear = 0;
  int givenUpFar = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    MvDemoEntity* brute = map->SpawnScripted(MvStringT<char>("Brute"));
    ASSERT_NE(nullptr, brute);
    const size_t before = LogLines().size();
    mvSeedRand(seed);
    map->PlaceEntityAtRandomPos(brute, false);
    const int next[3] = {mvRand(), mvRand(), mvRand()};
    const int refused = (drawsBefore(seed, next) - 4) / 4;
    ASSERT_GE(refused, 0);

    // Measured as placement measures it: on the floor plane of the spot.
    MvVector at = brute->Location();
    at.y = 0.0f;
    const float cells = (at - start).Size() / map->GridScale();
    std::vector<std::string> warnings;
    const std::vector<std::string> lines = LogLines();
    for (size_t i = before; i < lines.size(); ++i) {
      if (lines[i].find("No free spot 5 cells from the player for Brute") != std::string::npos) {
        warnings.push_back(lines[i]);
      }
    }
    if (cells >= 5.0f) {
      EXPECT_TRUE(warnings.empty()) << "placed " << cells << " cells away after " << refused
                                    << " refused spots, but logged: " << warnings.front();
      givenUpFar += refused >= MvRogueMap::kPlaceTriesRelaxed ? 1 : 0;
      continue;
    }
    EXPECT_GE(refused, MvRogueMap::kPlaceTriesRelaxed) << "the distance was given up too early";
    ++givenUpNear;
    ASSERT_EQ(1u, warnings.size());
    float logged = -1.0f;
    int loggedRefused = -1;
    const size_t from = warnings[0].find("placed ");
    ASSERT_NE(std::string::npos, from) << warnings[0];
    ASSERT_EQ(2, std::sscanf(warnings[0].c_str() + from, "placed %f cells from it after %d refused spots", &logged,
                             &loggedRefused))
        << warnings[0];
    EXPECT_NEAR(cells, logged, 0.051f) << warnings[0];
    EXPECT_EQ(refused, loggedRefused) << warnings[0];
  }
  EXPECT_GT(givenUpNear, 0) << "no placement ended near the player";
  EXPECT_GT(givenUpFar, 0) << "no placement found the far cell after giving up the distance";
}

}  // namespace
