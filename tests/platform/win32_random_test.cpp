#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/win32_random.h"

TEST(Win32Random, FirstDrawsOfAFreshProcessUseSeedOne) {
  // A new process, so that no other test has drawn before.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool seedOne = w32rand() == 41 && w32rand() == 18467 && w32rand() == 6334;
        std::exit(seedOne ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Win32Random, SeedRestartsTheSequenceWithinFifteenBits) {
  w32srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(w32rand(), value);

  // seed 0: the first state is 2531011, whose bits 16..30 are 38.
  w32srand(0);
  EXPECT_EQ(w32rand(), 38);

  w32srand(0xDEADBEEF);
  int highest = 0;
  for (int i = 0; i < 100000; ++i) {
    const int value = w32rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, W32_RAND_MAX);
    highest = value > highest ? value : highest;
  }
  // The full 15-bit range is used, not a narrower one.
  EXPECT_GT(highest, 32000);
}
