#include "platform/win32/win32_time.h"

#include <cerrno>
#include <ctime>

namespace {

int64_t monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The moment the stand-in was loaded, which is the start of the process for
// every program that links it. A function-local static keeps the value safe
// from initialisation order; the namespace-scope reference takes it at load.
int64_t processStartNanoseconds() {
  static const int64_t start = monotonicNanoseconds();
  return start;
}
const int64_t gTakeStartAtLoad = processStartNanoseconds();

}  // namespace

DWORD GetTickCount() {
  const int64_t elapsed = monotonicNanoseconds() - processStartNanoseconds();
  // The 32-bit count wraps as on Windows.
  return static_cast<DWORD>(static_cast<uint64_t>(elapsed / 1000000));
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  count->QuadPart = monotonicNanoseconds();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = 1000000000LL;
  return TRUE;
}

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t seconds = now.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // A leap second reads as second 59, as Windows never reports 60.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void Sleep(DWORD ms) {
  timespec remaining{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal interrupts nanosleep; sleep on for the rest of the time.
  while (nanosleep(&remaining, &remaining) == -1 && errno == EINTR) {
  }
}
