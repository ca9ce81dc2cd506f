// The generator's layout: grid size, seeded reproduction, connectivity over
// many seeds and settings, degenerate settings, room and tunnel edges.
#include <gtest/gtest.h>

#include "containers/TempLogFixture.h"
#include "content/rogue_test_support.h"
#include "core/mvRuntime.h"

using roguetest::FloorCells;
using roguetest::Picture;
using roguetest::ReachableFloor;
using roguetest::RogueProbe;

namespace {

class RogueLayout : public TempLogFixture {};

struct GridSizeCase {
  unsigned rooms;
  unsigned caverns;
  float density;
  int side;
};

TEST_F(RogueLayout, GridSideFollowsCountsAndDensity) {
  const GridSizeCase cases[] = {
      {3, 2, 75.0f, 16},
      {4, 4, 75.0f, 21},
      {10, 10, 75.0f, 33},
      // Density below 1 counts as 1 (0 would divide by zero).
      {3, 2, 0.0f, 144},
      {3, 2, 0.01f, 144},
      // Sides are capped.
      {500, 500, 1.0f, MvRogueMap::kMaxGridSide},
  };
  for (const GridSizeCase& c : cases) {
    RogueProbe map;
    map.SetRoomCount(c.rooms);
    map.SetCavernCount(c.caverns);
    EXPECT_EQ(map.CalculateGridSize(c.density), c.side) << c.rooms << " " << c.caverns << " " << c.density;
  }
}

TEST_F(RogueLayout, SameSeedGivesSameLevel) {
  for (unsigned seed : {1u, 77u, 123456u}) {
    RogueProbe a;
    RogueProbe b;
    a.Settings(6, 5, 75);
    b.Settings(6, 5, 75);
    a.Regenerate(seed, 3);
    const int afterA = mvRand();
    b.Regenerate(seed, 3);
    const int afterB = mvRand();
    EXPECT_EQ(Picture(a), Picture(b));
    EXPECT_EQ(a.GetRoomCount(), b.GetRoomCount());
    EXPECT_EQ(a.GetCavernCount(), b.GetCavernCount());
    EXPECT_EQ(afterA, afterB);  // the sequence continues alike for population
    EXPECT_EQ(a.GetLevel(), 3u);
  }
  RogueProbe c;
  RogueProbe d;
  c.Settings(6, 5, 75);
  d.Settings(6, 5, 75);
  c.Regenerate(1, 1);
  d.Regenerate(2, 1);
  EXPECT_NE(Picture(c), Picture(d));
}

struct LevelSettings {
  float rooms;
  float caverns;
  float density;
};

// Every level of 1,000 seeds is one connected region reached from the
// player's start cell (drawn as Init draws it), so every cell population
// uses (any dug cell; widgets prefer cells away from rock) is reachable.
// The seeds take the settings rows in turn (100 seeds per row) to keep the
// test within seconds under the sanitizers; the rows cover the defaults,
// the degenerate settings and the range of counts of the level settings.
TEST_F(RogueLayout, EveryLevelIsConnectedFromThePlayersStart) {
  const LevelSettings rows[] = {{3, 2, 75},  {4, 4, 75},  {10, 10, 75}, {0, 1, 75},  {1, 0, 75},
                                {2, 0, 75}, {0, 0, 75}, {1, 0, 0},    {6, 6, 100}, {12, 3, 40}};
  const unsigned rowCount = sizeof rows / sizeof rows[0];
  RogueProbe map;
  for (unsigned seed = 0; seed < 1000; ++seed) {
    const LevelSettings& row = rows[seed % rowCount];
    map.Settings(row.rooms, row.caverns, row.density);
    map.Regenerate(seed, 1);
    int x = -1;
    int y = -1;
    map.CellRandom(x, y);
    MvKRNCell* start = map.GetCell(x, y);
    ASSERT_TRUE(start && start->IsOccupied()) << "seed " << seed << " rooms " << row.rooms;
    const int floor = FloorCells(map);
    ASSERT_GT(floor, 0);
    ASSERT_EQ(ReachableFloor(map, x, y), floor) << "seed " << seed << " rooms " << row.rooms;
    ASSERT_EQ(map.GetNumFloorCells(), floor);
  }
}

TEST_F(RogueLayout, SettingsThatDigNothingGetOneRoom) {
  const LevelSettings rows[] = {{0, 0, 75}, {1, 0, 75}, {2, 0, 75}, {0, 0, 0}};
  for (const LevelSettings& row : rows) {
    RogueProbe map;
    map.Settings(row.rooms, row.caverns, row.density);
    map.Regenerate(5, 1);
    EXPECT_EQ(FloorCells(map), 36) << row.rooms << " " << row.caverns;
    EXPECT_EQ(map.GetRoomCount(), 1u);
    EXPECT_EQ(map.GetCavernCount(), 0u);
  }
}

TEST_F(RogueLayout, CountsFromSettingsAreClampedTo500) {
  const LevelSettings rows[] = {{900, -3, 75}, {-1, 900, 75}};
  RogueProbe map;
  map.Settings(rows[0].rooms, rows[0].caverns, rows[0].density);
  EXPECT_EQ(map.GetRoomCount(), 500u);
  EXPECT_EQ(map.GetCavernCount(), 0u);
  map.Settings(rows[1].rooms, rows[1].caverns, rows[1].density);
  EXPECT_EQ(map.GetRoomCount(), 0u);
  EXPECT_EQ(map.GetCavernCount(), 500u);
}

TEST_F(RogueLayout, RoomAtColumnZeroAndRoomBounds) {
  RogueProbe map;
  map.SetRoomSize(6, 6, 1);  // variance 1: w = h = 5 + (draw mod 2)
  map.Blank(20, 20);
  mvSeedRand(9);
  ASSERT_TRUE(map.DigRoom(0, 10));
  // Columns from 0, rows up to 10; nothing dug beyond the room.
  int maxX = -1;
  int minY = 99;
  int maxY = -1;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      if (!map.GetCell(x, y)->IsOccupied()) continue;
      EXPECT_EQ(map.GetCell(x, y)->GetFloorType(), 3u);
      maxX = x > maxX ? x : maxX;
      minY = y < minY ? y : minY;
      maxY = y > maxY ? y : maxY;
    }
  }
  EXPECT_TRUE(map.GetCell(0, 10)->IsOccupied());
  EXPECT_EQ(maxY, 10);
  EXPECT_GE(maxX, 4);
  EXPECT_LE(maxX, 5);
  // Too close to the low rows, or overlapping the first room's margin.
  EXPECT_FALSE(map.DigRoom(12, 2));
  EXPECT_FALSE(map.DigRoom(3, 12));
}

