/*
 * Draws the shared picture elements onto a Canvas. Sketch turns unit coordinates into pixels,
 * scaling x by width, y by height, and radii and line widths by width. It builds shapes from
 * Distance combinators and hands them to Canvas::Fill and Bevel. Each Draw function paints in
 * layers, so later fills cover earlier ones and the call order decides what shows on top.
 * DrawParchment and DrawNoise instead rewrite every pixel through Canvas::Map with Fbm noise, and
 * DrawBadge puts a DrawSymbol layer, drawn on a smaller canvas, over a DrawMedallion background.
 */
#include "tools/mediagen/Drawing.h"

#include <algorithm>
#include <cmath>

namespace mediagen {

using namespace colours;

// Reads the list as x, y pairs scaled to pixels: on a 200 x 100 canvas the pair {0.5, 0.2} becomes
// the point (100, 20).
Distance Sketch::poly(std::initializer_list<float> xy) const {
  std::vector<Point> points;
  // The it + 1 check drops a lone trailing value, so {0.1, 0.2, 0.3} yields a single point.
  for (auto it = xy.begin(); it != xy.end() && it + 1 != xy.end(); it += 2) points.push_back(Point{*it * w, *(it + 1) * h});
  return Polygon(points);
}

// Paints up to three layers. First an outline, made by growing the shape by outline * w pixels and
// filling it with Scale(colour, 0.3f). Then the shape itself, then a bevel bevel * w pixels wide.
// A zero outline or bevel skips that layer, and on a 128-pixel-wide canvas the default outline of
// 0.02 is about 2.6 pixels.
void Sketch::solid(const Distance& d, Rgba colour, float outline, float bevel) const {
  if (outline > 0) c.Fill(Grow(d, outline * w), Scale(colour, 0.3f));
  c.Fill(d, colour);
  if (bevel > 0) c.Bevel(d, bevel * w, 0.45f);
}

// Layers from the bottom: the optional rollover glow, a rim grown 1.5 pixels past the plate, the
// gradient plate, a grain, a bevel, an inner line and the label. The plate is a box inset 3 pixels
// with corner radius 0.22 of the height, so a 64-pixel-high button has corners of about 14 pixels.
void DrawButton(Canvas& canvas, Typefaces& faces, const std::string& label, bool over) {
  Sketch s(canvas);
  const float W = s.w, H = s.h;
  const float inset = 3;
  const Distance plate = Box(inset, inset, W - inset, H - inset, H * 0.22f);
  // The glow is grown 2.5 pixels, one more than the rim drawn over it, so only a one-pixel halo of
  // it stays visible.
  if (over) canvas.Fill(Grow(plate, 2.5f), RgbaOf(0xFFE080, 0.6f));
  canvas.Fill(Grow(plate, 1.5f), kDarkGold);
  const Rgba top = over ? RgbaOf(0x8A5A2A) : RgbaOf(0x5A3A1E);
  const Rgba bottom = over ? RgbaOf(0x4A2A10) : RgbaOf(0x2A180A);
  // The gradient runs from y = inset to y = H - inset, so its two stop colours land on the plate's
  // top and bottom edges.
  canvas.Fill(plate, VerticalGradient(top, bottom, inset, H - inset));
  // A faint grain across the plate.
  canvas.Fill(plate, [&](float x, float y) {
    // The noise coordinates shrink x four times more than y (x / 16 against y / 4), stretching the
    // pattern sideways. Fbm gets period 64, 3 octaves and seed 11, and only values above 0.45 add
    // black, at alpha of half the excess.
    const float n = Fbm(x / 16.0f, y / 4.0f, 64, 3, 11);
    return Rgba{0, 0, 0, std::max(0.0f, n - 0.45f) * 0.5f};
  });
  canvas.Bevel(plate, 5, 0.5f);
  // The inner line is the part of Grow(plate, -5) that lies outside Grow(plate, -7), and it is
  // brighter when over.
  canvas.Fill(Subtract(Grow(plate, -5), Grow(plate, -7)), WithAlpha(kGold, over ? 0.9f : 0.6f));
  const Rgba text = over ? RgbaOf(0xFFF4C0) : kParchment;
  // The label starts at half the button height and DrawCentred may shrink it to fit W - 0.9 H. For
  // example, a 240 x 60 button allows 186 pixels of text at up to 30 px.
  faces.serifBold.DrawCentred(&canvas, label, W / 2, H / 2, static_cast<int>(H * 0.5f), W - 0.9f * H,
                              text, RgbaOf(0x000000, 0.8f));
}

// Draws a dark gold disc 0.02 of the width larger, then the main disc with a radial gradient
// anchored at (0.4, 0.4) of the canvas and reaching 1.2 times the radius, then a bevel 0.06 of the
// width.
void DrawMedallion(Canvas& canvas, Rgba inner, Rgba outer) {
  Sketch s(canvas);
  const float r = 0.46f;
  canvas.Fill(s.circle(0.5f, 0.5f, r + 0.02f), kDarkGold);
  canvas.Fill(s.circle(0.5f, 0.5f, r), RadialGradient(inner, outer, 0.4f * s.w, 0.4f * s.h, r * s.w * 1.2f));
  canvas.Bevel(s.circle(0.5f, 0.5f, r), 0.06f * s.w, 0.5f);
}

// Each pixel is computed from its position only, and the existing colour is ignored. Base noise
// blends two paper tones, and a coarser noise seeded with seed + 9 adds stains where it exceeds
// 0.55. A noise-roughened edge distance darkens the border and, optionally, fades it out.
void DrawParchment(Canvas& canvas, uint32_t seed, bool alphaEdges) {
  const float W = static_cast<float>(canvas.Width()), H = static_cast<float>(canvas.Height());
  canvas.Map([&](int x, int y, const Rgba&) {
    const float fx = x / W, fy = y / H;
    const float n = Fbm(fx * 8, fy * 8, 8, 4, seed);
    const float spots = Fbm(fx * 3, fy * 3, 3, 3, seed + 9);
    // Distance from the nearest edge in pixels, roughened by noise.
    const float edge = std::min(std::min(static_cast<float>(x), W - 1 - x), std::min(static_cast<float>(y), H - 1 - y));
    // The noise pulls the edge inward by 10 pixels per unit of n, so the border wobbles. Near the
    // edge rough can go negative, and the clamps below turn that into full edge colour and zero
    // alpha.
    const float rough = edge - n * 10;
    Rgba c = Mix(RgbaOf(0xD9C28A), RgbaOf(0xF2E6C0), n);
    c = Mix(c, RgbaOf(0xB08A50), std::max(0.0f, spots - 0.55f) * 1.5f);
    // The edge tone fades into the paper over the first 14 pixels of rough distance. At rough 7
    // the mix is halfway, and at 14 or more the paper colour is unchanged.
    c = Mix(RgbaOf(0x7A5A30), c, std::min(1.0f, std::max(0.0f, rough / 14)));
    // With alphaEdges, opacity rises over just 3 pixels of rough distance, giving a ragged cut-out
    // rather than a slow fade; rough 1.5 gives alpha 0.5.
    c.a = alphaEdges ? std::min(1.0f, std::max(0.0f, rough / 3)) : 1.0f;
    return c;
  });
}

// The frame is the outer box minus a box inset by border pixels, whose corner radius is radius -
// border / 2 clamped at zero. For example, border 20 with radius 16 gives inner corners of 6. A
// shadow grown by one pixel goes beneath it, then noise-varied colour from 0.8 to 1.2 times colour
// for noise 0 to 1, then a bevel 0.6 of the border wide.
void DrawFrame(Canvas& canvas, float border, float radius, Rgba colour) {
  const float W = static_cast<float>(canvas.Width()), H = static_cast<float>(canvas.Height());
  // The one-pixel inset means the shadow, grown by one pixel, reaches exactly the canvas edge.
  const Distance outer = Box(1, 1, W - 1, H - 1, radius);
  const Distance frame = Subtract(outer, Box(border, border, W - border, H - border, std::max(0.0f, radius - border / 2)));
  canvas.Fill(Grow(frame, 1), RgbaOf(0x000000, 0.8f));
  canvas.Fill(frame, [&](float x, float y) {
    const float n = Fbm(x / 12, y / 12, 64, 3, 5);
    return Scale(colour, 0.8f + 0.4f * n);
  });
  canvas.Bevel(frame, border * 0.6f, 0.6f);
}

// x * period / W maps the canvas width onto 0..period, the same period Fbm is given. For example,
// period 8 on 256 pixels advances one noise unit every 32 pixels.
void DrawNoise(Canvas& canvas, Rgba dark, Rgba light, int period, int octaves, uint32_t seed) {
  const float W = static_cast<float>(canvas.Width()), H = static_cast<float>(canvas.Height());
  canvas.Map([&](int x, int y, const Rgba&) {
    return Mix(dark, light, Fbm(x * period / W, y * period / H, period, octaves, seed));
  });
}

}  // namespace mediagen

