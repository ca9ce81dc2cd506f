// Small 3D maths of the core runtime: a vector of three floats, a 3 x 3
// matrix whose rows are the axes of a frame, and a coordinate frame of three
// axes and an origin.
//
// Conventions used everywhere: vectors are row vectors multiplied on the left
// of matrices, matrix rows are the X, Y and Z axes, rotations are
// right-handed, angles are radians, and vector equality tolerates 0.001 per
// component. All three are plain value types without virtual operations.
#pragma once

class MvBin;
class MvMatrix3;

class MvVector {
public:
  float x, y, z;

  MvVector() : x(0.0f), y(0.0f), z(0.0f) {}
  MvVector(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
  MvVector(const MvVector&) = default;
  MvVector& operator=(const MvVector&) = default;

  // Length, with the square root taken in double precision.
  float Size() const;
  // A copy scaled to unit length; the zero vector stays zero.
  MvVector Unit() const;
  // Scales this vector to unit length unless its length is exactly 0, and
  // returns a copy of the result.
  MvVector Normalise();

  // Dot product.
  float operator|(const MvVector& b) const;
  // Cross product.
  MvVector operator^(const MvVector& b) const;

  MvVector operator+(const MvVector& b) const;
  MvVector operator-(const MvVector& b) const;
  // Component-wise product.
  MvVector operator*(const MvVector& b) const;
  MvVector operator*(float s) const;
  // The row vector times m: x * row 0 + y * row 1 + z * row 2.
  MvVector operator*(const MvMatrix3& m) const;

  // In-place forms; each returns a copy of the result.
  MvVector operator+=(const MvVector& b);
  MvVector operator-=(const MvVector& b);
  MvVector operator*=(const MvVector& b);
  MvVector operator*=(float s);
  MvVector operator*=(const MvMatrix3& m);

  // True when every component differs by less than 0.001.
  bool operator==(const MvVector& b) const;
  bool operator!=(const MvVector& b) const;

  // Rotates this vector in place by angle radians about the unit vector
  // axis, counter-clockwise when looking against the axis.
  void AxisAngleRotation(const MvVector& axis, double angle);

  // True when point lies within radius of the infinite line through the
  // origin along this vector. A point at the origin is within any radius.
  bool Intersects(const MvVector& point, float radius) const;
};

// Sort order by z: 1 when a.z > b.z, 0 when equal, -1 otherwise.
int GVecByZ(const MvVector* a, const MvVector* b);
// The same comparison with the signature qsort (and mvQSort) expects.
int GVecByZQSort(const void* a, const void* b);

class MvMatrix3 {
public:
  // Nine elements in row order; row 0 is the X axis, row 1 the Y axis, row 2
  // the Z axis.
  float m[9];

  // The identity.
  MvMatrix3();
  // Every element set to value.
  explicit MvMatrix3(float value);
  // The three rows.
  MvMatrix3(const MvVector& xAxis, const MvVector& yAxis, const MvVector& zAxis);
  MvMatrix3(const MvMatrix3&) = default;
  MvMatrix3& operator=(const MvMatrix3&) = default;

  // Element i in row order, 0 to 8. Any other index is reported on the debug
  // log and yields element 0, so no access leaves the matrix.
  float& operator[](int i);
  float operator[](int i) const;

  // The product this x b.
  MvMatrix3 operator*(const MvMatrix3& b) const;
  MvMatrix3 GetTranspose() const;

  MvVector GetXAxis() const;
  MvVector GetYAxis() const;
  MvVector GetZAxis() const;

private:
  static int CheckedIndex(int i);
};

class MvCoords {
public:
  MvVector xAxis;
  MvVector yAxis;
  MvVector zAxis;
  MvVector origin;

  // Four zero vectors.
  MvCoords() = default;
  MvCoords(const MvVector& inXAxis, const MvVector& inYAxis, const MvVector& inZAxis,
           const MvVector& inOrigin)
      : xAxis(inXAxis), yAxis(inYAxis), zAxis(inZAxis), origin(inOrigin) {}
  MvCoords(const MvCoords&) = default;
  MvCoords& operator=(const MvCoords&) = default;

  // The axis rows of this frame times the matrix of b's axis rows; the
  // origin of the result is the zero vector.
  MvCoords operator*(const MvCoords& b) const;
  // this = this x b (so the origin becomes zero); returns a copy.
  MvCoords operator*=(const MvCoords& b);

  // Restores right angles between the axes: Z and X become unit vectors,
  // then Y = Z ^ X and X = Y ^ Z. X and Y are not scaled again, so they keep
  // the length of the sine of the old angle between X and Z. The origin is
  // untouched.
  void ReOrthogonalize();
};

// Archive forms: a vector is x, y, z as three 4-byte floats; a frame is its
// X, Y and Z axes and its origin in that order.
MvBin& operator<<(MvBin& bin, MvVector& v);
MvBin& operator<<(MvBin& bin, MvCoords& c);
