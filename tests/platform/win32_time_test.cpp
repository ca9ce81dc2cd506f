/*
 * Checks the FILETIME and clock shims against fixed and live values. FileTimeToSystemTime is fed
 * tick counts with known calendar dates and must refuse an out-of-range count or a null input.
 * GetLocalTime is bracketed by two std::time readings and rebuilt through std::mktime. The
 * performance counter must run at a billion counts per second, and both it and GetTickCount must
 * advance across a 20 ms Sleep.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/win32/win32_find.h"
#include "platform/win32/win32_time.h"

namespace {
FILETIME fileTimeOf(uint64_t ticks) {
  // Splits the 64-bit count into its low and high 32-bit halves, in the order FILETIME declares
  // them, so 0x100000002 gives low 2 and high 1.
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}
}  // namespace

TEST(Win32Time, FileTimeConvertsToCalendarFields) {
  struct Case {
    uint64_t ticks;
    SYSTEMTIME expected;
  };
  // Expected values follow SYSTEMTIME's field order: year, month, day of week (0 is Sunday), day,
  // hour, minute, second, milliseconds.
  const Case cases[] = {
      // 1 January 1601, the origin (a Monday).
      {0ULL, {1601, 1, 1, 1, 0, 0, 0, 0}},
      // 1 January 1970, a Thursday.
      {116444736000000000ULL, {1970, 1, 4, 1, 0, 0, 0, 0}},
      // 5 March 2007 14:07:09.250, a Monday.
      {128175772292500000ULL, {2007, 3, 1, 5, 14, 7, 9, 250}},
  };
  for (const Case& c : cases) {
    const FILETIME ft = fileTimeOf(c.ticks);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st)) << c.ticks;
    EXPECT_EQ(st.wYear, c.expected.wYear) << c.ticks;
    EXPECT_EQ(st.wMonth, c.expected.wMonth) << c.ticks;
    EXPECT_EQ(st.wDayOfWeek, c.expected.wDayOfWeek) << c.ticks;
    EXPECT_EQ(st.wDay, c.expected.wDay) << c.ticks;
    EXPECT_EQ(st.wHour, c.expected.wHour) << c.ticks;
    EXPECT_EQ(st.wMinute, c.expected.wMinute) << c.ticks;
    EXPECT_EQ(st.wSecond, c.expected.wSecond) << c.ticks;
    EXPECT_EQ(st.wMilliseconds, c.expected.wMilliseconds) << c.ticks;
  }
  const FILETIME outOfRange = fileTimeOf(0x8000000000000000ULL);
  SYSTEMTIME st{};
  EXPECT_FALSE(FileTimeToSystemTime(&outOfRange, &st));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

TEST(Win32Time, LocalTimeIsTheCalendarClock) {
  const time_t before = std::time(nullptr);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const time_t after = std::time(nullptr);
  ASSERT_GE(now.wMonth, 1);
  ASSERT_LE(now.wMonth, 12);
  EXPECT_LT(now.wMilliseconds, 1000);
  tm calendar{};
  calendar.tm_year = now.wYear - 1900;
  calendar.tm_mon = now.wMonth - 1;
  calendar.tm_mday = now.wDay;
  calendar.tm_hour = now.wHour;
  calendar.tm_min = now.wMinute;
  calendar.tm_sec = now.wSecond;
  // A value of -1 lets mktime decide daylight saving itself; mktime also fills tm_wday, which the
  // last check compares with wDayOfWeek.
  calendar.tm_isdst = -1;
  const time_t stamp = std::mktime(&calendar);
  // Milliseconds are dropped, so the stamp is truncated to the second just as std::time truncates,
  // which keeps it between the two readings.
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  EXPECT_EQ(now.wDayOfWeek, calendar.tm_wday);
}

TEST(Win32Time, TickCountAndCounterMoveOnAcrossASleep) {
  LARGE_INTEGER frequency{};
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 1000000000LL);

  LARGE_INTEGER first{};
  LARGE_INTEGER second{};
  const DWORD ticksBefore = GetTickCount();
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  Sleep(20);
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  const DWORD ticksAfter = GetTickCount();
  EXPECT_GT(second.QuadPart, first.QuadPart);
  EXPECT_GT(ticksAfter, ticksBefore);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}
