#include <cstdio>

#include "core/mvRuntime.h"
#include "platform/win32/win32_random.h"

// ---- Time ------------------------------------------------------------------------

float mvGetSystemTime() {
  // The tick count runs from the start of the process, so a float keeps
  // millisecond steps for hours (a count from system start would not).
  return static_cast<float>(GetTickCount()) * 0.001f;
}

void mvQueryPerformanceCounter(int64_t* out) {
  if (!out) return;
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  *out = count.QuadPart;
}

SYSTEMTIME mvGetLocalTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now;
}

void mvFormatTimeString(const SYSTEMTIME& time, char* out) {
  if (!out) return;
  // Six fields of at most five digits and "_" fit into 32 characters.
  std::snprintf(out, 32, "%u%u%u_%u%u%u", static_cast<unsigned>(time.wDay),
                static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wYear),
                static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute),
                static_cast<unsigned>(time.wSecond));
}

void mvGetLocalTimeString(char* out) { mvFormatTimeString(mvGetLocalTime(), out); }

// ---- Random ----------------------------------------------------------------------

void mvSeedRand(unsigned int seed) { w32srand(seed); }

int mvRand() { return w32rand(); }

float mvRandRangeF(float lo, float hi) {
  const float t = static_cast<float>(mvRand() / 32767.0);
  const float value = lo + (hi - lo) * t;
  // Rounding of hi - lo must not carry the result past either end.
  const float low = lo < hi ? lo : hi;
  const float high = lo < hi ? hi : lo;
  return value < low ? low : (value > high ? high : value);
}
