// View frustum culling of spheres, and rectangles.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/MvFrustum.h"

namespace {

// A default frustum sits at the origin with identity orientation, near 0, far 1 and 90 degrees
// each way; the sphere cases below rely on exactly this volume.
TEST(ShapesFrustum, Defaults) {
  const MvFrustum f;
  EXPECT_EQ(0.0f, f.nearDist);
  EXPECT_EQ(1.0f, f.farDist);
  EXPECT_EQ(90.0f, f.fovH);
  EXPECT_EQ(90.0f, f.fovV);
  EXPECT_EQ(0.0f, f.position.Size());
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(identity[i], f.orientation.m[i]) << "element " << i;
  }
}

TEST(ShapesFrustum, CopyTakesEveryField) {
  MvFrustum f;
  f.nearDist = 5.0f;
  f.farDist = 500.0f;
  f.fovH = 100.0f;
  f.fovV = 75.0f;
  f.nearWidth = 11.0f;
  f.nearHeight = 8.0f;
  // The third vector passed to MvMatrix3 is what GetZAxis returns, so checking the z axis is
  // enough to tell that the orientation was copied.
  f.orientation = MvMatrix3(MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0));
  f.position = MvVector(1, 2, 3);
  MvFrustum copy;
  copy = f;
  const MvFrustum constructed(f);
  const MvFrustum* copies[] = {&copy, &constructed};
  for (const MvFrustum* c : copies) {
    EXPECT_EQ(5.0f, c->nearDist);
    EXPECT_EQ(500.0f, c->farDist);
    EXPECT_EQ(100.0f, c->fovH);
    EXPECT_EQ(75.0f, c->fovV);
    EXPECT_EQ(11.0f, c->nearWidth);
    EXPECT_EQ(8.0f, c->nearHeight);
    EXPECT_TRUE(c->orientation.GetZAxis() == MvVector(1, 0, 0));
    EXPECT_TRUE(c->position == MvVector(1, 2, 3));
  }
}

struct SphereCase {
  MvVector centre;
  float radius;
  bool visible;
};

// With 90 degree fields the side planes lean at 45 degrees, so at z = 0.5 the right plane is at x
// = 0.5. The centre (0.9, 0, 0.5) lies (0.9 - 0.5) cos 45 = 0.28 from it: radius 0.1 is culled and
// 0.5 reaches in. The far plane works the same way: z = 2 with radius 0.5 stops 0.5 short, while z
// = 1.2 overlaps by 0.3.
TEST(ShapesFrustum, DefaultFrustumCullsSpheres) {
  const SphereCase cases[] = {
      {{0, 0, 0.5f}, 0.1f, true},
      // Beyond the far plane, and straddling it.
      {{0, 0, 2}, 0.5f, false},
      {{0, 0, 1.2f}, 0.5f, true},
      // Outside the right plane, and straddling it.
      {{0.9f, 0, 0.5f}, 0.1f, false},
      {{0.9f, 0, 0.5f}, 0.5f, true},
      // The left, bottom and top planes.
      {{-0.9f, 0, 0.5f}, 0.1f, false},
      {{-0.9f, 0, 0.5f}, 0.5f, true},
      {{0, -0.9f, 0.5f}, 0.1f, false},
      {{0, -0.9f, 0.5f}, 0.5f, true},
      {{0, 0.9f, 0.5f}, 0.1f, false},
      {{0, 0.9f, 0.5f}, 0.5f, true},
      // Behind the eye (near distance 0), and straddling the near plane.
      {{0, 0, -0.5f}, 0.1f, false},
      {{0, 0, -0.05f}, 0.1f, true},
  };
  const MvFrustum f;
  for (const SphereCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre (" << c.centre.x << "," << c.centre.y << ","
                                    << c.centre.z << ") radius " << c.radius);
    // The sphere form answers true when any part of the sphere is on the inner side of every
    // plane.
    EXPECT_EQ(c.visible, f.Intersects(c.centre, c.radius));
  }
}

