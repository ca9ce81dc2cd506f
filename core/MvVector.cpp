/*
 * Implements the vector, 3 x 3 matrix and frame arithmetic of the runtime. Vectors act as row
 * vectors: v * m sums the rows of m weighted by v's components. A matrix built from three axes
 * therefore maps unit x, y and z onto those axes, and matrix products compose in the order vectors
 * pass through them. Frames (MvCoords) multiply through matrices built from their axes, and the
 * archive forms write components in member order.
 */
#include "core/MvVector.h"

#include <cmath>

#include "core/MvBin.h"
#include "core/MvLogFile.h"
#include "core/mvRuntime.h"

namespace {
const float kVectorTolerance = 0.001f;
}

// ---- MvVector ------------------------------------------------------------

float MvVector::Size() const {
  // Squares are summed in double, so large components lose less precision before the root.
  const double squares =
      static_cast<double>(x) * x + static_cast<double>(y) * y + static_cast<double>(z) * z;
  return static_cast<float>(mvSQRT(squares));
}

MvVector MvVector::Unit() const {
  const float size = Size();
  if (size == 0.0f) {
    // A zero vector has no direction and stays zero instead of dividing by 0.
    return MvVector();
  }
  return *this * (1.0f / size);
}

// Changes the vector in place and returns a copy of the result.
MvVector MvVector::Normalise() {
  const float size = Size();
  if (size != 0.0f) {
    *this *= 1.0f / size;
  }
  return *this;
}

float MvVector::operator|(const MvVector& b) const {
  return x * b.x + y * b.y + z * b.z;
}

MvVector MvVector::operator^(const MvVector& b) const {
  // Right-handed cross product: (1, 0, 0) ^ (0, 1, 0) gives (0, 0, 1).
  return MvVector(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
}

MvVector MvVector::operator+(const MvVector& b) const {
  return MvVector(x + b.x, y + b.y, z + b.z);
}

MvVector MvVector::operator-(const MvVector& b) const {
  return MvVector(x - b.x, y - b.y, z - b.z);
}

// Component by component; this is neither a dot nor a cross product.
MvVector MvVector::operator*(const MvVector& b) const {
  return MvVector(x * b.x, y * b.y, z * b.z);
}

MvVector MvVector::operator*(float s) const {
  return MvVector(x * s, y * s, z * s);
}

MvVector MvVector::operator*(const MvMatrix3& m) const {
  return MvVector(x * m.m[0] + y * m.m[3] + z * m.m[6],
                  x * m.m[1] + y * m.m[4] + z * m.m[7],
                  x * m.m[2] + y * m.m[5] + z * m.m[8]);
}

MvVector MvVector::operator+=(const MvVector& b) {
  *this = *this + b;
  return *this;
}

MvVector MvVector::operator-=(const MvVector& b) {
  *this = *this - b;
  return *this;
}

MvVector MvVector::operator*=(const MvVector& b) {
  *this = *this * b;
  return *this;
}

MvVector MvVector::operator*=(float s) {
  *this = *this * s;
  return *this;
}

MvVector MvVector::operator*=(const MvMatrix3& m) {
  *this = *this * m;
  return *this;
}

bool MvVector::operator==(const MvVector& b) const {
  // Each component may differ by less than 0.001, so equality is not transitive: 0 and 0.0008
  // compare equal, as do 0.0008 and 0.0016, but 0 and 0.0016 do not.
  return std::fabs(x - b.x) < kVectorTolerance && std::fabs(y - b.y) < kVectorTolerance &&
         std::fabs(z - b.z) < kVectorTolerance;
}

bool MvVector::operator!=(const MvVector& b) const {
  return !(*this == b);
}

void MvVector::AxisAngleRotation(const MvVector& axis, double angle) {
  const double cs = mvCOS(angle);
  const double sn = mvSIN(angle);
  const double k = 1.0 - cs;
  const double a = axis.x;
  const double b = axis.y;
  const double c = axis.z;

  // The rotation matrix for an axis of unit length, arranged for row-vector use. Example: axis (0,
  // 0, 1) with cosine 0 and sine 1 gives m[1] = 1 and m[3] = -1, which turns (1, 0, 0) into (0, 1,
  // 0).
  MvMatrix3 rotation;
  rotation.m[0] = static_cast<float>(cs + a * a * k);
  rotation.m[1] = static_cast<float>(a * b * k + c * sn);
  rotation.m[2] = static_cast<float>(a * c * k - b * sn);
  rotation.m[3] = static_cast<float>(a * b * k - c * sn);
  rotation.m[4] = static_cast<float>(cs + b * b * k);
  rotation.m[5] = static_cast<float>(b * c * k + a * sn);
  rotation.m[6] = static_cast<float>(a * c * k + b * sn);
  rotation.m[7] = static_cast<float>(b * c * k - a * sn);
  rotation.m[8] = static_cast<float>(cs + c * c * k);
  *this *= rotation;
}

bool MvVector::Intersects(const MvVector& point, float radius) const {
  const float n = point.Size();
  // The origin lies on every line through it; this also avoids dividing by 0.
  if (n == 0.0f) {
    return true;
  }
  // The cosine of the angle between point and this vector's line through the origin. Example: this
  // (1, 0, 0) and point (3, 4, 0) give n = 5, cosine 0.6 and distance 5 x 0.8 = 4. A zero vector
  // here gives cosine 0 and distance n.
  double cosine = static_cast<double>(point | Unit()) / n;
  // Rounding can carry the cosine of a point on the line just past 1, where
  // the arc cosine is undefined.
  if (cosine > 1.0) {
    cosine = 1.0;
  } else if (cosine < -1.0) {
    cosine = -1.0;
  }
  const double distance = n * mvSIN(mvACOS(cosine));
  return distance <= radius;
}

int GVecByZ(const MvVector* a, const MvVector* b) {
  // Orders ascending by z for qsort; equal z compares as 0.
  if (a->z > b->z) {
    return 1;
  }
  if (a->z == b->z) {
    return 0;
  }
  return -1;
}

int GVecByZQSort(const void* a, const void* b) {
  return GVecByZ(static_cast<const MvVector*>(a), static_cast<const MvVector*>(b));
}

// ---- MvMatrix3 -----------------------------------------------------------

MvMatrix3::MvMatrix3() : m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

MvMatrix3::MvMatrix3(float value) : m{value, value, value, value, value, value, value, value, value} {}

MvMatrix3::MvMatrix3(const MvVector& xAxis, const MvVector& yAxis, const MvVector& zAxis)
    : m{xAxis.x, xAxis.y, xAxis.z, yAxis.x, yAxis.y, yAxis.z, zAxis.x, zAxis.y, zAxis.z} {}

int MvMatrix3::CheckedIndex(int i) {
  if (i < 0 || i > 8) {
    GLog.DebugPrintf("MvMatrix3::operator[] accessed invalid element idx %i", i);
    // An index outside 0..8 falls back to element 0 after a debug-only log line, so a bad index
    // reads or writes m[0].
    return 0;
  }
  return i;
}

float& MvMatrix3::operator[](int i) {
  return m[CheckedIndex(i)];
}

float MvMatrix3::operator[](int i) const {
  return m[CheckedIndex(i)];
}

MvMatrix3 MvMatrix3::operator*(const MvMatrix3& b) const {
  // Row-major product: element (row, col) is row row of this dotted with column col of b, so v *
  // (A * B) equals (v * A) * B.
  MvMatrix3 product(0.0f);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 3; ++k) {
        sum += m[row * 3 + k] * b.m[k * 3 + col];
      }
      product.m[row * 3 + col] = sum;
    }
  }
  return product;
}

