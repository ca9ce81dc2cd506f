// Tracing on the dungeon grid: lines of sight between cells, bodies that fit
// at a point, moving bodies stopped by walls, the collision walls
// themselves, and which cells a viewer sees and has explored.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/MvDemoEntity.h"
#include "engine/MvMiniMap.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNMap.h"

namespace {

using krntest::Picture;
using krntest::TestMap;

// A body of the given collision flags and width (its draw scale's x),
// optionally shown on the minimap with an icon.
class Body : public MvDemoEntity {
public:
  Body(uint32_t flags, float width, bool onMiniMap = false, uint32_t icon = 0) {
    collideFlags = flags;
    SetDrawScale(MvVector(width, width, width));
    showsOnMiniMap = onMiniMap;
    minimapIcon = icon;
  }
};

// The test map with the path building reachable.
class PathMap : public TestMap {
public:
  using MvKRNMap::BuildPaths;
};

class MapTrace : public krntest::WorldFixture {
protected:
  // The running test map with the grid of the picture, its counters and its
  // collision walls.
  TestMap& Build(const Picture& picture) {
    if (!game) StartGame();
    TestMap& map = *Map();
    map.BuildFromPicture(picture);
    map.MvKRNMap::Regenerate(0, 1);
    map.BuildCollisionSet();
    return map;
  }
  static MvVector Centre(TestMap& map, int x, int y) {
    MvVector centre;
    map.CellCentre(x, y, &centre);
    return centre;
  }
  static std::set<int> Visible(TestMap& map) {
    std::set<int> cells;
    for (int i = 0; i < map.GetVisibleCells().GetCount(); ++i) cells.insert(map.GetVisibleCells()[i]);
    return cells;
  }
};

struct SightCase {
  const char* what;
  Picture picture;
  int x0, y0, x1, y1;
  bool clear;
};

TEST_F(MapTrace, CellTraceRunsOverFloorOnlyAndSqueezesPastOneOpenCorner) {
  const SightCase cases[] = {
      {"same cell", {"..", ".."}, 1, 1, 1, 1, true},
      {"straight along floor", {"...", ".#.", "..."}, 0, 0, 2, 0, true},
      {"straight through rock", {"...", ".#.", "..."}, 0, 1, 2, 1, false},
      {"diagonal, one side open", {"..", "#."}, 0, 0, 1, 1, true},
      {"diagonal back, one side open", {"..", "#."}, 1, 1, 0, 0, true},
      {"diagonal, both sides rock", {".#", "#."}, 0, 0, 1, 1, false},
      {"end cell is rock", {".#"}, 0, 0, 1, 0, false},
      // (0,0) to (2,1): the x axis leads and the line steps through (1,1).
      {"line through the floor it names", {"...", "#.."}, 0, 0, 2, 1, true},
      {"line through rock beside a floor route", {"...", "##."}, 0, 0, 2, 1, false},
      // (0,0) to (1,2): a tie-free y-led line through (1,1), then (1,2).
      {"y-led line", {".#", "..", "#."}, 0, 0, 1, 2, true},
      {"y-led line blocked", {"..", ".#", "#."}, 0, 0, 1, 2, false},
  };
  for (const SightCase& c : cases) {
    TestMap& map = Build(c.picture);
    const MvVector from = Centre(map, c.x0, c.y0);
    const MvVector to = Centre(map, c.x1, c.y1);
    EXPECT_EQ(c.clear, map.CellTrace(&from, &to)) << c.what;
  }
}

TEST_F(MapTrace, CellTraceRefusesPositionsOffTheGridAndMissingPositions) {
  TestMap& map = Build({"...", "...", "..."});
  const MvVector inside = Centre(map, 1, 1);
  const MvVector outside(-1000.0f, 0.0f, 0.0f);
  EXPECT_FALSE(map.CellTrace(&inside, &outside));
  EXPECT_FALSE(map.CellTrace(&outside, &inside));
  EXPECT_FALSE(map.CellTrace(nullptr, &inside));
  EXPECT_FALSE(map.CellTrace(&inside, nullptr));
  EXPECT_TRUE(map.CellTrace(&inside, &inside));
}

TEST_F(MapTrace, PointCheckAsksTheCellsOfTheBodysBoxToBeFloor) {
  // Radius 32 on cells of 128: the box is the cell and the next ones up in
  // x and in y.
  struct Case {
    Picture picture;
    bool fits;
  };
  const Case cases[] = {
      {{"....", "....", "...."}, true},
      {{"#...", "#...", "...."}, true},   // lower sides do not count
      {{"....", ".#..", "...."}, true},   // (1,1) is x - 1: not asked
      {{"....", "...#", "...."}, false},  // (3,1) is x + 1
      {{"....", "....", "..#."}, false},  // (2,2) is y + 1
      {{"....", "....", "...#"}, false},  // (3,2) is the far corner
  };
  for (const Case& c : cases) {
    TestMap& map = Build(c.picture);
    const MvVector point = Centre(map, 2, 1);
    EXPECT_EQ(c.fits, map.PointCheck(point, 32.0f, eCollideWorld, nullptr)) << c.picture[1] << "/" << c.picture[2];
    EXPECT_EQ(c.fits, map.PointCheck(point, 32.0f, eCollideScripted, nullptr));
    // No world bit, or no flags at all: the cells are not asked.
    EXPECT_TRUE(map.PointCheck(point, 32.0f, eCollideOther, nullptr));
  }
  TestMap& map = Build({"##", "##"});
  EXPECT_TRUE(map.PointCheck(Centre(map, 0, 0), 32.0f, static_cast<eCollideFlags>(0), nullptr));
  // The box at the grid's last column reaches off the grid.
  Build({"....", "....", "...."});
  EXPECT_FALSE(Map()->PointCheck(Centre(*Map(), 3, 0), 32.0f, eCollideWorld, nullptr));
  // A body wider than the grid never fits.
  EXPECT_FALSE(Map()->PointCheck(Centre(*Map(), 1, 1), 1.0e30f, eCollideWorld, nullptr));
}

TEST_F(MapTrace, PointCheckMeetsOtherBodiesThatShareACollisionBit) {
  TestMap& map = Build({"....", "....", "...."});
  const MvVector point = Centre(map, 1, 1);
  auto* near = new Body(eCollideOther | eCollideScripted, 20.0f);  // as read from a script
  near->Location() = point + MvVector(40.0f, 0.0f, 0.0f);  // 40 apart: 20 + 20 touches
  const int nearId = map.AddObject(near);
  auto* far = new Body(eCollideOther, 20.0f);
  far->Location() = point + MvVector(60.0f, 0.0f, 0.0f);
  map.AddObject(far);
  auto* ghost = new Body(eCollideWorld, 100.0f);  // shares no bit with eCollideOther
  ghost->Location() = point;
  map.AddObject(ghost);

  EXPECT_FALSE(map.PointCheck(point, 20.0f, eCollideOther, nullptr));
  EXPECT_FALSE(map.PointCheck(point, 20.0f, eCollideScripted, nullptr));
  EXPECT_TRUE(map.PointCheck(point, 19.0f, eCollideOther, nullptr));
  // The world bit alone asks no bodies, not even one carrying that bit.
  EXPECT_TRUE(map.PointCheck(point, 20.0f, eCollideWorld, nullptr));
  // A body never collides with itself, nor with a destroyed one.
  EXPECT_TRUE(map.PointCheck(point, 20.0f, eCollideOther, near));
  map.GetObject(nearId)->Destroy();
  EXPECT_TRUE(map.PointCheck(point, 20.0f, eCollideOther, nullptr));
}

TEST_F(MapTrace, TraceBoundsWidenEachAxisOutwardByTheRadiusMargin) {
  TestMap& map = Build({".....", ".....", ".....", "....."});
  struct Case {
    float radius;
    int ax, ay, bx, by;
    int x0, y0, x1, y1;
  };
  const Case cases[] = {
      {32.0f, 1, 1, 3, 2, 0, 0, 4, 3},
      {32.0f, 3, 2, 1, 1, 4, 3, 0, 0},    // the pair in the other order
      {64.0f, 1, 1, 1, 1, 0, 0, 2, 2},    // 0.5 + 0.49998999 stays below 1
      {192.0f, 2, 2, 2, 2, 0, 0, 4, 4},   // 1.5 + 0.49998999: margin 2
      {32.0f, 0, 0, 4, 3, -1, -1, 5, 4},  // not clamped to the grid
      {1.0e30f, 2, 2, 2, 2, INT32_MIN + 2, INT32_MIN + 2, INT32_MAX, INT32_MAX},  // held in the int range
  };
  for (const Case& c : cases) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    map.GetTraceBounds(x0, y0, x1, y1, c.radius, Centre(map, c.ax, c.ay), Centre(map, c.bx, c.by));
    EXPECT_EQ(c.x0, x0) << c.radius;
    EXPECT_EQ(c.y0, y0);
    EXPECT_EQ(c.x1, x1);
    EXPECT_EQ(c.y1, y1);
  }
}

