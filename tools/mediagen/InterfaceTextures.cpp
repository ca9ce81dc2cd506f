// Pictures of the interface: menus and their buttons, dialogs, cursors, the
// heads-up display, status and effect icons.
#include <cmath>
#include <vector>

#include "tools/mediagen/Drawing.h"
#include "tools/mediagen/MediaList.h"

namespace mediagen {

using namespace colours;

namespace {

// Only stores the entry and moves the callback into it without calling it. Anything a callback
// takes from a loop must therefore be captured by value, as every loop below does.
void Add(std::vector<TextureEntry>* list, const std::string& name, int w, int h, DrawFn draw) {
  list->push_back(TextureEntry{name, w, h, std::move(draw)});
}

// The closure copies the symbol and both packed colours and converts them with RgbaOf only when it
// draws. It ignores the typefaces it is handed.
DrawFn Badge(Symbol symbol, uint32_t medallion, uint32_t colour) {
  return [=](Canvas& c, Typefaces&) { DrawBadge(c, symbol, RgbaOf(medallion), RgbaOf(colour)); };
}

// This is Badge without the medallion: only the symbol is drawn, in one colour.
DrawFn PlainSymbol(Symbol symbol, uint32_t colour) {
  return [=](Canvas& c, Typefaces&) { DrawSymbol(c, symbol, RgbaOf(colour)); };
}

// Stone blocks behind a lit archway: the main menu's backdrop.
void MainMenuBackdrop(Canvas& c, Typefaces&) {
  // The canvas is cut into 16 block rows and 8 block columns, and odd rows are shifted by half a
  // block. On 512×512, row 1 covers y 32..63 with shift 0.5, so x 0 falls at bx 0.5, mid-block.
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  c.Map([&](int x, int y, const Rgba&) {
    const float row = std::floor(y / (H / 16));
    const float shift = std::fmod(row, 2.0f) * 0.5f;
    const float bx = x / (W / 8) + shift;
    // fx and fy are the pixel's fractional position inside its block. A pixel within 4% of the
    // block's left edge or 8% of its top is mortar and is darkened to 0.45. On 512×512 that is
    // about 2.5 px on each of those edges.
    const float fx = bx - std::floor(bx), fy = y / (H / 16) - row;
    const float mortar = (fx < 0.04f || fy < 0.08f) ? 0.45f : 1.0f;
    const float n = Fbm(x / 24.0f, y / 24.0f, 64, 3, 3);
    // HashUnit is keyed on the block's integer column and row only, so every pixel of one block
    // shares the same stone brightness.
    const float stone = 0.55f + 0.35f * HashUnit(static_cast<uint32_t>(bx), static_cast<uint32_t>(row), 9);
    Rgba col = Scale(RgbaOf(0x5A5560), mortar * stone * (0.7f + 0.6f * n));
    // Torchlight falls off from the arch.
    const float d = std::hypot(x / W - 0.5f, (y / H - 0.62f) * 0.8f);
    // The distance is taken from a point at 0.5 across and 0.62 down, with the vertical part
    // scaled by 0.8. The colour darkens toward a quarter of its brightness and is fully dark once
    // d reaches 1/1.6 = 0.625.
    return Mix(col, Scale(col, 0.25f), std::min(1.0f, d * 1.6f));
  });
  Sketch s(c);
  // The box spans 0.33..0.67, half-width 0.17, which equals the ellipse radius. The ellipse is
  // centred on the box's top edge, so the round top meets the straight sides flush.
  const Distance arch = Union(s.box(0.33f, 0.45f, 0.67f, 1.0f), s.ellipse(0.5f, 0.45f, 0.17f, 0.17f));
  // The grown, dark arch is filled first and the lit arch on top of it, leaving only a rim of the
  // dark colour. Grow takes an amount scaled from the pixel width, not a fraction like the Sketch
  // coordinates.
  c.Fill(Grow(arch, 0.03f * W), RgbaOf(0x2A2420));
  c.Fill(arch, VerticalGradient(RgbaOf(0xFFB040), RgbaOf(0x401808), 0.3f * H, H));
  // This draws two mirrored torches at x 0.18 and 0.82. Each one gets a wooden stick, a
  // translucent glow disc and a flame made of a small circle joined to a triangle that points up.
  for (int side = 0; side < 2; ++side) {
    const float x = side ? 0.82f : 0.18f;
    s.solid(s.box(x - 0.015f, 0.45f, x + 0.015f, 0.6f), kWood, 0.004f, 0);
    c.Fill(s.circle(x, 0.4f, 0.09f), RadialGradient(RgbaOf(0xFFC060, 0.5f), RgbaOf(0xFF8020, 0.0f), x * W, 0.4f * H, 0.09f * W));
    s.fill(Union(s.circle(x, 0.43f, 0.025f), s.poly({x, 0.36f, x - 0.022f, 0.43f, x + 0.022f, 0.43f})), RgbaOf(0xFFD070));
  }
}

// A landscape at dusk or dawn with one feature in front: the closing and
// ending pictures.
void Landscape(Canvas& c, uint32_t skyTop, uint32_t skyLow, float sunY, int feature) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const Rgba top = RgbaOf(skyTop), low = RgbaOf(skyLow);
  // Two ridges of hills, their heights per column.
  std::vector<float> far(static_cast<size_t>(c.Width())), near(far.size());
  // This builds one height per pixel column, as a fraction of the canvas height measured downward.
  // A pixel whose fy is larger than the ridge value lies below that ridge. The far ridge sits
  // around 0.62 and the near one around 0.74.
  for (size_t x = 0; x < far.size(); ++x) {
    far[x] = 0.62f - 0.08f * Fbm(x / W * 4, 0.5f, 4, 4, 21);
    near[x] = 0.74f - 0.1f * Fbm(x / W * 3, 0.7f, 3, 4, 22);
  }
  c.Map([&](int x, int y, const Rgba&) {
    const float fy = y / H, fx = x / W;
    // The near ridge is tested first, so it covers the far hills and everything behind it with
    // noisy dark ground.
    if (fy > near[x]) return Scale(RgbaOf(0x1A1410), 0.8f + 0.4f * Noise(fx * 40, fy * 40, 64, 3));
    // The sky reaches skyLow at 0.7 of the height and stays there below that.
    Rgba sky = Mix(top, low, std::min(1.0f, fy / 0.7f));
    // x is rescaled by W/H so the sun is round in pixels on a non-square canvas. The bright disc
    // fades to nothing at 0.07 of the height from (0.62, sunY), and a half-strength glow reaches
    // out to 0.35.
    const float sun = std::hypot((fx - 0.62f) * W / H, fy - sunY);
    sky = Mix(sky, RgbaOf(0xFFE8A0), std::max(0.0f, 1.0f - sun / 0.07f));
    sky = Mix(sky, RgbaOf(0xFFC070), 0.5f * std::max(0.0f, 1.0f - sun / 0.35f));
    // Far hills are three quarters the fixed hill colour and one quarter the sky at that pixel, so
    // they pick up the dusk tint.
    if (fy > far[x]) return Mix(RgbaOf(0x3A3450), sky, 0.25f);
    return sky;
  });
  Sketch s(c);
  const Rgba shade = RgbaOf(0x100C0A);
  // Features 0 to 4 each add a silhouette. Any other value, such as the 5 passed for the fifth
  // ending picture, leaves only hills and sky.
  switch (feature) {
    case 0:  // a castle on the hill
      s.fill(s.box(0.16f, 0.46f, 0.36f, 0.72f), shade);
      for (int i = 0; i < 5; ++i) s.fill(s.box(0.16f + i * 0.045f, 0.43f, 0.185f + i * 0.045f, 0.47f), shade);
      s.fill(s.box(0.22f, 0.34f, 0.28f, 0.5f), shade);
      s.fill(s.poly({0.21f, 0.34f, 0.25f, 0.26f, 0.29f, 0.34f}), shade);
      s.fill(s.box(0.3f, 0.52f, 0.315f, 0.56f), RgbaOf(0xFFC060));
      break;
    case 1:  // a cave mouth with light behind
      s.fill(s.ellipse(0.3f, 0.82f, 0.16f, 0.2f), RgbaOf(0x000000));
      s.fill(s.ellipse(0.3f, 0.86f, 0.1f, 0.12f), RgbaOf(0x402010));
      break;
    case 2:  // a lone traveller on the road
      s.fill(s.poly({0.45f, 1.0f, 0.55f, 1.0f, 0.51f, 0.74f, 0.49f, 0.74f}), RgbaOf(0x3A3028));
      s.fill(s.circle(0.5f, 0.66f, 0.012f), shade);
      s.fill(s.poly({0.488f, 0.68f, 0.512f, 0.68f, 0.518f, 0.76f, 0.482f, 0.76f}), shade);
      s.fill(s.seg(0.52f, 0.66f, 0.53f, 0.77f, 0.004f), shade);
      break;
    case 3:  // a village
      for (int i = 0; i < 5; ++i) {
        const float x = 0.12f + i * 0.17f;
        s.fill(s.box(x, 0.66f, x + 0.1f, 0.76f), shade);
        s.fill(s.poly({x - 0.01f, 0.66f, x + 0.05f, 0.6f, x + 0.11f, 0.66f}), shade);
        s.fill(s.box(x + 0.04f, 0.69f, x + 0.06f, 0.72f), RgbaOf(0xFFC060));
      }
      break;
    case 4:  // a bonfire
      c.Fill(s.circle(0.5f, 0.8f, 0.12f), RadialGradient(RgbaOf(0xFFB040, 0.6f), RgbaOf(0xFF6000, 0), 0.5f * W, 0.8f * H, 0.12f * W));
      s.fill(Union(s.circle(0.5f, 0.82f, 0.035f), s.poly({0.5f, 0.7f, 0.468f, 0.82f, 0.532f, 0.82f})), RgbaOf(0xFFD060));
      break;
    default:  // sunrise over an open field
      break;
  }
}

// The heads-up display cells: a medallion with a gauge groove on one side.
void HudCell(Canvas& c, bool lantern) {
  Sketch s(c);
  // A translucent dark disc sits behind the whole cell, then an outer and an inner metal ring go
  // over it.
  c.Fill(s.circle(0.5f, 0.5f, 0.47f), RgbaOf(0x100C08, 0.75f));
  s.solid(s.ring(0.5f, 0.5f, 0.44f, 0.06f), RgbaOf(0xB09050), 0.01f, 0.03f);
  s.solid(s.ring(0.5f, 0.5f, 0.3f, 0.025f), RgbaOf(0x8A7040), 0.008f, 0.01f);
  // The gauge groove: the left half ring for health, the right for oil.
  const float sign = lantern ? 1.0f : -1.0f;
  // The half-plane term is (0.5w − x) × sign. With sign −1 (health) it becomes x − 0.5w, which is
  // negative on the left. With +1 (lantern) it is negative on the right. Intersecting it with the
  // ring darkens only that half as the groove.
  c.Fill(Intersect(s.ring(0.5f, 0.5f, 0.37f, 0.08f), [&](float x, float) { return (0.5f * s.w - x) * sign; }),
         RgbaOf(0x000000, 0.7f));
  if (lantern) {
    s.solid(s.box(0.42f, 0.24f, 0.58f, 0.3f, 0.01f), kIron, 0.01f, 0);
    s.solid(s.ring(0.5f, 0.2f, 0.05f, 0.02f), kIron, 0.005f, 0);
    c.Fill(s.box(0.38f, 0.3f, 0.62f, 0.68f, 0.04f), RgbaOf(0xFFE0A0, 0.25f));
    // Subtracting the inner box from the outer one leaves a hollow iron frame over the faint glass
    // filled just before it.
    s.solid(Subtract(s.box(0.37f, 0.29f, 0.63f, 0.69f, 0.04f), s.box(0.4f, 0.32f, 0.6f, 0.66f, 0.03f)), kIron, 0.01f, 0);
    s.solid(s.box(0.4f, 0.68f, 0.6f, 0.74f, 0.01f), kIron, 0.01f, 0);
  }
}

// Health (left) or oil (right, when mirrored) gauge: `tenths` of the half
// ring filled from the bottom; white, tinted by the game.
void HudGauge(Canvas& c, int tenths) {
  Sketch s(c);
  const float cx = 0.5f * s.w, cy = 0.5f * s.h;
  // tenths 5 gives π/2, which fills from straight down up to the left horizontal. tenths 10 gives
  // π, the whole left half ring.
  const float limit = 3.14159265f * tenths / 10.0f;  // angle from straight down
  // The filled ring is 0.065 thick, narrower than the 0.08 groove drawn by HudCell, so the bar
  // sits inside the groove.
  c.Fill(Intersect(s.ring(0.5f, 0.5f, 0.37f, 0.065f),
                   [&](float x, float y) {
                     // Anything right of the centre returns a positive value and is never filled.
                     // The oil gauge comes from mirroring this same texture.
                     if (x > cx) return 1.0f;
                     // Straight down gives atan2(0, +) = 0, directly left gives π/2 and straight
                     // up gives π. A pixel is filled where its angle is below limit.
                     const float angle = std::atan2(cx - x, y - cy);  // 0 down, pi up
                     // Multiplying by the ring radius in pixels (0.37 × width) turns the angular
                     // gap into an arc length, so the edge of the fill behaves like a pixel
                     // distance.
                     return (angle - limit) * 0.37f * s.w;
                   }),
         RgbaOf(0xFFFFFF, 0.95f));
}

// Experience: `fifths` wedges of the inner disc.
void HudPie(Canvas& c, int fifths) {
  Sketch s(c);
  const float cx = 0.5f * s.w, cy = 0.5f * s.h;
  const float limit = 2 * 3.14159265f * fifths / 5.0f;
  c.Fill(Intersect(s.circle(0.5f, 0.5f, 0.27f),
                   [&](float x, float y) {
                     // Straight up gives 0 and straight right gives π/2. Negative angles on the
                     // left are moved into [0, 2π), so the wedge grows clockwise from twelve
                     // o'clock. For example, fifths 2 gives a limit of 0.8π (144°) and fifths 5
                     // gives the full disc.
                     float angle = std::atan2(x - cx, cy - y);  // 0 up, clockwise
                     if (angle < 0) angle += 2 * 3.14159265f;
                     return (angle - limit) * 0.1f * s.w;
                   }),
         RgbaOf(0xF0D070, 0.55f));
}

// The lantern flame inside the lantern's glass, larger with each step.
void HudFlame(Canvas& c, int step) {
  Sketch s(c);
  // The flame grows with step. Step 1 gives height 0.13 and half-width 0.037, and step 5 gives
  // 0.33 and 0.085. The base at 0.64 sits inside the lantern glass drawn by HudCell, which spans
  // 0.32..0.66.
  const float base = 0.64f, height = 0.08f + 0.05f * step, half = 0.025f + 0.012f * step;
  c.Fill(s.circle(0.5f, base - height * 0.4f, height * 0.9f),
         RadialGradient(RgbaOf(0xFFD080, 0.5f), RgbaOf(0xFF8020, 0), 0.5f * s.w, (base - height * 0.4f) * s.h, height * 0.9f * s.w));
  // The circle's radius equals its distance above the base, so it rests on the base. The triangle
  // rises from the circle's centre line to the tip at base − height.
  s.fill(Union(s.circle(0.5f, base - half, half), s.poly({0.5f, base - height, 0.5f - half * 0.95f, base - half, 0.5f + half * 0.95f, base - half})),
         RgbaOf(0xFFB040));
  // The white core repeats the same shape at 0.55 of the width and 0.6 of the height, so it stays
  // inside the orange flame.
  const float core = half * 0.55f;
  s.fill(Union(s.circle(0.5f, base - core, core), s.poly({0.5f, base - height * 0.6f, 0.5f - core * 0.95f, base - core, 0.5f + core * 0.95f, base - core})),
         RgbaOf(0xFFFFE0));
}

// The vertical parchment of scroll dialogs, tiling top to bottom.
void ScrollMiddle(Canvas& c) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  c.Map([&](int x, int y, const Rgba&) {
    // The noise period is the height over 16 (4 for a 64-pixel tile), so the top and bottom rows
    // line up when the tile is stacked.
    const float n = Fbm(x / 16.0f, y / 16.0f, static_cast<int>(H) / 16, 4, 31);  // repeats with the height
    Rgba col = Mix(RgbaOf(0xD9C28A), RgbaOf(0xF2E6C0), n);
    // edge is the distance to the nearer side minus up to about 6 px of noise, which makes the
    // sides ragged. Brown blends into the paper over 18 px, and alpha ramps from 0 to 1 over 2 px,
    // so pixels with edge ≤ 0 are transparent.
    const float edge = std::min(static_cast<float>(x), W - 1 - x) - n * 6;
    col = Mix(RgbaOf(0x8A6A38), col, std::min(1.0f, std::max(0.0f, edge / 18)));
    col.a = std::min(1.0f, std::max(0.0f, edge / 2));
    return col;
  });
}

