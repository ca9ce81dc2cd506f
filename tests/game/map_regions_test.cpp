// Region clean-up of a dug grid: only the largest connected region stays
// floor, the grid is cropped to it, and the grid is written out as a TGA
// picture with one pixel per cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "containers/TempLogFixture.h"
#include "game/support/KRNWorldTest.h"
#include "game/world/MvKRNMap.h"

namespace {

using krntest::Picture;
using krntest::TestMap;

// What the level generator leaves on every dug cell.
const int kDugMark = 0x10000;

class MapRegions : public TempLogFixture {
protected:
  // The grid of the picture with every floor cell marked as dug.
  void Dig(const Picture& picture) {
    map.BuildFromPicture(picture);
    for (int i = 0; i < map.GridWidth() * map.GridHeight(); ++i) {
      MvKRNCell* cell = map.GetCellByIndex(i);
      if (cell->IsOccupied()) cell->SetFlags(kDugMark);
    }
  }
  bool AllFlagsZero() {
    for (int i = 0; i < map.GridWidth() * map.GridHeight(); ++i) {
      if (map.GetCellByIndex(i)->GetFlags() != 0) return false;
    }
    return true;
  }
  int LogCount(const std::string& text) const {
    int n = 0;
    for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  TestMap map;
};

struct RegionCase {
  const char* what;
  Picture dug;
  Picture kept;
};

TEST_F(MapRegions, OnlyTheLargestRegionStaysFloorAndEveryFlagIsCleared) {
  const RegionCase cases[] = {
      {"5 cells, then 9",
       {"...#...", "..##...", "####..."},
       {"####...", "####...", "####..."}},
      {"9 cells, then 5",
       {"...#...", "...#..#", "...####"},
       {"...####", "...####", "...####"}},
      {"a tie goes to the smaller x",
       {"...#...", "...#..."},
       {"...####", "...####"}},
      {"at equal x, to the smaller y",
       {"...", "...", "###", "...", "..."},
       {"...", "...", "###", "###", "###"}},
      {"cells touching at a corner only are two regions",
       {".#", "#."},
       {".#", "##"}},
      {"a winding region is one region",
       {".#...", ".#.#.", "...#."},
       {".#...", ".#.#.", "...#."}},
  };
  for (const RegionCase& c : cases) {
    Dig(c.dug);
    map.RemoveIsolatedAreas();
    EXPECT_EQ(c.kept, map.ToPicture()) << c.what;
    EXPECT_TRUE(AllFlagsZero()) << c.what;
  }
}

TEST_F(MapRegions, AGridWithoutDugCellsKeepsNoFloor) {
  // Valid cells that carry no mark were never dug by the generator.
  map.BuildFromPicture({"...", "..."});
  map.RemoveIsolatedAreas();
  EXPECT_EQ((Picture{"###", "###"}), map.ToPicture());
  EXPECT_TRUE(AllFlagsZero());
}

TEST_F(MapRegions, FloodFillLabelsTheFourConnectedCellsOfOneMark) {
  Dig({".#.#.", ".#.#.", "....#", "##..."});
  map.GetCell(4, 0)->SetFlags(7);  // another mark: not part of the fill
  int count = 100;
  map.FloodFill(0, 0, kDugMark, 3, count);
  EXPECT_EQ(100 + 11, count);
  EXPECT_EQ(3, map.GetCell(2, 0)->GetFlags());  // reached through (2,1)
  EXPECT_EQ(3, map.GetCell(4, 3)->GetFlags());
  EXPECT_EQ(kDugMark, map.GetCell(4, 1)->GetFlags());  // joined only through (4,0)
  EXPECT_EQ(7, map.GetCell(4, 0)->GetFlags());
  EXPECT_EQ(0, map.GetCell(1, 0)->GetFlags());

  // Equal old and new flags change nothing.
  count = 0;
  map.FloodFill(4, 1, kDugMark, kDugMark, count);
  EXPECT_EQ(0, count);
  EXPECT_EQ(kDugMark, map.GetCell(4, 1)->GetFlags());
}

TEST_F(MapRegions, AVeryLongWindingRegionIsFilledWithoutDeepNesting) {
  // Columns joined alternately at the top and the bottom: one region whose
  // row runs, followed one by one, nest about as deep as it has cells.
  const int side = 301;
  Picture picture(side, std::string(side, '#'));
  int floor = 0;
  for (int x = 0; x < side; x += 2) {
    for (int y = 0; y < side; ++y) picture[y][x] = '.';
    floor += side;
    if (x + 2 < side) {
      picture[(x / 2) % 2 == 0 ? side - 1 : 0][x + 1] = '.';
      ++floor;
    }
  }
  Dig(picture);
  int count = 0;
  map.FloodFill(0, 0, kDugMark, 1, count);
  EXPECT_EQ(floor, count);
  EXPECT_EQ(1, map.GetCell(side - 1, 0)->GetFlags());
  EXPECT_EQ(0, map.GetCell(1, 1)->GetFlags());
}

TEST_F(MapRegions, ShrinkToFitCropsToTheFloorWithEvenSides) {
  map.InitGrid(20, 20);
  for (int x = 3; x <= 7; ++x) {
    for (int y = 2; y <= 4; ++y) {
      MvKRNCell* cell = map.GetCell(x, y);
      cell->SetValid(true);
      cell->SetFloorType(static_cast<unsigned>(x));
      cell->SetFlags(y);
    }
  }
  map.GetCell(3, 2)->SetExplored(true);
  map.CalcVisibleCells(5, 3, 10000.0f);  // all 15 floor cells
  const int visible = map.GetVisibleCells().GetCount();
  ASSERT_GE(visible, 15);
  map.AddFloorTris(3, 2);
  map.CalculateMaxFloorType();
  ASSERT_EQ(3, map.GetHighestFloorType());

  map.ShrinkToFit();
  ASSERT_EQ(6, map.GridWidth());
  ASSERT_EQ(4, map.GridHeight());
  EXPECT_EQ((Picture{"34567#", "34567#", "34567#", "######"}), map.ToPicture());
  EXPECT_EQ(0, map.GetHighestFloorType());
  MvKRNCell* first = map.GetCell(0, 0);  // the old (3,2) with everything it held
  EXPECT_TRUE(first->IsExplored());
  EXPECT_EQ(2, first->GetFlags());
  EXPECT_EQ(2, first->GetTriCount());
  EXPECT_EQ(4, map.GetCell(2, 2)->GetFlags());
  // The visible cells are the same cells under their new indices.
  ASSERT_EQ(visible, map.GetVisibleCells().GetCount());
  std::set<int> distinct;
  for (int i = 0; i < map.GetVisibleCells().GetCount(); ++i) {
    MvKRNCell* cell = map.GetCellByIndex(map.GetVisibleCells()[i]);
    ASSERT_NE(nullptr, cell);
    EXPECT_TRUE(cell->IsOccupied());
    EXPECT_TRUE(cell->IsVisible());
    distinct.insert(map.GetVisibleCells()[i]);
  }
  EXPECT_EQ(15u, distinct.size());
  EXPECT_FALSE(map.GetCell(5, 0)->IsVisible());
}

TEST_F(MapRegions, ShrinkToFitLeavesAGridWithoutFloorAsItIs) {
  map.BuildFromPicture({"###", "###", "###"});
  map.ShrinkToFit();
  EXPECT_EQ(3, map.GridWidth());
  EXPECT_EQ(3, map.GridHeight());
  EXPECT_EQ(1, LogCount("WARNING: ShrinkToFit on a grid without floor"));
}

TEST_F(MapRegions, TheExportedPictureMatchesTheGridCellForCell) {
  // Red, green, blue of the floor types 0 to 9.
  const unsigned char colours[10][3] = {{255, 255, 255}, {255, 0, 0},   {0, 255, 0},    {0, 0, 255},
                                        {128, 128, 0},   {0, 128, 128}, {128, 0, 128},  {128, 64, 255},
                                        {128, 128, 128}, {0, 255, 255}};
  const Picture picture = {"1#2.", "3#45", "6789"};
  map.BuildFromPicture(picture);
  const std::string path = folder + "/grid.tga";
  map.ExportGridToTGA(path.c_str());

  const std::string bytes = ReadFile(path);
  const int w = 4;
  const int h = 3;
  ASSERT_EQ(18u + 3u * w * h, bytes.size());
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, h, 0, 24, 0};
  for (int i = 0; i < 18; ++i) EXPECT_EQ(header[i], static_cast<unsigned char>(bytes[i])) << "header byte " << i;
  // Rows are stored from the bottom of the picture up; row y = 0 is its top.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = 18 + 3 * (size_t(h - 1 - y) * w + x);
      const char c = picture[y][x];
      unsigned char r = 0, g = 0, b = 0;
      if (c != '#') {
        const int type = c == '.' ? 0 : c - '0';
        r = colours[type][0];
        g = colours[type][1];
        b = colours[type][2];
      }
      EXPECT_EQ(b, static_cast<unsigned char>(bytes[at])) << x << "," << y;
      EXPECT_EQ(g, static_cast<unsigned char>(bytes[at + 1])) << x << "," << y;
      EXPECT_EQ(r, static_cast<unsigned char>(bytes[at + 2])) << x << "," << y;
    }
  }
}

TEST_F(MapRegions, AFloorTypeWithoutAColourWritesNoPicture) {
  map.BuildFromPicture({"..", ".."});
  map.GetCell(1, 1)->SetFloorType(10);
  const std::string path = folder + "/grid.tga";
  map.ExportGridToTGA(path.c_str());
  EXPECT_FALSE(std::filesystem::exists(path));
  // Rock of any floor type is black and exports.
  map.GetCell(1, 1)->SetValid(false);
  map.ExportGridToTGA(path.c_str());
  EXPECT_EQ(18u + 12u, ReadFile(path).size());
}

}  // namespace
