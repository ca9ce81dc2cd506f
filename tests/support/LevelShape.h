// The shape of a finished dungeon level as the player meets it: how many
// rooms and caverns it holds, how big its grid is and how far the player
// walks from the start to the stairs down. Used by the media test of the
// default level settings and by the level-shape measurement under bench/.
//
// Rooms and caverns are counted as the areas of room, cavern and exit floor
// that tunnels separate. The walk is the fewest steps from the player's cell
// to the stairs' cell over dug cells. Both join a cell to its four side
// neighbours.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/MvApplication.h"
#include "engine/MvEngine.h"
#include "game/world/MvKRNMap.h"

namespace mvtest {

struct LevelShape {
  int areas = 0;   // rooms and caverns the tunnels separate
  int width = 0;   // grid size in cells
  int height = 0;
  int walk = -1;   // steps from the start to the stairs; -1 when not found
  int LongestSide() const { return std::max(width, height); }
};

// Floor types of the content's generator (tunnel 1; cavern 2, room 3 and
// the exit hole under a floor widget 7 belong to areas).
inline bool IsAreaFloor(MvKRNCell* cell) {
  if (!cell || !cell->IsOccupied()) return false;
  const unsigned type = cell->GetFloorType();
  return type == 2 || type == 3 || type == 7;
}

// Per cell (row-major index) the fewest steps from cell (x, y) over the
// cells that passable(cell) accepts, -1 where no walk leads; all -1 when the
// start is not passable.
template <class Passable>
std::vector<int> StepsFrom(MvKRNMap& map, int x, int y, Passable passable) {
  const int w = map.GridWidth();
  const int h = map.GridHeight();
  std::vector<int> steps(static_cast<size_t>(w) * static_cast<size_t>(h), -1);
  if (!passable(map.GetCell(x, y))) return steps;
  std::vector<int> open{y * w + x};
  steps[static_cast<size_t>(y * w + x)] = 0;
  for (size_t next = 0; next < open.size(); ++next) {
    const int i = open[next];
    const int sides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& side : sides) {
      const int nx = i % w + side[0];
      const int ny = i / w + side[1];
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const int j = ny * w + nx;
      if (steps[static_cast<size_t>(j)] >= 0 || !passable(map.GetCell(nx, ny))) continue;
      steps[static_cast<size_t>(j)] = steps[static_cast<size_t>(i)] + 1;
      open.push_back(j);
    }
  }
  return steps;
}

inline bool IsDug(MvKRNCell* cell) { return cell && cell->IsOccupied(); }

inline int SeparateAreas(MvKRNMap& map) {
  const int w = map.GridWidth();
  std::vector<char> seen(static_cast<size_t>(w) * static_cast<size_t>(map.GridHeight()), 0);
  int areas = 0;
  for (size_t start = 0; start < seen.size(); ++start) {
    const int x = static_cast<int>(start) % w;
    const int y = static_cast<int>(start) / w;
    if (seen[start] || !IsAreaFloor(map.GetCell(x, y))) continue;
    ++areas;
    const std::vector<int> steps = StepsFrom(map, x, y, IsAreaFloor);
    for (size_t i = 0; i < steps.size(); ++i) seen[i] = seen[i] || steps[i] >= 0;
  }
  return areas;
}

// Fewest steps from cell (fx, fy) to cell (tx, ty) over dug cells; -1 when
// no walk leads there.
inline int WalkSteps(MvKRNMap& map, int fx, int fy, int tx, int ty) {
  if (!IsDug(map.GetCell(tx, ty))) return -1;
  return StepsFrom(map, fx, fy, IsDug)[static_cast<size_t>(ty * map.GridWidth() + tx)];
}

// The first valid object of the map whose definition's native class is
// native; null when there is none.
inline MvGameObj* FindByNative(MvKRNMap& map, const char* native) {
  for (int id = 0; id < map.NumObjects(); ++id) {
    MvGameObj* object = map.GetObject(id);
    if (!object || !object->IsValid()) continue;
    MvStringT<char> base;
    if (map.GetNativeBaseFor(object->GetName(), base) && std::string(base.c_str()) == native) return object;
  }
  return nullptr;
}

// The level the map holds now, measured from the application's player to
// the map's staircase.
inline LevelShape MeasureLevel(MvKRNMap& map) {
  LevelShape shape;
  shape.areas = SeparateAreas(map);
  shape.width = map.GridWidth();
  shape.height = map.GridHeight();
  MvApplication* app = Engine().App();
  MvActor* player = app ? app->GetPlayer() : nullptr;
  MvGameObj* stairs = FindByNative(map, "Staircase");
  if (!player || !stairs) return shape;
  int fx = 0, fy = 0, tx = 0, ty = 0;
  const MvVector from = player->Location();
  const MvVector to = stairs->Location();
  if (map.GetCell(fx, fy, &from) && map.GetCell(tx, ty, &to)) shape.walk = WalkSteps(map, fx, fy, tx, ty);
  return shape;
}

// The median of the values (the lower middle one of an even count); 0 for
// none.
inline int Median(std::vector<int> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[(values.size() - 1) / 2];
}

}  // namespace mvtest
