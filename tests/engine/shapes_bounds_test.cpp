// Bounding boxes and spheres: construction, sphere overlap and the sphere's
// line test.
#include <gtest/gtest.h>

#include "engine/MvBounds.h"

namespace {

TEST(ShapesBounds, BoxKeepsItsCornersAsGiven) {
  const MvAABB empty;
  EXPECT_EQ(0.0f, empty.min.Size());
  EXPECT_EQ(0.0f, empty.max.Size());

  const MvAABB box(MvVector(-1, -2, -3), MvVector(4, 5, 6));
  EXPECT_TRUE(box.min == MvVector(-1, -2, -3));
  EXPECT_TRUE(box.max == MvVector(4, 5, 6));

  // Corners are not reordered.
  MvAABB swapped(MvVector(4, 5, 6), MvVector(-1, -2, -3));
  EXPECT_TRUE(swapped.min == MvVector(4, 5, 6));
  swapped = box;
  EXPECT_TRUE(swapped.min == MvVector(-1, -2, -3));
  EXPECT_TRUE(swapped.max == MvVector(4, 5, 6));
}

TEST(ShapesBounds, SphereAccessors) {
  const MvSphere empty;
  EXPECT_EQ(0.0f, empty.GetOrigin().Size());
  EXPECT_EQ(0.0f, empty.GetRadius());

  MvSphere sphere(MvVector(1, 2, 3), 4.0f);
  EXPECT_TRUE(sphere.GetOrigin() == MvVector(1, 2, 3));
  EXPECT_EQ(4.0f, sphere.GetRadius());
  sphere.SetOrigin(MvVector(-7, 0, 2));
  sphere.SetRadius(0.5f);
  const MvSphere copy(sphere);
  EXPECT_TRUE(copy.GetOrigin() == MvVector(-7, 0, 2));
  EXPECT_EQ(0.5f, copy.GetRadius());
}

struct OverlapCase {
  MvVector centreA;
  float radiusA;
  MvVector centreB;
  float radiusB;
  bool overlap;
};

TEST(ShapesBounds, SpheresOverlapWhenCentresAreAtMostTheSumOfRadiiApart) {
  const OverlapCase cases[] = {
      // Touching counts.
      {{0, 0, 0}, 1.0f, {3, 0, 0}, 2.0f, true},
      {{0, 0, 0}, 1.0f, {3, 0, 0}, 1.9f, false},
      // Distance 5 in three axes.
      {{1, 1, 1}, 2.0f, {4, 1, 5}, 3.0f, true},
      {{1, 1, 1}, 2.0f, {4, 1, 5}, 2.9f, false},
      // One inside the other, and two points at the same place.
      {{0, 0, 0}, 10.0f, {1, 1, 1}, 0.5f, true},
      {{2, 2, 2}, 0.0f, {2, 2, 2}, 0.0f, true},
  };
  for (const OverlapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "radii " << c.radiusA << " and " << c.radiusB);
    const MvSphere a(c.centreA, c.radiusA);
    const MvSphere b(c.centreB, c.radiusB);
    EXPECT_EQ(c.overlap, a.Intersects(b));
    EXPECT_EQ(c.overlap, b.Intersects(a));
  }
}

TEST(ShapesBounds, SphereDirectionTestIsALineThroughTheOrigin) {
  EXPECT_TRUE(MvSphere(MvVector(5, 2, 0), 2.1f).Intersects(MvVector(1, 0, 0)));
  EXPECT_FALSE(MvSphere(MvVector(5, 2, 0), 1.9f).Intersects(MvVector(1, 0, 0)));
  // Behind the origin along the line still counts: it is a line, not a ray.
  EXPECT_TRUE(MvSphere(MvVector(-50, 2, 0), 2.1f).Intersects(MvVector(1, 0, 0)));
  // Not a point-in-sphere test: the direction (-100, 0, 0) lies far outside
  // the sphere, yet the line along it runs through the centre.
  EXPECT_TRUE(MvSphere(MvVector(5, 0, 0), 1.0f).Intersects(MvVector(-100, 0, 0)));
  EXPECT_FALSE(MvSphere(MvVector(5, 0, 0), 1.0f).Intersects(MvVector(0, -100, 0)));
  // A sphere around the world origin meets every line.
  EXPECT_TRUE(MvSphere(MvVector(0, 0, 0), 0.0f).Intersects(MvVector(0, 1, 1)));
}

}  // namespace
