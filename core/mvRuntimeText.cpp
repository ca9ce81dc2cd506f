/*
 * Provides the runtime's text helpers. Some are thin forwards to the C library for search,
 * tokenising, concatenation and sorting. Others are bounded appending, integer-to-text conversion,
 * stripping, formatting and number parsing. The bounded helpers return early on null pointers and
 * zero sizes, and they leave a terminated buffer. The parsers check by hand that a number is
 * present before converting, and they leave out untouched when it is not.
 */
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mvRuntime.h"

const char* mvStrstr(const char* text, const char* find) { return std::strstr(text, find); }

char* mvStrstr(char* text, const char* find) { return std::strstr(text, find); }

char* mvStrtok(char* text, const char* delimiters) {
  // The runtime keeps the rest of the text between calls; per thread here,
  // so two threads never walk each other's text.
  thread_local char* rest = nullptr;
  // strtok_r keeps the position in rest, so a call with null text continues the text last given on
  // the same thread.
  return strtok_r(text, delimiters, &rest);
}

char* mvItoA(int value, char* buffer, int radix) {
  if (!buffer) return buffer;
  if (radix < 2 || radix > 36) {
    buffer[0] = '\0';
    return buffer;
  }
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const bool negative = radix == 10 && value < 0;
  // The magnitude as unsigned, so that the smallest int needs no negation.
  uint32_t rest = static_cast<uint32_t>(value);
  // Unsigned negation gives the right magnitude even for INT_MIN: 0x80000000 stays 2147483648.
  if (negative) rest = 0u - rest;
  // Radix 2 of a 32-bit pattern needs at most 32 digits, so 33 is enough.
  char reversed[33];
  int n = 0;
  do {
    // Digits come out least significant first, so 26 in radix 16 gives 'a' then '1'; the loop
    // below writes them back as "1a". The do-while gives "0" for 0.
    reversed[n++] = kDigits[rest % static_cast<uint32_t>(radix)];
    rest /= static_cast<uint32_t>(radix);
  } while (rest);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n) *out++ = reversed[--n];
  *out = '\0';
  return buffer;
}

char* mvStrcat(char* dst, const char* src) { return std::strcat(dst, src); }

char* mvStrcatN(char* dst, size_t dstSize, const char* src) {
  if (!dst || dstSize == 0) return dst;
  // The length is bounded by dstSize, so an unterminated dst is never read past its end.
  size_t used = strnlen(dst, dstSize);
  if (used == dstSize) {
    // No terminator inside the buffer: end it there and append nothing.
    dst[dstSize - 1] = '\0';
    return dst;
  }
  if (!src) return dst;
  // One byte is kept for the terminator; with dstSize 8 and 3 bytes used, room is 4.
  const size_t room = dstSize - 1 - used;
  const size_t n = strnlen(src, room);
  std::memcpy(dst + used, src, n);
  dst[used + n] = '\0';
  return dst;
}

void mvStrStrip(char* text, char c) {
  if (!text || c == '\0') return;
  char* out = text;
  for (const char* in = text; *in; ++in) {
    // out never runs ahead of in, so each kept character overwrites one that has already been
    // read.
    if (*in != c) *out++ = *in;
  }
  *out = '\0';
}

void mvVARARGS(char* buffer, int size, const char* format, ...) {
  if (!buffer || size <= 0) return;
  if (!format) {
    buffer[0] = '\0';
    return;
  }
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
  va_end(args);
  // vsnprintf terminates; an encoding error leaves the empty text.
  if (n < 0) buffer[0] = '\0';
}

void mvQSort(void* base, size_t count, size_t elementSize,
             int (*compare)(const void*, const void*)) {
  // Fewer than two elements need no sorting; a null argument returns without touching anything.
  if (!base || count < 2 || elementSize == 0 || !compare) return;
  std::qsort(base, count, elementSize, compare);
}

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
}  // namespace

bool mvParseInt(const char* text, int& out) {
  if (!text) return false;
  const char* at = text;
  while (IsBlank(*at)) ++at;
  if (*at == '+' || *at == '-') ++at;
  // The first digit is checked by hand because strtoll gives 0 both for "0" and for no number at
  // all.
  if (*at < '0' || *at > '9') return false;
  const long long value = std::strtoll(text, nullptr, 10);
  // strtoll reads from the start of text again; its result is clamped to int, so "3000000000"
  // gives INT_MAX.
  out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
  return true;
}

bool mvParseFloat(const char* text, float& out) {
  if (!text) return false;
  while (IsBlank(*text)) ++text;
  // from_chars accepts a leading '-' but not '+', so a '+' is skipped here and a doubled sign such
  // as "+-5" is refused.
  if (*text == '+') {
    ++text;
    if (*text == '-') return false;
  }
  float value = 0.0f;
  const std::from_chars_result result = std::from_chars(text, text + std::strlen(text), value);
  // from_chars ignores the locale and reports an out-of-range value as an error; isfinite also
  // refuses the infinities and NaN, which from_chars accepts as text.
  if (result.ec != std::errc() || !std::isfinite(value)) return false;
  out = value;
  return true;
}
