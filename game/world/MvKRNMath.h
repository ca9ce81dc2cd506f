// Number helpers shared by the game framework.
//
// Converting a float that is out of the int range (or not a number) to int
// is undefined in C++. Every truncation of a value that data, saves or
// effects can make arbitrarily large goes through mvKRNTruncToInt, which
// truncates toward zero like a plain cast for every value that fits.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero, clamped to the int32 range; NaN gives nanValue.
inline int32_t mvKRNTruncToInt(float value, int32_t nanValue = 0) {
  if (std::isnan(value)) return nanValue;
  // 2147483648.0f is the first float above INT32_MAX; -2147483648.0f fits.
  if (value >= 2147483648.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
