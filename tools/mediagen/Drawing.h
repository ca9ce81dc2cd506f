// Drawing helpers shared by the picture recipes: a sketch in unit
// coordinates (0..1 across the canvas), the common colours, and the elements
// several pictures are built from (buttons, frames, parchment, stone).
#pragma once

#include <string>
#include <vector>

#include "tools/mediagen/Canvas.h"
#include "tools/mediagen/MediaList.h"

namespace mediagen {

namespace colours {
const Rgba kGold = RgbaOf(0xE0B850);
const Rgba kDarkGold = RgbaOf(0x7A5A20);
const Rgba kParchment = RgbaOf(0xEAD9A8);
const Rgba kInk = RgbaOf(0x2A1A0C);
const Rgba kBlack = RgbaOf(0x000000);
const Rgba kWhite = RgbaOf(0xFFFFFF);
const Rgba kBlood = RgbaOf(0xA01818);
const Rgba kIron = RgbaOf(0x8C9098);
const Rgba kWood = RgbaOf(0x7A4E28);
const Rgba kShadow = RgbaOf(0x000000, 0.55f);
}  // namespace colours

// Unit coordinates: x in 0..1 of the width, y in 0..1 of the height; radii
// and widths in 0..1 of the width.
class Sketch {
public:
  explicit Sketch(Canvas& canvas) : c(canvas), w(static_cast<float>(canvas.Width())), h(static_cast<float>(canvas.Height())) {}

  Distance circle(float x, float y, float r) const { return Circle(x * w, y * h, r * w); }
  Distance ellipse(float x, float y, float rx, float ry) const { return Ellipse(x * w, y * h, rx * w, ry * h); }
  Distance box(float x0, float y0, float x1, float y1, float r = 0) const {
    return Box(x0 * w, y0 * h, x1 * w, y1 * h, r * w);
  }
  Distance seg(float x0, float y0, float x1, float y1, float width) const {
    return Segment(Point{x0 * w, y0 * h}, Point{x1 * w, y1 * h}, width * w / 2);
  }
  Distance poly(std::initializer_list<float> xy) const;
  Distance ring(float x, float y, float r, float width) const { return Ring(x * w, y * h, r * w, width * w / 2); }

  void fill(const Distance& d, Rgba colour) const { c.Fill(d, colour); }
  // Filled, with a dark outline of `outline` (unit) width and a light bevel.
  void solid(const Distance& d, Rgba colour, float outline = 0.02f, float bevel = 0.05f) const;

  Canvas& c;
  float w, h;
};

// A bevelled button with its label: bronze plate, gold rim; `over` is the
// lit rollover state.
void DrawButton(Canvas& canvas, Typefaces& faces, const std::string& label, bool over);
// A round medallion background for icons.
void DrawMedallion(Canvas& canvas, Rgba inner, Rgba outer);
// Aged paper with darker, ragged edges; `alphaEdges` makes the border fade out.
void DrawParchment(Canvas& canvas, uint32_t seed, bool alphaEdges);
// A frame around the whole canvas with a transparent middle.
void DrawFrame(Canvas& canvas, float border, float radius, Rgba colour);
// Coloured noise over the whole canvas, tileable.
void DrawNoise(Canvas& canvas, Rgba dark, Rgba light, int period, int octaves, uint32_t seed);

// A star of `points` tips around (cx, cy).
Distance StarShape(const Sketch& s, float cx, float cy, float outer, float inner, int points);

// Symbols centred in a square canvas, about 0.6 of its size.
enum class Symbol {
  Flame, Snowflake, Bolt, Hammer, Blade, Drop, Heart, Wings, Star, Shield, Boot, Skull, Cross,
  Ex, Eye, Check, Target, Swords, ArrowDown, Pause, MapSheet, Slots, Bang, CrackedShield, Stairs, Key
};
void DrawSymbol(Canvas& canvas, Symbol symbol, Rgba colour);
// A symbol on a medallion of the given colour.
void DrawBadge(Canvas& canvas, Symbol symbol, Rgba medallion, Rgba colour);

}  // namespace mediagen