// The rolled end of a scroll.
void ScrollRoll(Canvas& c, bool top) {
  Sketch s(c);
  // The top piece places its roll at 0.2..0.75 and the bottom piece at 0.25..0.8. The remaining
  // strip always lies on the side that meets the sheet.
  const float y0 = top ? 0.2f : 0.25f, y1 = top ? 0.75f : 0.8f;
  c.Fill(s.box(0.03f, y0, 0.97f, y1, 0.02f), [&](float, float y) {
    const float t = (y / s.h - y0) / (y1 - y0);
    // t runs 0..1 down the roll. The light is 0.55 at t 0, 1.05 at t 0.5 and 0.35 at t 1, so the
    // middle is brightest and the lower edge darkest, giving a cylinder look.
    const float light = 0.55f + 0.6f * std::sin(t * 3.14159265f) - 0.2f * t;
    return Scale(RgbaOf(0xD8C090), light);
  });
  for (int side = 0; side < 2; ++side) {
    // Wooden ends are placed at both extreme sides of the roll.
    const float x = side ? 0.985f : 0.015f;
    s.solid(s.ellipse(x, (y0 + y1) / 2, 0.012f, (y1 - y0) * 0.6f), kWood, 0.003f, 0.005f);
  }
  // Where the roll meets the sheet.
  if (top)
    c.Fill(s.box(0.06f, y1, 0.94f, 1.0f), VerticalGradient(RgbaOf(0x7A5A30), RgbaOf(0xE0CC98), y1 * s.h, s.h));
  else
    c.Fill(s.box(0.06f, 0.0f, 0.94f, y0), VerticalGradient(RgbaOf(0xE0CC98), RgbaOf(0x7A5A30), 0, y0 * s.h));
}

