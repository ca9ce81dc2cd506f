// Shared helpers of the content tests: a generator map with its protected
// steps reachable, level settings applied as the level-settings object
// would, and grid checks (reachability, pictures).
#pragma once

#include <string>
#include <vector>

#include "content/MvRogueMap.h"
#include "game/world/MvKRNLevelInfo.h"

namespace roguetest {

class RogueProbe : public MvRogueMap {
public:
  using MvRogueMap::DigCavern;
  using MvRogueMap::DigRoom;
  using MvRogueMap::DigTunnel;
  using MvRogueMap::IsEdgeCell;

  // Counts and density as a level-settings object would give them.
  void Settings(float rooms, float caverns, float levelDensity) {
    MvKRNLevelInfo info;
    info.SetRoomCount(rooms);
    info.SetCavernCount(caverns);
    info.SetDensity(levelDensity);
    ProcessLevelInfo(&info);
  }
  // An empty grid of w x h cells.
  void Blank(int w, int h) { InitGrid(w, h); }
  // The seven saved generator values, in saved order.
  std::vector<unsigned> SavedValues() const {
    return {roomCount, cavernCount, roomWidth, roomHeight, roomVariance, cavernRadius, cavernVariance};
  }
  void AddPickupIndex(int index) { pickupIndices.Add(index); }
};

// One character per cell: '#' rock, else the floor type's digit.
inline std::vector<std::string> Picture(MvKRNMap& map) {
  std::vector<std::string> rows;
  for (int y = 0; y < map.GridHeight(); ++y) {
    std::string row;
    for (int x = 0; x < map.GridWidth(); ++x) {
      MvKRNCell* cell = map.GetCell(x, y);
      row += cell->IsOccupied() ? static_cast<char>('0' + cell->GetFloorType() % 10) : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

// Floor cells reached from (x, y) by steps between side neighbours.
inline int ReachableFloor(MvKRNMap& map, int x, int y) {
  const int w = map.GridWidth();
  const int h = map.GridHeight();
  MvKRNCell* start = map.GetCell(x, y);
  if (!start || !start->IsOccupied()) return 0;
  std::vector<char> seen(static_cast<size_t>(w * h), 0);
  std::vector<int> open{y * w + x};
  seen[static_cast<size_t>(y * w + x)] = 1;
  int count = 0;
  while (!open.empty()) {
    const int i = open.back();
    open.pop_back();
    ++count;
    const int cx = i % w;
    const int cy = i / w;
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& s : steps) {
      MvKRNCell* next = map.GetCell(cx + s[0], cy + s[1]);
      const int j = (cy + s[1]) * w + cx + s[0];
      if (next && next->IsOccupied() && !seen[static_cast<size_t>(j)]) {
        seen[static_cast<size_t>(j)] = 1;
        open.push_back(j);
      }
    }
  }
  return count;
}

inline int FloorCells(MvKRNMap& map) {
  int n = 0;
  for (int y = 0; y < map.GridHeight(); ++y) {
    for (int x = 0; x < map.GridWidth(); ++x) n += map.GetCell(x, y)->IsOccupied() ? 1 : 0;
  }
  return n;
}

}  // namespace roguetest
