/*
 * Wraps the C memory and string functions with guards for zero sizes and null text, and reduces
 * comparison results to -1, 0 or 1.
 */
#include "core/mvRuntime.h"

#include <cstdlib>
#include <cstring>

void* mvMalloc(size_t size) { return std::malloc(size); }

// A size of 0 is raised to one byte, so a shrink to nothing becomes an ordinary one-byte resize.
void* mvRealloc(void* p, size_t size) { return std::realloc(p, size ? size : 1); }

void mvFree(void* p) {
  if (p) std::free(p);
}

void* mvMemCopy(void* dst, const void* src, size_t n) {
  // With n of 0 memcpy is not called, so dst and src may then be null.
  if (n) std::memcpy(dst, src, n);
  return dst;
}

void* mvMemset(void* dst, int value, size_t n) {
  if (n) std::memset(dst, value, n);
  return dst;
}

int mvMemComp(const void* a, const void* b, size_t n) {
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) {
    // Bytes compare as unsigned, so 0x80 against 0x7F gives 1.
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return 0;
}

int mvStrlen(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int mvStrcmp(const char* a, const char* b) {
  const int r = std::strcmp(a, b);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
