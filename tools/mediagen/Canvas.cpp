/*
 * Implements the drawing model the header declares. Shape factories return closures giving a
 * signed distance for a point, and paint factories return closures giving a colour. Canvas::Fill
 * samples both at each pixel centre, turns the distance into coverage, and passes both to Blend,
 * which composites source-over into the float pixel buffer. Fill and Bevel test one distance at
 * each 8x8 block's centre to skip blocks no pixel of the shape can reach. Noise builds tileable
 * value noise from a hash of lattice corners, Fbm sums octaves of it, and Rgba8 packs the buffer
 * into bytes.
 */
#include "tools/mediagen/Canvas.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// Smoothstep 3t²-2t³: 0 at 0, 1 at 1 and flat at both ends, so interpolated noise shows no creases
// along lattice lines.
float Smooth(float t) { return t * t * (3 - 2 * t); }

constexpr int kBlock = 8;
// Half the block's diagonal (about 5.66) plus one pixel, which also covers the half pixel of
// anti-aliasing outside an edge where coverage is still above zero.
constexpr float kBlockReach = kBlock * 0.7072f + 1.0f;

}  // namespace

// 0xFF8000 gives r 1, g about 0.502, b 0.
Rgba RgbaOf(uint32_t rgb, float alpha) {
  return Rgba{((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
              alpha};
}

// t is not clamped, and alpha is mixed like the colour channels.
Rgba Mix(const Rgba& x, const Rgba& y, float t) {
  return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
              x.a + (y.a - x.a) * t};
}

Rgba Scale(const Rgba& c, float factor) {
  return Rgba{Clamp01(c.r * factor), Clamp01(c.g * factor), Clamp01(c.b * factor), c.a};
}

Rgba WithAlpha(const Rgba& c, float alpha) { return Rgba{c.r, c.g, c.b, alpha}; }

Distance Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Distance Ellipse(float cx, float cy, float rx, float ry) {
  // Scaled circle distance: exact enough for edges a pixel wide.
  return [=](float x, float y) {
    const float dx = (x - cx) / rx, dy = (y - cy) / ry;
    const float k = std::hypot(dx, dy);
    return (k - 1.0f) * std::min(rx, ry);
  };
}

// The half-extents are shrunk by the radius and the radius is subtracted again, which rounds the
// corners. For the box 0..10 by 0..10 with radius 0, the point (15, 5) gives qx 5 and qy -5, so
// its distance is 5.
Distance Box(float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  return [=](float x, float y) {
    const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
  };
}

// t is the projection onto the segment clamped to its ends, so the shape is a capsule. A
// zero-length segment measures from a.
Distance Segment(Point a, Point b, float halfWidth) {
  return [=](float x, float y) {
    const float px = x - a.x, py = y - a.y, bx = b.x - a.x, by = b.y - a.y;
    const float len2 = bx * bx + by * by;
    const float t = len2 > 0 ? Clamp01((px * bx + py * by) / len2) : 0.0f;
    return std::hypot(px - bx * t, py - by * t) - halfWidth;
  };
}

// Edges run from the previous vertex (the last one first) to the current one. The distance is the
// smallest distance to any edge, negated when an even-odd ray cast to the right of the point
// crosses an odd number of edges. ey is nonzero whenever the straddle test passes.
Distance Polygon(std::vector<Point> points) {
  return [points](float x, float y) {
    float best = 1e30f;
    bool inside = false;
    const size_t n = points.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const Point& a = points[j];
      const Point& b = points[i];
      const float ex = b.x - a.x, ey = b.y - a.y, wx = x - a.x, wy = y - a.y;
      const float len2 = ex * ex + ey * ey;
      const float t = len2 > 0 ? Clamp01((wx * ex + wy * ey) / len2) : 0.0f;
      best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -best : best;
  };
}

// An annulus of thickness 2 * halfWidth centred on the circle of radius r.
Distance Ring(float cx, float cy, float r, float halfWidth) {
  return [=](float x, float y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

Distance Union(Distance a, Distance b) {
  return [a, b](float x, float y) { return std::min(a(x, y), b(x, y)); };
}

Distance Subtract(Distance a, Distance b) {
  // Inside a and outside b: the negated b is positive inside b.
  return [a, b](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

Distance Intersect(Distance a, Distance b) {
  return [a, b](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

// A positive by widens the shape by that many pixels; a negative one shrinks it.
Distance Grow(Distance d, float by) {
  return [d, by](float x, float y) { return d(x, y) - by; };
}

Paint Solid(Rgba c) {
  return [c](float, float) { return c; };
}

Paint VerticalGradient(Rgba top, Rgba bottom, float y0, float y1) {
  // Above y0 the top colour is used, and below y1 the bottom one.
  return [=](float, float y) { return Mix(top, bottom, Clamp01((y - y0) / (y1 - y0))); };
}

Paint RadialGradient(Rgba centre, Rgba edge, float cx, float cy, float r) {
  return [=](float x, float y) { return Mix(centre, edge, Clamp01(std::hypot(x - cx, y - cy) / r)); };
}

// Multiply and xor-shift rounds over the three inputs. The same inputs always give the same word.
uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The low 24 bits over 2^24-1, so both 0 and 1 can come out.
float HashUnit(uint32_t a, uint32_t b, uint32_t c) { return (Hash(a, b, c) & 0xFFFFFF) / 16777215.0f; }

float Noise(float x, float y, int period, uint32_t seed) {
  const float fx = std::floor(x), fy = std::floor(y);
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  const float tx = Smooth(x - fx), ty = Smooth(y - fy);
  auto corner = [&](int cx, int cy) {
    // Cell indices wrap into 0..period-1, negatives included. With a period of 4, cell -1 becomes
    // 3, so Noise(x) equals Noise(x + period).
    const int wx = ((cx % period) + period) % period, wy = ((cy % period) + period) % period;
    return HashUnit(static_cast<uint32_t>(wx), static_cast<uint32_t>(wy), seed);
  };
  const float top = corner(ix, iy) + (corner(ix + 1, iy) - corner(ix, iy)) * tx;
  const float bottom = corner(ix, iy + 1) + (corner(ix + 1, iy + 1) - corner(ix, iy + 1)) * tx;
  return top + (bottom - top) * ty;
}

// Each octave doubles the frequency and the period, so it still tiles at the first period, halves
// the weight and takes its own seed. Dividing by the summed weights (0.75 for two octaves) keeps
// the result within 0..1.
float Fbm(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0, weight = 0.5f, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += Noise(x, y, period, seed + static_cast<uint32_t>(i)) * weight;
    total += weight;
    x *= 2;
    y *= 2;
    period *= 2;
    weight *= 0.5f;
  }
  return sum / total;
}

Canvas::Canvas(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width) * height, fill) {}

// Non-premultiplied source-over with coverage scaling the source alpha. Half-covered white over
// opaque black gives outA 1 and r 0.5. Points off the canvas are ignored.
void Canvas::Blend(int x, int y, const Rgba& c, float coverage) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const float sa = Clamp01(c.a * coverage);
  if (sa <= 0) return;
  Rgba& d = At(x, y);
  const float outA = sa + d.a * (1 - sa);
  if (outA <= 0) {
    d = Rgba{0, 0, 0, 0};
    return;
  }
  d.r = (c.r * sa + d.r * d.a * (1 - sa)) / outA;
  d.g = (c.g * sa + d.g * d.a * (1 - sa)) / outA;
  d.b = (c.b * sa + d.b * d.a * (1 - sa)) / outA;
  d.a = outA;
}

void Canvas::Map(const std::function<Rgba(int, int, const Rgba&)>& f) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) At(x, y) = f(x, y, At(x, y));
}

void Canvas::Fill(const Distance& shape, const Paint& paint, float x0, float y0, float x1, float y1) {
  // Bounds are clamped to a float range an int can hold before conversion, then to the canvas. The
  // upper end gets one extra pixel.
  const int ix0 = std::max(0, static_cast<int>(std::floor(std::max(x0, -1.0f))));
  const int iy0 = std::max(0, static_cast<int>(std::floor(std::max(y0, -1.0f))));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(std::min(x1, 1e6f))) + 1);
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(std::min(y1, 1e6f))) + 1);
  // Distances never exceed the true distance to the shape, so a block whose
  // centre lies farther out than its half diagonal holds no pixel of it.
  for (int by = iy0; by < iy1; by += kBlock) {
    for (int bx = ix0; bx < ix1; bx += kBlock) {
      const int ex = std::min(bx + kBlock, ix1), ey = std::min(by + kBlock, iy1);
      if (shape((bx + ex) * 0.5f, (by + ey) * 0.5f) > kBlockReach) continue;
      for (int y = by; y < ey; ++y) {
        for (int x = bx; x < ex; ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          // A centre on the edge gets 0.5, half a pixel inside gets 1 and half a pixel outside
          // gets 0, which makes a one-pixel ramp.
          const float coverage = Clamp01(0.5f - shape(px, py));
          if (coverage > 0) Blend(x, y, paint(px, py), coverage);
        }
      }
    }
  }
}

