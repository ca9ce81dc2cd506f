// A 64-bit digest of a finished dungeon level: everything a seed decides.
// Used by the media test that pins the levels of a few seeds and by the
// digest run under bench/, so that a change meant to leave the levels as
// they are (a faster generator, population or mesh) can show that it did.
//
// The digest covers the grid (size, scale and every cell with its floor
// triangles and walls), the level's vertices, the map's save form (which
// holds every object of the level with its saved state: monsters, items,
// what the monsters carry, the stairs, the player) and the random-number
// sequence the level leaves behind (the next two draws, which are taken:
// the caller's later draws move on by two).
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MvBin.h"
#include "core/mvRuntime.h"
#include "game/world/MvKRNMap.h"
#include "platform/win32/win32_file.h"

namespace mvtest {

// FNV-1a over the bytes it is given.
class Fnv64 {
public:
  void Add(const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash ^= bytes[i];
      hash *= 1099511628211ull;
    }
  }
  template <class T>
  void Value(const T& value) {
    Add(&value, sizeof value);
  }
  uint64_t Get() const { return hash; }

private:
  uint64_t hash = 14695981039346656037ull;
};

// The digest of the map's current level. scratchPath is a file the save
// form is written to (replaced, left behind); empty when the save form
// cannot be written.
inline uint64_t DigestLevel(MvKRNMap& map, const std::string& scratchPath) {
  Fnv64 digest;
  const int w = map.GridWidth();
  const int h = map.GridHeight();
  digest.Value(w);
  digest.Value(h);
  digest.Value(map.GridScale());
  digest.Value(map.GetLevel());
  digest.Value(map.GetHighestFloorType());
  digest.Value(map.GetNumFloorCells());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      MvKRNCell* cell = map.GetCell(x, y);
      if (!cell) continue;
      digest.Value(cell->IsOccupied());
      digest.Value(cell->GetFlags());
      digest.Value(cell->GetFloorType());
      digest.Value(cell->GetTriCount());
      for (int i = 0; i < cell->GetTriCount(); ++i) {
        _krntri tri{};
        cell->GetTri(i, &tri);
        digest.Value(tri.v);
        digest.Value(tri.floorType);
      }
      digest.Value(cell->GetNumWalls());
      for (int i = 0; i < cell->GetNumWalls(); ++i) {
        const MvKRNWall* wall = cell->GetWall(i);
        const float values[] = {wall->a.x, wall->a.y, wall->a.z, wall->b.x, wall->b.y, wall->b.z};
        digest.Value(values);
      }
    }
  }
  const TDArray<MvKRNFloorVertex>& vertices = map.GetVertices();
  digest.Value(vertices.GetCount());
  for (int i = 0; i < vertices.GetCount(); ++i) digest.Value(vertices[i]);
  const TDArray<int>& skipped = map.GetSkippedFloors();
  for (int i = 0; i < skipped.GetCount(); ++i) digest.Value(skipped[i]);

  if (!scratchPath.empty()) {
    {
      MvBin bin;
      if (bin.Open(scratchPath.c_str(), 0)) {
        map.Serialize(bin);
        bin.Close();
      }
    }
    std::ifstream in(w32MapPath(scratchPath.c_str()), std::ios::binary);
    const std::vector<char> saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    digest.Value(saved.size());
    if (!saved.empty()) digest.Add(saved.data(), saved.size());
  }

  const int draws[] = {mvRand(), mvRand()};
  digest.Value(draws);
  return digest.Get();
}

}  // namespace mvtest
