/*
 * Implements the plane tests and the cylinder ray and segment tests. The point, polygon and facing
 * tests all start from GetPointDisp: the locality tests classify its value against a 0.001
 * tolerance, FacingAway against 0. The cylinder's segment test turns the segment into a unit ray
 * for IntersectsRay, then bounds the entry distance it returns by the segment's length.
 */
#include "core/MvPlane.h"

#include <cmath>

#include "core/mvRuntime.h"

namespace {
const float kPlaneTolerance = 0.001f;
}

// ---- MvPlane -------------------------------------------------------------

MvPlane::MvPlane(const MvVector& inNormal, const MvVector& point)
    : normal(inNormal), displacement(-(inNormal | point)) {}

MvPlane::MvPlane(const MvVector& p1, const MvVector& p2, const MvVector& p3)
    : normal(((p2 - p1) ^ (p3 - p1)).Unit()), displacement(0.0f) {
  // Computed from the unit normal, so that p1 itself satisfies (p1 | normal) + displacement = 0.
  displacement = -(normal | p1);
}

float MvPlane::GetPointDisp(const MvVector& p) const {
  return (p | normal) + displacement;
}

ePointPlaneLocality MvPlane::GetPointLocality(const MvVector& p) const {
  const float disp = GetPointDisp(p);
  // Example with a unit normal: a point 0.0005 in front counts as on the plane, one 0.002 in front
  // as in front.
  if (disp > kPlaneTolerance) {
    return PPL_Front;
  }
  if (disp < -kPlaneTolerance) {
    return PPL_Behind;
  }
  return PPL_OnPlane;
}

ePolyPlaneLocality MvPlane::GetPolyLocality(const MvVector* points, int count) const {
  bool front = false;
  bool behind = false;
  for (int i = 0; points && i < count; ++i) {
    const ePointPlaneLocality locality = GetPointLocality(points[i]);
    // One point on each side is enough to make the whole list spanning; points within the
    // tolerance affect neither flag.
    front = front || locality == PPL_Front;
    behind = behind || locality == PPL_Behind;
  }
  if (front && behind) {
    return POLYPL_Spanning;
  }
  if (front) {
    return POLYPL_Front;
  }
  if (behind) {
    return POLYPL_Behind;
  }
  return POLYPL_OnPlane;
}

bool MvPlane::FacingAway(const MvVector& p) const {
  return GetPointDisp(p) < 0.0f;
}

bool MvPlane::VectorIntersect(const MvVector& a, const MvVector& b, float& t,
                              MvVector& hit) const {
  const MvVector dir = b - a;
  const float denominator = dir | normal;
  if (std::fabs(denominator) < kPlaneTolerance) {
    return false;
  }
  // For a unit normal, normal * -displacement is a point of the plane. Example: normal (0, 0, 1)
  // and displacement -2 (the plane z = 2), with a at the origin and b = (0, 0, 4), give
  // denominator 4, t = 2 / 4 = 0.5 and hit (0, 0, 2).
  t = ((normal * -displacement - a) | normal) / denominator;
  if (t <= 0.0f || t > 1.0f) {
    return false;
  }
  hit = a + dir * t;
  return true;
}

// ---- MvCylinder ----------------------------------------------------------
// Ray test after Cychosz and Waggenspack's method for an infinite cylinder.

bool MvCylinder::IntersectsRay(const MvVector& origin, const MvVector& direction,
                               float& t) const {
  const MvVector rc = origin - base;
  // For unit direction and axis, the length of their cross product is the sine of the angle
  // between them, so a near-zero length means the ray runs along the axis.
  MvVector n = direction ^ axis;
  const float ln = n.Size();

  if (ln > -kPlaneTolerance && ln < kPlaneTolerance) {
    // Parallel to the axis: a hit exactly when the ray runs within the radius.
    const MvVector offset = rc - axis * (rc | axis);
    return offset.Size() <= radius;
  }

  n = n.Unit();
  // Shortest distance between the ray's line and the axis.
  const float distance = std::fabs(rc | n);
  if (distance > radius) {
    return false;
  }

  // Ray parameter of the point nearest the axis, and the half chord along the
  // ray from there to the surface.
  const float nearest = -((rc ^ axis) | n) / ln;
  const MvVector o = (n ^ axis).Unit();
  const double halfChord =
      mvSQRT(static_cast<double>(radius) * radius - static_cast<double>(distance) * distance);
  // The half chord lies across the axis; dividing it by the ray's share along o turns it into a
  // distance along the ray.
  const float s = static_cast<float>(std::fabs(halfChord / (direction | o)));
  t = nearest - s;
  return true;
}

bool MvCylinder::IntersectsVector(const MvVector& a, const MvVector& b) const {
  // A zero-length segment gives a zero direction, which IntersectsRay takes as parallel and leaves
  // t at 0, so the final 0 < length test fails.
  float t = 0.0f;
  const MvVector segment = b - a;
  if (!IntersectsRay(a, segment.Unit(), t)) {
    return false;
  }
  return -2.0f * radius < t && t < segment.Size();
}