TEST_F(MapTrace, CollisionWallsFaceIntoTheirCellInNeighbourOrder) {
  TestMap& map = Build({"."});
  MvKRNCell* cell = map.GetCell(0, 0);
  ASSERT_EQ(4, cell->GetNumWalls());
  const MvVector normals[4] = {MvVector(1, 0, 0), MvVector(-1, 0, 0), MvVector(0, 0, 1), MvVector(0, 0, -1)};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(normals[i], cell->GetWall(i)->plane.Normal()) << i;
    EXPECT_FLOAT_EQ(96.0f, cell->GetWall(i)->a.y);  // half of 1.5 x 128
  }
  // The -x wall runs from z = 0 to z = 128, shortened by a fifth of a cell
  // at each end; the cell spans 0..128 on a 1 x 1 grid.
  EXPECT_EQ(MvVector(0.0f, 96.0f, 25.6f), cell->GetWall(0)->a);
  EXPECT_EQ(MvVector(0.0f, 96.0f, 102.4f), cell->GetWall(0)->b);
  // The +x wall's plane holds its segment.
  EXPECT_NEAR(0.0f, cell->GetWall(1)->plane.GetPointDisp(cell->GetWall(1)->a), 0.001f);
  EXPECT_EQ(nullptr, cell->GetWall(4));

  TestMap& open = Build({"...", "...", "..."});
  EXPECT_EQ(0, open.GetCell(1, 1)->GetNumWalls());
  EXPECT_EQ(2, open.GetCell(0, 0)->GetNumWalls());  // a corner of the grid
  EXPECT_EQ(1, open.GetCell(1, 0)->GetNumWalls());  // the middle of an edge
}