TEST_F(RogueLayout, ZeroVarianceIsStoredAsOne) {
  RogueProbe map;
  map.SetRoomSize(6, 6, 0);
  map.SetCavernSize(3, 0);
  map.Blank(30, 30);
  mvSeedRand(1);
  ASSERT_TRUE(map.DigRoom(5, 12));  // 5 + (draw mod 2) wide, no division by zero
  ASSERT_TRUE(map.DigCavern(20, 20));
  EXPECT_GE(FloorCells(map), 25 + 5);
}

TEST_F(RogueLayout, TunnelsDigOnlyBetweenTheirEnds) {
  RogueProbe map;
  map.Blank(10, 10);
  map.DigTunnel(2, 3, 5, 5);  // adjacent ends: nothing
  EXPECT_EQ(FloorCells(map), 0);
  map.DigTunnel(7, 2, 4, 4);
  EXPECT_EQ(Picture(map)[4], "###1111###");
  map.DigTunnel(1, 1, 8, 5);
  EXPECT_EQ(map.GetCell(1, 6)->GetFloorType(), 1u);
  EXPECT_EQ(map.GetCell(1, 7)->GetFloorType(), 1u);
  EXPECT_EQ(FloorCells(map), 6);
}

TEST_F(RogueLayout, ExitHolesAndEdgeCells) {
  RogueProbe map;
  map.Settings(3, 2, 75);
  map.Regenerate(3, 1);
  int x = 0;
  int y = 0;
  map.CellRandom(x, y);
  EXPECT_FALSE(map.IsExitHole(x, y));
  map.SkipFloor(x, y);
  EXPECT_TRUE(map.IsExitHole(x, y));
  EXPECT_EQ(map.GetCell(x, y)->GetFloorType(), 7u);
  EXPECT_FALSE(map.IsExitHole(-1, 0));
  EXPECT_FALSE(map.IsExitHole(map.GridWidth(), 0));

  map.Blank(5, 5);
  for (int cy = 0; cy < 4; ++cy) {
    for (int cx = 0; cx < 4; ++cx) map.GetCell(cx, cy)->SetValid(true);
  }
  MvVector inner;
  MvVector edge;
  map.CellCentre(1, 1, &inner);
  map.CellCentre(3, 3, &edge);
  EXPECT_FALSE(map.IsEdgeCell(inner));  // neighbours off the grid do not count
  EXPECT_TRUE(map.IsEdgeCell(edge));
}

}  // namespace