TEST(ShapesFrustum, NearPlaneAndNarrowFieldsOfView) {
  MvFrustum f;
  f.nearDist = 1.0f;
  f.farDist = 100.0f;
  f.fovH = 60.0f;
  f.fovV = 30.0f;
  // In front of the near plane, and reaching it.
  EXPECT_FALSE(f.Intersects(MvVector(0, 0, 0.5f), 0.4f));
  EXPECT_TRUE(f.Intersects(MvVector(0, 0, 0.5f), 0.6f));
  // At distance 10 the right plane is at x = 10 tan 30 (5.77), the top at
  // y = 10 tan 15 (2.68); the distance to a side plane is measured along
  // its normal.
  const double halfH = 30.0 / 180.0 * 3.14159265358979;
  const double halfV = 15.0 / 180.0 * 3.14159265358979;
  const float rightEdge = static_cast<float>(10.0 * std::tan(halfH));
  const float topEdge = static_cast<float>(10.0 * std::tan(halfV));
  // A point 1 beyond a side plane along x is cos(half angle) from that plane along its normal:
  // 0.87 for the right plane and 0.97 for the top. Radii of 0.9 and 1.1 times that fall just short
  // and just reach.
  const float perpH = static_cast<float>(std::cos(halfH));
  const float perpV = static_cast<float>(std::cos(halfV));
  EXPECT_TRUE(f.Intersects(MvVector(rightEdge - 0.1f, 0, 10), 0.01f));
  EXPECT_FALSE(f.Intersects(MvVector(rightEdge + 1.0f, 0, 10), 0.9f * perpH));
  EXPECT_TRUE(f.Intersects(MvVector(rightEdge + 1.0f, 0, 10), 1.1f * perpH));
  EXPECT_TRUE(f.Intersects(MvVector(0, topEdge - 0.1f, 10), 0.01f));
  EXPECT_FALSE(f.Intersects(MvVector(0, topEdge + 1.0f, 10), 0.9f * perpV));
  EXPECT_TRUE(f.Intersects(MvVector(0, topEdge + 1.0f, 10), 1.1f * perpV));
  // The horizontal edge is wider than the vertical one.
  EXPECT_TRUE(f.Intersects(MvVector(4, 0, 10), 0.01f));
  // At distance 10, x = 4 is inside the 5.77 half width, but y = 4 is outside the 2.68 half
  // height.
  EXPECT_FALSE(f.Intersects(MvVector(0, 4, 10), 0.01f));
}

TEST(ShapesFrustum, OrientationAndPositionMoveTheVolume) {
  MvFrustum f;
  // Looking along +x: right is -z, up is +y.
  f.orientation = MvMatrix3(MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0));
  EXPECT_TRUE(f.Intersects(MvVector(0.5f, 0, 0), 0.1f));
  EXPECT_FALSE(f.Intersects(MvVector(0, 0, 0.5f), 0.1f));
  // This point is at forward distance -0.5, which is behind the eye.
  EXPECT_FALSE(f.Intersects(MvVector(-0.5f, 0, 0), 0.1f));

  // The same view volume with an unturned frustum does not see that sphere.
  EXPECT_FALSE(MvFrustum().Intersects(MvVector(0.5f, 0, 0), 0.1f));

  // Moving the eye moves the volume.
  MvFrustum moved;
  // Culling is relative to the eye position: (0, 0, 0.5) in world space is 29.5 behind this eye.
  moved.position = MvVector(10, 20, 30);
  EXPECT_TRUE(moved.Intersects(MvVector(10, 20, 30.5f), 0.1f));
  EXPECT_FALSE(moved.Intersects(MvVector(0, 0, 0.5f), 0.1f));
}

// The single-point form and the two-point form ignore their arguments. Every pair is checked,
// including each point paired with itself, to pin that behaviour.
TEST(ShapesFrustum, PointFormIsAlwaysTrueAndSegmentFormAlwaysFalse) {
  const MvFrustum f;
  const MvVector points[] = {{0, 0, 0.5f}, {0, 0, -1000}, {1e6f, -1e6f, 3}};
  for (const MvVector& p : points) {
    EXPECT_TRUE(f.Intersects(p));
    for (const MvVector& q : points) {
      EXPECT_FALSE(f.Intersects(p, q));
    }
  }
}

