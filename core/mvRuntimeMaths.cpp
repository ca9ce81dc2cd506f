#include <cmath>
#include <cstring>

#include "core/mvRuntime.h"

// ---- Maths ---------------------------------------------------------------------

double mvSIN(double x) { return std::sin(x); }
double mvCOS(double x) { return std::cos(x); }
double mvTAN(double x) { return std::tan(x); }
double mvASIN(double x) { return std::asin(x); }
double mvACOS(double x) { return std::acos(x); }
double mvATAN(double x) { return std::atan(x); }
double mvSQRT(double x) { return std::sqrt(x); }
double mvFabs(double x) { return std::fabs(x); }
double mvPow(double base, double exponent) { return std::pow(base, exponent); }
float mvPow(float base, float exponent) { return std::pow(base, exponent); }

uint32_t mvFloatToDWORD(float value) {
  static_assert(sizeof(float) == sizeof(uint32_t), "float must be 32 bits");
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// ---- Resolution ladder ---------------------------------------------------------

namespace {

struct Resolution {
  int width;
  int height;
};

constexpr Resolution kLadder[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
constexpr int kRungs = static_cast<int>(sizeof kLadder / sizeof kLadder[0]);

// The rung a size snaps to: by the height for landscape (and square) sizes,
// by the width for portrait ones; each threshold lies between two rungs.
int rungOf(int width, int height) {
  static const int kHeightLimits[] = {540, 684, 864, 1080};
  static const int kWidthLimits[] = {720, 912, 1152, 1440};
  const int* limits = width >= height ? kHeightLimits : kWidthLimits;
  const int size = width >= height ? height : width;
  for (int rung = 0; rung < kRungs - 1; ++rung) {
    if (size < limits[rung]) return rung;
  }
  return kRungs - 1;
}

void setRung(int rung, int& width, int& height) {
  width = kLadder[rung].width;
  height = kLadder[rung].height;
}

}  // namespace

void mvValidateRes(int& width, int& height) { setRung(rungOf(width, height), width, height); }

void mvIncrementRes(int& width, int& height) {
  const int rung = rungOf(width, height);
  setRung(rung + 1 < kRungs ? rung + 1 : rung, width, height);
}

void mvDecrementRes(int& width, int& height) {
  const int rung = rungOf(width, height);
  setRung(rung > 0 ? rung - 1 : 0, width, height);
}

// ---- Numbers --------------------------------------------------------------------

bool mvIsPowerOf2(unsigned int n) {
  // An odd value at the first test is no power of two: that includes 1.
  // 0 is refused first, as halving it never ends.
  if (n == 0 || n % 2 != 0) return false;
  while (n % 2 == 0) n /= 2;
  return n == 1;
}

unsigned int mvGetNextPrime(unsigned int n) {
  for (uint64_t m = n < 1 ? 1 : n; m <= UINT32_MAX; ++m) {
    bool divisible = false;
    for (uint64_t d = 2; d * d <= m; ++d) {
      if (m % d == 0) {
        divisible = true;
        break;
      }
    }
    if (!divisible) return static_cast<unsigned int>(m);
  }
  return 0;
}
