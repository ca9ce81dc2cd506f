// The dungeon map's spatial questions on its grid: lines of sight between
// cells, whether a body fits at a point, where a moving body stops at the
// walls, and which cells the player sees and has explored.
#include <algorithm>
#include <cstdint>

#include "core/MvARGB.h"
#include "core/mvLog.h"
#include "engine/MvApplication.h"
#include "engine/MvBounds.h"
#include "engine/MvDemoEntity.h"
#include "engine/MvMiniMap.h"
#include "game/world/MvKRNMap.h"
#include "game/world/MvKRNMath.h"
#include "game/world/MvKRNPlayer.h"

namespace {

// Margin factor of the trace bounds: just below one half.
const float kTraceBoundsRound = 0.49998999f;
// A cylinder around a moving body is never wider than this.
const float kMaxTraceRadius = 32.0f;
// Repetitions of one trace, shared by its nested calls.
const int kMaxTraceDepth = 10;
// Height of the path nodes once they stand on cell centres.
const float kPathNodeHeight = 32.0f;
// A body held back at the edge of rock stops this far inside its floor cell.
const float kFloorMargin = 1.0f;

// The running player, or null.
MvKRNPlayer* RunningPlayer() {
  MvApplication* app = krnApp();
  MvActor* actor = app ? app->GetPlayer() : nullptr;
  return actor ? static_cast<MvKRNPlayer*>(actor->SafeCast(&MvKRNPlayer::Type)) : nullptr;
}

// Walks the cell line from (x0, y0) to (x1, y1), integers only. The start
// cell is not a step; the end cell is the last. visit(prevX, prevY, x, y)
// is called for each step and stops the walk by returning false. Ties of
// the two distances make y the major axis.
template <class Visit>
bool WalkCellLine(int x0, int y0, int x1, int y1, Visit visit) {
  const int64_t dx = x1 >= x0 ? int64_t(x1) - x0 : int64_t(x0) - x1;
  const int64_t dy = y1 >= y0 ? int64_t(y1) - y0 : int64_t(y0) - y1;
  const int sx = x1 >= x0 ? 1 : -1;
  const int sy = y1 >= y0 ? 1 : -1;
  const bool majorX = dx > dy;
  const int64_t major = majorX ? dx : dy;
  const int64_t minor = majorX ? dy : dx;
  int64_t error = 2 * minor - major;
  int x = x0;
  int y = y0;
  for (int64_t i = 0; i < major; ++i) {
    const int prevX = x;
    const int prevY = y;
    if (error >= 0) {
      error -= 2 * major;
      if (majorX) {
        y += sy;
      } else {
        x += sx;
      }
    }
    error += 2 * minor;
    if (majorX) {
      x += sx;
    } else {
      y += sy;
    }
    if (!visit(prevX, prevY, x, y)) return false;
  }
  return true;
}

bool IsFloor(MvKRNMap& map, int x, int y) {
  MvKRNCell* cell = map.GetCell(x, y);
  return cell && cell->IsOccupied();
}

// Moves p along x (alongX) or along z towards target, one cell of its row or
// column at a time, and stops one margin short of the first cell that is not
// floor. True when p reached the target. Cells off the grid are not floor,
// so the walk never leaves the grid, however far the target lies.
bool SlideOnFloor(MvKRNMap& map, MvVector& p, float target, bool alongX) {
  int x = 0;
  int y = 0;
  map.GetCell(x, y, &p);
  MvVector aim = p;
  (alongX ? aim.x : aim.z) = target;
  int tx = 0;
  int ty = 0;
  map.GetCell(tx, ty, &aim);
  const int first = alongX ? x : y;
  const int last = alongX ? tx : ty;
  const int step = last >= first ? 1 : -1;
  for (int k = first; k != last; k += step) {
    const int next = k + step;
    if (IsFloor(map, alongX ? next : x, alongX ? y : next)) continue;
    // The edge between cell k and the next one is the top-left edge of the
    // higher of the two.
    const int high = std::max(k, next);
    const MvVector corner = alongX ? map.GetCellTopLeft(high, y) : map.GetCellTopLeft(x, high);
    const float edge = alongX ? corner.x : corner.z;
    MvVector stop = p;
    (alongX ? stop.x : stop.z) = step > 0 ? edge - kFloorMargin : edge + kFloorMargin;
    // Where rounding puts the stop outside cell k, p keeps its place.
    int sx = 0;
    int sy = 0;
    map.GetCell(sx, sy, &stop);
    if (sx == (alongX ? k : x) && sy == (alongX ? y : k)) p = stop;
    return false;
  }
  p = aim;
  return true;
}

// A body that starts on floor stops on floor: an end that the straight move
// cannot reach over floor cells is held back at the edge of the rock, moving
// on along the other axis (the order of the two axes that gets nearer to the
// end wins). An end reachable over floor is kept as it is. A body that
// starts off the floor (placed or loaded there) moves freely, so that it can
// walk out.
void KeepOnFloor(MvKRNMap& map, const MvVector& from, MvVector& out) {
  int x = 0;
  int y = 0;
  map.GetCell(x, y, &from);
  if (!IsFloor(map, x, y)) return;
  MvVector xFirst = from;
  const bool xReached = SlideOnFloor(map, xFirst, out.x, true);
  if (SlideOnFloor(map, xFirst, out.z, false) && xReached) return;
  MvVector zFirst = from;
  const bool zReached = SlideOnFloor(map, zFirst, out.z, false);
  if (SlideOnFloor(map, zFirst, out.x, true) && zReached) return;
  auto away = [&out](const MvVector& p) {
    const float dx = p.x - out.x;
    const float dz = p.z - out.z;
    return dx * dx + dz * dz;
  };
  const MvVector& kept = away(zFirst) < away(xFirst) ? zFirst : xFirst;
  out.x = kept.x;
  out.z = kept.z;
}

}  // namespace

