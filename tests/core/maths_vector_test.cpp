// Vectors: products, arithmetic, tolerant equality, rotation, the line
// distance test and the sort comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/MvVector.h"

namespace {

// Checks MvVector's operators and methods against hand-worked values. Each test builds vectors,
// applies one operation and compares the result. ExpectVectorExact is used where float arithmetic
// lands on the expected value, and ExpectVectorNear where trigonometry rounds. Table-driven tests
// loop over a const array of cases and wrap each one in SCOPED_TRACE, so a failure names its
// input. The tests share no state, and the last test hands GVecByZQSort to std::qsort as a real
// sort comparison.
const double kPi = 3.14159265358979323846;

// Compares one component at a time, so a failure names the axis that is off; the tolerance is
// absolute, and the rotation test passes 1e-5.
void ExpectVectorNear(const MvVector& expected, const MvVector& actual, float tolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// EXPECT_FLOAT_EQ allows a few units in the last place, so results such as 0.6 from 3 / 5, which
// float cannot hold exactly, still pass.
void ExpectVectorExact(const MvVector& expected, const MvVector& actual) {
  EXPECT_FLOAT_EQ(expected.x, actual.x);
  EXPECT_FLOAT_EQ(expected.y, actual.y);
  EXPECT_FLOAT_EQ(expected.z, actual.z);
}

TEST(MathsVector, DefaultIsZeroAndConstructorStoresComponents) {
  const MvVector zero;
  EXPECT_EQ(0.0f, zero.x);
  EXPECT_EQ(0.0f, zero.y);
  EXPECT_EQ(0.0f, zero.z);
  const MvVector v(1.5f, -2.0f, 3.25f);
  EXPECT_EQ(1.5f, v.x);
  EXPECT_EQ(-2.0f, v.y);
  EXPECT_EQ(3.25f, v.z);
}

struct CrossCase {
  MvVector a, b, expected;
};

TEST(MathsVector, CrossProduct) {
  // The first three rows follow the cyclic order x^y = z, y^z = x, z^x = y, and the fourth shows
  // that swapping operands negates. (1,2,3)^(4,5,6) = (2*6-3*5, 3*4-1*6, 1*5-2*4) = (-3,6,-3), and
  // parallel vectors give zero.
  const CrossCase cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {{2, 2, 2}, {1, 1, 1}, {0, 0, 0}},
  };
  for (const CrossCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") ^ ("
                                    << c.b.x << "," << c.b.y << "," << c.b.z << ")");
    // Here ^ is the cross product, not exclusive or.
    ExpectVectorExact(c.expected, c.a ^ c.b);
  }
}

TEST(MathsVector, DotProductAndSize) {
  // Here | is the dot product: 1*4 + 2*5 + 3*6 = 32.
  EXPECT_FLOAT_EQ(32.0f, MvVector(1, 2, 3) | MvVector(4, 5, 6));
  EXPECT_FLOAT_EQ(0.0f, MvVector(1, 0, 0) | MvVector(0, 7, 0));
  // Size is the Euclidean length: sqrt(9 + 0 + 16) = 5, and (1,-2,2) gives sqrt(1 + 4 + 4) = 3.
  EXPECT_FLOAT_EQ(5.0f, MvVector(3, 0, 4).Size());
  EXPECT_FLOAT_EQ(3.0f, MvVector(1, -2, 2).Size());
  EXPECT_EQ(0.0f, MvVector().Size());
}

TEST(MathsVector, ArithmeticOperators) {
  const MvVector a(1, 2, 3);
  const MvVector b(4, -5, 0.5f);
  ExpectVectorExact(MvVector(5, -3, 3.5f), a + b);
  ExpectVectorExact(MvVector(-3, 7, 2.5f), a - b);
  // Between two vectors, * multiplies component by component: (1*4, 2*-5, 3*0.5).
  ExpectVectorExact(MvVector(4, -10, 1.5f), a * b);
  ExpectVectorExact(MvVector(2, 4, 6), a * 2.0f);
}

TEST(MathsVector, CompoundOperatorsChangeInPlaceAndReturnTheResult) {
  const MvVector b(4, -5, 0.5f);
  // Its rows are (0,1,0), (1,0,0), (0,0,1); as the row-vector product shows, multiplying by it
  // exchanges x and y.
  const MvMatrix3 swapXY(MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(0, 0, 1));

  MvVector v(1, 2, 3);
  // Both the returned value and the vector itself are checked, so an operator that changed only
  // one of them fails.
  ExpectVectorExact(MvVector(5, -3, 3.5f), v += b);
  ExpectVectorExact(MvVector(5, -3, 3.5f), v);

  v = MvVector(1, 2, 3);
  ExpectVectorExact(MvVector(-3, 7, 2.5f), v -= b);
  ExpectVectorExact(MvVector(-3, 7, 2.5f), v);

  v = MvVector(1, 2, 3);
  ExpectVectorExact(MvVector(4, -10, 1.5f), v *= b);
  ExpectVectorExact(MvVector(4, -10, 1.5f), v);

  v = MvVector(1, 2, 3);
  ExpectVectorExact(MvVector(-1, -2, -3), v *= -1.0f);
  ExpectVectorExact(MvVector(-1, -2, -3), v);

  v = MvVector(1, 2, 3);
  ExpectVectorExact(MvVector(2, 1, 3), v *= swapXY);
  ExpectVectorExact(MvVector(2, 1, 3), v);
}

