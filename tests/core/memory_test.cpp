/*
 * Checks that mvMemComp compares the first count bytes as unsigned and answers 1, -1 or 0 by the
 * first byte that differs.
 */
#include <gtest/gtest.h>

#include "core/mvRuntime.h"

TEST(Memory, CompareIsUnsignedByFirstDifferingByte) {
  const unsigned char a[] = {1, 0x80, 3};
  const unsigned char b[] = {1, 0x01, 9};
  EXPECT_EQ(mvMemComp(a, b, 3), 1);  // 0x80 > 0x01 as unsigned
  EXPECT_EQ(mvMemComp(b, a, 3), -1);
  EXPECT_EQ(mvMemComp(a, a, 3), 0);
  EXPECT_EQ(mvMemComp(a, b, 1), 0);
}
