// The dungeon's geometry and drawing: floor and wall squares per cell, the
// floor types of their triangles, one draw batch per floor type over the
// visible cells through the recording render device, and the object pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/MvDemoEntity.h"
#include "engine/render/MvTextureBase.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNMap.h"

namespace {

using krntest::Picture;
using krntest::TestMap;

// A map of its own (not run by a game) whose floor batches and index
// buffer the tests reach.
class DrawMap : public TestMap {
public:
  using MvKRNMap::DrawFloorBatches;
  // Replaces the device index buffer with one of the given size.
  void UseIndexBuffer(uint32_t bytes) {
    mvDeleteBuffer(indexBuffer);
    Engine().Render()->CreateIndexBuffer(&indexBuffer, bytes, IDX_16, MP_Managed);
  }
  mvtest::RecIndexBuffer* Indices() { return static_cast<mvtest::RecIndexBuffer*>(indexBuffer); }
};

// A game object and a creature that count how often they are drawn.
class Prop : public MvGameObj {
public:
  void Draw(MvRenderBase* const) override { ++draws; }
  int draws = 0;
};
class Creature : public MvDemoEntity {
public:
  void Draw(MvRenderBase* const) override { ++draws; }
  int draws = 0;
};

// A device that logs, in order, the culling switches and the draws that are
// not indexed (queued billboards, by their effect).
class PassDevice : public mvtest::RecordingRenderDevice {
public:
  void SetPolyCullMode(ePolyCullMode mode) override {
    events.push_back(mode == PCM_None ? "culling off" : mode == PCM_CCW ? "culling on" : "culling ?");
  }
  MvRenderResult DrawPrimitive(uint32_t primType, MvVertexBufferBase* vb, uint32_t stride, int primCount) override {
    events.push_back("billboard " + std::to_string(GetCurrShader()));
    return RecordingRenderDevice::DrawPrimitive(primType, vb, stride, primCount);
  }
  using RecordingRenderDevice::DrawPrimitive;
  std::vector<std::string> events;
};

// An object that queues one billboard of its effect when drawn.
class Sign : public MvGameObj {
public:
  Sign(uint32_t effect, MvVertexBufferBase* quad, std::vector<std::string>* events)
      : effect(effect), quad(quad), events(events) {}
  void Draw(MvRenderBase* const render) override {
    events->push_back("object " + std::to_string(effect));
    render->drawBillboard(MvBBCache(GetCoords(), effect, quad));
  }
  uint32_t effect;
  MvVertexBufferBase* quad;
  std::vector<std::string>* events;
};

class MapDraw : public krntest::WorldFixture {
protected:
  void Build(const Picture& picture) {
    map.BuildFromPicture(picture);
    map.BuildGeometry();
  }
  // The triangles of one floor type that the cell holds, as vertex indices.
  std::vector<uint32_t> CellIndices(int x, int y, unsigned type) {
    std::vector<uint32_t> indices;
    MvKRNCell* cell = map.GetCell(x, y);
    for (int i = 0; i < cell->GetTriCount(); ++i) {
      _krntri tri;
      cell->GetTri(i, &tri);
      if (tri.floorType == type) indices.insert(indices.end(), {tri.v[0], tri.v[1], tri.v[2]});
    }
    return indices;
  }
  std::vector<mvtest::RecordedDraw> IndexedDraws() const {
    std::vector<mvtest::RecordedDraw> draws;
    for (const mvtest::RecordedDraw& draw : device.Draws()) {
      if (draw.indexed) draws.push_back(draw);
    }
    return draws;
  }

