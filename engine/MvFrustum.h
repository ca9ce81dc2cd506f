// The viewing volume of a camera, used to cull spheres, and the engine's 2D
// rectangle used for screen areas and containment tests. Plain value types
// without virtual operations.
#pragma once

#include "core/MvARGB.h"
#include "core/MvVector.h"

class MvRenderBase;

class MvFrustum {
public:
  // Distances of the near and far planes along the view axis.
  float nearDist;
  float farDist;
  // Full horizontal and vertical fields of view, in degrees.
  float fovH;
  float fovV;
  // Width and height of the near-plane rectangle, kept for the render device
  // that fills this record from its view.
  float nearWidth;
  float nearHeight;
  // Rows are the frustum's X (right), Y (up) and Z (view direction) axes.
  MvMatrix3 orientation;
  // The apex (the eye).
  MvVector position;

  MvFrustum();
  MvFrustum(const MvFrustum&) = default;
  MvFrustum& operator=(const MvFrustum&) = default;

  // False when the sphere lies entirely outside one of the six planes; a
  // sphere that straddles a plane counts as visible.
  bool Intersects(const MvVector& centre, float radius) const;
  // Every point counts as visible.
  bool Intersects(const MvVector& point) const;
  // No segment counts as visible.
  bool Intersects(const MvVector& a, const MvVector& b) const;

  // Debug drawing in opaque white: the near rectangle and a line of length
  // 10000 from the position through each of its corners. Nothing without a
  // render device.
  void Draw(MvRenderBase* const render) const;
};

// y grows downwards on screen: top is the smallest y, bottom the largest.
class MvRect {
public:
  float left;
  float top;
  float right;
  float bottom;

  MvRect() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}
  MvRect(float inLeft, float inTop, float inRight, float inBottom)
      : left(inLeft), top(inTop), right(inRight), bottom(inBottom) {}
  // A rectangle of this size at the origin.
  MvRect(float width, float height) : left(0.0f), top(0.0f), right(width), bottom(height) {}
  MvRect(const MvRect&) = default;
  MvRect& operator=(const MvRect&) = default;

  void Translate(float dx, float dy);
  float GetWidth() const { return right - left; }
  float GetHeight() const { return bottom - top; }

  // Edges included; z is ignored.
  bool ContainsPoint(const MvVector& p) const;
  // The whole circle lies inside.
  bool ContainsCircle(const MvVector& c, float r) const;
  // The centre lies inside the rectangle grown by twice r on every side.
  bool IntersectsCircle(const MvVector& c, float r) const;

  // True when every one of the four values differs by less than 0.001.
  bool operator==(const MvRect& b) const;
  bool operator!=(const MvRect& b) const;
};