struct MoveCase {
  const char* what;
  MvVector delta;   // from the centre of the only floor cell
  MvVector expect;  // where the body ends, from the same centre
};

TEST_F(MapTrace, WallsStopBodiesOnEverySideAndDiagonalMovesSlide) {
  // One floor cell spanning 0..128 on x and z; its centre is (64, 0, 64).
  TestMap& map = Build({"###", "#.#", "###"});
  const MvVector centre = Centre(map, 1, 1);
  ASSERT_EQ(MvVector(64.0f, 0.0f, 64.0f), centre);
  const MoveCase straight[] = {
      // Each of the ten passes of one trace pushes the end one unit back
      // from the wall and the slide restores the step length, except the
      // last: the body ends one unit short of where it aimed.
      {"towards +x", MvVector(56, 0, 0), MvVector(55, 0, 0)},
      {"towards -x", MvVector(-56, 0, 0), MvVector(-55, 0, 0)},
      {"towards +z", MvVector(0, 0, 56), MvVector(0, 0, 55)},
      {"towards -z", MvVector(0, 0, -56), MvVector(0, 0, -55)},
      {"inside the cell", MvVector(20, 0, -20), MvVector(20, 0, -20)},
  };
  for (const MoveCase& c : straight) {
    MvVector out;
    int depth = 0;
    map.Trace(centre, centre + c.delta, 16.0f, eCollideWorld, out, depth, nullptr);
    EXPECT_EQ(centre + c.expect, out) << c.what;
    EXPECT_EQ(c.expect == c.delta ? 0 : 10, depth) << c.what;
  }

  // Into the corner of +x and +z: both walls push back.
  {
    MvVector out;
    int depth = 0;
    map.Trace(centre, centre + MvVector(56, 0, 56), 32.0f, eCollideWorld, out, depth, nullptr);
    EXPECT_EQ(centre + MvVector(55, 0, 55), out);
    EXPECT_EQ(10, depth);
  }

  // A huge radius searches the whole grid and no further.
  {
    MvVector out;
    int depth = 0;
    map.Trace(centre, centre + MvVector(56, 0, 0), 1.0e30f, eCollideWorld, out, depth, nullptr);
    EXPECT_EQ(centre + MvVector(55, 0, 0), out);
  }

  // Pressing diagonally into the +z wall: pushed back in z, and the slide
  // keeps the step's length, so the body moves on along the wall in x.
  const MvVector aim = centre + MvVector(36, 0, 56);
  MvVector out;
  int depth = 0;
  map.Trace(centre, aim, 16.0f, eCollideWorld, out, depth, nullptr);
  EXPECT_LT(out.z, aim.z);
  EXPECT_GT(out.x, aim.x);
  EXPECT_NEAR((aim - centre).Size(), (out - centre).Size(), 1.0f);
  EXPECT_EQ(10, depth);
}

