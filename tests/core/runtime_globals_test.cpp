/*
 * Checks the runtime globals' starting values: flags false, the instance pointer null and the
 * timing values zero.
 */
#include <gtest/gtest.h>

#include "core/mvRuntime.h"

TEST(RuntimeGlobals, StartWithTheirInitialValues) {
  EXPECT_EQ(GEngineVer, 269u);
  EXPECT_FALSE(GExit);
  EXPECT_EQ(GInstance, nullptr);
  EXPECT_FALSE(GIsDebug);
  EXPECT_FALSE(GIsPerformance);
  EXPECT_FALSE(GRunningNT);
  EXPECT_FALSE(GUnicodeDefined);
  EXPECT_FALSE(gIsTestHarness);
  EXPECT_EQ(GFreq, 0.0);
  EXPECT_EQ(Gi64Start, 0);
  EXPECT_EQ(Gi64End, 0);
  EXPECT_EQ(GdDiff, 0.0);
}
