#include "engine/MvBounds.h"

bool MvSphere::Intersects(const MvSphere& other) const {
  return (origin - other.origin).Size() <= radius + other.radius;
}

bool MvSphere::Intersects(const MvVector& direction) const {
  return direction.Intersects(origin, radius);
}
