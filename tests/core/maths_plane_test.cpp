// Planes and cylinders: construction, point and polygon classification,
// segment against plane, ray and segment against an infinite cylinder.
#include <gtest/gtest.h>

#include <cmath>

#include "core/MvPlane.h"

namespace {

// The plane y = 0, built from three points counter-clockwise seen from +y.
MvPlane FloorPlane() {
  return MvPlane(MvVector(0, 0, 0), MvVector(1, 0, 0), MvVector(0, 0, -1));
}

TEST(MathsPlane, ThreePointsGiveAUnitNormalAndTheDisplacement) {
  MvPlane floor = FloorPlane();
  EXPECT_TRUE(floor.Normal() == MvVector(0, 1, 0));
  EXPECT_FLOAT_EQ(0.0f, floor.Displacement());

  // Counter-clockwise seen from +x, lying in x = 2; the normal comes out unit
  // length even though the edges are long.
  MvPlane wall(MvVector(2, 0, 0), MvVector(2, 0, -10), MvVector(2, 10, 0));
  EXPECT_TRUE(wall.Normal() == MvVector(1, 0, 0));
  EXPECT_FLOAT_EQ(-2.0f, wall.Displacement());
  EXPECT_FLOAT_EQ(3.0f, wall.GetPointDisp(MvVector(5, 1, 1)));
}

TEST(MathsPlane, CollinearPointsGiveAZeroNormal) {
  MvPlane plane(MvVector(1, 1, 1), MvVector(2, 2, 2), MvVector(4, 4, 4));
  EXPECT_EQ(0.0f, plane.Normal().Size());
  EXPECT_EQ(0.0f, plane.Displacement());
  EXPECT_EQ(PPL_OnPlane, plane.GetPointLocality(MvVector(9, -3, 2)));
}

TEST(MathsPlane, NormalAndPointKeepTheNormalAsGiven) {
  MvPlane plane(MvVector(0, 2, 0), MvVector(5, 3, -1));
  EXPECT_TRUE(plane.Normal() == MvVector(0, 2, 0));
  EXPECT_FLOAT_EQ(-6.0f, plane.Displacement());
  EXPECT_FLOAT_EQ(0.0f, plane.GetPointDisp(MvVector(-4, 3, 8)));

  MvPlane direct(MvVector(0, 0, 1), 4.0f);
  EXPECT_FLOAT_EQ(4.0f, direct.Displacement());
  EXPECT_FLOAT_EQ(5.0f, direct.GetPointDisp(MvVector(0, 0, 1)));
  direct.Displacement() = -1.0f;
  direct.Normal() = MvVector(1, 0, 0);
  EXPECT_FLOAT_EQ(2.0f, direct.GetPointDisp(MvVector(3, 0, 0)));

  MvPlane defaulted;
  EXPECT_EQ(0.0f, defaulted.Normal().Size());
  EXPECT_EQ(0.0f, defaulted.Displacement());
}

struct PointCase {
  MvVector point;
  float disp;
  ePointPlaneLocality locality;
  bool facingAway;
};

TEST(MathsPlane, PointDisplacementLocalityAndFacing) {
  const PointCase cases[] = {
      {{0, 2, 0}, 2.0f, PPL_Front, false},
      {{0, 0.0005f, 0}, 0.0005f, PPL_OnPlane, false},
      {{0, -0.0005f, 0}, -0.0005f, PPL_OnPlane, true},
      {{7, 0, -3}, 0.0f, PPL_OnPlane, false},
      {{0, 0.002f, 0}, 0.002f, PPL_Front, false},
      {{0, -0.002f, 0}, -0.002f, PPL_Behind, true},
      {{0, -1, 0}, -1.0f, PPL_Behind, true},
  };
  const MvPlane floor = FloorPlane();
  for (const PointCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "y = " << c.point.y);
    EXPECT_FLOAT_EQ(c.disp, floor.GetPointDisp(c.point));
    EXPECT_EQ(c.locality, floor.GetPointLocality(c.point));
    EXPECT_EQ(c.facingAway, floor.FacingAway(c.point));
  }
}