// The two-argument constructor puts the top-left corner at the origin. The four-argument one takes
// left, top, right and bottom. Translate shifts both corners, so width and height stay the same.
TEST(ShapesRect, ConstructionSizeAndTranslation) {
  const MvRect empty;
  EXPECT_EQ(0.0f, empty.left);
  EXPECT_EQ(0.0f, empty.top);
  EXPECT_EQ(0.0f, empty.right);
  EXPECT_EQ(0.0f, empty.bottom);

  const MvRect sized(10, 20);
  EXPECT_EQ(0.0f, sized.left);
  EXPECT_EQ(0.0f, sized.top);
  EXPECT_EQ(10.0f, sized.GetWidth());
  EXPECT_EQ(20.0f, sized.GetHeight());

  MvRect r(1, 2, 4, 8);
  EXPECT_EQ(3.0f, r.GetWidth());
  EXPECT_EQ(6.0f, r.GetHeight());
  r.Translate(10, -1);
  EXPECT_EQ(11.0f, r.left);
  EXPECT_EQ(1.0f, r.top);
  EXPECT_EQ(14.0f, r.right);
  EXPECT_EQ(7.0f, r.bottom);
  EXPECT_EQ(3.0f, r.GetWidth());
  EXPECT_EQ(6.0f, r.GetHeight());
}

struct PointInRectCase {
  MvVector p;
  bool inside;
};

// Both the left/right bounds and the top/bottom bounds include their edges, and z is ignored, as
// the point (5, 5, 99) shows.
TEST(ShapesRect, ContainsPointIncludesTheEdges) {
  const PointInRectCase cases[] = {
      {{10, 20, 0}, true},
      {{0, 0, 0}, true},
      {{5, 5, 99}, true},
      {{10.1f, 5, 0}, false},
      {{-0.1f, 5, 0}, false},
      {{5, 20.1f, 0}, false},
      {{5, -0.1f, 0}, false},
  };
  const MvRect r(10, 20);
  for (const PointInRectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << "," << c.p.y << ")");
    EXPECT_EQ(c.inside, r.ContainsPoint(c.p));
  }
}

struct CircleCase {
  MvVector centre;
  float radius;
  bool contained;
  bool intersects;
};

// A circle is contained only while its centre is at least its radius from every edge, so (2, 8)
// with radius 2 touches the left edge and still counts. The intersection test is a box grown by
// the radius on each side, [-1, 11] for radius 1. The point (12, 12), about 2.8 from the corner,
// is inside that grown box and counts.
TEST(ShapesRect, CircleTests) {
  const CircleCase cases[] = {
      {{5, 5, 0}, 5.0f, true, true},
      {{5, 5, 0}, 5.1f, false, true},
      {{2, 8, 0}, 2.0f, true, true},
      {{2, 8, 0}, 2.5f, false, true},
      // The rectangle grows by twice the radius for the intersection test.
      {{-1.5f, 5, 0}, 1.0f, false, true},
      {{-2.5f, 5, 0}, 1.0f, false, false},
      {{5, 11.9f, 0}, 1.0f, false, true},
      {{5, 12.1f, 0}, 1.0f, false, false},
      {{12, 12, 0}, 1.0f, false, true},
  };
  const MvRect r(0, 0, 10, 10);
  for (const CircleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "centre (" << c.centre.x << "," << c.centre.y
                                    << ") radius " << c.radius);
    EXPECT_EQ(c.contained, r.ContainsCircle(c.centre, c.radius));
    EXPECT_EQ(c.intersects, r.IntersectsCircle(c.centre, c.radius));
  }
}

// A difference of 0.0005 in any single value compares equal, while 0.002 compares unequal. One
// value outside the tolerance is enough to make != true.
TEST(ShapesRect, EqualityToleratesLessThanOneThousandthPerValue) {
  const MvRect base(1, 2, 3, 4);
  const MvRect nearValues[] = {{1.0005f, 2, 3, 4}, {1, 1.9995f, 3, 4}, {1, 2, 3.0005f, 4},
                               {1, 2, 3, 4.0005f}};
  const MvRect farValues[] = {{1.002f, 2, 3, 4}, {1, 1.998f, 3, 4}, {1, 2, 3.002f, 4},
                              {1, 2, 3, 4.002f}};
  for (const MvRect& r : nearValues) {
    EXPECT_TRUE(base == r);
    EXPECT_FALSE(base != r);
  }
  for (const MvRect& r : farValues) {
    EXPECT_FALSE(base == r);
    EXPECT_TRUE(base != r);
  }
}

}  // namespace
