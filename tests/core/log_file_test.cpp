/*
 * Checks the global log GLog and the free mvLog functions that write to it. Each test starts with
 * the log open in a temporary working folder, holding the banner line and an empty line. LogText
 * returns the whole file, while LogLines returns only the lines written after that banner. The
 * tests cover line format, the 1023-character cut, the GIsDebug switch, writes while closed, and
 * how Init and Open behave on restart, null or unwritable paths.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "containers/ReadOnlyAccess.h"
#include "containers/TempLogFixture.h"
#include "core/MvLogFile.h"
#include "core/mvLog.h"
#include "core/mvRuntime.h"
#include "platform/win32/win32_log.h"

namespace {

class LogTest : public TempLogFixture {};

TEST_F(LogTest, InitWritesTheBannerAndAnEmptyLine) {
  EXPECT_TRUE(GLog.IsValid());
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\n");
}

// Each write adds only its text and one newline, so an empty line is a lone newline. GLog methods
// and the mvLog functions reach the same file.
TEST_F(LogTest, LinesAreTheTextAndANewlineOnly) {
  EXPECT_TRUE(GLog.WriteLine("ENGINE: Loading"));
  EXPECT_TRUE(GLog.printf("WARNING: %s %i/%i", "bounds", 5, 3));
  EXPECT_TRUE(mvLogPrintf("SUCCESS: %d", 1));
  EXPECT_TRUE(mvLogWriteLine(""));
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\nENGINE: Loading\nWARNING: bounds 5/3\nSUCCESS: 1\n\n");
}

// w32Log formats like printf and its line lands in the open global log.
TEST_F(LogTest, PlatformLayerLinesReachTheOpenLog) {
  w32Log("WARNING: dialog %i cancelled", 7);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"WARNING: dialog 7 cancelled"});
}

// Text past 1023 characters is dropped: 2000 'a's leave 1023, while 1022 'b's plus '!' make
// exactly 1023 and survive whole.
TEST_F(LogTest, PrintfCutsAt1023Characters) {
  const std::string text(2000, 'a');
  EXPECT_TRUE(GLog.printf("%s", text.c_str()));
  EXPECT_TRUE(GLog.printf("%s!", std::string(1022, 'b').c_str()));
  const std::vector<std::string> expected = {std::string(1023, 'a'), std::string(1022, 'b') + "!"};
  EXPECT_EQ(LogLines(), expected);
}

// While GIsDebug is false, the debug writers return false and write nothing. The same calls
// succeed once it is true.
TEST_F(LogTest, DebugWritersNeedTheDebugSwitch) {
  GIsDebug = false;
  EXPECT_FALSE(GLog.DebugPrintf("DEBUG: %i", 1));
  EXPECT_FALSE(GLog.DebugWriteLine("DEBUG: line"));
  EXPECT_FALSE(mvLogDebugPrintf("DEBUG: %i", 2));
  EXPECT_TRUE(LogLines().empty());
  GIsDebug = true;
  EXPECT_TRUE(GLog.DebugPrintf("DEBUG: %i", 3));
  EXPECT_TRUE(GLog.DebugWriteLine("DEBUG: line"));
  EXPECT_TRUE(mvLogDebugPrintf("DEBUG: %i", 4));
  const std::vector<std::string> expected = {"DEBUG: 3", "DEBUG: line", "DEBUG: 4"};
  EXPECT_EQ(LogLines(), expected);
}

// After Close every writer returns false, debug ones included, and the file keeps only the banner.
TEST_F(LogTest, NothingIsWrittenWhileClosed) {
  GLog.Close();
  GIsDebug = true;
  EXPECT_FALSE(GLog.WriteLine("lost"));
  EXPECT_FALSE(GLog.printf("lost %d", 1));
  EXPECT_FALSE(GLog.DebugPrintf("lost"));
  EXPECT_FALSE(GLog.DebugWriteLine("lost"));
  EXPECT_FALSE(mvLogPrintf("lost"));
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\n");
}

// Init starts the file over with just the banner, whether the log was closed or still open.
TEST_F(LogTest, ASecondStartReplacesTheFile) {
  GLog.WriteLine("from the first start");
  GLog.Close();
  ASSERT_TRUE(GLog.Init());
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\n");
  // Init on an open log reopens it too.
  GLog.WriteLine("again");
  ASSERT_TRUE(GLog.Init());
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\n");
}

// A null path fails and leaves the log invalid, but the same object can still open a real path.
// GetFullPath joins that path to the working folder with a backslash.
TEST_F(LogTest, OpenRefusesANullPath) {
  MvLogFile log;
  EXPECT_FALSE(log.Open(nullptr, 0x1000010));
  EXPECT_FALSE(log.IsValid());
  ASSERT_TRUE(log.Open("other.txt", 0x1000010));
  EXPECT_TRUE(log.printf("%s", "x"));
  EXPECT_EQ(std::string(log.GetFullPath()), folder + "\\other.txt");
}

// The folder and the old log are made read-only so that Init can neither create nor replace the
// file. The failed Init leaves the log closed and the earlier file with its banner.
TEST_F(LogTest, InitFailsWhenTheLogCannotBeCreated) {
  GLog.Close();
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ASSERT_EQ(chmod((folder + "/log.txt").c_str(), 0444), 0);
  {
    ScopedUnprivilegedFiles unprivileged;
    EXPECT_FALSE(GLog.Init());
  }
  EXPECT_FALSE(GLog.IsValid());
  EXPECT_FALSE(GLog.WriteLine("lost"));
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(LogText(), "Morvane Technology Application\n\n");
}

}  // namespace
