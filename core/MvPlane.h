// Two geometric primitives of the core runtime: a plane given by normal and
// displacement with point, polygon and segment tests, and an infinite
// cylinder (no end caps) with ray and segment tests. Plain value types.
#pragma once

#include "core/MvVector.h"

// Where a point lies against a plane; the plane tests tolerate 0.001.
enum ePointPlaneLocality {
  PPL_Front = 1,
  PPL_Behind = 2,
  PPL_OnPlane = 3,
};

// Where a set of points lies against a plane.
enum ePolyPlaneLocality {
  POLYPL_Front = 1,
  POLYPL_Behind = 2,
  POLYPL_Spanning = 3,
  POLYPL_OnPlane = 4,
};

// The points p of the plane satisfy (p | normal) + displacement = 0.
class MvPlane {
public:
  // Zero normal, displacement 0.
  MvPlane() : displacement(0.0f) {}
  MvPlane(const MvVector& inNormal, float inDisplacement)
      : normal(inNormal), displacement(inDisplacement) {}
  // The plane with this normal through point; the normal is kept as given.
  MvPlane(const MvVector& inNormal, const MvVector& point);
  // The plane through three points, with a unit normal; seen from the side
  // the normal points to, p1, p2, p3 run counter-clockwise. Collinear points
  // give a zero normal and displacement 0.
  MvPlane(const MvVector& p1, const MvVector& p2, const MvVector& p3);
  MvPlane(const MvPlane&) = default;
  MvPlane& operator=(const MvPlane&) = default;

  MvVector& Normal() { return normal; }
  float& Displacement() { return displacement; }

  // (p | normal) + displacement: the signed distance for a unit normal.
  float GetPointDisp(const MvVector& p) const;
  ePointPlaneLocality GetPointLocality(const MvVector& p) const;
  // Front or behind when some point is on that side and none on the other,
  // spanning when there are both, on the plane when every point is on it
  // (also for an empty list).
  ePolyPlaneLocality GetPolyLocality(const MvVector* points, int count) const;
  bool FacingAway(const MvVector& p) const;

  // Intersection of the segment from a to b with the plane. False for a
  // segment parallel to the plane (t is then not written) and for t outside
  // (0, 1]; otherwise hit = a + (b - a) * t. t is written even when the
  // test then fails.
  bool VectorIntersect(const MvVector& a, const MvVector& b, float& t, MvVector& hit) const;

private:
  MvVector normal;
  float displacement;
};

// An infinite cylinder around the line through base along the unit vector
// axis.
class MvCylinder {
public:
  MvVector axis;
  MvVector base;
  float radius;

  MvCylinder() : axis(0.0f, 1.0f, 0.0f), radius(0.0f) {}
  MvCylinder(const MvVector& inBase, const MvVector& inAxis, float inRadius)
      : axis(inAxis), base(inBase), radius(inRadius) {}
  MvCylinder(const MvCylinder&) = default;
  MvCylinder& operator=(const MvCylinder&) = default;

  // Whether the ray from origin along the unit vector direction meets the
  // cylinder. On a hit that is not parallel to the axis, t is the distance
  // along the ray to the entry point; a ray parallel to the axis hits when it
  // runs within the radius and leaves t unwritten.
  bool IntersectsRay(const MvVector& origin, const MvVector& direction, float& t) const;
  // Whether the segment from a to b meets the cylinder: the entry point lies
  // between -2 x radius and the segment's length along it.
  bool IntersectsVector(const MvVector& a, const MvVector& b) const;
};
