/*
 * Overlap tests of the sphere and the wireframe drawing of the box declared in MvBounds.h.
 */
#include "engine/MvBounds.h"

#include "engine/render/MvRenderBase.h"

bool MvSphere::Intersects(const MvSphere& other) const {
  // Example: centres 5 apart with radii 2 and 3 give 5 <= 5, so touching spheres count as
  // intersecting.
  return (origin - other.origin).Size() <= radius + other.radius;
}

bool MvSphere::Intersects(const MvVector& direction) const {
  return direction.Intersects(origin, radius);
}

void MvAABB::Draw(MvRenderBase* const render, MvARGB colour) const {
  if (!render) return;
  // Each edge joins two corners that differ in one coordinate.
  const float ys[2] = {min.y, max.y};
  const float zs[2] = {min.z, max.z};
  const float xs[2] = {min.x, max.x};
  // Edges along x: one for each of the four (y, z) pairs of extremes; the next two loops do the
  // same along y and z.
  for (float z : zs) {
    for (float y : ys) {
      MvVector from(min.x, y, z), to(max.x, y, z);
      render->Draw3DLine(&from, &to, colour);
    }
  }
  for (float z : zs) {
    for (float x : xs) {
      MvVector from(x, min.y, z), to(x, max.y, z);
      render->Draw3DLine(&from, &to, colour);
    }
  }
  for (float y : ys) {
    for (float x : xs) {
      MvVector from(x, y, min.z), to(x, y, max.z);
      render->Draw3DLine(&from, &to, colour);
    }
  }
}
