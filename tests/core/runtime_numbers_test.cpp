/*
 * Table-driven checks of the runtime's numeric helpers: snapping screen sizes onto a five-rung
 * resolution ladder and stepping along it, power-of-two and next-prime tests, float bit patterns,
 * maths forwards and the seeded random generator. Each table row holds an input and its expected
 * result, and the input is streamed into the failure message so that a failing row can be
 * identified.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/mvRuntime.h"

namespace {
// One row: the size passed in, and the size expected after the call has changed width and height
// in place.
struct ResCase {
  int width;
  int height;
  int expectedWidth;
  int expectedHeight;
};
}  // namespace

// The ladder is 640x480, 800x600, 1024x768, 1280x960 and 1600x1200. The rows show each dimension
// snapping to its nearest rung on its own, with halfway points rounding up (widths 720, 912, 1152,
// 1440; heights 540, 684, 864, 1080), and the lower of the two rungs winning: 1024x600 gives
// 1024x768 by width and 800x600 by height, so the result is 800x600. Zero and negative sizes land
// on the bottom rung.
TEST(RuntimeRes, ValidateSnapsOntoTheLadder) {
  const ResCase cases[] = {
      {1024, 600, 800, 600},    {1366, 768, 1024, 768},  {600, 1000, 640, 480},
      {1920, 1080, 1600, 1200}, {1280, 1079, 1280, 960}, {1280, 1080, 1600, 1200},
      {700, 539, 640, 480},     {700, 540, 800, 600},    {900, 683, 800, 600},
      {900, 684, 1024, 768},    {1000, 863, 1024, 768},  {1000, 864, 1280, 960},
      {1000, 1000, 1280, 960},  {719, 1000, 640, 480},   {720, 1000, 800, 600},
      {911, 1000, 800, 600},    {912, 1000, 1024, 768},  {1151, 2000, 1024, 768},
      {1152, 2000, 1280, 960},  {1439, 2000, 1280, 960}, {1440, 2000, 1600, 1200},
      {0, 0, 640, 480},         {-5, -10, 640, 480},     {640, 480, 640, 480},
      {1600, 1200, 1600, 1200},
  };
  for (const ResCase& c : cases) {
    int w = c.width;
    int h = c.height;
    mvValidateRes(w, h);
    EXPECT_EQ(w, c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(h, c.expectedHeight) << c.width << "x" << c.height;
  }
}

// Each call moves one rung and stops at the ends; an off-ladder size moves to the rung beside it,
// so 900x700 goes down to 800x600 and 1920x1080 goes up only as far as the top rung.
TEST(RuntimeRes, IncrementAndDecrementMoveOneRung) {
  const ResCase up[] = {
      {640, 480, 800, 600}, {800, 600, 1024, 768}, {1024, 768, 1280, 960},
      {1280, 960, 1600, 1200}, {1600, 1200, 1600, 1200}, {1920, 1080, 1600, 1200},
  };
  for (const ResCase& c : up) {
    int w = c.width;
    int h = c.height;
    mvIncrementRes(w, h);
    EXPECT_EQ(w, c.expectedWidth) << "up from " << c.width << "x" << c.height;
    EXPECT_EQ(h, c.expectedHeight) << "up from " << c.width << "x" << c.height;
  }
  const ResCase down[] = {
      {1600, 1200, 1280, 960}, {1280, 960, 1024, 768}, {900, 700, 800, 600},
      {800, 600, 640, 480},    {640, 480, 640, 480},   {320, 200, 640, 480},
  };
  for (const ResCase& c : down) {
    int w = c.width;
    int h = c.height;
    mvDecrementRes(w, h);
    EXPECT_EQ(w, c.expectedWidth) << "down from " << c.width << "x" << c.height;
    EXPECT_EQ(h, c.expectedHeight) << "down from " << c.width << "x" << c.height;
  }
}

// Zero and one both count as not powers of two; the top bit alone and UINT_MAX test the 32-bit
// limits.
TEST(RuntimeNumbers, PowerOfTwo) {
  struct Case {
    unsigned int n;
    bool power;
  };
  const Case cases[] = {{0, false},  {1, false},    {2, true},          {3, false},
                        {4, true},   {6, false},    {12, false},        {64, true},
                        {1024, true}, {1025, false}, {0x80000000u, true}, {UINT_MAX, false}};
  for (const Case& c : cases) EXPECT_EQ(mvIsPowerOf2(c.n), c.power) << c.n;
}

// The result is the smallest prime not below n, so a prime input returns itself; 0 and 1 both give
// 1.
TEST(RuntimeNumbers, NextPrime) {
  struct Case {
    unsigned int n;
    unsigned int prime;
  };
  const Case cases[] = {{0, 1},  {1, 1},   {2, 2},   {3, 3},    {4, 5},
                        {8, 11}, {14, 17}, {24, 29}, {97, 97},  {98, 101},
                        {4294967291u, 4294967291u},
                        // No prime above the largest 32-bit one fits.
                        {4294967292u, 0}, {UINT_MAX, 0}};
  for (const Case& c : cases) EXPECT_EQ(mvGetNextPrime(c.n), c.prime) << c.n;
}

// mvFloatToDWORD returns the IEEE 754 single-precision bits: 1.0f is a biased exponent of 127 with
// an empty mantissa, and -0.0f differs from 0.0f only in the sign bit.
TEST(RuntimeMaths, FloatBitsAndForwards) {
  EXPECT_EQ(mvFloatToDWORD(1.0f), 0x3F800000u);
  EXPECT_EQ(mvFloatToDWORD(-2.0f), 0xC0000000u);
  EXPECT_EQ(mvFloatToDWORD(0.0f), 0u);
  EXPECT_EQ(mvFloatToDWORD(-0.0f), 0x80000000u);
  EXPECT_EQ(mvPow(2.0f, 10.0f), 1024.0f);
  EXPECT_EQ(mvPow(3.0, 3.0), 27.0);
  EXPECT_DOUBLE_EQ(mvATAN(1.0) * 4.0, 3.14159265358979323846);
  EXPECT_DOUBLE_EQ(mvACOS(-1.0), 3.14159265358979323846);
  EXPECT_DOUBLE_EQ(mvSQRT(2.0) * mvSQRT(2.0), 2.0);
  EXPECT_EQ(mvFabs(-0.5), 0.5);
}

// Seed 1 must give the same linear congruential sequence that seedDrawing computes: 1 x 214013 +
// 2531011 = 2745024, and 2745024 >> 16 is 41. Reseeding with the same value must repeat the
// sequence.
TEST(RuntimeRandom, SeededSequenceIsTheClassicGenerator) {
  mvSeedRand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(mvRand(), value);

  mvSeedRand(20070305);
  int first[8];
  for (int& v : first) v = mvRand();
  mvSeedRand(20070305);
  for (int v : first) EXPECT_EQ(mvRand(), v);
}

namespace {
// A seed whose first draw is the given value.
unsigned int seedDrawing(int value) {
  // Brute-force search upward from seed 0, using the generator's step; the loop has no bound and
  // ends only when a seed is found.
  for (unsigned int seed = 0;; ++seed) {
    if (static_cast<int>(((seed * 214013u + 2531011u) >> 16) & 0x7FFFu) == value) return seed;
  }
}
}  // namespace

TEST(RuntimeRandom, RangeCoversBothEndsAndNeverLeavesIt) {
  mvSeedRand(1);
  // The first draw is 41: the range 0..32767 gives the draw itself.
  EXPECT_FLOAT_EQ(mvRandRangeF(0.0f, 32767.0f), 41.0f);

  // Draw 0 must map exactly to the low end and draw 32767 exactly to the high end, so the range is
  // closed at both ends.
  mvSeedRand(seedDrawing(0));
  EXPECT_EQ(mvRandRangeF(2.0f, 4.0f), 2.0f);
  mvSeedRand(seedDrawing(32767));
  EXPECT_EQ(mvRandRangeF(2.0f, 4.0f), 4.0f);

  // Many draws over two ranges check that rounding puts no value outside either bound.
  mvSeedRand(12345);
  for (int i = 0; i < 20000; ++i) {
    const float value = mvRandRangeF(2.0f, 4.0f);
    ASSERT_GE(value, 2.0f);
    ASSERT_LE(value, 4.0f);
  }
  for (int i = 0; i < 20000; ++i) {
    const float value = mvRandRangeF(16.0f, 64.0f);
    ASSERT_GE(value, 16.0f);
    ASSERT_LE(value, 64.0f);
  }
}