// The mouse pointer: an arrow whose tip is the top-left pixel.
void PointerArrow(Canvas& c) {
  Sketch s(c);
  const Distance arrow = s.poly({0.02f, 0.02f, 0.02f, 0.72f, 0.2f, 0.56f, 0.34f, 0.86f, 0.46f, 0.8f, 0.33f, 0.5f, 0.56f, 0.5f});
  // The black outline is the arrow grown by 2 and filled first. The golden arrow and its bevel go
  // on top, leaving only a thin rim of outline.
  c.Fill(Grow(arrow, 2), RgbaOf(0x000000, 0.9f));
  c.Fill(arrow, VerticalGradient(RgbaOf(0xFFF0B0), kGold, 0, s.h * 0.8f));
  c.Bevel(arrow, 3, 0.4f);
}

void Hand(Canvas& c) {
  Sketch s(c);
  Distance hand = s.box(0.3f, 0.45f, 0.75f, 0.85f, 0.1f);
  // Four finger capsules rise from the palm. The outer two (i 0 and 3) start 0.06 lower, so they
  // are shorter. The last capsule added is the thumb, slanting off to the left.
  for (int i = 0; i < 4; ++i) hand = Union(hand, s.seg(0.36f + i * 0.12f, 0.25f + (i == 0 || i == 3 ? 0.06f : 0.0f), 0.36f + i * 0.12f, 0.55f, 0.1f));
  hand = Union(hand, s.seg(0.32f, 0.65f, 0.14f, 0.45f, 0.1f));
  s.solid(hand, RgbaOf(0xF0C8A0), 0.03f, 0.04f);
}