namespace mediagen {

using namespace colours;

// Places 2 * points vertices, alternating the outer and inner radius, pi / points radians apart.
// It starts a quarter turn back so the first tip points up, since y grows downward. Radii scale by
// width and the centre by width and height; 5 points give 10 vertices 36 degrees apart.
Distance StarShape(const Sketch& s, float cx, float cy, float outer, float inner, int points) {
  std::vector<Point> pts;
  for (int i = 0; i < points * 2; ++i) {
    const float angle = -1.5707963f + i * 3.14159265f / points;
    const float r = (i % 2 ? inner : outer) * s.w;
    pts.push_back(Point{cx * s.w + r * std::cos(angle), cy * s.h + r * std::sin(angle)});
  }
  return Polygon(pts);
}

namespace {

// A five-point outline grown by 0.03 of the width, shared by Shield and, with a crack subtracted,
// CrackedShield.
Distance ShieldShape(const Sketch& s) {
  return Grow(s.poly({0.28f, 0.22f, 0.72f, 0.22f, 0.72f, 0.5f, 0.5f, 0.82f, 0.28f, 0.5f}), 0.03f * s.w);
}

}  // namespace

// Each case paints in Sketch unit coordinates, using solid for bodies with outline and bevel and
// fill for flat details painted afterwards on top. dark is colour scaled to 0.35, used for the
// Wings body and the Skull's holes.
void DrawSymbol(Canvas& canvas, Symbol symbol, Rgba colour) {
  Sketch s(canvas);
  const Rgba dark = Scale(colour, 0.35f);
  switch (symbol) {
    case Symbol::Flame: {
      const Distance outer = Union(s.circle(0.5f, 0.63f, 0.2f), s.poly({0.5f, 0.12f, 0.31f, 0.6f, 0.69f, 0.6f}));
      // Outline but no bevel, then a smaller pale core of the same circle-plus-triangle form
      // painted over it.
      s.solid(outer, colour, 0.025f, 0);
      s.fill(Union(s.circle(0.5f, 0.68f, 0.11f), s.poly({0.5f, 0.38f, 0.4f, 0.66f, 0.6f, 0.66f})), RgbaOf(0xFFF0A0));
      break;
    }
    case Symbol::Snowflake:
      for (int i = 0; i < 3; ++i) {
        // Three full-length segments pi / 3 apart each pass through the centre, giving six spokes
        // of length 0.36.
        const float a = i * 1.0471976f;
        const float dx = std::cos(a) * 0.36f, dy = std::sin(a) * 0.36f;
        s.solid(s.seg(0.5f - dx, 0.5f - dy, 0.5f + dx, 0.5f + dy, 0.07f), colour, 0.02f, 0);
        for (int side = -1; side <= 1; side += 2) {
          // At 0.6 of each half-arm a pair of twigs splays 0.7 radians either side of the arm;
          // multiplying by side sends them outward at both ends.
          const float bx = 0.5f + side * dx * 0.6f, by = 0.5f + side * dy * 0.6f;
          const float ta = a + 0.7f * side, tb = a - 0.7f * side;
          s.fill(s.seg(bx, by, bx + side * std::cos(ta) * 0.12f, by + side * std::sin(ta) * 0.12f, 0.05f), colour);
          s.fill(s.seg(bx, by, bx + side * std::cos(tb) * 0.12f, by + side * std::sin(tb) * 0.12f, 0.05f), colour);
        }
      }
      break;
    case Symbol::Bolt:
      s.solid(s.poly({0.6f, 0.12f, 0.3f, 0.55f, 0.48f, 0.55f, 0.38f, 0.88f, 0.72f, 0.42f, 0.54f, 0.42f, 0.66f, 0.12f}),
              colour);
      break;
    case Symbol::Hammer:
      s.solid(s.box(0.45f, 0.32f, 0.55f, 0.86f, 0.02f), kWood);
      s.solid(s.box(0.24f, 0.16f, 0.76f, 0.38f, 0.04f), colour);
      break;
    case Symbol::Blade:
      s.solid(s.poly({0.455f, 0.64f, 0.455f, 0.22f, 0.5f, 0.1f, 0.545f, 0.22f, 0.545f, 0.64f}), colour, 0.02f, 0.03f);
      s.solid(s.box(0.3f, 0.62f, 0.7f, 0.69f, 0.02f), kGold);
      s.solid(s.box(0.465f, 0.69f, 0.535f, 0.84f), kWood);
      s.solid(s.circle(0.5f, 0.87f, 0.045f), kGold);
      break;
    case Symbol::Drop:
      s.solid(Union(s.circle(0.5f, 0.6f, 0.21f), s.poly({0.5f, 0.12f, 0.31f, 0.52f, 0.69f, 0.52f})), colour);
      s.fill(s.ellipse(0.42f, 0.58f, 0.05f, 0.08f), RgbaOf(0xFFFFFF, 0.6f));
      break;
    case Symbol::Heart:
      s.solid(Union(Union(s.circle(0.37f, 0.4f, 0.16f), s.circle(0.63f, 0.4f, 0.16f)),
                    s.poly({0.22f, 0.46f, 0.78f, 0.46f, 0.5f, 0.84f})),
              colour);
      break;
    case Symbol::Wings:
      // Two fans of feathers rising from the shoulders.
      for (int side = -1; side <= 1; side += 2) {
        Distance wing = s.circle(0.5f + side * 0.06f, 0.56f, 0.05f);
        for (int i = 0; i < 5; ++i) {
          // Feather angles run from 1.08 pi to 1.44 pi and lengths from 0.42 down to 0.2. sin is
          // negative there, so every tip is above the shoulder, and negating cos per side mirrors
          // the fan.
          const float angle = 3.14159265f * (1.08f + 0.09f * i);
          const float length = 0.42f - i * 0.055f;
          const float x0 = 0.5f + side * 0.06f, y0 = 0.58f;
          const float x1 = x0 - side * std::cos(angle) * length, y1 = y0 + std::sin(angle) * length;
          wing = Union(wing, s.seg(x0, y0, x1, y1, 0.1f - i * 0.008f));
        }
        s.solid(wing, colour, 0.02f, 0.03f);
      }
      // The body is painted after both wings so it covers their roots.
      s.solid(s.ellipse(0.5f, 0.58f, 0.05f, 0.12f), dark, 0.01f, 0);
      break;
    case Symbol::Star:
      s.solid(StarShape(s, 0.5f, 0.53f, 0.38f, 0.16f, 5), colour);
      break;
    case Symbol::Shield:
      s.solid(ShieldShape(s), colour);
      // Intersecting with the shield keeps the darker cross bars inside its outline.
      s.fill(Intersect(ShieldShape(s), Union(s.box(0.46f, 0.15f, 0.54f, 0.9f), s.box(0.2f, 0.38f, 0.8f, 0.46f))),
             Scale(colour, 0.6f));
      break;
    case Symbol::Boot:
      s.solid(Grow(s.poly({0.36f, 0.14f, 0.6f, 0.14f, 0.6f, 0.6f, 0.82f, 0.68f, 0.82f, 0.82f, 0.32f, 0.82f}), 0.015f * s.w),
              colour);
      // Three horizontal strokes to the left of the boot, 0.15 apart.
      for (int i = 0; i < 3; ++i) s.fill(s.seg(0.08f, 0.3f + i * 0.15f, 0.26f, 0.3f + i * 0.15f, 0.04f), colour);
      break;
    case Symbol::Skull: {
      const Distance head = Union(s.circle(0.5f, 0.42f, 0.27f), s.box(0.35f, 0.5f, 0.65f, 0.8f, 0.05f));
      s.solid(head, colour);
      s.fill(s.circle(0.39f, 0.45f, 0.075f), dark);
      s.fill(s.circle(0.61f, 0.45f, 0.075f), dark);
      s.fill(s.poly({0.5f, 0.55f, 0.46f, 0.63f, 0.54f, 0.63f}), dark);
      for (int i = 0; i < 3; ++i) s.fill(s.seg(0.43f + i * 0.07f, 0.7f, 0.43f + i * 0.07f, 0.8f, 0.02f), dark);
      break;
    }
    case Symbol::Cross:
      s.solid(Union(s.box(0.4f, 0.16f, 0.6f, 0.84f, 0.02f), s.box(0.16f, 0.4f, 0.84f, 0.6f, 0.02f)), colour);
      break;
    case Symbol::Ex:
      s.solid(Union(s.seg(0.24f, 0.24f, 0.76f, 0.76f, 0.14f), s.seg(0.76f, 0.24f, 0.24f, 0.76f, 0.14f)), colour);
      break;
    case Symbol::Eye: {
      // On a square canvas the two circles overlap from y 0.33 to 0.67, giving an almond 0.34 tall
      // centred on the middle.
      const Distance almond = Intersect(s.circle(0.5f, 0.85f, 0.52f), s.circle(0.5f, 0.15f, 0.52f));
      s.solid(almond, RgbaOf(0xF4F0E0), 0.03f, 0);
      s.fill(s.circle(0.5f, 0.5f, 0.15f), colour);
      s.fill(s.circle(0.5f, 0.5f, 0.07f), kBlack);
      s.fill(s.circle(0.45f, 0.45f, 0.03f), kWhite);
      break;
    }
    case Symbol::Check:
      s.solid(Union(s.seg(0.22f, 0.52f, 0.42f, 0.74f, 0.12f), s.seg(0.42f, 0.74f, 0.8f, 0.26f, 0.12f)), colour);
      break;
    case Symbol::Target:
      s.solid(s.circle(0.5f, 0.5f, 0.36f), colour);
      s.fill(s.circle(0.5f, 0.5f, 0.26f), kWhite);
      s.fill(s.circle(0.5f, 0.5f, 0.16f), colour);
      s.fill(s.circle(0.5f, 0.5f, 0.07f), kWhite);
      break;
    case Symbol::Swords:
      for (int side = -1; side <= 1; side += 2) {
        // X reflects x about 0.5 for side -1, so the second sword mirrors the first and the two
        // cross.
        auto X = [side](float x) { return 0.5f + side * (x - 0.5f); };
        s.solid(s.seg(X(0.22f), 0.8f, X(0.82f), 0.16f, 0.08f), colour, 0.02f, 0);
        s.solid(s.seg(X(0.2f), 0.62f, X(0.38f), 0.8f, 0.06f), kGold, 0.015f, 0);
        s.solid(s.seg(X(0.14f), 0.88f, X(0.28f), 0.72f, 0.06f), kWood, 0.015f, 0);
      }
      break;
    case Symbol::ArrowDown:
      s.solid(Union(s.box(0.41f, 0.12f, 0.59f, 0.55f), s.poly({0.2f, 0.5f, 0.8f, 0.5f, 0.5f, 0.86f})), colour);
      break;
    case Symbol::Pause:
      s.solid(s.box(0.28f, 0.22f, 0.44f, 0.78f, 0.02f), colour);
      s.solid(s.box(0.56f, 0.22f, 0.72f, 0.78f, 0.02f), colour);
      break;
    case Symbol::MapSheet:
      s.solid(s.poly({0.16f, 0.24f, 0.82f, 0.18f, 0.86f, 0.76f, 0.2f, 0.82f}), kParchment, 0.02f, 0.03f);
      for (int i = 0; i < 5; ++i)
        s.fill(s.seg(0.26f + i * 0.09f, 0.68f - i * 0.07f, 0.3f + i * 0.09f, 0.64f - i * 0.07f, 0.03f), kInk);
      s.fill(Union(s.seg(0.62f, 0.3f, 0.74f, 0.42f, 0.04f), s.seg(0.74f, 0.3f, 0.62f, 0.42f, 0.04f)), colour);
      break;
    case Symbol::Slots:
      for (int i = 0; i < 3; ++i) s.solid(s.box(0.1f + i * 0.28f, 0.36f, 0.34f + i * 0.28f, 0.62f, 0.03f), colour);
      break;
    case Symbol::Bang:
      s.solid(s.poly({0.42f, 0.14f, 0.58f, 0.14f, 0.54f, 0.62f, 0.46f, 0.62f}), colour);
      s.solid(s.circle(0.5f, 0.78f, 0.08f), colour);
      break;
    case Symbol::CrackedShield:
      // The subtracted zigzag polygon cuts a crack from the top edge down through the shield.
      s.solid(Subtract(ShieldShape(s), s.poly({0.46f, 0.18f, 0.56f, 0.18f, 0.46f, 0.42f, 0.58f, 0.56f, 0.48f, 0.86f,
                                               0.5f, 0.58f, 0.4f, 0.44f})),
              colour);
      break;
    case Symbol::Stairs:
      for (int i = 0; i < 4; ++i)
        s.solid(s.box(0.18f + i * 0.12f, 0.22f + i * 0.15f, 0.82f, 0.37f + i * 0.15f), Scale(colour, 1.0f - i * 0.18f),
                0.015f, 0.02f);
      break;
    case Symbol::Key:
      s.solid(Subtract(s.circle(0.3f, 0.34f, 0.15f), s.circle(0.3f, 0.34f, 0.06f)), colour);
      s.solid(s.seg(0.4f, 0.44f, 0.8f, 0.8f, 0.08f), colour, 0.02f, 0);
      s.solid(s.seg(0.66f, 0.67f, 0.58f, 0.76f, 0.07f), colour, 0.015f, 0);
      s.solid(s.seg(0.75f, 0.75f, 0.67f, 0.84f, 0.07f), colour, 0.015f, 0);
      break;
  }
}

// The medallion gradient runs from 1.3 to 0.6 times the medallion colour. The symbol goes on a
// canvas three quarters the size, offset by an eighth: a 128-pixel badge gives a 96-pixel layer at
// (16, 16). Integer division can leave odd sizes a pixel off-centre.
void DrawBadge(Canvas& canvas, Symbol symbol, Rgba medallion, Rgba colour) {
  DrawMedallion(canvas, Scale(medallion, 1.3f), Scale(medallion, 0.6f));
  Canvas symbolLayer(canvas.Width() * 3 / 4, canvas.Height() * 3 / 4);
  DrawSymbol(symbolLayer, symbol, colour);
  canvas.Draw(symbolLayer, canvas.Width() / 8, canvas.Height() / 8);
}

}  // namespace mediagen