struct FloorCase {
  const char* what;
  float fromX, fromZ, toX, toZ;  // in cells from the grid's top-left corner
  uint32_t flags;
  float radius;
  bool exact;          // the end is the one given below; otherwise only its cell
  float endX, endZ;    // in cells
  int cellX, cellY;    // the cell the body stops in
};

TEST_F(MapTrace, ABodyOnFloorNeverStopsInRock) {
  // Rock at (1, 2) with floor below it, (1, 3), beside it, (2, 2), and
  // between them, (2, 3): the corner a walker from (1, 3) to (2, 1) turns.
  // (0, 0) and (1, 1) meet only at a corner.
  TestMap& map = Build({".#.##", "#..##", "##..#", "#...#", "#####"});
  const float s = map.GridScale();
  const MvVector origin = map.GetCellTopLeft(0, 0);
  auto at = [&](float x, float z) { return origin + MvVector(x * s, 48.0f, z * s); };
  const float unit = 1.0f / s;  // one world unit, in cells
  const FloorCase cases[] = {
      // Every creature of a script carries the scripted bit without the
      // world bit: no wall stops it, the edge of the rock does; it moves on
      // along the edge.
      {"across the edge of rock, scripted bit", 1.75f, 3.05f, 1.85f, 2.85f, eCollideScripted, 48.0f, true, 1.85f,
       3.0f + unit, 1, 3},
      {"across the edge of rock, no bits", 1.75f, 3.05f, 1.85f, 2.85f, 0u, 48.0f, true, 1.85f, 3.0f + unit, 1, 3},
      // A quarter-second step of 55 units into the wall outruns the walls'
      // push of one unit per pass.
      {"a long step into the wall, world bit", 1.5f, 3.3f, 1.5f, 3.3f - 55.0f * unit, eCollideWorld, 48.0f, false,
       0.0f, 0.0f, 1, 3},
      // Into the rock from beside it: held at its edge, moving on in z.
      {"into the rock from beside it", 2.05f, 2.95f, 1.9f, 2.9f, eCollideScripted, 48.0f, true, 2.0f + unit, 2.9f,
       2, 2},
      // Two floor cells that touch at a corner only: no way between them.
      {"between cells that meet at a corner", 0.95f, 0.95f, 1.05f, 1.05f, eCollideScripted, 16.0f, true,
       1.0f - unit, 1.0f - unit, 0, 0},
      // Past the corner over floor: nothing changes.
      {"round the corner over floor", 1.9f, 3.1f, 2.1f, 2.9f, eCollideScripted, 48.0f, true, 2.1f, 2.9f, 2, 2},
      // A body already in rock walks out freely.
      {"out of rock", 1.5f, 2.5f, 1.5f, 3.2f, eCollideScripted, 48.0f, true, 1.5f, 3.2f, 1, 3},
  };
  for (const FloorCase& c : cases) {
    MvVector out;
    int depth = 0;
    map.Trace(at(c.fromX, c.fromZ), at(c.toX, c.toZ), c.radius, c.flags, out, depth, nullptr);
    int x = 0;
    int y = 0;
    map.GetCell(x, y, &out);
    EXPECT_EQ(c.cellX, x) << c.what;
    EXPECT_EQ(c.cellY, y) << c.what;
    if (c.exact) {
      EXPECT_NEAR(at(c.endX, c.endZ).x, out.x, 0.01f) << c.what;
      EXPECT_NEAR(at(c.endX, c.endZ).z, out.z, 0.01f) << c.what;
    }
  }
}