TEST(MathsPlane, PolygonLocality) {
  const MvPlane floor = FloorPlane();
  const MvVector frontAndOn[] = {{0, 1, 0}, {0, 0, 0}};
  const MvVector frontAndBehind[] = {{0, 1, 0}, {0, -1, 0}};
  const MvVector behindAndOn[] = {{3, -1, 0}, {0, 0, 2}, {1, -0.5f, 1}};
  const MvVector allOn[] = {{0, 0, 0}, {1, 0.0005f, 0}, {0, -0.0005f, 1}};
  EXPECT_EQ(POLYPL_Front, floor.GetPolyLocality(frontAndOn, 2));
  EXPECT_EQ(POLYPL_Spanning, floor.GetPolyLocality(frontAndBehind, 2));
  EXPECT_EQ(POLYPL_Behind, floor.GetPolyLocality(behindAndOn, 3));
  EXPECT_EQ(POLYPL_OnPlane, floor.GetPolyLocality(allOn, 3));
  EXPECT_EQ(POLYPL_OnPlane, floor.GetPolyLocality(frontAndBehind, 0));
  EXPECT_EQ(POLYPL_OnPlane, floor.GetPolyLocality(frontAndBehind, -3));
  EXPECT_EQ(POLYPL_OnPlane, floor.GetPolyLocality(nullptr, 4));
  // Only the first count points are looked at.
  EXPECT_EQ(POLYPL_Front, floor.GetPolyLocality(frontAndBehind, 1));
}

TEST(MathsPlane, SegmentCrossingThePlane) {
  const MvPlane floor = FloorPlane();
  float t = -99.0f;
  MvVector hit(9, 9, 9);
  EXPECT_TRUE(floor.VectorIntersect(MvVector(0, 1, 0), MvVector(0, -1, 0), t, hit));
  EXPECT_FLOAT_EQ(0.5f, t);
  EXPECT_TRUE(hit == MvVector(0, 0, 0));

  // From below, at a slant; the far end exactly on the plane is t = 1.
  EXPECT_TRUE(floor.VectorIntersect(MvVector(2, -3, 4), MvVector(5, 0, 1), t, hit));
  EXPECT_FLOAT_EQ(1.0f, t);
  EXPECT_TRUE(hit == MvVector(5, 0, 1));

  // A plane that is not through the origin: y = 2.
  const MvPlane raised(MvVector(0, 1, 0), MvVector(0, 2, 0));
  EXPECT_TRUE(raised.VectorIntersect(MvVector(1, 0, 1), MvVector(1, 8, 1), t, hit));
  EXPECT_FLOAT_EQ(0.25f, t);
  EXPECT_TRUE(hit == MvVector(1, 2, 1));
}

TEST(MathsPlane, SegmentMissingThePlaneStillReportsT) {
  const MvPlane floor = FloorPlane();
  float t = 0.0f;
  MvVector hit(9, 9, 9);
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 1, 0), MvVector(0, 2, 0), t, hit));
  EXPECT_FLOAT_EQ(-1.0f, t);
  EXPECT_TRUE(hit == MvVector(9, 9, 9));

  // Stopping short of the plane: t beyond 1.
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 4, 0), MvVector(0, 2, 0), t, hit));
  EXPECT_FLOAT_EQ(2.0f, t);
  // Starting on the plane: t = 0 does not count.
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 0, 0), MvVector(0, 2, 0), t, hit));
  EXPECT_FLOAT_EQ(0.0f, t);
  EXPECT_TRUE(hit == MvVector(9, 9, 9));
}

TEST(MathsPlane, ParallelSegmentFailsWithoutWritingT) {
  const MvPlane floor = FloorPlane();
  float t = 123.0f;
  MvVector hit(9, 9, 9);
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 1, 0), MvVector(5, 1, -5), t, hit));
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 0, 0), MvVector(-3, 0, 2), t, hit));
  // Nearly parallel: the height change is below the tolerance.
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 0.0004f, 0), MvVector(1, -0.0004f, 0), t, hit));
  // A segment of no length.
  EXPECT_FALSE(floor.VectorIntersect(MvVector(0, 1, 0), MvVector(0, 1, 0), t, hit));
  EXPECT_EQ(123.0f, t);
  EXPECT_TRUE(hit == MvVector(9, 9, 9));
}

// The cylinder of radius 1 around the y axis.
MvCylinder UprightCylinder() {
  return MvCylinder(MvVector(0, 0, 0), MvVector(0, 1, 0), 1.0f);
}

TEST(MathsCylinder, Defaults) {
  const MvCylinder c;
  EXPECT_TRUE(c.axis == MvVector(0, 1, 0));
  EXPECT_TRUE(c.base == MvVector(0, 0, 0));
  EXPECT_EQ(0.0f, c.radius);
  const MvCylinder d(MvVector(1, 2, 3), MvVector(0, 0, 1), 2.5f);
  EXPECT_TRUE(d.base == MvVector(1, 2, 3));
  EXPECT_TRUE(d.axis == MvVector(0, 0, 1));
  EXPECT_EQ(2.5f, d.radius);
}