MvMatrix3 MvMatrix3::GetTranspose() const {
  MvMatrix3 transpose(0.0f);
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      transpose.m[col * 3 + row] = m[row * 3 + col];
    }
  }
  return transpose;
}

MvVector MvMatrix3::GetXAxis() const {
  return MvVector(m[0], m[1], m[2]);
}

MvVector MvMatrix3::GetYAxis() const {
  return MvVector(m[3], m[4], m[5]);
}

MvVector MvMatrix3::GetZAxis() const {
  return MvVector(m[6], m[7], m[8]);
}

// ---- MvCoords ------------------------------------------------------------

MvCoords MvCoords::operator*(const MvCoords& b) const {
  const MvMatrix3 product = MvMatrix3(xAxis, yAxis, zAxis) * MvMatrix3(b.xAxis, b.yAxis, b.zAxis);
  // The result's origin is always the zero vector; neither frame's origin enters the product.
  return MvCoords(product.GetXAxis(), product.GetYAxis(), product.GetZAxis(), MvVector());
}

MvCoords MvCoords::operator*=(const MvCoords& b) {
  *this = *this * b;
  return *this;
}

void MvCoords::ReOrthogonalize() {
  // The z axis keeps its direction. y is rebuilt perpendicular to z and x, then x is rebuilt from
  // y and z, so x ends perpendicular to both.
  zAxis = zAxis.Unit();
  xAxis = xAxis.Unit();
  yAxis = zAxis ^ xAxis;
  xAxis = yAxis ^ zAxis;
}

// ---- Archive forms -------------------------------------------------------

MvBin& operator<<(MvBin& bin, MvVector& v) {
  // Components go out in x, y, z order; a reader must take them in the same order.
  bin << v.x;
  bin << v.y;
  bin << v.z;
  return bin;
}

MvBin& operator<<(MvBin& bin, MvCoords& c) {
  // The three axes first, then the origin.
  bin << c.xAxis;
  bin << c.yAxis;
  bin << c.zAxis;
  bin << c.origin;
  return bin;
}
