// What the player gets on the levels of the default media: for every
// difficulty and level, over many seeds, the rooms and caverns of the
// finished level (after every step that drops or crops: the areas of
// room, cavern and exit floor that tunnels separate), the grid size and the
// walk in steps from the player's start to the stairs down (see
// tests/support/LevelShape.h). A measurement, not a timing: any build will
// do.
//
//   bench_level_shape [seeds [first level [last level]]]   (100, 1, 30)
//
// Per level: the rooms and caverns the level settings name (with the
// difficulty's bonus), the median count the generator dug and on how many
// seeds it dug fewer (placement lowers the count when a room or cavern does
// not fit), the median and fewest areas of the finished level, the median
// grid (width x height) and longest side, the median walk, on how many
// seeds the stairs lie within 3 steps of the start, and on how many no walk
// leads to them. Then the same over levels 1 to 10 of each difficulty.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ContentBenchWorld.h"
#include "game/world/MvKRNLevelInfo.h"
#include "support/LevelShape.h"

namespace {

const int kNear = 3;  // steps within which the stairs count as next to the start

struct Tally {
  std::vector<int> named, dug, areas, width, height, longest, walk;
  int lowered = 0;  // levels where the generator dug fewer than named
  int nearStairs = 0;
  int noWalk = 0;

  void Add(const Tally& other) {
    for (auto pair : {std::make_pair(&named, &other.named), std::make_pair(&dug, &other.dug),
                      std::make_pair(&areas, &other.areas), std::make_pair(&width, &other.width),
                      std::make_pair(&height, &other.height), std::make_pair(&longest, &other.longest),
                      std::make_pair(&walk, &other.walk)}) {
      pair.first->insert(pair.first->end(), pair.second->begin(), pair.second->end());
    }
    lowered += other.lowered;
    nearStairs += other.nearStairs;
    noWalk += other.noWalk;
  }
  int Fewest() const { return areas.empty() ? 0 : *std::min_element(areas.begin(), areas.end()); }
};

void Print(const char* label, const Tally& t) {
  std::printf("%-6s %5d %4d %7d %5d %4d %4dx%-4d %4d %4d %4d/%-4zu %6d\n", label, mvtest::Median(t.named),
              mvtest::Median(t.dug), t.lowered, mvtest::Median(t.areas), t.Fewest(), mvtest::Median(t.width),
              mvtest::Median(t.height), mvtest::Median(t.longest), mvtest::Median(t.walk), t.nearStairs,
              t.areas.size(), t.noWalk);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned seeds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 100u;
  const unsigned first = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  const unsigned last = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 30u;
  if (seeds < 1 || first < 1 || last < first) {
    std::fprintf(stderr, "usage: %s [seeds [first level [last level]]]\n", argv[0]);
    return 2;
  }
  contentbench::World world;
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    std::vector<Tally> perLevel(last + 1);
    for (unsigned run = 0; run < seeds; ++run) {
      if (!world.NewGame(difficulty, run)) {
        std::fprintf(stderr, "the generator map could not be created\n");
        return 1;
      }
      for (unsigned level = first; level <= last; ++level) {
        world.ChangeTo(level, run);
        contentbench::BenchRogueMap* map = world.Map();
        const mvtest::LevelShape shape = mvtest::MeasureLevel(*map);
        Tally& t = perLevel[level];
        MvGameObj* settings = mvtest::FindByNative(*map, "MvRogueLevelInfo");
        const MvKRNLevelInfo* info =
            settings ? static_cast<const MvKRNLevelInfo*>(settings->SafeCast(&MvKRNLevelInfo::Type)) : nullptr;
        t.named.push_back(info ? static_cast<int>(info->GetRoomCount() + info->GetCavernCount()) : 0);
        t.dug.push_back(static_cast<int>(map->GetRoomCount() + map->GetCavernCount()));
        t.lowered += t.dug.back() < t.named.back() ? 1 : 0;
        t.areas.push_back(shape.areas);
        t.width.push_back(shape.width);
        t.height.push_back(shape.height);
        t.longest.push_back(shape.LongestSide());
        if (shape.walk < 0) {
          ++t.noWalk;
        } else {
          t.walk.push_back(shape.walk);
          t.nearStairs += shape.walk <= kNear ? 1 : 0;
        }
      }
    }
    std::printf("\ndifficulty %d, %u seeds\n", difficulty, seeds);
    std::printf("%-6s %5s %4s %7s %5s %4s %9s %4s %4s %9s %6s\n", "level", "named", "dug", "lowered", "areas",
                "min", "grid", "side", "walk", "near<=3", "nowalk");
    Tally firstWorld;
    for (unsigned level = first; level <= last; ++level) {
      char label[16];
      std::snprintf(label, sizeof label, "%u", level);
      Print(label, perLevel[level]);
      if (level <= 10) firstWorld.Add(perLevel[level]);
    }
    if (!firstWorld.areas.empty()) Print("1-10", firstWorld);
  }
  return 0;
}