void Fist(Canvas& c) {
  Sketch s(c);
  Distance fist = s.box(0.24f, 0.3f, 0.76f, 0.78f, 0.12f);
  // The four knuckles are spaced 0.127 apart.
  for (int i = 0; i < 4; ++i) fist = Union(fist, s.circle(0.31f + i * 0.127f, 0.33f, 0.08f));
  s.solid(fist, RgbaOf(0xE8B890), 0.03f, 0.05f);
  // The crease lines sit at 0.247 + i × 0.127, exactly halfway between neighbouring knuckles. For
  // example, 0.374 lies between 0.31 and 0.437. The thumb box is drawn after them, on top.
  for (int i = 1; i < 4; ++i) s.fill(s.seg(0.247f + i * 0.127f, 0.28f, 0.247f + i * 0.127f, 0.46f, 0.015f), RgbaOf(0x6A4030));
  s.solid(s.box(0.22f, 0.5f, 0.62f, 0.62f, 0.06f), RgbaOf(0xE0B088), 0.02f, 0.02f);
}

void OilFlask(Canvas& c) {
  Sketch s(c);
  s.solid(Union(s.circle(0.5f, 0.64f, 0.26f), s.box(0.42f, 0.2f, 0.58f, 0.5f, 0.02f)), RgbaOf(0xB0C8D0, 0.85f));
  // The oil is the lower part of a circle slightly smaller than the translucent bottle, clipped to
  // y ≥ 0.58.
  c.Fill(Intersect(s.circle(0.5f, 0.64f, 0.23f), s.box(0, 0.58f, 1, 1)), VerticalGradient(RgbaOf(0xF0B030), RgbaOf(0xA06010), 0.58f * s.h, 0.87f * s.h));
  s.solid(s.box(0.4f, 0.12f, 0.6f, 0.22f, 0.02f), RgbaOf(0x8A5A30), 0.02f, 0.02f);
  s.fill(s.ellipse(0.38f, 0.58f, 0.04f, 0.08f), RgbaOf(0xFFFFFF, 0.5f));
}

