/*
 * Culls spheres against a camera's viewing volume, draws that volume for debugging, and implements
 * the 2D rectangle's translation, containment and tolerant comparison. The sphere test moves the
 * centre into the frustum's axes once, then checks it against the far and near distances and the
 * four side planes built from the half fields of view. Both types are plain values; nothing here
 * keeps state between calls.
 */
#include "engine/MvFrustum.h"

#include <cmath>

#include "core/mvRuntime.h"
#include "engine/render/MvRenderBase.h"

namespace {
const float kRectTolerance = 0.001f;
const double kTwoPi = 6.283185307179586;

// Example: 180 degrees gives 180 / 360 * 2π = π.
double DegreesToRadians(float degrees) {
  return degrees / 360.0 * kTwoPi;
}
}  // namespace

// ---- MvFrustum -----------------------------------------------------------

MvFrustum::MvFrustum()
    : nearDist(0.0f),
      farDist(1.0f),
      fovH(90.0f),
      fovV(90.0f),
      nearWidth(0.0f),
      nearHeight(0.0f) {}

bool MvFrustum::Intersects(const MvVector& centre, float radius) const {
  // The centre in the frustum's own axes: x right, y up, z along the view.
  const MvVector p = (centre - position) * orientation.GetTranspose();

  // A sphere is rejected only when it lies wholly beyond a plane: with farDist 100, a centre at z
  // 105 and radius 10 still passes.
  if (p.z - radius > farDist) {
    return false;
  }
  if (p.z + radius < nearDist) {
    return false;
  }

  // The four side planes pass through the apex; their outward unit normals
  // are the view axis turned by half the field of view and then a quarter
  // turn outwards.
  const double h = DegreesToRadians(fovH) / 2.0;
  const double v = DegreesToRadians(fovV) / 2.0;
  const float cosH = static_cast<float>(mvCOS(h));
  const float sinH = static_cast<float>(mvSIN(h));
  const float cosV = static_cast<float>(mvCOS(v));
  const float sinV = static_cast<float>(mvSIN(v));
  const MvVector sideNormals[4] = {
      MvVector(cosH, 0.0f, -sinH),   // right
      MvVector(-cosH, 0.0f, -sinH),  // left
      MvVector(0.0f, -cosV, -sinV),  // bottom
      MvVector(0.0f, cosV, -sinV),   // top
  };
  // A positive dot product is the signed distance outside that plane. With fovH 90 the right
  // normal is (0.707, 0, -0.707); p (2, 0, 1) gives 0.707, so a radius of 0.5 is culled.
  for (const MvVector& normal : sideNormals) {
    if ((p | normal) > radius) {
      return false;
    }
  }
  return true;
}

bool MvFrustum::Intersects(const MvVector& point) const {
  return true;
}

bool MvFrustum::Intersects(const MvVector& a, const MvVector& b) const {
  return false;
}

void MvFrustum::Draw(MvRenderBase* const render) const {
  if (!render) return;
  const MvARGB white(255, 255, 255, 255);
  // Half the near rectangle's width: nearDist 1 and fovH 90 give tan 45° = 1.
  const float halfW = nearDist * static_cast<float>(std::tan(DegreesToRadians(fovH) / 2.0));
  const float halfH = nearDist * static_cast<float>(std::tan(DegreesToRadians(fovV) / 2.0));
  const MvVector x = orientation.GetXAxis();
  const MvVector y = orientation.GetYAxis();
  const MvVector centre = position + orientation.GetZAxis() * nearDist;
  // The near rectangle's corners in drawing order around its edge.
  MvVector corners[4] = {centre - x * halfW + y * halfH, centre + x * halfW + y * halfH,
                         centre + x * halfW - y * halfH, centre - x * halfW - y * halfH};
  // (i + 1) % 4 links the last corner back to the first, closing the rectangle.
  for (int i = 0; i < 4; ++i) render->Draw3DLine(&corners[i], &corners[(i + 1) % 4], white);
  for (MvVector& corner : corners) {
    MvVector from = position;
    MvVector to = position + (corner - position).Unit() * 10000.0f;
    render->Draw3DLine(&from, &to, white);
  }
}

// ---- MvRect --------------------------------------------------------------

void MvRect::Translate(float dx, float dy) {
  left += dx;
  right += dx;
  top += dy;
  bottom += dy;
}

bool MvRect::ContainsPoint(const MvVector& p) const {
  return left <= p.x && p.x <= right && top <= p.y && p.y <= bottom;
}

bool MvRect::ContainsCircle(const MvVector& c, float r) const {
  // Each edge is moved in by r, so a radius above half the width or height never fits.
  return left + r <= c.x && c.x <= right - r && top + r <= c.y && c.y <= bottom - r;
}

bool MvRect::IntersectsCircle(const MvVector& c, float r) const {
  const float grow = 2.0f * r;
  return left - grow <= c.x && c.x <= right + grow && top - grow <= c.y && c.y <= bottom + grow;
}

// Example: left values of 1.0 and 1.0005 count as equal.
bool MvRect::operator==(const MvRect& b) const {
  return std::fabs(left - b.left) < kRectTolerance && std::fabs(top - b.top) < kRectTolerance &&
         std::fabs(right - b.right) < kRectTolerance &&
         std::fabs(bottom - b.bottom) < kRectTolerance;
}

bool MvRect::operator!=(const MvRect& b) const {
  return !(*this == b);
}