void Canvas::Bevel(const Distance& shape, float width, float strength) {
  // The light comes from the top left: the gradient of the distance tells
  // which way an edge faces.
  for (int by = 0; by < height_; by += kBlock) {
    for (int bx = 0; bx < width_; bx += kBlock) {
      const int ex = std::min(bx + kBlock, width_), ey = std::min(by + kBlock, height_);
      const float centre = shape((bx + ex) * 0.5f, (by + ey) * 0.5f);
      // Blocks wholly outside the shape, or deeper inside it than the bevel width, are skipped.
      if (centre > kBlockReach || centre < -(kBlockReach + width)) continue;
      for (int y = by; y < ey; ++y) {
        for (int x = bx; x < ex; ++x) {
          const float px = x + 0.5f, py = y + 0.5f;
          const float d = shape(px, py);
          if (d > 0 || d < -width) continue;
          // Central differences one pixel apart, so an exact distance gives a gradient of length
          // about 1. On a box's top edge the gradient is (0, -1) and facing is 0.707.
          const float gx = shape(px + 0.5f, py) - shape(px - 0.5f, py);
          const float gy = shape(px, py + 0.5f) - shape(px, py - 0.5f);
          const float facing = (-gx - gy) * 0.7071f;  // +1 facing the light
          // edge is 1 on the outline and falls to 0 at the bevel's depth.
          const float edge = 1.0f - (-d / width);
          const float amount = facing * edge * strength;
          if (amount > 0)
            Blend(x, y, Rgba{1, 1, 1, 1}, amount);
          else
            Blend(x, y, Rgba{0, 0, 0, 1}, -amount);
        }
      }
    }
  }
}

// Every pixel of other is blended at full coverage, and Blend clips whatever lands off this
// canvas.
void Canvas::Draw(const Canvas& other, int x, int y) {
  for (int j = 0; j < other.height_; ++j)
    for (int i = 0; i < other.width_; ++i) Blend(x + i, y + j, other.At(i, j));
}

// Channels are clamped and rounded (0.5 becomes 128) and written in R, G, B, A order, row by row
// as pixels_ holds them.
std::vector<uint8_t> Canvas::Rgba8() const {
  std::vector<uint8_t> out(pixels_.size() * 4);
  auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < pixels_.size(); ++i) {
    out[i * 4 + 0] = byte(pixels_[i].r);
    out[i * 4 + 1] = byte(pixels_[i].g);
    out[i * 4 + 2] = byte(pixels_[i].b);
    out[i * 4 + 3] = byte(pixels_[i].a);
  }
  return out;
}

}  // namespace mediagen
