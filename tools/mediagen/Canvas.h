// An RGBA picture with the few drawing operations the media generator needs:
// shapes given by signed distance (anti-aliased edges for free), gradients,
// tileable noise and source-over blending. Everything is deterministic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace mediagen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

Rgba RgbaOf(uint32_t rgb, float alpha = 1.0f);  // 0xRRGGBB
Rgba Mix(const Rgba& x, const Rgba& y, float t);
Rgba Scale(const Rgba& c, float factor);          // colour only, alpha kept
Rgba WithAlpha(const Rgba& c, float alpha);

struct Point {
  float x = 0, y = 0;
};

// Signed distance in pixels: negative inside the shape.
using Distance = std::function<float(float x, float y)>;
// Colour of a pixel centre.
using Paint = std::function<Rgba(float x, float y)>;

Distance Circle(float cx, float cy, float r);
Distance Ellipse(float cx, float cy, float rx, float ry);
Distance Box(float x0, float y0, float x1, float y1, float radius = 0);
Distance Segment(Point a, Point b, float halfWidth);
Distance Polygon(std::vector<Point> points);
Distance Ring(float cx, float cy, float r, float halfWidth);
Distance Union(Distance a, Distance b);
Distance Subtract(Distance a, Distance b);
Distance Intersect(Distance a, Distance b);
Distance Grow(Distance d, float by);

Paint Solid(Rgba c);
Paint VerticalGradient(Rgba top, Rgba bottom, float y0, float y1);
Paint RadialGradient(Rgba centre, Rgba edge, float cx, float cy, float r);

// Value noise on an integer lattice that repeats every `period` cells, so
// textures built from it tile; fbm sums octaves (period doubles with each).
float Noise(float x, float y, int period, uint32_t seed);
float Fbm(float x, float y, int period, int octaves, uint32_t seed);
uint32_t Hash(uint32_t a, uint32_t b = 0, uint32_t c = 0);
float HashUnit(uint32_t a, uint32_t b = 0, uint32_t c = 0);  // 0 .. 1

class Canvas {
public:
  Canvas(int width, int height, Rgba fill = Rgba{0, 0, 0, 0});

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rgba& At(int x, int y) { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  const Rgba& At(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  void Blend(int x, int y, const Rgba& c, float coverage = 1.0f);
  // Every pixel: its colour replaced by f(x, y, old colour).
  void Map(const std::function<Rgba(int x, int y, const Rgba& old)>& f);
  // Draws the shape filled with paint; bounds limit the pixels visited.
  void Fill(const Distance& shape, const Paint& paint, float x0 = -1e9f, float y0 = -1e9f,
            float x1 = 1e9f, float y1 = 1e9f);
  void Fill(const Distance& shape, Rgba c) { Fill(shape, Solid(c)); }
  // Lightens the shape's inner edge towards the light (top-left) and darkens
  // the far edge: a raised, bevelled look.
  void Bevel(const Distance& shape, float width, float strength);
  // Pastes another canvas at (x, y) with source-over.
  void Draw(const Canvas& other, int x, int y);

  // Packed 8-bit channels, rows from the top.
  std::vector<uint8_t> Rgba8() const;

private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

}  // namespace mediagen