  DrawMap map;
};

TEST_F(MapDraw, ALoneCellGetsAFloorSquareAndFourWalls) {
  map.BuildFromPicture({"."});
  EXPECT_EQ(2u, map.AddFloorTris(0, 0));
  EXPECT_EQ(8u, map.AddWallTris(0, 0));
  EXPECT_EQ(10, map.GetCell(0, 0)->GetTriCount());
  const TDArray<MvKRNFloorVertex>& v = map.GetVertices();
  ASSERT_EQ(20, v.GetCount());

  // The floor: corners around the centre (64, 0, 64) of a 1 x 1 grid.
  struct Corner {
    float x, z, u, v;
  };
  const Corner floor[4] = {{0, 0, 0, 1}, {0, 128, 0, 0}, {128, 128, 1, 0}, {128, 0, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(floor[i].x, v[i].x) << i;
    EXPECT_FLOAT_EQ(0.0f, v[i].y) << i;
    EXPECT_FLOAT_EQ(floor[i].z, v[i].z) << i;
    EXPECT_FLOAT_EQ(floor[i].u, v[i].u) << i;
    EXPECT_FLOAT_EQ(floor[i].v, v[i].v) << i;
  }
  _krntri tri;
  ASSERT_TRUE(map.GetCell(0, 0)->GetTri(1, &tri));
  EXPECT_EQ((std::vector<int>{0, 2, 3}), (std::vector<int>{tri.v[0], tri.v[1], tri.v[2]}));

  // The first wall faces row y + 1 (z = 128) and runs from x = 0 to 128:
  // bottom, top, top, bottom; the texture repeats 1.5 times up the wall.
  const Corner wall[4] = {{0, 128, 0, 1.5f}, {0, 128, 0, 0}, {128, 128, 1, 0}, {128, 128, 1, 1.5f}};
  const float heights[4] = {0.0f, 192.0f, 192.0f, 0.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(wall[i].x, v[4 + i].x) << i;
    EXPECT_FLOAT_EQ(heights[i], v[4 + i].y) << i;
    EXPECT_FLOAT_EQ(wall[i].z, v[4 + i].z) << i;
    EXPECT_FLOAT_EQ(wall[i].u, v[4 + i].u) << i;
    EXPECT_FLOAT_EQ(wall[i].v, v[4 + i].v) << i;
  }
  // Then the walls of rows y - 1 (z = 0, from x = 128), column x + 1
  // (x = 128, from z = 128) and column x - 1 (x = 0, from z = 0).
  EXPECT_FLOAT_EQ(128.0f, v[8].x);
  EXPECT_FLOAT_EQ(0.0f, v[8].z);
  EXPECT_FLOAT_EQ(128.0f, v[12].x);
  EXPECT_FLOAT_EQ(128.0f, v[12].z);
  EXPECT_FLOAT_EQ(0.0f, v[16].x);
  EXPECT_FLOAT_EQ(0.0f, v[16].z);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(0xFFFFFFFFu, v[i].colour) << i;
    EXPECT_EQ(MvVector(0, 1, 0), MvVector(v[i].nx, v[i].ny, v[i].nz)) << i;
  }
}

TEST_F(MapDraw, WallsGoOnlyWhereRockOrTheGridsEdgeIsNext) {
  map.BuildFromPicture({"...", "...", "..#"});
  EXPECT_EQ(0u, map.AddWallTris(1, 1));
  EXPECT_EQ(4u, map.AddWallTris(0, 0));  // two edges of the grid
  EXPECT_EQ(4u, map.AddWallTris(2, 1));  // the grid's edge and the rock below
  EXPECT_EQ(0u, map.AddFloorTris(-1, 0));
  EXPECT_EQ(0u, map.AddWallTris(3, 0));
  EXPECT_EQ(0u, map.AddWallTris(0, -1));
}

TEST_F(MapDraw, WallsOfTheFirstThreeFloorTypesUseTheirOwnTypes) {
  struct Case {
    char floor;
    unsigned wallType;
  };
  const Case cases[] = {{'.', 0}, {'1', 4}, {'2', 5}, {'3', 6}, {'4', 4}, {'7', 7}};
  for (const Case& c : cases) {
    Build({std::string(1, c.floor)});
    const unsigned floorType = c.floor == '.' ? 0u : unsigned(c.floor - '0');
    EXPECT_EQ(6u, CellIndices(0, 0, floorType).size() - (floorType == c.wallType ? 24u : 0u)) << c.floor;
    EXPECT_EQ(24u, CellIndices(0, 0, c.wallType).size() - (floorType == c.wallType ? 6u : 0u)) << c.floor;
    EXPECT_EQ(int(std::max(floorType, c.wallType)), map.GetHighestFloorType()) << c.floor;
  }
}

TEST_F(MapDraw, DestroyingTheGeometryReleasesTheBuffersAndLists) {
  Build({"1.", ".2"});
  ASSERT_NE(nullptr, map.VertexBuffer());
  ASSERT_NE(nullptr, map.IndexBuffer());
  ASSERT_EQ(5, map.GetHighestFloorType());
  map.DestroyGeometry();
  EXPECT_EQ(nullptr, map.VertexBuffer());
  EXPECT_EQ(nullptr, map.IndexBuffer());
  EXPECT_EQ(0, map.GetVertices().GetCount());
  EXPECT_EQ(0, map.GetHighestFloorType());
}

TEST_F(MapDraw, GeometryStopsAtTheLimitOfSixteenBitIndices) {
  // Lone cells of 20 vertices each: 3362 of them would need 67240.
  Picture picture(82, std::string(82, '#'));
  for (int y = 0; y < 82; ++y) {
    for (int x = (y % 2); x < 82; x += 2) picture[y][x] = '.';
  }
  map.BuildFromPicture(picture);
  for (int y = 0; y < 82; ++y) {
    for (int x = 0; x < 82; ++x) {
      if (!map.GetCell(x, y)->IsOccupied()) continue;
      map.AddFloorTris(x, y);
      map.AddWallTris(x, y);
    }
  }
  const int count = map.GetVertices().GetCount();
  EXPECT_LE(count, 65536);
  EXPECT_GT(count, 65536 - 4);
  for (int i = 0; i < 82 * 82; ++i) {
    MvKRNCell* cell = map.GetCellByIndex(i);
    for (int t = 0; t < cell->GetTriCount(); ++t) {
      _krntri tri;
      cell->GetTri(t, &tri);
      ASSERT_LT(int(std::max({tri.v[0], tri.v[1], tri.v[2]})), count);
    }
  }
  EXPECT_EQ(1, LogCount("ERROR: level geometry exceeds 65536 vertices"));
  // A new level may log it again.
  map.DestroyGeometry();
  EXPECT_EQ(2u, map.AddFloorTris(0, 0));
}

TEST_F(MapDraw, VisibleCellsAreDrawnInOneBatchPerFloorType) {
  // Rock between the two cells: from (0,0) only its own cell is seen.
  Build({"1#2", "1##"});
  std::vector<uint32_t> effects;
  for (int t = 0; t <= 4; ++t) {
    effects.push_back(device.AddTestEffect(("Floor" + std::to_string(t)).c_str(), "Textures\\floor.tga"));
    map.AddEffector(effects.back());
  }
  ASSERT_EQ(5, map.GetHighestFloorType());  // walls of type 2 are of type 5
  map.CalcVisibleCells(2, 0, 1000.0f);
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  // Type 2: the floor; type 5 (no effector of its own): the walls.
  std::vector<mvtest::RecordedDraw> draws = IndexedDraws();
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ(effects[2], draws[0].effector);
  EXPECT_EQ(CellIndices(2, 0, 2), draws[0].indices);
  EXPECT_EQ(0u, draws[1].effector);
  EXPECT_EQ(CellIndices(2, 0, 5), draws[1].indices);

  // Both cells of the left column: floors of type 1, walls of type 4, each
  // type one batch, appended behind what the buffer holds.
  map.CalcVisibleCells(0, 0, 1000.0f);
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  draws = IndexedDraws();
  ASSERT_EQ(2u, draws.size());
  std::vector<uint32_t> floors = CellIndices(0, 0, 1);
  const std::vector<uint32_t> lower = CellIndices(0, 1, 1);
  floors.insert(floors.end(), lower.begin(), lower.end());
  EXPECT_EQ(effects[1], draws[0].effector);
  EXPECT_EQ(floors, draws[0].indices);
  EXPECT_EQ(4, draws[0].primCount);
  EXPECT_EQ(effects[4], draws[1].effector);
  EXPECT_EQ(draws[0].startIndex + 12, draws[1].startIndex);
  EXPECT_EQ(12, draws[1].primCount);  // three walls in each cell
  for (const mvtest::RecordedDraw& draw : draws) {
    EXPECT_EQ(4u, draw.primType);
    EXPECT_EQ(36u, draw.stride);
    EXPECT_EQ(map.GetVertices().GetCount(), draw.numVertices);
    for (uint32_t index : draw.indices) {
      // Every vertex drawn belongs to the left column (x from -128 to 0).
      const MvKRNFloorVertex vertex = draw.Vertex<MvKRNFloorVertex>(int(index));
      EXPECT_LE(vertex.x, 0.0f);
    }
  }
}

TEST_F(MapDraw, AFullIndexBufferIsDiscardedAndRefilledFromTheStart) {
  Build({"1"});
  map.CalcVisibleCells(0, 0, 500.0f);
  map.DrawFloorBatches(&device);  // 6 + 24 of the buffer's 30 indices
  ASSERT_EQ(29, map.IndexBuffer()->GetLastIndex());
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  std::vector<mvtest::RecordedDraw> draws = IndexedDraws();
  ASSERT_EQ(2u, draws.size());
  EXPECT_EQ(0u, draws[0].startIndex);
  EXPECT_EQ(CellIndices(0, 0, 1), draws[0].indices);
  EXPECT_EQ(6u, draws[1].startIndex);
  EXPECT_EQ(CellIndices(0, 0, 4), draws[1].indices);
}

TEST_F(MapDraw, ABatchLargerThanTheIndexBufferIsDrawnInChunksThatFit) {
  Build({"1"});
  map.UseIndexBuffer(36);  // 18 indices: six triangles
  map.CalcVisibleCells(0, 0, 500.0f);
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  std::vector<mvtest::RecordedDraw> draws = IndexedDraws();
  ASSERT_EQ(3u, draws.size());
  EXPECT_EQ(2, draws[0].primCount);
  EXPECT_EQ(6, draws[1].primCount);
  EXPECT_EQ(2, draws[2].primCount);
  std::vector<uint32_t> walls = draws[1].indices;
  walls.insert(walls.end(), draws[2].indices.begin(), draws[2].indices.end());
  EXPECT_EQ(CellIndices(0, 0, 4), walls);
  EXPECT_EQ(0, LogCount("invalid parameters"));

  // A buffer that cannot hold one triangle draws nothing, and says so once.
  map.UseIndexBuffer(4);
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  map.DrawFloorBatches(&device);
  EXPECT_TRUE(IndexedDraws().empty());
  EXPECT_EQ(1, LogCount("ERROR: MvKRNMap could not draw a floor batch"));
}

TEST_F(MapDraw, ABatchTheDeviceRefusesIsNotDrawn) {
  Build({"1"});
  map.CalcVisibleCells(0, 0, 500.0f);
  map.Indices()->failPopulate = true;
  device.ClearRecords();
  map.DrawFloorBatches(&device);
  EXPECT_TRUE(IndexedDraws().empty());
  EXPECT_EQ(1, LogCount("ERROR: MvKRNMap could not fill the index buffer"));
  // Without device buffers there is no floor to draw.
  map.DestroyGeometry();
  map.DrawFloorBatches(&device);
  EXPECT_TRUE(IndexedDraws().empty());
}

TEST_F(MapDraw, WithoutAPlayerOnlyObjectsInVisibleCellsAreDrawn) {
  krntest::TestMap::SetPicture({"...", "...", "..."});
  StartGame();
  TestMap& running = *Map();
  auto place = [&](MvGameObj* object, const MvVector& where) {
    object->Location() = where;
    return running.AddObject(object);
  };
  MvVector centre;
  running.CellCentre(1, 1, &centre);
  auto* seen = new Prop();
  place(seen, centre);
  auto* outside = new Prop();
  place(outside, MvVector(-5000.0f, 0.0f, 0.0f));
  auto* hidden = new Prop();
  hidden->SetDrawnByMap(false);
  place(hidden, centre);
  auto* gone = new Prop();
  running.GetObject(place(gone, centre))->Destroy();
  auto* creature = new Creature();  // drawn only for a player who sees it
  place(creature, centre);

  running.CalcVisibleCells(1, 1, 500.0f);
  device.ClearRecords();
  running.Draw(&device);
  EXPECT_TRUE(IndexedDraws().empty());  // no floor without a player
  EXPECT_EQ(1, seen->draws);
  EXPECT_EQ(0, outside->draws);
  EXPECT_EQ(0, hidden->draws);
  EXPECT_EQ(0, gone->draws);
  EXPECT_EQ(0, creature->draws);

  // Debug: every object, on the grid or not, but never a destroyed one.
  running.ToggleRenderAllObjects();
  running.Draw(&device);
  EXPECT_EQ(2, seen->draws);
  EXPECT_EQ(1, outside->draws);
  EXPECT_EQ(1, hidden->draws);
  EXPECT_EQ(0, gone->draws);
  running.ToggleRenderAllObjects();

  // A cell that is no longer visible hides its objects.
  running.GetCell(1, 1)->SetValid(false);
  running.CalcVisibleCells(0, 0, 500.0f);
  running.Draw(&device);
  EXPECT_EQ(2, seen->draws);
}

// Billboards are queued while the objects draw and drawn once after them,
// all with culling off (they are seen from either side); culling is on again
// for what follows, and the queue is empty for the next frame.
TEST_F(MapDraw, TheObjectPassDrawsWithoutCullingAndFlushesItsBillboardsAfterIt) {
  krntest::TestMap::SetPicture({"...", "...", "..."});
  StartGame();
  TestMap& running = *Map();
  mvtest::RecVertexBuffer quad(6 * 36, 0);
  PassDevice pass;
  MvVector centre;
  running.CellCentre(1, 1, &centre);
  for (uint32_t effect : {7u, 8u}) {
    auto* sign = new Sign(effect, &quad, &pass.events);
    sign->Location() = centre;
    running.AddObject(sign);
  }
  running.CalcVisibleCells(1, 1, 500.0f);
  running.DrawObjects(&pass);
  const std::vector<std::string> expected = {"culling off", "object 7", "object 8", "billboard 7", "billboard 8",
                                             "culling on"};
  EXPECT_EQ(expected, pass.events);
  EXPECT_EQ(0, pass.GetBillboardsThisFrame());
  // The next frame draws its own billboards only.
  pass.events.clear();
  running.DrawObjects(&pass);
  EXPECT_EQ(expected, pass.events);
}

}  // namespace