TEST(MathsVector, RowVectorTimesMatrix) {
  const MvMatrix3 swapXY(MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(0, 0, 1));
  ExpectVectorExact(MvVector(2, 1, 3), MvVector(1, 2, 3) * swapXY);

  // x * row 0 + y * row 1 + z * row 2.
  const MvMatrix3 m(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  // The row-vector product is 1*(1,2,3) + 2*(4,5,6) - 1*(7,8,9) = (2,4,6). A matrix-times-column
  // product would give (2,8,14) instead, so this case tells the two conventions apart.
  ExpectVectorExact(MvVector(1 + 8 - 7, 2 + 10 - 8, 3 + 12 - 9), MvVector(1, 2, -1) * m);
}

struct EqualityCase {
  MvVector a, b;
  bool equal;
};

TEST(MathsVector, EqualityToleratesLessThanOneThousandthPerComponent) {
  // Differences of 0.0005 and 0.0009 still compare equal, while a difference of 0.002 on any
  // single axis does not.
  const EqualityCase cases[] = {
      {{1, 1, 1}, {1.0005f, 1, 0.9995f}, true},
      {{1, 1, 1}, {1.002f, 1, 1}, false},
      {{1, 1, 1}, {1, 0.998f, 1}, false},
      {{1, 1, 1}, {1, 1, 1.002f}, false},
      {{-3, 0, 7}, {-3, 0.0009f, 7}, true},
      {{0, 0, 0}, {0, 0, 0}, true},
  };
  for (const EqualityCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "b = (" << c.b.x << "," << c.b.y << "," << c.b.z << ")");
    EXPECT_EQ(c.equal, c.a == c.b);
    // In every case != must answer the exact opposite of ==.
    EXPECT_EQ(!c.equal, c.a != c.b);
  }
}

TEST(MathsVector, UnitAndNormaliseOfZeroStayZero) {
  const MvVector zero;
  const MvVector unit = zero.Unit();
  EXPECT_EQ(0.0f, unit.x);
  EXPECT_EQ(0.0f, unit.y);
  EXPECT_EQ(0.0f, unit.z);

  MvVector v;
  // Normalise must not divide by a zero length: the vector stays zero and the copy it returns
  // holds no NaN.
  const MvVector copy = v.Normalise();
  EXPECT_EQ(0.0f, v.x);
  EXPECT_EQ(0.0f, v.y);
  EXPECT_EQ(0.0f, v.z);
  EXPECT_FALSE(std::isnan(copy.x) || std::isnan(copy.y) || std::isnan(copy.z));
  EXPECT_EQ(0.0f, copy.Size());
}

TEST(MathsVector, NormaliseScalesInPlaceWhileUnitLeavesTheVector) {
  const MvVector v(3, 0, 4);
  // Unit returns (3/5, 0, 4/5) and leaves v unchanged; Normalise applies the same scaling to w in
  // place and also returns the result.
  ExpectVectorExact(MvVector(0.6f, 0, 0.8f), v.Unit());
  ExpectVectorExact(MvVector(3, 0, 4), v);

  MvVector w(3, 0, 4);
  const MvVector returned = w.Normalise();
  ExpectVectorExact(MvVector(0.6f, 0, 0.8f), w);
  ExpectVectorExact(MvVector(0.6f, 0, 0.8f), returned);
}

struct RotationCase {
  MvVector start;
  MvVector axis;
  double angle;
  MvVector expected;
};

TEST(MathsVector, AxisAngleRotationIsRightHanded) {
  const float s = static_cast<float>(std::sin(0.3));
  const float c = static_cast<float>(std::cos(0.3));
  const float third = static_cast<float>(1.0 / std::sqrt(3.0));
  // Angles are in radians, and each axis here has unit length. With the right-hand rule about +y,
  // z turns towards +x, so a turn of 0.3 gives (sin 0.3, 0, cos 0.3), and a turn of -0.3 flips
  // only the x sign. A third of a turn about the diagonal carries x to y.
  const RotationCase cases[] = {
      // A positive turn about y carries z towards x: (sin t, 0, cos t).
      {{0, 0, 1}, {0, 1, 0}, kPi / 2, {1, 0, 0}},
      {{0, 0, 1}, {0, 1, 0}, 0.3, {s, 0, c}},
      {{0, 0, 1}, {0, 1, 0}, -0.3, {-s, 0, c}},
      {{0, 0, 1}, {0, 1, 0}, kPi, {0, 0, -1}},
      // About z, x turns to y; about x, y turns to z.
      {{1, 0, 0}, {0, 0, 1}, kPi / 2, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, kPi / 2, {0, 0, 1}},
      // A third of a turn about the diagonal permutes the axes.
      {{1, 0, 0}, {third, third, third}, 2 * kPi / 3, {0, 1, 0}},
      // The axis itself does not move; a zero angle moves nothing.
      {{0, 2, 0}, {0, 1, 0}, 1.0, {0, 2, 0}},
      {{1, 2, 3}, {0, 0, 1}, 0.0, {1, 2, 3}},
      // The length is kept.
      {{3, 0, 0}, {0, 1, 0}, kPi / 2, {0, 0, -3}},
  };
  for (const RotationCase& rc : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << rc.angle);
    MvVector v = rc.start;
    // AxisAngleRotation changes v in place, so each case starts from a fresh copy of start.
    v.AxisAngleRotation(rc.axis, rc.angle);
    ExpectVectorNear(rc.expected, v, 1e-5f);
  }
}

