// A colour of four int channels with saturating arithmetic; packs to the
// 32-bit 0xAARRGGBB form used by vertices and render states.
#pragma once

#include <cstdint>

class MvBin;

class MvARGB {
 public:
  // Opaque black.
  MvARGB();
  // The four values as given, not clamped.
  MvARGB(int a, int r, int g, int b);
  // a from bits 24-31, r 16-23, g 8-15, b 0-7.
  MvARGB(uint32_t packed);
  MvARGB(const MvARGB& other) = default;
  MvARGB& operator=(const MvARGB& other) = default;
  virtual ~MvARGB();

  // Each channel masked to 8 bits: 0xAARRGGBB.
  uint32_t GetDWORD() const;
  // Channel sums clamped to 0..255.
  MvARGB operator+(const MvARGB& other) const;
  // Channels scaled, clamped to 0..255 and truncated toward zero.
  MvARGB operator*(float factor) const;

  int32_t a;
  int32_t r;
  int32_t g;
  int32_t b;
};

// Archive form: a, r, g, b as four 32-bit integers, in either direction.
MvBin& operator<<(MvBin& bin, MvARGB& colour);
