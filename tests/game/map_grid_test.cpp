// The dungeon grid: cells, coordinates between cells and world positions,
// lookups that refuse coordinates off the grid, and the random cell draw.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include "containers/TempLogFixture.h"
#include "core/mvRuntime.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNMap.h"
#include "support/VirtualSlot.h"

namespace {

using krntest::TestMap;

// The check runs at compile time, so making the map copyable stops this test from building.
static_assert(!std::is_copy_constructible<MvKRNMap>::value, "a map owns device buffers");

// Each test gets its own TestMap, and the log fixture lets error messages be counted.
class MapGrid : public TempLogFixture {
protected:
  int LogCount(const std::string& text) const {
    // A line counts once even if the text appears in it twice.
    int n = 0;
    for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  TestMap map;
};

// The content library overrides the map's operations by slot: the operations
// it overrides keep their order, one after another, and an operation added
// later comes after all of them.
struct SlotProbe : MvKRNMap {
  // Each helper returns the slot that VirtualSlot reports for a member named through the derived
  // struct.
  static long LoadConfigListSlot() { return mvtest::VirtualSlot(&SlotProbe::LoadConfigList); }
  static long ExportGridSlot() { return mvtest::VirtualSlot(&SlotProbe::ExportGridToTGA); }
  static long CalculateMaxFloorTypeSlot() { return mvtest::VirtualSlot(&SlotProbe::CalculateMaxFloorType); }
};

TEST(MapSlots, TheContentLibrarysOperationsKeepTheirSlotsAndAnAddedOneComesLast) {
  if (!mvtest::kCanProbeSlots) GTEST_SKIP() << "slots are read only on x86";
  // ExportTestMap is the reference point: IsExitHole sits one slot before it, and LoadConfigList
  // and ExportGridToTGA sit one and two slots after it.
  const long exportTest = mvtest::VirtualSlot(&MvKRNMap::ExportTestMap);
  EXPECT_EQ(mvtest::VirtualSlot(&MvKRNMap::IsExitHole), exportTest - 1);
  EXPECT_EQ(SlotProbe::LoadConfigListSlot(), exportTest + 1);
  EXPECT_EQ(SlotProbe::ExportGridSlot(), exportTest + 2);
  // After the private operations that follow CalculateMaxFloorType.
  EXPECT_GT(mvtest::VirtualSlot(&MvKRNMap::LastLevel), SlotProbe::CalculateMaxFloorTypeSlot() + 4);
}

struct CentreCase {
  int w, h, x, y;
  float cx, cz;
};

// The cases fit centre = (x - w / 2) * 128 + 64, with w / 2 cut to an integer. For the 5 x 3 grid,
// cell (2, 1) gives (2 - 2) * 128 + 64 = 64 in x and (1 - 1) * 128 + 64 = 64 in z.
TEST_F(MapGrid, CellCentresFollowTheRoundedHalfSize) {
  const CentreCase cases[] = {
      {4, 4, 0, 0, -192.0f, -192.0f},
      {4, 4, 3, 3, 192.0f, 192.0f},
      {5, 3, 2, 1, 64.0f, 64.0f},  // odd sides: not symmetric about the origin
      {5, 3, 0, 0, -192.0f, -64.0f},
  };
  for (const CentreCase& c : cases) {
    map.InitGrid(c.w, c.h);
    // Only a valid cell makes CellCentre return true.
    map.GetCell(c.x, c.y)->SetValid(true);
    // Presetting 9s shows that every component is overwritten, with y set to 0.
    MvVector centre(9, 9, 9);
    EXPECT_TRUE(map.CellCentre(c.x, c.y, &centre));
    EXPECT_FLOAT_EQ(c.cx, centre.x);
    EXPECT_FLOAT_EQ(0.0f, centre.y);
    EXPECT_FLOAT_EQ(c.cz, centre.z);
    // The top-left corner lies half a cell, 64, below the centre in both x and z.
    const MvVector corner = map.GetCellTopLeft(c.x, c.y);
    EXPECT_FLOAT_EQ(c.cx - 64.0f, corner.x);
    EXPECT_FLOAT_EQ(c.cz - 64.0f, corner.z);
    // The centre maps back to its own cell.
    int x = -5, y = -5;
    // GetCell with a position writes the found coordinates into x and y, replacing the -5s.
    EXPECT_EQ(map.GetCell(c.x, c.y), map.GetCell(x, y, &centre));
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
  }
  // A cell that is not valid still has a centre, but reports false.
  map.InitGrid(2, 2);
  MvVector centre;
  // Cell (1, 1) of a 2 x 2 grid is centred at (1 - 1) * 128 + 64 = 64, and that centre is written
  // even though the call returns false.
  EXPECT_FALSE(map.CellCentre(1, 1, &centre));
  EXPECT_FLOAT_EQ(64.0f, centre.x);
}

struct PositionCase {
  float px, pz;
  int x, y;
};

// On a 4 x 4 grid the cases fit cell = floor(p / 128) + 2. So -0.5 gives -1 + 2 = 1, -256.5 gives
// -3 + 2 = -1 and 256 gives 4. NaN and infinity give -1, and huge values give INT32_MIN or
// INT32_MAX.
TEST_F(MapGrid, PositionsMapToCellsAndOffGridToNegativeCoordinates) {
  map.InitGrid(4, 4);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const PositionCase cases[] = {
      {0.0f, 0.0f, 2, 2},      {-0.5f, 10.0f, 1, 2},     {-256.0f, -256.0f, 0, 0},
      {-256.5f, 0.0f, -1, 2},  {255.9f, 255.9f, 3, 3},   {256.0f, 0.0f, 4, 2},
      {nan, 0.0f, -1, 2},      {0.0f, inf, 2, -1},       {-3.0e38f, 3.0e38f, INT32_MIN, INT32_MAX},
  };
  for (const PositionCase& c : cases) {
    const MvVector p(c.px, 0.0f, c.pz);
    int x = 0, y = 0;
    // The coordinates are written even when the position lies off the grid; only the returned cell
    // is null then.
    MvKRNCell* cell = map.GetCell(x, y, &p);
    EXPECT_EQ(c.x, x) << c.px << "," << c.pz;
    EXPECT_EQ(c.y, y) << c.px << "," << c.pz;
    const bool onGrid = c.x >= 0 && c.x < 4 && c.y >= 0 && c.y < 4;
    EXPECT_EQ(onGrid, cell != nullptr);
    EXPECT_EQ(cell, map.GetCell(&p));
  }
  // Without a position the coordinates passed in are looked up.
  int x = 1, y = 3;
  // With a null position the coordinates are used as passed in.
  EXPECT_EQ(map.GetCell(1, 3), map.GetCell(x, y, nullptr));
}

TEST_F(MapGrid, LookupsOffTheGridYieldNothing) {
  // The three GetCell calls below do not add to the GetCellIndex count; only the two bad
  // GetCellIndex calls do.
  GIsDebug = true;
  map.InitGrid(3, 2);
  EXPECT_EQ(nullptr, map.GetCell(-1, 0));
  EXPECT_EQ(nullptr, map.GetCell(3, 0));
  EXPECT_EQ(nullptr, map.GetCell(0, 2));
  // Index = y * width + x, here 1 * 3 + 1 = 4.
  EXPECT_EQ(4, map.GetCellIndex(1, 1));
  EXPECT_EQ(-1, map.GetCellIndex(3, 0));
  EXPECT_EQ(-1, map.GetCellIndex(-1, 0));
  EXPECT_EQ(2, LogCount("ERROR: Invalid grid coords passed to MvKRNMap::GetCellIndex(..)"));

  int x = 0, y = 0;
  // Index 4 splits into x = 4 % 3 = 1 and y = 4 / 3 = 1.
  map.GetCoordsByIndex(3 + 1, x, y);
  EXPECT_EQ(1, x);
  EXPECT_EQ(1, y);
  // Index 6 equals width * height, one past the last cell, so both coordinates become -1.
  map.GetCoordsByIndex(6, x, y);
  EXPECT_EQ(-1, x);
  EXPECT_EQ(-1, y);
  map.GetCoordsByIndex(-1, x, y);
  EXPECT_EQ(-1, x);

  // Index 5 is 1 * 3 + 2, the cell (2, 1).
  EXPECT_EQ(map.GetCell(2, 1), map.GetCellByIndex(5));
  EXPECT_EQ(nullptr, map.GetCellByIndex(6));
  EXPECT_EQ(nullptr, map.GetCellByIndex(-1));
  EXPECT_EQ(2, LogCount("ERROR: Invalid index passed to MvKRNMap::GetCellByIndex(..)"));

  // An emptied grid has no valid index and divides by nothing.
  map.DestroyGrid();
  EXPECT_EQ(0, map.GridWidth());
  // With a width of 0 the lookup gives -1 rather than dividing.
  map.GetCoordsByIndex(0, x, y);
  EXPECT_EQ(-1, x);
  EXPECT_EQ(nullptr, map.GetCell(0, 0));

  // A size that cannot be a grid leaves an empty one.
  map.InitGrid(-2, 5);
  // A negative width leaves both sides at 0, not just the bad one.
  EXPECT_EQ(0, map.GridWidth());
  EXPECT_EQ(0, map.GridHeight());
}

TEST_F(MapGrid, CellsResetAndCopyTheirFields) {
  map.InitGrid(2, 2);
  MvKRNCell* cell = map.GetCell(1, 0);
  cell->SetValid(true);
  cell->SetFlags(0x10000);
  cell->SetFloorType(3);
  _krntri tri = {{1, 2, 3}, 3};
  // AddTri returns the new triangle count.
  EXPECT_EQ(1, cell->AddTri(&tri));
  // A null triangle is not added, so the count stays at 1.
  EXPECT_EQ(1, cell->AddTri(nullptr));
  MvKRNWall wall;
  wall.a = MvVector(1, 2, 3);
  cell->AddWall(wall);
  EXPECT_EQ(nullptr, cell->GetWall(1));
  EXPECT_EQ(nullptr, cell->GetWall(-1));
  ASSERT_NE(nullptr, cell->GetWall(0));
  EXPECT_FLOAT_EQ(2.0f, cell->GetWall(0)->a.y);
  // The wall was built with its default colour, whose red is expected to be 255.
  EXPECT_EQ(255, cell->GetWall(0)->colour.r);

  // The copy keeps the triangles, flags, validity and walls.
  MvKRNCell copy(*cell);
  _krntri out = {};
  EXPECT_TRUE(copy.GetTri(0, &out));
  EXPECT_EQ(3, out.v[2]);
  EXPECT_FALSE(copy.GetTri(1, &out));
  // Reading into a null pointer fails even for an index that exists.
  EXPECT_FALSE(copy.GetTri(0, nullptr));
  EXPECT_TRUE(copy.IsOccupied());
  EXPECT_EQ(0x10000, copy.GetFlags());
  EXPECT_EQ(1, copy.GetNumWalls());
  // Assigning a cell to itself keeps it.
  MvKRNCell& same = copy;
  // After self-assignment the triangle and floor type must still be there.
  copy = same;
  EXPECT_EQ(1, copy.GetTriCount());
  EXPECT_EQ(3u, copy.GetFloorType());

  // ZeroGrid resets every cell's fields but keeps the grid's size.
  map.ZeroGrid();
  EXPECT_EQ(2, map.GridWidth());
  EXPECT_FALSE(cell->IsOccupied());
  EXPECT_EQ(0, cell->GetFlags());
  EXPECT_EQ(0u, cell->GetFloorType());
  EXPECT_EQ(0, cell->GetTriCount());
  EXPECT_EQ(0, cell->GetNumWalls());
}

TEST_F(MapGrid, DistancesAndNeighbourCounts) {
  // The result is 3 * 3 + 4 * 4 = 25, and it needs no grid.
  EXPECT_FLOAT_EQ(25.0f, map.SqDistBetweenCells(0, 0, 3, 4));
  map.BuildFromPicture({"#####",
                        "#..##",
                        "#.###",
                        "#####"});
  // Inside: the 3 x 3 block around (2, 2) holds (1,1), (2,1) and (1,2).
  EXPECT_TRUE(map.CellIsAdjacentTo(2, 2, 3, 3));
  // The last two arguments form an inclusive range for the neighbour count: 3 lies in 3..3 but not
  // in 4..9.
  EXPECT_FALSE(map.CellIsAdjacentTo(2, 2, 4, 9));
  // The outer ring counts 0, whatever it holds.
  for (int x = 0; x < 5; ++x) {
    // The outer ring's count of 0 lies in 0..0 and -1..2 but not in 1..9.
    EXPECT_TRUE(map.CellIsAdjacentTo(x, 0, 0, 0));
    EXPECT_TRUE(map.CellIsAdjacentTo(x, 3, -1, 2));
    EXPECT_FALSE(map.CellIsAdjacentTo(x, 3, 1, 9));
  }
}

TEST_F(MapGrid, RandomCellsAreDrawnXFirstAndNeverForEver) {
  // CellRandom is expected to take x and then y from mvRand() % 3, and to redraw until the cell is
  // occupied. The loop replays that from the same seed.
  map.BuildFromPicture({"#.#",
                        "###",
                        "..#"});
  mvSeedRand(1234);
  int expectedX = -1, expectedY = -1;
  do {
    expectedX = mvRand() % 3;
    expectedY = mvRand() % 3;
  } while (!map.GetCell(expectedX, expectedY)->IsOccupied());
  // Reseeding makes CellRandom see the same random sequence the loop used.
  mvSeedRand(1234);
  int x = 0, y = 0;
  map.CellRandom(x, y);
  EXPECT_EQ(expectedX, x);
  EXPECT_EQ(expectedY, y);

  // A grid without floor, and no grid at all, give -1, -1 at once.
  for (const krntest::Picture& picture : {krntest::Picture{"##", "##"}, krntest::Picture{}}) {
    // Both the all-rock picture and the empty one must return at once instead of drawing for ever.
    map.BuildFromPicture(picture);
    x = y = 7;
    map.CellRandom(x, y);
    EXPECT_EQ(-1, x);
    EXPECT_EQ(-1, y);
    EXPECT_EQ(nullptr, map.GetCell(x, y));
  }
  // Each of the two calls logs once.
  EXPECT_EQ(2, LogCount("ERROR: CellRandom on a grid without floor"));
}

TEST_F(MapGrid, RandomPointsLieInsideTheirCell) {
  // Cell (1, 0) of a 2 x 2 grid spans x from (1 - 1) * 128 = 0 to 128 and z from (0 - 1) * 128 =
  // -128 to 0.
  map.BuildFromPicture({"..", ".#"});
  for (int i = 0; i < 50; ++i) {
    MvVector p;
    EXPECT_TRUE(map.RandomPointInCell(1, 0, &p));
    EXPECT_GE(p.x, 0.0f);
    EXPECT_LE(p.x, 128.0f);
    EXPECT_GE(p.z, -128.0f);
    EXPECT_LE(p.z, 0.0f);
    EXPECT_FLOAT_EQ(0.0f, p.y);
  }
  MvVector p(5, 5, 5);
  // A rock cell (1, 1) and an off-grid cell (2, 0) both give false.
  EXPECT_FALSE(map.RandomPointInCell(1, 1, &p));
  EXPECT_FALSE(map.RandomPointInCell(2, 0, &p));
}

TEST_F(MapGrid, SkippedFloorsAndLevelBookkeeping) {
  map.InitGrid(4, 3);
  EXPECT_EQ(1u, map.GetLevel());
  EXPECT_FALSE(map.IsChangingLevel());
  EXPECT_FLOAT_EQ(128.0f, map.GridScale());
  // Wall height is 1.5 grid cells: 192 at scale 128, and 96 after the scale is set to 64.
  EXPECT_FLOAT_EQ(192.0f, map.GetWallHeight());
  map.GridScale() = 64.0f;
  EXPECT_FLOAT_EQ(96.0f, map.GetWallHeight());
  map.SkipFloor(2, 1);
  EXPECT_TRUE(map.ShouldSkipFloor(2, 1));
  // Skipped floors are keyed by the ordered pair, so (1, 2) is not skipped.
  EXPECT_FALSE(map.ShouldSkipFloor(1, 2));
  // Each toggle returns the new state.
  EXPECT_TRUE(map.ToggleRenderAllObjects());
  EXPECT_FALSE(map.ToggleRenderAllObjects());
  EXPECT_TRUE(map.ToggleRenderAllGeometry());

  // The framework's Regenerate counts the floor and forgets skipped floors.
  map.GetCell(0, 0)->SetValid(true);
  map.GetCell(3, 2)->SetValid(true);
  // The counters are preset so the test can see Regenerate recompute them.
  map.SetCounters(9, 4);
  // The qualified call runs MvKRNMap's own Regenerate, not TestMap's override. It counts the two
  // valid cells as floor.
  map.MvKRNMap::Regenerate(1, 1);
  EXPECT_EQ(2, map.GetNumFloorCells());
  EXPECT_EQ(0, map.GetNumExploredCells());
  EXPECT_FALSE(map.GetExplored());
  EXPECT_FALSE(map.ShouldSkipFloor(2, 1));
}

}  // namespace