struct IntersectsCase {
  MvVector direction;
  MvVector point;
  float radius;
  bool within;
};

TEST(MathsVector, IntersectsMeasuresTheDistanceFromTheInfiniteLine) {
  // The test checks whether point lies within radius of the infinite line through the origin along
  // direction. (5,2,0) is 2 from the x axis, so a radius of 2.1 passes and 1.9 fails, on either
  // side of the origin and whatever the direction's length. A zero direction measures from the
  // origin instead: |(3,0,4)| = 5.
  const IntersectsCase cases[] = {
      {{1, 0, 0}, {5, 2, 0}, 2.1f, true},
      {{1, 0, 0}, {5, 2, 0}, 1.9f, false},
      // The line runs both ways and the direction's length does not matter.
      {{1, 0, 0}, {-5, 2, 0}, 2.1f, true},
      {{1, 0, 0}, {-5, 2, 0}, 1.9f, false},
      {{4, 0, 0}, {5, 2, 0}, 2.1f, true},
      {{0, 0, 1}, {0, -3, 100}, 2.9f, false},
      {{0, 0, 1}, {0, -3, 100}, 3.1f, true},
      // A point at the origin is within any radius.
      {{1, 0, 0}, {0, 0, 0}, 0.0f, true},
      // A point on the line is at distance 0.
      {{0, 1, 0}, {0, 7, 0}, 0.0f, true},
      // With no direction the distance is the distance from the origin.
      {{0, 0, 0}, {3, 0, 4}, 5.1f, true},
      {{0, 0, 0}, {3, 0, 4}, 4.9f, false},
  };
  for (const IntersectsCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "point (" << c.point.x << "," << c.point.y << ","
                                    << c.point.z << ") radius " << c.radius);
    EXPECT_EQ(c.within, c.direction.Intersects(c.point, c.radius));
  }
}

TEST(MathsVector, IntersectsKeepsPointsOnADiagonalLineInside) {
  // Along a diagonal, rounding puts the cosine of some of these points just
  // above 1; they must still count as lying on the line.
  const MvVector direction(1, 1, 1);
  // Each point s*(1,1,1) lies exactly on the line, and the radius grows with s, so only rounding
  // could push a point out. Both the forward and the backward half of the line are tried.
  for (int i = 1; i < 200; ++i) {
    const float s = static_cast<float>(i) * 0.37f;
    SCOPED_TRACE(testing::Message() << "scale " << s);
    EXPECT_TRUE(direction.Intersects(MvVector(s, s, s), 0.001f * s));
    EXPECT_TRUE(direction.Intersects(MvVector(-s, -s, -s), 0.001f * s));
  }
}

TEST(MathsVector, SortByZComparison) {
  const MvVector low(9, 9, -1);
  const MvVector high(-9, -9, 2);
  const MvVector highToo(0, 0, 2);
  // GVecByZ takes pointers and answers 1, -1 or 0 by z alone; high and highToo differ in x and y
  // but still tie.
  EXPECT_EQ(1, GVecByZ(&high, &low));
  EXPECT_EQ(-1, GVecByZ(&low, &high));
  EXPECT_EQ(0, GVecByZ(&high, &highToo));
  // GVecByZQSort is the form handed to std::qsort, so it must give the same three answers.
  EXPECT_EQ(GVecByZ(&high, &low), GVecByZQSort(&high, &low));
  EXPECT_EQ(GVecByZ(&low, &high), GVecByZQSort(&low, &high));
  EXPECT_EQ(GVecByZ(&high, &highToo), GVecByZQSort(&high, &highToo));
}

TEST(MathsVector, QSortAdapterOrdersByAscendingZ) {
  std::vector<MvVector> points = {{1, 0, 3}, {2, 0, -7}, {3, 0, 0.5f}, {4, 0, 3.5f}, {5, 0, -1}};
  // qsort passes element addresses, and sizeof(MvVector) is the stride between them; the result is
  // ascending z.
  std::qsort(points.data(), points.size(), sizeof(MvVector), GVecByZQSort);
  const float expectedZ[] = {-7, -1, 0.5f, 3, 3.5f};
  // Checking x as well shows whole vectors moved, not just their z. qsort is not stable, but no
  // two z values tie here.
  const float expectedX[] = {2, 5, 3, 1, 4};
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(expectedZ[i], points[i].z);
    EXPECT_EQ(expectedX[i], points[i].x);
  }
}

}  // namespace
