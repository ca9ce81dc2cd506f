// The dungeon map's geometry and drawing: one shared list of floor and wall
// vertices, per cell the triangles that index it, and per frame one batch
// per floor type of the cells the player sees, then the objects in them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/MvARGB.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvDemoEntity.h"
#include "engine/render/MvRenderBase.h"
#include "engine/render/MvTextureBase.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// Position, normal, diffuse colour and one texture-coordinate pair.
const uint32_t kFloorFVF = MVFVF_XYZ | MVFVF_NORMAL | MVFVF_DIFFUSE | MVFVF_TEX1;
static_assert(kFloorFVF == 0x152, "the floor vertex format");
const uint32_t kFloorStride = sizeof(MvKRNFloorVertex);
// Triangles index the vertex list with 16 bits.
const int kMaxFloorVertices = 65536;

MvKRNPlayer* RunningPlayer() {
  MvApplication* app = krnApp();
  MvActor* actor = app ? app->GetPlayer() : nullptr;
  return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
}

MvKRNFloorVertex FloorVertex(float x, float y, float z, float u, float v) {
  MvKRNFloorVertex vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.nx = 0.0f;
  vertex.ny = 1.0f;
  vertex.nz = 0.0f;
  vertex.colour = MvARGB(255, 255, 255, 255).GetDWORD();
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// The square of a cell around its centre c, at height 1.
void DrawCellSquare(MvRenderBase* const render, const MvVector& c, float h, const MvARGB& colour) {
  MvVector corners[4] = {MvVector(c.x - h, 1.0f, c.z - h), MvVector(c.x - h, 1.0f, c.z + h),
                         MvVector(c.x + h, 1.0f, c.z + h), MvVector(c.x + h, 1.0f, c.z - h)};
  for (int i = 0; i < 4; ++i) render->Draw3DLine(&corners[i], &corners[(i + 1) % 4], colour);
}

// The cell a viewer at the position looks from: the cell of the position
// when it is floor; otherwise the floor cell beside it (sides and corners)
// nearest the position. A creature never walks into rock, but a game saved
// by an earlier version may hold a player standing there; he still sees
// the dungeon round him and walks out. Unchanged when no neighbour is floor.
void ViewerCell(MvKRNMap& map, const MvVector& position, int& x, int& y) {
  MvKRNCell* own = map.GetCell(x, y, &position);
  if ((own && own->IsOccupied()) || !std::isfinite(position.x) || !std::isfinite(position.z)) return;
  const float s = map.GridScale();
  float nearest = 0.0f;
  int bestX = x;
  int bestY = y;
  bool found = false;
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      // In 64 bits: a position far off the grid has cells near the int limits.
      const int64_t cx = int64_t(x) + dx;
      const int64_t cy = int64_t(y) + dy;
      if (cx < 0 || cy < 0 || cx >= map.GridWidth() || cy >= map.GridHeight()) continue;
      MvKRNCell* cell = map.GetCell(static_cast<int>(cx), static_cast<int>(cy));
      if (!cell || !cell->IsOccupied()) continue;
      // Distance from the position to the cell's square.
      const MvVector low = map.GetCellTopLeft(static_cast<int>(cx), static_cast<int>(cy));
      const float ex = position.x - std::clamp(position.x, low.x, low.x + s);
      const float ez = position.z - std::clamp(position.z, low.z, low.z + s);
      const float distance = ex * ex + ez * ez;
      if (!found || distance < nearest) {
        found = true;
        nearest = distance;
        bestX = static_cast<int>(cx);
        bestY = static_cast<int>(cy);
      }
    }
  }
  x = bestX;
  y = bestY;
}

}  // namespace

// ---- Geometry ---------------------------------------------------------------------------

bool MvKRNMap::RoomForVertices(int count) {
  if (vertices.GetCount() + count <= kMaxFloorVertices) return true;
  if (!geometryFullLogged) {
    mvLogPrintf("ERROR: level geometry exceeds 65536 vertices");
    geometryFullLogged = true;
  }
  return false;
}

void MvKRNMap::AddFloorSquare(MvKRNCell& cell, const MvKRNFloorVertex (&quad)[4], uint32_t floorType) {
  const int base = vertices.GetCount();
  for (int i = 0; i < 4; ++i) vertices.Add(quad[i]);
  const uint16_t b = static_cast<uint16_t>(base);
  _krntri first = {{b, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2)}, floorType};
  _krntri second = {{b, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)}, floorType};
  cell.AddTri(&first);
  cell.AddTri(&second);
}