// ---- Lines of sight -------------------------------------------------------------------

bool MvKRNMap::CellTrace(const MvVector* from, const MvVector* to) {
  if (!from || !to) return false;
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  if (!GetCell(x0, y0, from) || !GetCell(x1, y1, to)) return false;
  return WalkCellLine(x0, y0, x1, y1, [this](int prevX, int prevY, int x, int y) {
    MvKRNCell* cell = GetCell(x, y);
    if (!cell || !cell->IsOccupied()) return false;
    if (x != prevX && y != prevY) {
      // A diagonal step squeezes past a corner: one open side is enough.
      MvKRNCell* sideA = GetCell(prevX, y);
      MvKRNCell* sideB = GetCell(x, prevY);
      const bool openA = sideA && sideA->IsOccupied();
      const bool openB = sideB && sideB->IsOccupied();
      if (!openA && !openB) return false;
    }
    return true;
  });
}

// ---- Collision ------------------------------------------------------------------------

bool MvKRNMap::PointCheck(const MvVector& point, float radius, eCollideFlags flags, MvDemoEntity* self) {
  const unsigned bits = static_cast<unsigned>(flags);
  if (bits == 0) return true;

  if (bits & (eCollideWorld | eCollideScripted)) {
    const int64_t r = int64_t(mvKRNTruncToInt(radius / gridScale + 0.5f)) + 1;
    // A negative r gives an empty box, which always fits. A box wider than
    // the grid cannot lie on it, so the walk below stays within int range.
    if (r >= 0) {
      if (r >= width || r >= height) return false;
      int x = 0;
      int y = 0;
      GetCell(x, y, &point);
      const int64_t x0 = int64_t(x) - r / 2;
      const int64_t y0 = int64_t(y) - r / 2;
      for (int64_t cx = x0; cx <= x0 + r; ++cx) {
        for (int64_t cy = y0; cy <= y0 + r; ++cy) {
          MvKRNCell* cell = cx < INT32_MIN || cy < INT32_MIN || cx > INT32_MAX || cy > INT32_MAX
                                ? nullptr
                                : GetCell(static_cast<int>(cx), static_cast<int>(cy));
          if (!cell || !cell->IsOccupied()) return false;
        }
      }
    }
  }

  if (bits & (eCollideOther | eCollideScripted)) {
    const MvSphere body(point, radius);
    // Every object held, once each (the ids freed by earlier levels are
    // not walked). The count is read on every pass: nothing here adds
    // objects, but the table is never walked through a stale bound.
    MvObjectMgr& held = Objects();
    for (int slot = 0; slot < held.GetNumSlots(); ++slot) {
      MvGameObj* object = held.GetSlotObject(slot);
      auto* entity = static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type));
      if (!entity || entity == self) continue;
      if ((entity->GetCollideFlags() & bits) == 0 || !entity->IsValid()) continue;
      if (body.Intersects(MvSphere(entity->Location(), entity->GetDrawScale().x))) return false;
    }
  }
  return true;
}

