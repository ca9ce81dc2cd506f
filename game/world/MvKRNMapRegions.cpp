// The dungeon map's region clean-up after digging: the largest connected
// region of dug cells is kept, the grid is cropped to it, and the grid can be
// written out as a small TGA picture with one pixel per cell.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/MvTGAFile.h"
#include "core/mvLog.h"
#include "game/world/MvKRNMap.h"

namespace {

// Debug colours of the floor types 0 to 9, as red, green, blue.
const uint8_t kFloorTypeColours[10][3] = {
    {255, 255, 255}, {255, 0, 0},    {0, 255, 0},     {0, 0, 255},     {128, 128, 0},
    {0, 128, 128},   {128, 0, 128},  {128, 64, 255},  {128, 128, 128}, {0, 255, 255},
};

}  // namespace

// ---- Regions --------------------------------------------------------------------------

void MvKRNMap::RemoveIsolatedAreas() {
  int nextLabel = 1;
  int bestCount = 0;
  int bestLabel = 0;
  // Column by column, so that of two regions of one size the one met first
  // (smaller x, then smaller y) is kept.
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      MvKRNCell* cell = GetCell(x, y);
      // Labels given so far are all below nextLabel; marks are above it.
      if (!cell || cell->GetFlags() < nextLabel) continue;
      int count = 0;
      FloodFill(x, y, cell->GetFlags(), nextLabel, count);
      if (count > bestCount) {
        bestCount = count;
        bestLabel = nextLabel;
      }
      ++nextLabel;
    }
  }
  // Without any marked cell nothing was dug: no cell is floor (label 0 is
  // what every unmarked cell carries, so it must not be kept).
  for (int i = 0; i < cells.GetCount(); ++i) {
    cells[i].SetValid(bestLabel != 0 && cells[i].GetFlags() == bestLabel);
    cells[i].SetFlags(0);
  }
}

void MvKRNMap::FloodFill(int x, int y, int oldFlags, int newFlags, int& count) {
  if (oldFlags == newFlags || !GetCell(x, y)) return;

  auto carries = [&](int cx, int cy) {
    MvKRNCell* cell = GetCell(cx, cy);
    return cell && cell->GetFlags() == oldFlags;
  };
  auto give = [&](int cx, int cy) {
    GetCell(cx, cy)->SetFlags(newFlags);
    ++count;
  };

  // One filled row run and where the scan of its neighbour rows stands:
  // phase 0 scans the row below it (y - 1), phase 1 the row above (y + 1).
  struct Run {
    int left;
    int right;  // exclusive
    int y;
    int phase;
    int next;
  };
  // Fills the run through (startX, row) and returns it.
  auto fillRun = [&](int startX, int row) {
    fillColumn = startX;
    int column = startX;
    while (column >= 0 && carries(column, row)) give(column--, row);
    const int left = column + 1;
    column = startX + 1;
    while (column < width && carries(column, row)) give(column++, row);
    return Run{left, column, row, 0, left};
  };

  // The pending runs live on a stack of our own rather than in nested
  // calls, so that a large region cannot overflow the call stack; they are
  // visited in the order nested calls would visit them.
  std::vector<Run> pending;
  pending.push_back(fillRun(x, y));
  while (!pending.empty()) {
    bool descended = false;
    while (pending.back().phase < 2 && !descended) {
      Run& run = pending.back();
      const bool below = run.phase == 0;
      const int row = below ? run.y - 1 : run.y + 1;
      const bool rowExists = below ? run.y > 0 : run.y < height - 1;
      while (rowExists && run.next < run.right) {
        const int column = run.next++;
        if (carries(column, row)) {
          const Run child = fillRun(column, row);
          pending.push_back(child);  // run is not used after this
          descended = true;
          break;
        }
      }
      if (!descended) {
        run.phase++;
        run.next = run.left;
      }
    }
    if (!descended) pending.pop_back();
  }
}

void MvKRNMap::ShrinkToFit() {
  highestFloorType = 0;
  int minX = width;
  int minY = height;
  int maxX = 0;
  int maxY = 0;
  bool anyFloor = false;
  for (int x = 0; x < width; ++x) {
    for (int y = 0; y < height; ++y) {
      MvKRNCell* cell = GetCell(x, y);
      if (!cell || !cell->IsOccupied()) continue;
      anyFloor = true;
      if (x < minX) minX = x;
      if (x > maxX) maxX = x;
      if (y < minY) minY = y;
      if (y > maxY) maxY = y;
    }
  }
  if (!anyFloor) {
    mvLogPrintf("WARNING: ShrinkToFit on a grid without floor");
    return;
  }

  // The cells are moved, not copied: the old grid goes anyway.
  TDArray<MvKRNCell> old(std::move(cells));
  const bool oldAsMade = cellsAsMade;
  const int oldWidth = width;
  const TDArray<int> oldVisible(visibleCells);
  int newWidth = maxX - minX + 1;
  int newHeight = maxY - minY + 1;
  if (newWidth % 2) ++newWidth;
  if (newHeight % 2) ++newHeight;

  InitGrid(newWidth, newHeight);
  for (int x = minX; x <= maxX; ++x) {
    for (int y = minY; y <= maxY; ++y) {
      MvKRNCell* target = GetCell(x - minX, y - minY);
      if (target) *target = std::move(old[y * oldWidth + x]);
    }
  }
  // The visible cells keep their flags: their indices move to the new grid.
  visibleCells.RemoveAll();
  for (int i = 0; i < oldVisible.GetCount(); ++i) {
    const int index = oldVisible[i];
    if (index < 0 || index >= old.GetCount()) continue;
    const int x = index % oldWidth;
    const int y = index / oldWidth;
    if (x >= minX && x <= maxX && y >= minY && y <= maxY) visibleCells.Add((y - minY) * width + (x - minX));
  }
  // Kept for the next grid of this size (InitGrid makes the cells new).
  spareCellsAsMade = oldAsMade;
  spareCells = std::move(old);
}

// ---- Export ---------------------------------------------------------------------------

void MvKRNMap::ExportGridToTGA(const char* fileName) {
  if (width > 0xFFFF || height > 0xFFFF) {
    mvLogPrintf("ERROR: A grid of %i x %i cells does not fit a TGA image", width, height);
    return;
  }
  _tgaheaderinfo header = {};
  header.imageType = 2;
  header.width = static_cast<uint16_t>(width);
  header.height = static_cast<uint16_t>(height);
  header.bitsPerPixel = 24;

  MvTGAFile image;
  image.SetHeader(header);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      MvKRNCell* cell = GetCell(x, y);
      if (!cell || !cell->IsOccupied()) {
        image.AddRGB(0, 0, 0);
        continue;
      }
      const unsigned type = cell->GetFloorType();
      if (type > 9) return;  // no colour for it: nothing is written
      image.AddRGB(kFloorTypeColours[type][0], kFloorTypeColours[type][1], kFloorTypeColours[type][2]);
    }
  }
  image.Export(fileName);
}