unsigned MvKRNMap::AddFloorTris(int x, int y) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell || !RoomForVertices(4)) return 0;
  const int before = cell->GetTriCount();
  const float h = gridScale / 2.0f;
  MvVector c;
  CellCentre(x, y, &c);
  const MvKRNFloorVertex quad[4] = {
      FloorVertex(c.x - h, c.y, c.z - h, 0.0f, 1.0f), FloorVertex(c.x - h, c.y, c.z + h, 0.0f, 0.0f),
      FloorVertex(c.x + h, c.y, c.z + h, 1.0f, 0.0f), FloorVertex(c.x + h, c.y, c.z - h, 1.0f, 1.0f)};
  AddFloorSquare(*cell, quad, cell->GetFloorType());
  return static_cast<unsigned>(cell->GetTriCount() - before);
}

unsigned MvKRNMap::AddWallTris(int x, int y) {
  MvKRNCell* cell = GetCell(x, y);
  if (!cell) return 0;
  const int before = cell->GetTriCount();
  auto open = [this](int nx, int ny) {
    MvKRNCell* neighbour = GetCell(nx, ny);
    return neighbour && neighbour->IsOccupied();
  };
  const unsigned ux = static_cast<unsigned>(x);
  const unsigned uy = static_cast<unsigned>(y);
  if (!open(x, y + 1)) AddWallSection(ux, uy, WST_RowAbove);
  if (!open(x, y - 1)) AddWallSection(ux, uy, WST_RowBelow);
  if (!open(x + 1, y)) AddWallSection(ux, uy, WST_ColumnRight);
  if (!open(x - 1, y)) AddWallSection(ux, uy, WST_ColumnLeft);
  return static_cast<unsigned>(cell->GetTriCount() - before);
}

void MvKRNMap::AddWallSection(unsigned x, unsigned y, eWallSectionType side) {
  if (width <= 0 || height <= 0 || x >= static_cast<unsigned>(width) || y >= static_cast<unsigned>(height)) return;
  MvKRNCell* cell = GetCell(static_cast<int>(x), static_cast<int>(y));
  if (!cell) return;
  const float h = gridScale / 2.0f;
  MvVector c;
  CellCentre(static_cast<int>(x), static_cast<int>(y), &c);

  // The two ends of the side, seen from inside the cell: first, then second.
  float firstX = 0.0f;
  float firstZ = 0.0f;
  float secondX = 0.0f;
  float secondZ = 0.0f;
  switch (side) {
    case WST_RowAbove:
      firstX = c.x - h, secondX = c.x + h;
      firstZ = secondZ = c.z + h;
      break;
    case WST_ColumnRight:
      firstX = secondX = c.x + h;
      firstZ = c.z + h, secondZ = c.z - h;
      break;
    case WST_RowBelow:
      firstX = c.x + h, secondX = c.x - h;
      firstZ = secondZ = c.z - h;
      break;
    case WST_ColumnLeft:
      firstX = secondX = c.x - h;
      firstZ = c.z - h, secondZ = c.z + h;
      break;
    default:
      return;
  }
  if (!RoomForVertices(4)) return;

  uint32_t type = cell->GetFloorType();
  if (type >= 1 && type <= 3) type += 3;
  const float top = c.y + GetWallHeight();
  const MvKRNFloorVertex quad[4] = {
      FloorVertex(firstX, c.y, firstZ, 0.0f, wallScale), FloorVertex(firstX, top, firstZ, 0.0f, 0.0f),
      FloorVertex(secondX, top, secondZ, 1.0f, 0.0f), FloorVertex(secondX, c.y, secondZ, 1.0f, wallScale)};
  AddFloorSquare(*cell, quad, type);
}

void MvKRNMap::CalculateMaxFloorType() {
  for (int i = 0; i < cells.GetCount(); ++i) {
    for (int t = 0; t < cells[i].GetTriCount(); ++t) {
      _krntri tri;
      if (!cells[i].GetTri(t, &tri)) continue;
      // Floor types above the int32 range are held at its top.
      const int64_t type = std::min<int64_t>(tri.floorType, INT32_MAX);
      if (type > highestFloorType) highestFloorType = static_cast<int32_t>(type);
    }
  }
}

void MvKRNMap::DestroyGeometry() {
  mvDeleteBuffer(vertexBuffer);
  mvDeleteBuffer(indexBuffer);
  vertices.RemoveAll();
  indexList.RemoveAll();
  highestFloorType = 0;
  // A new level logs its own geometry and batch troubles once again.
  geometryFullLogged = false;
  batchFailLogged = false;
}

// ---- Drawing ----------------------------------------------------------------------------

void MvKRNMap::Draw(MvRenderBase* const render) {
  MvKRNPlayer* player = RunningPlayer();
  if (!player) {
    MvMap::Draw(render);
    return;
  }
  int x = 0;
  int y = 0;
  ViewerCell(*this, player->Location(), x, y);
  CalcVisibleCells(x, y, player->GetLightRadius());

  if (render) {
    MvApplication* app = krnApp();
    MvMap* frameOwner = app && app->Map() ? app->Map() : this;
    render->SetTransform(&frameOwner->GetCoords());
    DrawFloorBatches(render);
  }
  MvMap::Draw(render);
}

