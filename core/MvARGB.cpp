#include "core/MvARGB.h"

#include "containers/mvValue.h"
#include "core/MvBin.h"

namespace {

int32_t saturatedSum(int32_t x, int32_t y) {
  // Summed in 64 bits: unclamped channels may be anywhere in the int range.
  return static_cast<int32_t>(mvClamp<int64_t>(static_cast<int64_t>(x) + y, 0, 255));
}

int32_t scaledChannel(int32_t channel, float factor) {
  // Clamped as a float before the conversion, so any factor (huge, or not
  // a number, which counts as 0) gives a defined result.
  const float v = static_cast<float>(channel) * factor;
  if (!(v > 0.0f)) return 0;
  if (v > 255.0f) return 255;
  return static_cast<int32_t>(v);
}

}  // namespace

MvARGB::MvARGB() : a(255), r(0), g(0), b(0) {}

MvARGB::MvARGB(int a_, int r_, int g_, int b_) : a(a_), r(r_), g(g_), b(b_) {}

MvARGB::MvARGB(uint32_t packed)
    : a(static_cast<int32_t>((packed >> 24) & 0xFFu)),
      r(static_cast<int32_t>((packed >> 16) & 0xFFu)),
      g(static_cast<int32_t>((packed >> 8) & 0xFFu)),
      b(static_cast<int32_t>(packed & 0xFFu)) {}

MvARGB::~MvARGB() = default;

uint32_t MvARGB::GetDWORD() const {
  return (static_cast<uint32_t>(a) & 0xFFu) << 24 | (static_cast<uint32_t>(r) & 0xFFu) << 16 |
         (static_cast<uint32_t>(g) & 0xFFu) << 8 | (static_cast<uint32_t>(b) & 0xFFu);
}

MvARGB MvARGB::operator+(const MvARGB& other) const {
  return MvARGB(saturatedSum(a, other.a), saturatedSum(r, other.r), saturatedSum(g, other.g),
                saturatedSum(b, other.b));
}

MvARGB MvARGB::operator*(float factor) const {
  return MvARGB(scaledChannel(a, factor), scaledChannel(r, factor), scaledChannel(g, factor),
                scaledChannel(b, factor));
}

MvBin& operator<<(MvBin& bin, MvARGB& colour) {
  return bin << colour.a << colour.r << colour.g << colour.b;
}