TEST_F(MapTrace, TracePaintsTheWallsItTouchedAndIgnoresWallsWithoutTheWorldBit) {
  TestMap& map = Build({"###", "#.#", "###"});
  const MvVector centre = Centre(map, 1, 1);
  const MvVector aim = centre + MvVector(56, 0, 0);
  MvVector out;
  int depth = 0;
  map.Trace(centre, aim, 16.0f, eCollideOther, out, depth, nullptr);
  EXPECT_EQ(aim, out);
  EXPECT_EQ(0, depth);
  MvKRNCell* cell = map.GetCell(1, 1);
  EXPECT_EQ(MvARGB(255, 255, 255, 255).GetDWORD(), cell->GetWall(1)->colour.GetDWORD());

  map.Trace(centre, aim, 16.0f, eCollideWorld, out, depth, nullptr);
  EXPECT_EQ(MvARGB(255, 255, 0, 0).GetDWORD(), cell->GetWall(1)->colour.GetDWORD());  // +x: touched
  EXPECT_EQ(MvARGB(255, 0, 255, 0).GetDWORD(), cell->GetWall(0)->colour.GetDWORD());  // -x: not

  // The output may be the end itself.
  MvVector shared = aim;
  depth = 0;
  map.Trace(centre, shared, 16.0f, eCollideWorld, shared, depth, nullptr);
  EXPECT_EQ(centre + MvVector(55, 0, 0), shared);
}

TEST_F(MapTrace, VisibleCellsFollowLinesOfSightAndExplorationCountsEachCellOnce) {
  // Rock at (2,0) and (1,1); seven floor cells.
  TestMap& map = Build({"..#", ".#.", "..."});
  ASSERT_EQ(7, map.GetNumFloorCells());
  const int w = map.GridWidth();

  map.CalcVisibleCells(0, 0, 1000.0f);
  EXPECT_EQ((std::set<int>{0, 1, 1 * w + 0, 2 * w + 0}), Visible(map));
  EXPECT_TRUE(map.GetCell(1, 0)->IsVisible());
  EXPECT_FALSE(map.GetCell(2, 1)->IsVisible());
  EXPECT_EQ(4, map.GetNumExploredCells());
  EXPECT_FALSE(map.GetExplored());

  // From the opposite corner the rest is seen; what was seen before stays
  // explored but is no longer visible.
  map.CalcVisibleCells(2, 2, 1000.0f);
  EXPECT_EQ((std::set<int>{2 * w + 2, 1 * w + 2, 2 * w + 1, 2 * w + 0}), Visible(map));
  EXPECT_FALSE(map.GetCell(0, 0)->IsVisible());
  EXPECT_TRUE(map.GetCell(0, 0)->IsExplored());
  EXPECT_EQ(7, map.GetNumExploredCells());
  EXPECT_TRUE(map.GetExplored());

  // The whole level is already explored: revealing does nothing more.
  map.GetCell(1, 2)->SetExplored(false);
  map.RevealAllToMiniMap();
  EXPECT_FALSE(map.GetCell(1, 2)->IsExplored());
}

TEST_F(MapTrace, TheLightRadiusBoundsTheBoxOfVisibleCells) {
  TestMap& map = Build({"........"});
  struct Case {
    float radius;
    int lastSeen;
  };
  // r = trunc(radius / 128) + 2 cells around the viewer at column 0.
  const Case cases[] = {{1.0f, 2}, {128.0f, 3}, {300.0f, 4}, {5000.0f, 7}};
  for (const Case& c : cases) {
    map.CalcVisibleCells(0, 0, c.radius);
    std::set<int> expected;
    for (int x = 0; x <= c.lastSeen; ++x) expected.insert(x);
    EXPECT_EQ(expected, Visible(map)) << c.radius;
  }
}