void Mushroom(Canvas& c, uint32_t cap) {
  Sketch s(c);
  s.solid(s.box(0.42f, 0.45f, 0.58f, 0.86f, 0.05f), RgbaOf(0xF0E8D0));
  // The cap is the upper part of the ellipse, cut off at 0.52. It is drawn after the stem so it
  // covers the stem's top.
  s.solid(Intersect(s.ellipse(0.5f, 0.5f, 0.36f, 0.32f), s.box(0, 0, 1, 0.52f)), RgbaOf(cap));
  for (int i = 0; i < 3; ++i) s.fill(s.circle(0.32f + i * 0.18f, 0.36f - (i == 1 ? 0.08f : 0.0f), 0.045f), RgbaOf(0xFFFFF0));
}

}  // namespace

// Appends every interface picture in a fixed order as a name, a pixel size and a drawing callback.
// Each name's extension (.jpg, .bmp, .tga, .dds) matches one of the writers declared in
// ImageFiles.h. Each .dds entry starts from a scene that maps every pixel, in line with that
// writer handling only opaque pictures.
void AddInterfaceTextures(std::vector<TextureEntry>* list) {
  // Engine: a plain white tile, and the two terrain tiles.
  Add(list, "Textures\\ui\\colourback.jpg", 16, 16, [](Canvas& c, Typefaces&) { c.Map([](int, int, const Rgba&) { return kWhite; }); });
  Add(list, "Textures\\Grass.bmp", 128, 128, [](Canvas& c, Typefaces&) {
    DrawNoise(c, RgbaOf(0x2A5A1A), RgbaOf(0x7AB048), 16, 4, 41);
  });
  Add(list, "Textures\\Sdirt2.bmp", 128, 128, [](Canvas& c, Typefaces&) {
    DrawNoise(c, RgbaOf(0x4A3420), RgbaOf(0x9A7A50), 16, 4, 42);
  });

  // Front end.
  Add(list, "Textures\\ui\\morvane01.jpg", 512, 256, [](Canvas& c, Typefaces& f) {
    // The gradient divisor 256 equals the canvas height, so the shade runs from top to bottom.
    c.Map([](int, int y, const Rgba&) { return Mix(RgbaOf(0x181018), RgbaOf(0x000000), y / 256.0f); });
    Canvas emblem(96, 96);
    DrawBadge(emblem, Symbol::Flame, RgbaOf(0x502838), RgbaOf(0xFFA040));
    // The 96-pixel emblem is placed at x 208 = (512 − 96) / 2, centring it horizontally.
    c.Draw(emblem, 208, 22);
    f.serifBold.DrawCentred(&c, "MORVANE", 256, 170, 64, 480, kGold, RgbaOf(0x000000, 0.9f));
    f.serifItalic.DrawCentred(&c, "dungeon works", 256, 222, 24, 400, RgbaOf(0xB0A080), Rgba{0, 0, 0, 0});
  });
  Add(list, "Textures\\ui\\mainmenu.dds", 512, 512, MainMenuBackdrop);
  Add(list, "Textures\\ui\\titletext.tga", 512, 128, [](Canvas& c, Typefaces& f) {
    // The same text is drawn twice. The first pass goes 3 px right and 4 px down in translucent
    // black and acts as a drop shadow under the gold pass.
    f.serifBold.DrawCentred(&c, "BRANNOCK", 259, 68, 96, 490, RgbaOf(0x000000, 0.9f), Rgba{0, 0, 0, 0});
    f.serifBold.DrawCentred(&c, "BRANNOCK", 256, 64, 96, 490, kGold, Rgba{0, 0, 0, 0});
  });
  Add(list, "Textures\\ui\\pellmark01.bmp", 256, 128, [](Canvas& c, Typefaces& f) {
    c.Map([](int, int, const Rgba&) { return RgbaOf(0x101010); });
    Canvas seal(112, 112);
    Sketch s(seal);
    s.solid(StarShape(s, 0.5f, 0.5f, 0.48f, 0.4f, 14), RgbaOf(0x8A1818));
    s.fill(s.ring(0.5f, 0.5f, 0.3f, 0.03f), RgbaOf(0x5A0808));
    // The 112-pixel seal at (72, 8) is centred in the 256×128 canvas: (256 − 112) / 2 = 72 and
    // (128 − 112) / 2 = 8.
    c.Draw(seal, 72, 8);
    f.serifBold.DrawCentred(&c, "B", 128, 64, 56, 80, RgbaOf(0xF0D0A0), RgbaOf(0x000000, 0.6f));
  });
  // Each row yields two files: its normal button, and its hover button drawn with the flag set to
  // true.
  const struct {
    const char* file;
    const char* over;
    const char* label;
  } buttons[] = {{"play", "playover", "PLAY"},         {"load", "loadover", "LOAD"},
                 {"options", "optionsover", "OPTIONS"}, {"credits", "creditsover", "CREDITS"},
                 {"exit", "exitover", "EXIT"},         {"continue", "continueover", "CONTINUE"},
                 {"ok", "okover", "OK"},               {"cancel", "cancelover", "CANCEL"},
                 {"save", "saveover", "SAVE"},         {"bn", "bno", "VISIT US"}};
  for (const auto& b : buttons) {
    // The label is copied into a std::string captured by value, so each stored callback owns its
    // own text.
    const std::string label = b.label;
    Add(list, std::string("Textures\\ui\\menus\\") + b.file + ".tga", 256, 64,
        [label](Canvas& c, Typefaces& f) { DrawButton(c, f, label, false); });
    Add(list, std::string("Textures\\ui\\menus\\") + b.over + ".tga", 256, 64,
        [label](Canvas& c, Typefaces& f) { DrawButton(c, f, label, true); });
  }
  Add(list, "Textures\\ui\\menus\\modsx.tga", 256, 64, [](Canvas& c, Typefaces& f) {
    DrawButton(c, f, "MODS", false);
    // This runs after DrawButton and turns the finished button into a darker grey copy. The
    // average of the channels is scaled by 0.6, and alpha is cut to 80%.
    c.Map([](int, int, const Rgba& p) {
      const float grey = (p.r + p.g + p.b) / 3 * 0.6f;
      return Rgba{grey, grey, grey, p.a * 0.8f};
    });
  });
  Add(list, "Textures\\ui\\pausedfront.tga", 256, 128, [](Canvas& c, Typefaces& f) {
    Sketch s(c);
    c.Fill(s.box(0.02f, 0.22f, 0.98f, 0.78f, 0.06f), RgbaOf(0x000000, 0.6f));
    s.fill(s.ring(0.1f, 0.5f, 0.04f, 0.01f), kGold);
    s.fill(s.ring(0.9f, 0.5f, 0.04f, 0.01f), kGold);
    f.serifBold.DrawCentred(&c, "PAUSED", 128, 64, 48, 190, kGold, RgbaOf(0x000000, 0.9f));
  });
  Add(list, "Textures\\ui\\menus\\parchbox.tga", 256, 512, [](Canvas& c, Typefaces&) { DrawParchment(c, 51, true); });
  Add(list, "Textures\\ui\\menus\\listboxselect.tga", 256, 32, [](Canvas& c, Typefaces&) {
    c.Map([](int, int y, const Rgba&) {
      // Rows 15 and 16 give t ≈ 0.03, while rows 0 and 31 give about 0.97. The bar is brightest
      // along its middle and darkens toward both edges.
      const float t = std::fabs(y - 15.5f) / 16.0f;
      return Mix(RgbaOf(0xF8E0A0), RgbaOf(0xB08838), t);
    });
  });
  // The two flags produce four files: listboxup, listboxupover, listboxdown and listboxdownover.
  // The hover version brightens both the disc and the arrow.
  for (int down = 0; down < 2; ++down) {
    for (int over = 0; over < 2; ++over) {
      const std::string name = std::string("Textures\\ui\\menus\\listbox") + (down ? "down" : "up") + (over ? "over" : "") + ".tga";
      Add(list, name, 64, 64, [down, over](Canvas& c, Typefaces&) {
        Sketch s(c);
        s.solid(s.circle(0.5f, 0.5f, 0.44f), over ? RgbaOf(0x9A6A30) : RgbaOf(0x5A3A1E), 0.03f, 0.1f);
        const Distance arrow = down ? s.poly({0.28f, 0.38f, 0.72f, 0.38f, 0.5f, 0.68f}) : s.poly({0.28f, 0.62f, 0.72f, 0.62f, 0.5f, 0.32f});
        s.fill(arrow, over ? RgbaOf(0xFFF0B0) : kGold);
      });
    }
  }
  Add(list, "Textures\\ui\\menus\\savename.tga", 512, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    s.fill(s.box(0.005f, 0.05f, 0.995f, 0.95f, 0.02f), kDarkGold);
    // The gradient spans 0..64 pixels, the full canvas height.
    c.Fill(s.box(0.012f, 0.16f, 0.988f, 0.84f, 0.015f), VerticalGradient(RgbaOf(0xD8C8A0), RgbaOf(0xF4ECD0), 0, 64));
    c.Bevel(s.box(0.012f, 0.16f, 0.988f, 0.84f, 0.015f), 4, -0.4f);
  });
  Add(list, "Textures\\ui\\menus\\dsplash.dds", 1024, 768, [](Canvas& c, Typefaces& f) {
    // Feature 0 is the castle, under a sun placed at 0.55 of the height.
    Landscape(c, 0x101838, 0xD07040, 0.55f, 0);
    f.serifBold.DrawCentred(&c, "BRANNOCK", 512, 150, 120, 900, kGold, RgbaOf(0x000000, 0.8f));
    f.serifItalic.DrawCentred(&c, "Thank you for playing", 512, 250, 44, 800, kParchment, RgbaOf(0x000000, 0.8f));
  });
  const uint32_t skies[5][2] = {{0x201010, 0x802818}, {0x182040, 0x6A5A7A}, {0x284878, 0xC09070},
                                {0x0A0A20, 0x40304A}, {0x3A70B0, 0xF0C080}};
  for (int i = 0; i < 5; ++i) {
    // Capturing the array copies all its elements into the closure, so each callback keeps its own
    // sky colours after this scope ends.
    Add(list, "Textures\\ui\\end\\" + std::to_string(i + 1) + ".dds", 512, 384, [i, skies](Canvas& c, Typefaces&) {
      // For i 0..3 the feature is i + 1 (cave, traveller, village, bonfire), and i 4 gives 5, the
      // empty field. sunY climbs from 0.62 for the first picture to 0.30 for the fifth.
      Landscape(c, skies[i][0], skies[i][1], 0.62f - i * 0.08f, (i + 1) % 5 == 0 ? 5 : i + 1);
    });
  }

  // Scroll dialogs.
  Add(list, "Textures\\ui\\menus\\scrollm.tga", 512, 64, [](Canvas& c, Typefaces&) { ScrollMiddle(c); });
  // The scroll pieces share the 512-pixel width of the middle strip, so the rolled ends line up
  // with it.
  Add(list, "Textures\\ui\\menus\\scrollt.tga", 512, 64, [](Canvas& c, Typefaces&) { ScrollRoll(c, true); });
  Add(list, "Textures\\ui\\menus\\scrollb.tga", 512, 64, [](Canvas& c, Typefaces&) { ScrollRoll(c, false); });

  // Cursors.
  Add(list, "Textures\\ui\\cursors\\cursor01.tga", 64, 64, [](Canvas& c, Typefaces&) { PointerArrow(c); });
  Add(list, "Textures\\ui\\cursors\\curNoClick.tga", 64, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    // This draws a ring with a diagonal slash joined into one shape and outlined as a whole.
    s.solid(Union(s.ring(0.5f, 0.5f, 0.36f, 0.1f), s.seg(0.25f, 0.25f, 0.75f, 0.75f, 0.1f)), RgbaOf(0xD02020), 0.03f, 0);
  });
  Add(list, "Textures\\ui\\cursors\\curPickup.tga", 64, 64, [](Canvas& c, Typefaces&) { Hand(c); });
  Add(list, "Textures\\ui\\cursors\\curSword.tga", 64, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    // The blade runs diagonally from its tip at the top-left corner. The crossguard is drawn
    // perpendicular to it, then the grip and pommel continue toward the bottom-right.
    s.solid(s.poly({0.1f, 0.1f, 0.22f, 0.14f, 0.64f, 0.56f, 0.56f, 0.64f, 0.14f, 0.22f}), RgbaOf(0xD8DCE4), 0.03f, 0.04f);
    s.solid(s.seg(0.5f, 0.74f, 0.74f, 0.5f, 0.08f), kGold, 0.02f, 0);
    s.solid(s.seg(0.64f, 0.64f, 0.84f, 0.84f, 0.08f), kWood, 0.02f, 0);
    s.solid(s.circle(0.87f, 0.87f, 0.06f), kGold, 0.02f, 0);
  });

  // Heads-up display.
  Add(list, "Textures\\ui\\hud\\playercell.tga", 128, 128, [](Canvas& c, Typefaces&) { HudCell(c, false); });
  Add(list, "Textures\\ui\\hud\\lanterncell.tga", 128, 128, [](Canvas& c, Typefaces&) { HudCell(c, true); });
  // i never exceeds 5, so a single leading "0" gives names 01..05.
  for (int i = 1; i <= 5; ++i) {
    const std::string n = "0" + std::to_string(i);
    Add(list, "Textures\\ui\\hud\\xppie" + n + ".tga", 128, 128, [i](Canvas& c, Typefaces&) { HudPie(c, i); });
    Add(list, "Textures\\ui\\hud\\lamp" + n + ".tga", 128, 128, [i](Canvas& c, Typefaces&) { HudFlame(c, i); });
  }
  for (int i = 1; i <= 10; ++i) {
    // Only 10 needs no padding, so the names run hgauge01 to hgauge10, each filled to i tenths.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    Add(list, "Textures\\ui\\hud\\hgauge" + n + ".tga", 128, 128, [i](Canvas& c, Typefaces&) { HudGauge(c, i); });
  }
  Add(list, "Textures\\ui\\hud\\health.tga", 32, 32, PlainSymbol(Symbol::Heart, 0xD02828));
  Add(list, "Textures\\ui\\hud\\statbar.tga", 512, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    c.Fill(s.box(0.005f, 0.08f, 0.995f, 0.92f, 0.03f), RgbaOf(0x100C08, 0.7f));
    // The frame is the outer box minus the inner box. The four dividers at 0.2, 0.4, 0.6 and 0.8
    // split the bar into five equal cells.
    s.fill(Subtract(s.box(0.005f, 0.08f, 0.995f, 0.92f, 0.03f), s.box(0.012f, 0.18f, 0.988f, 0.82f, 0.025f)), kDarkGold);
    for (int i = 1; i < 5; ++i) s.fill(s.box(i * 0.2f - 0.002f, 0.18f, i * 0.2f + 0.002f, 0.82f), RgbaOf(0x7A5A20, 0.8f));
  });
  Add(list, "Textures\\ui\\hud\\rank.tga", 32, 32, PlainSymbol(Symbol::Star, 0xF0C040));
  Add(list, "Textures\\ui\\hud\\str.tga", 32, 32, PlainSymbol(Symbol::Hammer, 0xA0A8B0));
  Add(list, "Textures\\ui\\hud\\tohit.tga", 32, 32, PlainSymbol(Symbol::Target, 0xC03030));
  Add(list, "Textures\\ui\\hud\\spd.tga", 32, 32, PlainSymbol(Symbol::Boot, 0x9A6A3A));
  Add(list, "Textures\\ui\\hud\\def.tga", 32, 32, PlainSymbol(Symbol::Shield, 0x6080B0));
  Add(list, "Textures\\icons\\items\\oil.tga", 64, 64, [](Canvas& c, Typefaces&) { OilFlask(c); });
  Add(list, "Textures\\ui\\hud\\statscell.tga", 256, 256, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    c.Fill(s.box(0.02f, 0.02f, 0.98f, 0.98f, 0.06f), RgbaOf(0x100C08, 0.65f));
    DrawFrame(c, 10, 16, RgbaOf(0x8A6A30));
  });
  Add(list, "Textures\\icons\\fist.tga", 64, 64, [](Canvas& c, Typefaces&) { Fist(c); });
  Add(list, "Textures\\icons\\shrooms\\shrmSpeed.tga", 64, 64, [](Canvas& c, Typefaces&) { Mushroom(c, 0x3060D0); });
  Add(list, "Textures\\ui\\mapEnemy.tga", 32, 32, PlainSymbol(Symbol::Skull, 0xE8E0D0));
  Add(list, "Textures\\ui\\invcellback.jpg", 64, 64, [](Canvas& c, Typefaces&) {
    DrawNoise(c, RgbaOf(0x2A2624), RgbaOf(0x4A4440), 8, 3, 61);
    Sketch s(c);
    c.Bevel(s.box(0.02f, 0.02f, 0.98f, 0.98f), 6, -0.6f);
  });
  Add(list, "Textures\\ui\\equippeditem.tga", 64, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    for (int corner = 0; corner < 4; ++corner) {
      // corner % 2 picks the right side and corner / 2 picks the bottom. The arms point inward, so
      // corner 3 at (0.92, 0.92) extends by −0.3 in both directions.
      const float x = corner % 2 ? 0.92f : 0.08f, y = corner / 2 ? 0.92f : 0.08f;
      const float dx = corner % 2 ? -0.3f : 0.3f, dy = corner / 2 ? -0.3f : 0.3f;
      s.solid(Union(s.seg(x, y, x + dx, y, 0.08f), s.seg(x, y, x, y + dy, 0.08f)), kGold, 0.02f, 0);
    }
  });
  Add(list, "Textures\\ui\\equals.jpg", 64, 64, [](Canvas& c, Typefaces&) {
    DrawNoise(c, RgbaOf(0x1A1614), RgbaOf(0x2E2824), 8, 2, 62);
    Sketch s(c);
    s.solid(s.box(0.2f, 0.3f, 0.8f, 0.43f, 0.03f), kGold, 0.02f, 0.03f);
    s.solid(s.box(0.2f, 0.57f, 0.8f, 0.7f, 0.03f), kGold, 0.02f, 0.03f);
  });
  Add(list, "Textures\\ui\\hud\\mapcell.tga", 256, 256, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    // The frame has a round window cut out of it. The gold ring at radius 0.43 is a little wider
    // than the 0.42 hole, so it covers the cut edge.
    s.solid(Subtract(s.box(0.01f, 0.01f, 0.99f, 0.99f, 0.08f), s.circle(0.5f, 0.5f, 0.42f)), RgbaOf(0x4A3A28), 0.01f, 0.03f);
    s.solid(s.ring(0.5f, 0.5f, 0.43f, 0.025f), kGold, 0.005f, 0.01f);
    for (int i = 0; i < 4; ++i) {
      const float x = i % 2 ? 0.93f : 0.07f, y = i / 2 ? 0.93f : 0.07f;
      s.solid(s.circle(x, y, 0.025f), kIron, 0.005f, 0.01f);
    }
  });
  Add(list, "Textures\\ui\\hud\\explored.tga", 64, 64, Badge(Symbol::Check, 0x2A5A2A, 0xF0E0A0));
  Add(list, "Textures\\ui\\mapItem.tga", 32, 32, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    s.solid(s.poly({0.5f, 0.1f, 0.9f, 0.5f, 0.5f, 0.9f, 0.1f, 0.5f}), RgbaOf(0xF0D040), 0.05f, 0);
  });

  // Mutator and damage-edge icons. An edge's "prone to" icon shows its
  // symbol on a red field.
  Add(list, "Textures\\icons\\mutators\\MUTSpeed.tga", 64, 64, Badge(Symbol::Boot, 0x3060A0, 0xF0E0C0));
  // Each mutator badge pairs a symbol with its own field and symbol colours.
  Add(list, "Textures\\icons\\mutators\\MUTFlying.tga", 64, 64, Badge(Symbol::Wings, 0x4080B0, 0xF8F8F8));
  Add(list, "Textures\\icons\\mutators\\MUTPoison.tga", 64, 64, Badge(Symbol::Drop, 0x204020, 0x60E040));
  Add(list, "Textures\\icons\\mutators\\MUTHeal.tga", 64, 64, Badge(Symbol::Cross, 0xE0E0D0, 0xD02020));
  Add(list, "Textures\\icons\\mutators\\MUTRemove.tga", 64, 64, Badge(Symbol::Ex, 0x404040, 0xE0E0E0));
  Add(list, "Textures\\icons\\mutators\\mutprone.tga", 64, 64, Badge(Symbol::CrackedShield, 0x802020, 0xC0C8D0));
  Add(list, "Textures\\icons\\mutators\\MUTProne.tga", 64, 64, PlainSymbol(Symbol::ArrowDown, 0xE03030));
  const struct {
    const char* edge;
    Symbol symbol;
    uint32_t colour;
  } edges[] = {{"Fire", Symbol::Flame, 0xFF8020},     {"Frost", Symbol::Snowflake, 0xB0E0FF},
               {"Shock", Symbol::Bolt, 0xFFF060},     {"Blunt", Symbol::Hammer, 0xA0A8B0},
               {"Sharp", Symbol::Blade, 0xD8DCE4},    {"Poison", Symbol::Drop, 0x60E040},
               {"Internal", Symbol::Heart, 0xC02040}};
  for (const auto& e : edges) {
    // Every edge gets a neutral-field icon. Poison is skipped for the red-field MUT icon because
    // MUTPoison has already been added above with its own colours.
    Add(list, std::string("Textures\\icons\\mutators\\edges\\") + e.edge + ".tga", 64, 64, Badge(e.symbol, 0x383028, e.colour));
    if (std::string(e.edge) != "Poison")
      Add(list, std::string("Textures\\icons\\mutators\\MUT") + e.edge + ".tga", 64, 64, Badge(e.symbol, 0x802020, e.colour));
  }

  // Hint dialog icons.
  const struct {
    // All nine hint icons share one dark field and differ only in symbol and colour.
    const char* name;
    Symbol symbol;
    uint32_t colour;
  } hints[] = {{"welcome", Symbol::Bang, 0xF0C040},  {"camera", Symbol::Eye, 0x4080C0},
               {"combat", Symbol::Swords, 0xD8DCE4}, {"fliers", Symbol::Wings, 0xE8E8F0},
               {"map", Symbol::MapSheet, 0xC02020},  {"quickslots", Symbol::Slots, 0xC0A060},
               {"escpause", Symbol::Pause, 0xF0E0C0}, {"lantern", Symbol::Flame, 0xFFA030},
               {"dropitem", Symbol::ArrowDown, 0xF0E0C0}};
  for (const auto& h : hints)
    Add(list, std::string("Textures\\icons\\hints\\") + h.name + ".tga", 64, 64, Badge(h.symbol, 0x3A2A1A, h.colour));
}

}  // namespace mediagen
