// The digests of the levels of the default media (see
// tests/support/LevelDigest.h): for every difficulty, games on many seeds
// from level 1 down to the last level asked for, each level digested as the
// player meets it. Two builds that print the same digests generate the same
// levels, objects and random-number sequence for the same seeds. Not a
// timing: any build will do.
//
//   bench_level_digest [seeds [first level [last level [-v]]]]   (20, 1, 80)
//
// Prints one digest per difficulty and one of everything; with -v also one
// line per level (difficulty, seed, level, digest), to find the first level
// on which two builds part.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ContentBenchWorld.h"
#include "support/LevelDigest.h"

int main(int argc, char** argv) {
  const unsigned seeds = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 20u;
  const unsigned first = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u;
  const unsigned last = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 80u;
  const bool verbose = argc > 4 && std::strcmp(argv[4], "-v") == 0;
  if (seeds < 1 || first < 1 || last < first) {
    std::fprintf(stderr, "usage: %s [seeds [first level [last level [-v]]]]\n", argv[0]);
    return 2;
  }
  const std::string scratch = "/tmp/mv_level_digest_" + std::to_string(getpid()) + ".sav";
  contentbench::World world;
  mvtest::Fnv64 all;
  for (int difficulty = 0; difficulty <= 3; ++difficulty) {
    mvtest::Fnv64 perDifficulty;
    for (unsigned run = 0; run < seeds; ++run) {
      if (!world.NewGame(difficulty, run)) {
        std::fprintf(stderr, "the generator map could not be created\n");
        return 1;
      }
      for (unsigned level = first; level <= last; ++level) {
        if (level > 1) world.ChangeTo(level, run);
        const uint64_t digest = mvtest::DigestLevel(*world.Map(), scratch);
        perDifficulty.Value(digest);
        if (verbose) {
          std::printf("%d %u %u %016llx\n", difficulty, run, level, static_cast<unsigned long long>(digest));
        }
      }
    }
    std::printf("difficulty %d, %u seeds, levels %u-%u: %016llx\n", difficulty, seeds, first, last,
                static_cast<unsigned long long>(perDifficulty.Get()));
    all.Value(perDifficulty.Get());
  }
  std::printf("all: %016llx\n", static_cast<unsigned long long>(all.Get()));
  std::remove(scratch.c_str());
  return 0;
}