TEST_F(MapTrace, AViewerWithoutLightOrOffTheGridKeepsTheLastVisibleCells) {
  TestMap& map = Build({"...", "...", "..."});
  map.CalcVisibleCells(1, 1, 200.0f);
  const std::set<int> before = Visible(map);
  ASSERT_EQ(9u, before.size());
  map.CalcVisibleCells(1, 1, 0.0f);
  map.CalcVisibleCells(1, 1, -5.0f);
  map.CalcVisibleCells(3, 1, 200.0f);
  map.CalcVisibleCells(1, 3, 200.0f);
  EXPECT_EQ(before, Visible(map));
  // A viewer standing in rock sees nothing.
  map.GetCell(1, 1)->SetValid(false);
  map.CalcVisibleCells(1, 1, 200.0f);
  EXPECT_TRUE(Visible(map).empty());
  EXPECT_FALSE(map.GetCell(0, 0)->IsVisible());
}

TEST_F(MapTrace, DrawingAllGeometryShowsEveryFloorCellWithoutExploringIt) {
  TestMap& map = Build({".#.", "..."});
  map.ToggleRenderAllGeometry();
  map.CalcVisibleCells(0, 0, 1.0f);
  EXPECT_EQ((std::set<int>{0, 2, 3, 4, 5}), Visible(map));
  EXPECT_TRUE(map.GetCell(2, 0)->IsVisible());
  EXPECT_EQ(0, map.GetNumExploredCells());
  EXPECT_FALSE(map.GetCell(2, 0)->IsExplored());
}

TEST_F(MapTrace, AGridOfAnotherSizeNeverSeesTheOldVisibleIndices) {
  TestMap& map = Build({"........", "........", "........", "........"});
  map.CalcVisibleCells(7, 3, 2000.0f);
  ASSERT_EQ(32u, Visible(map).size());
  // A smaller level: the old indices go with the old grid.
  map.BuildFromPicture({"..", ".."});
  EXPECT_EQ(0, map.GetVisibleCells().GetCount());
  map.MvKRNMap::Regenerate(0, 2);
  map.CalcVisibleCells(0, 0, 500.0f);
  EXPECT_EQ((std::set<int>{0, 1, 2, 3}), Visible(map));
}

TEST_F(MapTrace, RevealingAllMarksEveryCellExploredAndListsMinimapBodies) {
  TestMap& map = Build({"..", "#."});
  map.AddObject(new Body(0, 10.0f));                  // not on the minimap
  const int shownId = map.AddObject(new Body(0, 10.0f, true, 7));
  auto* hidden = new Body(0, 10.0f, true, 8);
  hidden->SetDrawnByMap(false);
  map.AddObject(hidden);
  const int goneId = map.AddObject(new Body(0, 10.0f, true, 9));
  map.GetObject(goneId)->Destroy();

  map.RevealAllToMiniMap();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(map.GetCellByIndex(i)->IsExplored()) << i;
  EXPECT_TRUE(map.GetExplored());
  EXPECT_EQ(0, map.GetNumExploredCells());  // the count is left alone
  MvMiniMap* minimap = game->GetMiniMap();
  ASSERT_NE(nullptr, minimap);
  ASSERT_EQ(1, minimap->GetActors().GetCount());
  EXPECT_EQ(shownId, minimap->GetActors()[0].id);
  EXPECT_EQ(7u, minimap->GetActors()[0].icon);

  // Once explored, revealing again lists nothing more.
  map.AddObject(new Body(0, 10.0f, true, 10));
  map.RevealAllToMiniMap();
  EXPECT_EQ(1, minimap->GetActors().GetCount());
}

TEST_F(MapTrace, PathNodesStandOnCellCentresBeforeTheyAreLinked) {
  PathMap map;
  map.BuildFromPicture({"......", "......", "......", "......", "......", "......"});
  TDArray<MvPathNode>& nodes = map.PathNodes();
  nodes.Add(MvPathNode(MvVector(3.0f, 0.0f, 5.0f)));
  nodes.Add(MvPathNode(MvVector(0.7f, 9.0f, 0.2f)));
  EXPECT_TRUE(map.BuildPaths());
  EXPECT_EQ(Centre(map, 3, 5) + MvVector(0, 32, 0), nodes[0].position);
  EXPECT_EQ(Centre(map, 0, 0) + MvVector(0, 32, 0), nodes[1].position);
  ASSERT_EQ(1, nodes[0].links.GetCount());
  EXPECT_EQ(1, nodes[0].links[0].node);
}

}  // namespace
