/*
 * Checks the time helpers: the compact text form of a SYSTEMTIME, the local-time text, and that
 * the system clock and the performance counter move forward. The text is day, month and year, then
 * an underscore, then hour, minute and second, each in plain decimal without zero padding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/mvRuntime.h"

namespace {
// Builds a SYSTEMTIME with the weekday and milliseconds left at zero, since the expected texts
// contain neither.
SYSTEMTIME timeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

std::string formatted(const SYSTEMTIME& t) {
  char out[32];
  mvFormatTimeString(t, out);
  return out;
}
}  // namespace

TEST(RuntimeTime, TimeStringIsUnpaddedDecimalsWithoutSeparators) {
  EXPECT_EQ(formatted(timeOf(2007, 3, 5, 14, 7, 9)), "532007_1479");
  EXPECT_EQ(formatted(timeOf(2010, 1, 1, 0, 0, 0)), "112010_000");
  EXPECT_EQ(formatted(timeOf(1999, 12, 31, 23, 59, 59)), "31121999_235959");

  // The widest record still fits 32 characters with its terminator.
  char out[40];
  std::memset(out, '#', sizeof out);
  // Five-digit fields give 15 characters on each side of the underscore, 31 in all, so the
  // terminator lands at index 31 and every byte from index 32 onward must stay '#'.
  mvFormatTimeString(timeOf(65535, 65535, 65535, 65535, 65535, 65535), out);
  EXPECT_STREQ(out, "655356553565535_655356553565535");
  for (size_t i = 32; i < sizeof out; ++i) EXPECT_EQ(out[i], '#');
}

TEST(RuntimeTime, LocalTimeStringIsTheCurrentLocalTime) {
  const SYSTEMTIME before = mvGetLocalTime();
  char out[32];
  mvGetLocalTimeString(out);
  const SYSTEMTIME after = mvGetLocalTime();
  const std::string text = out;
  // The second may change between the calls.
  EXPECT_TRUE(text == formatted(before) || text == formatted(after)) << text;
}

TEST(RuntimeTime, SystemTimeAndCounterAdvanceAcrossASleep) {
  const float start = mvGetSystemTime();
  int64_t counterStart = 0;
  mvQueryPerformanceCounter(&counterStart);
  // A 20 ms sleep gives both clocks time to advance between the two readings.
  Sleep(20);
  int64_t counterEnd = 0;
  mvQueryPerformanceCounter(&counterEnd);
  const float end = mvGetSystemTime();
  EXPECT_GT(end, start);
  EXPECT_GT(counterEnd, counterStart);
  EXPECT_GE(start, 0.0f);
}