struct RayCase {
  MvVector origin;
  MvVector direction;
  bool hit;
  float t;
};

TEST(MathsCylinder, RayAcrossTheAxisReportsTheEntryPoint) {
  const float diagonal = static_cast<float>(1.0 / std::sqrt(2.0));
  const RayCase cases[] = {
      {{-5, 0, 0}, {1, 0, 0}, true, 4.0f},
      // No end caps: any height hits.
      {{-5, 2, 0}, {1, 0, 0}, true, 4.0f},
      {{-5, -1000, 0}, {1, 0, 0}, true, 4.0f},
      // Passing beside the cylinder.
      {{-5, 0, 1.5f}, {1, 0, 0}, false, 0.0f},
      // Grazing at half the radius off centre: the chord is shortened.
      {{-5, 0, 0.5f}, {1, 0, 0}, true, 5.0f - std::sqrt(0.75f)},
      // A slanted ray: the entry point is further along it.
      {{-5, -5, 0}, {diagonal, diagonal, 0}, true, 4.0f * std::sqrt(2.0f)},
      // Pointing away, the entry point lies behind the origin.
      {{-5, 0, 0}, {-1, 0, 0}, true, -6.0f},
  };
  const MvCylinder cylinder = UprightCylinder();
  for (const RayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "origin (" << c.origin.x << "," << c.origin.y << ","
                                    << c.origin.z << ")");
    float t = 0.0f;
    EXPECT_EQ(c.hit, cylinder.IntersectsRay(c.origin, c.direction, t));
    if (c.hit) {
      EXPECT_NEAR(c.t, t, 1e-5f);
    }
  }
}

TEST(MathsCylinder, RayOffsetBase) {
  const MvCylinder cylinder(MvVector(10, 0, 10), MvVector(0, 1, 0), 2.0f);
  float t = 0.0f;
  EXPECT_TRUE(cylinder.IntersectsRay(MvVector(10, 3, 0), MvVector(0, 0, 1), t));
  EXPECT_NEAR(8.0f, t, 1e-5f);
  EXPECT_FALSE(cylinder.IntersectsRay(MvVector(0, 3, 0), MvVector(0, 0, 1), t));
}

TEST(MathsCylinder, RayParallelToTheAxisLeavesTUnwritten) {
  const MvCylinder cylinder = UprightCylinder();
  float t = 77.0f;
  EXPECT_TRUE(cylinder.IntersectsRay(MvVector(0.5f, -3, 0), MvVector(0, 1, 0), t));
  EXPECT_TRUE(cylinder.IntersectsRay(MvVector(0, 9, 1), MvVector(0, -1, 0), t));
  EXPECT_FALSE(cylinder.IntersectsRay(MvVector(1.5f, 0, 0), MvVector(0, 1, 0), t));
  // A zero direction counts as parallel.
  EXPECT_TRUE(cylinder.IntersectsRay(MvVector(0.2f, 0, 0.2f), MvVector(0, 0, 0), t));
  EXPECT_EQ(77.0f, t);
}

struct SegmentCase {
  MvVector a, b;
  bool hit;
};

TEST(MathsCylinder, SegmentMeetsTheCylinder) {
  const SegmentCase cases[] = {
      // The entry point t = 4 is not below the length 0.5.
      {{-5, 0, 0}, {-4.5f, 0, 0}, false},
      {{-5, 0, 0}, {5, 0, 0}, true},
      // Ending just past the surface at x = -1, and just short of it.
      {{-5, 0, 0}, {-0.9f, 0, 0}, true},
      {{-5, 0, 0}, {-1.1f, 0, 0}, false},
      // Beside the cylinder.
      {{-5, 0, 1.5f}, {5, 0, 1.5f}, false},
      // Starting inside: the entry point lies behind the start, within 2 x radius.
      {{0, 0, 0}, {5, 0, 0}, true},
      // Starting well past the cylinder and moving away.
      {{5, 0, 0}, {9, 0, 0}, false},
      // Along the axis within the radius: counts when the segment has length.
      {{0.5f, -1, 0}, {0.5f, 1, 0}, true},
      {{2, -1, 0}, {2, 1, 0}, false},
      {{0.5f, 1, 0}, {0.5f, 1, 0}, false},
  };
  const MvCylinder cylinder = UprightCylinder();
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") -> ("
                                    << c.b.x << "," << c.b.y << "," << c.b.z << ")");
    EXPECT_EQ(c.hit, cylinder.IntersectsVector(c.a, c.b));
  }
}

}  // namespace
