// Bounding volumes of the engine: an axis-aligned box given by its two
// extreme corners, and a sphere of centre and radius with overlap tests.
// Plain value types without virtual operations.
#pragma once

#include "core/MvARGB.h"
#include "core/MvVector.h"

class MvRenderBase;

class MvAABB {
public:
  // Corner with the smallest x, y, z and corner with the largest. The box
  // does not reorder its corners; callers give min <= max per axis.
  MvVector min;
  MvVector max;

  MvAABB() = default;
  MvAABB(const MvVector& inMin, const MvVector& inMax) : min(inMin), max(inMax) {}
  MvAABB(const MvAABB&) = default;
  MvAABB& operator=(const MvAABB&) = default;

  // Debug drawing: the twelve edges as 3D lines in colour (four along x,
  // four along y, four along z); nothing without a render device.
  void Draw(MvRenderBase* const render, MvARGB colour) const;
};

class MvSphere {
public:
  MvSphere() : radius(0.0f) {}
  MvSphere(const MvVector& inOrigin, float inRadius) : origin(inOrigin), radius(inRadius) {}
  MvSphere(const MvSphere&) = default;
  MvSphere& operator=(const MvSphere&) = default;

  // Spheres have no debug drawing; kept so that shapes draw alike.
  void Draw(MvRenderBase* const render, MvARGB colour) const {}

  void SetOrigin(const MvVector& inOrigin) { origin = inOrigin; }
  const MvVector& GetOrigin() const { return origin; }
  void SetRadius(float inRadius) { radius = inRadius; }
  float GetRadius() const { return radius; }

  // True when the centres are at most the sum of the radii apart (touching
  // counts).
  bool Intersects(const MvSphere& other) const;
  // True when the centre lies within radius of the infinite line through the
  // world origin along direction. This is a line test, not a point-in-sphere
  // test.
  bool Intersects(const MvVector& direction) const;

private:
  MvVector origin;
  float radius;
};