void MvKRNMap::DrawFloorBatches(MvRenderBase* const render) {
  // A level whose device buffers could not be made draws no floor.
  if (!render || !vertexBuffer || !indexBuffer) return;
  for (int64_t t = 0; t <= highestFloorType; ++t) {
    indexList.RemoveAll();
    // A floor type without an effector of its own is drawn with effect 0.
    const unsigned effector = t < floorEffectors.GetCount() ? floorEffectors[static_cast<int>(t)] : 0u;
    render->SetEffector(effector);
    for (int i = 0; i < visibleCells.GetCount(); ++i) {
      const int index = visibleCells[i];
      if (index < 0 || index >= cells.GetCount()) continue;
      MvKRNCell& cell = cells[index];
      for (int k = 0; k < cell.GetTriCount(); ++k) {
        _krntri tri;
        if (!cell.GetTri(k, &tri) || tri.floorType != static_cast<uint64_t>(t)) continue;
        for (int v = 0; v < 3; ++v) indexList.Add(tri.v[v]);
      }
    }
    if (indexList.GetCount() > 0) DrawIndexList(render);
  }
}

void MvKRNMap::DrawIndexList(MvRenderBase* const render) {
  const uint32_t total = static_cast<uint32_t>(indexList.GetCount());
  // A batch larger than the device's index buffer goes in whole triangles
  // that fit; a buffer of unknown size gets the batch at once.
  const uint32_t room = indexBuffer->GetSizeInBytes() / sizeof(uint16_t);
  const uint32_t chunk = room == 0 ? total : room - room % 3;
  if (chunk == 0) {
    if (!batchFailLogged) {
      mvLogPrintf("ERROR: MvKRNMap could not draw a floor batch: index buffer of %u bytes",
                  indexBuffer->GetSizeInBytes());
      batchFailLogged = true;
    }
    return;
  }
  for (uint32_t offset = 0; offset < total; offset += chunk) {
    const uint32_t count = std::min(chunk, total - offset);
    uint32_t start = static_cast<uint32_t>(std::max(indexBuffer->GetLastIndex() + 1, 0));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(&indexList[static_cast<int>(offset)]);
    const eLockResult result = indexBuffer->Populate(data, count * sizeof(uint16_t), false);
    if (result == LR_Discarded) {
      start = 0;
    } else if (result != LR_Appended) {
      // Nothing was uploaded: drawing now would use indices never written.
      if (!batchFailLogged) {
        mvLogPrintf("ERROR: MvKRNMap could not fill the index buffer with %u indices", count);
        batchFailLogged = true;
      }
      return;
    }
    render->DrawPrimitive(MVPT_TriangleList, vertexBuffer, indexBuffer, kFloorStride, kFloorFVF,
                          static_cast<int>(vertexBuffer->Num()), static_cast<int>(count / 3), 0, start);
  }
}

void MvKRNMap::DrawObjects(MvRenderBase* const render) {
  if (!render) return;
  render->SetPolyCullMode(PCM_None);
  MvKRNPlayer* player = RunningPlayer();
  for (int id = 0; id < NumObjects(); ++id) {
    MvGameObj* object = GetObject(id);
    // Destroyed objects may have released what they draw with.
    if (!object->IsValid()) continue;
    if (drawAllObjects) {
      object->Draw(render);
      continue;
    }
    if (!object->GetDrawnByMap()) continue;
    int x = 0;
    int y = 0;
    const MvVector location = object->Location();
    if (!GetCell(x, y, &location)) continue;
    const int index = GetCellIndex(x, y);
    bool inView = false;
    for (int i = 0; i < visibleCells.GetCount() && !inView; ++i) inView = visibleCells[i] == index;
    if (!inView) continue;
    if (auto* entity = static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type))) {
      if (!player) continue;
      if (entity != player && !player->CanSee(entity)) continue;
    }
    object->Draw(render);
  }
  render->drawAllBillboards();
  render->SetPolyCullMode(PCM_CCW);
}

void MvKRNMap::DrawAllCellsWireframe(MvRenderBase* const render) {
  if (!render) return;
  const float h = gridScale / 2.0f;
  for (int i = 0; i < cells.GetCount(); ++i) {
    if (!cells[i].IsOccupied()) continue;
    int x = 0;
    int y = 0;
    GetCoordsByIndex(i, x, y);
    MvVector c;
    if (CellCentre(x, y, &c)) DrawCellSquare(render, c, h, MvARGB(255, 0, 0, 0));
  }
}

void MvKRNMap::DrawVisibleCellsWireframe(MvRenderBase* const render) {
  if (!render) return;
  const float h = gridScale / 2.0f;
  for (int i = 0; i < visibleCells.GetCount(); ++i) {
    int x = 0;
    int y = 0;
    GetCoordsByIndex(visibleCells[i], x, y);
    MvVector c;
    if (CellCentre(x, y, &c)) DrawCellSquare(render, c, h, MvARGB(255, 255, 0, 0));
  }
}