void MvKRNMap::GetTraceBounds(int& x0, int& y0, int& x1, int& y1, float radius, const MvVector& a,
                              const MvVector& b) {
  const int64_t margin = int64_t(mvKRNTruncToInt(radius / gridScale + kTraceBoundsRound)) + 1;
  GetCell(x0, y0, &a);
  GetCell(x1, y1, &b);
  // Widened in 64 bits and clamped back, so that a huge margin cannot wrap.
  auto widen = [margin](int& low, int& high) {
    const bool ordered = low <= high;
    const int64_t lo = int64_t(low) + (ordered ? -margin : margin);
    const int64_t hi = int64_t(high) + (ordered ? margin : -margin);
    low = static_cast<int>(std::clamp<int64_t>(lo, INT32_MIN, INT32_MAX));
    high = static_cast<int>(std::clamp<int64_t>(hi, INT32_MIN, INT32_MAX));
  };
  widen(x0, x1);
  widen(y0, y1);
}

void MvKRNMap::Trace(const MvVector& start, const MvVector& end, float radius, unsigned int flags, MvVector& out,
                     int& depth, MvDemoEntity* self) {
  // The nested trace passes out as its end: copy both ends before out is
  // written.
  const MvVector from = start;
  const MvVector to = end;
  out = to;
  bool hit = false;
  const MvCylinder body(to, MvVector(0.0f, 1.0f, 0.0f), std::min(kMaxTraceRadius, radius));
  const float length = (to - from).Size();

  if (flags & eCollideWorld) {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    GetTraceBounds(x0, y0, x1, y1, radius, from, to);
    // Cells off the grid hold no walls: the rectangle is clamped to it.
    const int minX = std::max(0, std::min(x0, x1));
    const int maxX = std::min(width - 1, std::max(x0, x1));
    const int minY = std::max(0, std::min(y0, y1));
    const int maxY = std::min(height - 1, std::max(y0, y1));
    for (int cx = minX; cx <= maxX; ++cx) {
      for (int cy = minY; cy <= maxY; ++cy) {
        MvKRNCell* cell = GetCell(cx, cy);
        if (!cell || !cell->IsOccupied()) continue;
        for (int w = 0; w < cell->GetNumWalls(); ++w) {
          MvKRNWall* wall = cell->GetWall(w);
          if (body.IntersectsVector(wall->a, wall->b)) {
            wall->colour = MvARGB(255, 255, 0, 0);
            out = out + wall->plane.Normal();
            hit = true;
          } else {
            wall->colour = MvARGB(255, 0, 255, 0);
          }
        }
      }
    }
  }

  if (hit && depth < kMaxTraceDepth) {
    const MvVector moved = out - from;
    // The slide keeps the full step length.
    if (moved.Size() < length) out = from + moved.Unit() * length;
    ++depth;
    const MvVector next = out;
    Trace(from, next, radius, flags, out, depth, self);
    return;
  }
  // The last pass: whatever the collision flags and the walls did, a body
  // on floor is not moved into rock (the walls reach only as far as the
  // world bit and their push of one unit a pass allow).
  KeepOnFloor(*this, from, out);
}

void MvKRNMap::BuildCollisionSet() {
  const float s = gridScale;
  const MvVector up(0.0f, 1.0f, 0.0f);
  const MvVector alongX(s, 0.0f, 0.0f);
  const float halfWall = GetWallHeight() / 2.0f;

  // One wall from the edge P-Q, its plane through the three points given.
  auto makeWall = [&](MvVector p, MvVector q, bool qFirst) {
    p.y = halfWall;
    q.y = halfWall;
    MvKRNWall wall;
    wall.plane = qFirst ? MvPlane(q, p, q + up) : MvPlane(p, q, q + up);
    const MvVector d = (q - p).Unit();
    wall.a = p + d * (s / 5.0f);
    wall.b = q - d * (s / 5.0f);
    return wall;
  };

  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      MvKRNCell* cell = GetCell(x, y);
      if (!cell || !cell->IsOccupied()) continue;
      auto open = [this](int nx, int ny) {
        MvKRNCell* neighbour = GetCell(nx, ny);
        return neighbour && neighbour->IsOccupied();
      };
      const MvVector low = GetCellTopLeft(x, y);
      const MvVector high = GetCellTopLeft(x, y + 1);
      if (!open(x - 1, y)) cell->AddWall(makeWall(low, high, true));
      if (!open(x + 1, y)) cell->AddWall(makeWall(low + alongX, high + alongX, false));
      if (!open(x, y - 1)) cell->AddWall(makeWall(low, low + alongX, false));
      if (!open(x, y + 1)) cell->AddWall(makeWall(high, high + alongX, true));
    }
  }
}

// ---- Visibility and exploration -------------------------------------------------------

void MvKRNMap::MarkCellExplored(MvKRNCell& cell) {
  if (!cell.IsExplored()) {
    ++exploredCells;
    if (exploredCells == floorCells && !explored) {
      if (MvKRNPlayer* player = RunningPlayer()) player->OnMapExplored();
      explored = true;
    }
  }
  cell.SetExplored(true);
}

