// Time calls of the Win32 stand-in: tick count, performance counter, local
// time and sleeping. Everything runs on the monotonic clock except the local
// time, which comes from the C library's calendar clock.
#pragma once

#include "platform/win32/win32_types.h"

// Calendar date and time, field order and widths as on Windows.
struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;      // 1..12
  WORD wDayOfWeek;  // 0 = Sunday
  WORD wDay;        // 1..31
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};

// Milliseconds since the process started (wraps after 49.7 days like the
// original 32-bit count). Only differences are meaningful.
DWORD GetTickCount();
// The monotonic clock in nanoseconds; the frequency is therefore 10^9.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// The local calendar time of the machine.
void GetLocalTime(SYSTEMTIME* time);
// Suspends the calling thread for at least ms milliseconds.
void Sleep(DWORD ms);
