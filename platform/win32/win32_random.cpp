#include "platform/win32/win32_random.h"

#include <atomic>
#include <cstdint>

namespace {
// One process-wide sequence. Atomic so that a draw from a second thread can
// never tear the state; the order of draws is the callers' business.
std::atomic<uint32_t> gSeed{1u};
}  // namespace

int w32rand() {
  uint32_t seed = gSeed.load(std::memory_order_relaxed);
  uint32_t next = 0;
  do {
    next = seed * 214013u + 2531011u;
  } while (!gSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
  return static_cast<int>((next >> 16) & 0x7FFFu);
}

void w32srand(unsigned int seed) { gSeed.store(seed, std::memory_order_relaxed); }