void MvKRNMap::CalcVisibleCells(int x, int y, float radius) {
  if (drawAllGeometry) {
    visibleCells.RemoveAll();
    for (int cx = 0; cx < width; ++cx) {
      for (int cy = 0; cy < height; ++cy) {
        MvKRNCell* cell = GetCell(cx, cy);
        if (!cell || !cell->IsOccupied()) continue;
        visibleCells.Add(cy * width + cx);
        cell->SetVisible(true);
      }
    }
    return;
  }
  if (x >= width || y >= height || !(radius > 0.0f)) return;

  // No box reaches beyond the grid, so a larger r changes nothing.
  const int r = std::min(mvKRNTruncToInt(radius / gridScale), width + height) + 2;
  // In 64 bits: a viewer far off the grid has coordinates near the int limits.
  const int minX = static_cast<int>(std::max<int64_t>(0, int64_t(x) - r));
  const int maxX = static_cast<int>(std::min<int64_t>(width - 1, int64_t(x) + r));
  const int minY = static_cast<int>(std::max<int64_t>(0, int64_t(y) - r));
  const int maxY = static_cast<int>(std::min<int64_t>(height - 1, int64_t(y) + r));

  for (int i = 0; i < visibleCells.GetCount(); ++i) {
    // An index of an older grid is skipped, never followed.
    if (visibleCells[i] >= 0 && visibleCells[i] < cells.GetCount()) cells[visibleCells[i]].SetVisible(false);
  }
  visibleCells.RemoveAll();

  MvVector eye;
  const bool eyeOnFloor = CellCentre(x, y, &eye);
  const float reach = static_cast<float>(int64_t(r) * r);
  for (int cx = minX; cx <= maxX; ++cx) {
    for (int cy = minY; cy <= maxY; ++cy) {
      if (SqDistBetweenCells(cx, cy, x, y) > reach) continue;
      MvKRNCell* cell = GetCell(cx, cy);
      if (!cell || !cell->IsOccupied()) continue;
      MvVector centre;
      if (!eyeOnFloor || !CellCentre(cx, cy, &centre)) continue;
      if (!CellTrace(&eye, &centre)) continue;
      visibleCells.Add(cy * width + cx);
      cell->SetVisible(true);
      MarkCellExplored(*cell);
      FlagCellTraceAsVisible(&eye, &centre);
    }
  }
}

void MvKRNMap::FlagCellTraceAsVisible(MvVector* from, MvVector* to) {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  if (!from || !to || !GetCell(x0, y0, from) || !GetCell(x1, y1, to)) return;
  WalkCellLine(x0, y0, x1, y1, [this](int, int, int x, int y) {
    MvKRNCell* cell = GetCell(x, y);
    if (cell && !cell->IsVisible()) {
      visibleCells.Add(y * width + x);
      cell->SetVisible(true);
      MarkCellExplored(*cell);
    }
    return true;
  });
}

void MvKRNMap::RevealAllToMiniMap() {
  if (explored) return;
  if (MvKRNPlayer* player = RunningPlayer()) player->OnMapExplored();
  explored = true;
  for (int i = 0; i < cells.GetCount(); ++i) cells[i].SetExplored(true);

  MvGame* game = krnGame();
  MvMiniMap* minimap = game ? game->GetMiniMap() : nullptr;
  if (!minimap) return;
  for (int id = 0; id < NumObjects(); ++id) {
    MvGameObj* object = GetObject(id);
    if (!object->IsValid()) continue;
    auto* entity = static_cast<MvDemoEntity*>(object->SafeCast(&MvDemoEntity::Type));
    if (!entity || !entity->GetShowsOnMiniMap() || !entity->GetDrawnByMap()) continue;
    minimap->AddActor(id, entity->GetMinimapIcon());
  }
}

// ---- Path nodes -----------------------------------------------------------------------

bool MvKRNMap::BuildPaths() {
  // Until here a node's x and z hold the cell coordinates it stands on.
  for (int i = 0; i < pathNodes.GetCount(); ++i) {
    MvVector& position = pathNodes[i].position;
    const int cx = mvKRNTruncToInt(position.x, -1);
    const int cz = mvKRNTruncToInt(position.z, -1);
    if (!GetCell(cx, cz)) {
      mvLogDebugPrintf("WARNING: Path node %i lies off the grid at cell %i, %i", i, cx, cz);
    }
    CellCentre(cx, cz, &position);
    position.y = kPathNodeHeight;
  }
  const bool result = MvMap::BuildPaths();
  mvLogDebugPrintf("DEBUG: %i nodes in path network", pathNodes.GetCount());
  return result;
}
