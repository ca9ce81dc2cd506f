// Pictures of the dungeon: floors and walls of each level theme, monsters
// and their corpses, items and missiles, staircases and chests, and the
// player's walking frames.
#include <algorithm>
#include <cmath>

#include "tools/mediagen/Drawing.h"
#include "tools/mediagen/MediaList.h"

namespace mediagen {

using namespace colours;

namespace {

// Entries are appended in call order, so the order of calls here sets the order of the texture
// list.
void Add(std::vector<TextureEntry>* list, const std::string& name, int w, int h, DrawFn draw) {
  list->push_back(TextureEntry{name, w, h, std::move(draw)});
}

// Limits a value to the range [0, 1].
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// ---- Floors and walls (all tile in both directions) ----------------------

struct Theme {
  // The theme's folder name inside "Textures\dungeon\".
  const char* folder;
  // Packed colours that DrawSurface converts with RgbaOf.
  uint32_t stone, mortar, accent;  // accent: moss, lava or soil in the joints
  // The most accent that can replace mortar in a joint, rising from 0.4 for the keep to 1.0 for
  // the lair.
  float accentAmount;
  // One seed serves all seven surfaces of a theme. DrawSurface adds offsets (+1, +3, +5, +7, +9,
  // +11) so that its noise layers differ from one another.
  uint32_t seed;
};

// Nearest and second-nearest distances to jittered points of a periodic
// grid of n x n cells, and the id of the nearest cell.
void Cells(float u, float v, int n, uint32_t seed, float* d1, float* d2, uint32_t* id) {
  // Scales u and v up to an n × n grid; floor gives the pixel's own cell.
  const float x = u * n, y = v * n;
  const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
  *d1 = *d2 = 1e9f;
  // Searches the pixel's own cell and its eight neighbours for the nearest and second-nearest
  // jittered points.
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      const int gx = cx + i, gy = cy + j;
      // Cell indexes wrap modulo n while px and py keep the unwrapped gx and gy. A cell past the
      // right edge therefore reuses the point of cell 0 shifted by n, so distances match across
      // the seam and the pattern tiles. With n = 6, gx = 6 reads the hash of column 0.
      const uint32_t wx = static_cast<uint32_t>((gx % n + n) % n), wy = static_cast<uint32_t>((gy % n + n) % n);
      // Each point sits 0.15 plus 0.7 times a hash into its cell; seed and seed + 1 give
      // independent x and y offsets.
      const float px = gx + 0.15f + 0.7f * HashUnit(wx, wy, seed), py = gy + 0.15f + 0.7f * HashUnit(wx, wy, seed + 1);
      const float d = std::hypot(x - px, y - py);
      // Keeps the two smallest distances. The id wx + wy·97 is distinct for each cell as long as n
      // stays below 97.
      if (d < *d1) {
        *d2 = *d1;
        *d1 = d;
        *id = wx + wy * 97;
      } else if (d < *d2) {
        *d2 = d;
      }
    }
  }
}

enum class Surface { Cobbles, Tiles, Rough, Blocks, Bricks, Strata, Shaft };

// Works out, for every pixel, a joint weight and a per-stone shade from the chosen pattern, then
// blends accent-tinted mortar with the stone face. Shaft draws its own colours and returns early.
// u and v run over [0, 1] and each pattern repeats a whole number of times across that range.
void DrawSurface(Canvas& c, const Theme& t, Surface surface) {
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  const Rgba stone = RgbaOf(t.stone), mortar = RgbaOf(t.mortar), accent = RgbaOf(t.accent);
  c.Map([&](int px, int py, const Rgba&) {
    const float u = (px + 0.5f) / W, v = (py + 0.5f) / H;  // pixel centres: joints fall symmetrically on the seams
    // The same grain brightens or darkens both the stone faces and the mortar.
    const float grain = Fbm(u * 16, v * 16, 16, 4, t.seed);
    float joint = 1;    // 0 in a joint, 1 on a stone face
    float shade = 1;    // per-stone brightness
    switch (surface) {
      case Surface::Cobbles: {
        float d1 = 0, d2 = 0;
        uint32_t id = 0;
        Cells(u, v, 6, t.seed, &d1, &d2, &id);
        // Cobble joints lie where the two nearest points are almost equally far away. When d2 − d1
        // ≤ 0.033 the pixel is pure joint, and from d2 − d1 ≥ 0.2 it is pure stone.
        joint = Clamp01((d2 - d1) * 6 - 0.2f);
        // Each cobble gets its own brightness from its cell id, darkening towards its rim as d1
        // grows.
        shade = 0.75f + 0.45f * HashUnit(id, t.seed) - 0.25f * d1;
        break;
      }
      case Surface::Tiles: {
        // The tiles form a 4 × 4 grid, and edge is the distance to the nearest tile border in tile
        // units. The pixel is pure joint up to 0.02 and pure tile from 0.07.
        const float gx = u * 4, gy = v * 4;
        const float fx = gx - std::floor(gx), fy = gy - std::floor(gy);
        const float edge = std::min(std::min(fx, 1 - fx), std::min(fy, 1 - fy));
        joint = Clamp01(edge * 20 - 0.4f);
        // Within 0.12 of a border, fx + fy − 1 adds a bevel that darkens the top-left of a tile
        // and lightens its bottom-right.
        shade = 0.8f + 0.3f * HashUnit(static_cast<uint32_t>(gx), static_cast<uint32_t>(gy), t.seed) + 0.15f * (edge < 0.12f ? (fx + fy - 1) : 0);
        break;
      }
      case Surface::Rough: {
        // Rough has no grid; low noise values become cracks. Below n = 0.3 the pixel is pure
        // joint, and from 0.5 it is pure stone.
        const float n = Fbm(u * 4, v * 4, 4, 5, t.seed + 3);
        joint = Clamp01((n - 0.3f) * 5);
        shade = 0.6f + 0.8f * n;
        break;
      }
      case Surface::Blocks:
      case Surface::Bricks: {
        // On a 128-pixel canvas, bricks are 32 × 16 pixels (8 rows of 4) and blocks 64 × 32 (4
        // rows of 2). Odd rows shift by half a unit, and the even row count keeps that pattern
        // tiling vertically.
        const int rows = surface == Surface::Bricks ? 8 : 4;
        const int across = surface == Surface::Bricks ? 4 : 2;
        const float gy = v * rows;
        const int row = static_cast<int>(gy);
        const float gx = u * across + (row % 2 ? 0.5f : 0.0f);
        const float fx = gx - std::floor(gx), fy = gy - row;
        const float wobble = 0.03f * Fbm(u * 8, v * 8, 8, 2, t.seed + 5);
        // The horizontal distance is multiplied by rows/across, which is 2 for both surfaces, so
        // both distances are measured in units of block height. This holds only while the canvas
        // is square. The noise wobble roughens the joints.
        const float edge = std::min(std::min(fx, 1 - fx) * (static_cast<float>(rows) / across), std::min(fy, 1 - fy)) + wobble;
        // The pixel is pure joint below edge ≈ 0.036 and pure stone from ≈ 0.107.
        joint = Clamp01(edge * 14 - 0.5f);
        // The modulo gives the half brick that crosses the right seam the same id as its part on
        // the left edge, so both halves share one shade. The row·13 term separates the rows.
        const uint32_t brick = static_cast<uint32_t>(std::floor(gx)) % static_cast<uint32_t>(across) + static_cast<uint32_t>(row) * 13;
        // Close to a joint, the upper half of a brick (fy < 0.5) is lightened and the lower half
        // darkened, which reads as a bevel.
        shade = 0.72f + 0.4f * HashUnit(brick, t.seed) + 0.25f * (0.5f - fy) * (edge < 0.15f ? 1.0f : 0.0f);
        break;
      }
      case Surface::Strata: {
        const float bend = Fbm(u * 4, v * 4, 4, 4, t.seed + 7) * 1.6f;
        // The layers are horizontal bands, six per picture height, bent by noise.
        const float layer = v * 6 + bend;
        const float f = layer - std::floor(layer);
        joint = Clamp01(std::min(f, 1 - f) * 10 - 0.3f);
        // v·6 rises by exactly six from the top edge to the bottom edge, so taking the band index
        // mod 6 gives the matching bands on both edges the same shade.
        shade = 0.65f + 0.5f * HashUnit(static_cast<uint32_t>(std::floor(layer)) % 6, t.seed);
        break;
      }
      case Surface::Shaft: {
        // A dark shaft with a wooden ladder: rails and rungs.
        const float rung = v * 8 - std::floor(v * 8);
        // The rails are 0.07-wide bands centred at u = 0.3 and u = 0.7. Rungs fill the band
        // between 0.42 and 0.56 of each of the eight vertical repeats, between the rails.
        const bool rail = std::fabs(u - 0.3f) < 0.035f || std::fabs(u - 0.7f) < 0.035f;
        const bool step = u > 0.3f && u < 0.7f && rung > 0.42f && rung < 0.56f;
        if (rail || step) {
          const Rgba wood = Scale(kWood, 0.7f + 0.5f * Fbm(u * 8, v * 8, 8, 3, t.seed + 9));
          // The wood brightness is 1 along the centre line of a rail or rung and falls to 0.5 at
          // its edge, e.g. 0.035 from a rail's centre.
          const float rim = rail ? 1 - std::min(std::fabs(u - 0.3f), std::fabs(u - 0.7f)) / 0.035f * 0.5f
                                 : 1 - std::fabs(rung - 0.49f) / 0.07f * 0.5f;
          return Scale(wood, rim);
        }
        // Everything outside the ladder is stone mixed towards black, with the grain giving it
        // some depth.
        const float depth = 0.35f + 0.3f * grain;
        return Scale(Mix(stone, kBlack, 0.6f), depth);
      }
    }
    Rgba face = Scale(stone, shade * (0.75f + 0.5f * grain));
    Rgba gap = Scale(mortar, 0.7f + 0.6f * grain);
    // Moss, soil or glowing cracks gather in the joints.
    const float a = t.accentAmount * Clamp01(Fbm(u * 8, v * 8, 8, 3, t.seed + 11) * 2 - 0.6f);
    gap = Mix(gap, accent, a);
    // A joint value of 0 gives the tinted mortar and 1 the stone face; values in between blend the
    // two.
    return Mix(gap, face, joint);
  });
}

// ---- Figures --------------------------------------------------------------

void FootShadow(const Sketch& s, float cx, float width) {
  // A 35% black ellipse at the height of the feet, drawn first so the figure covers it.
  s.c.Fill(s.ellipse(cx, 0.95f, width, 0.035f), RgbaOf(0x000000, 0.35f));
}

// The proportions of a generic standing body, reused for the humanoid monsters and the player.
struct Figure {
  Rgba skin, body, legs;
  // Measured in fractions of picture height; the feet always stand at 0.94, so top sets the
  // figure's height.
  float top = 0.1f;        // top of the head
  float bulk = 1.0f;       // width factor
  float head = 0.085f;     // head radius
  float stride = 0;        // -1 .. 1: left leg forward .. right leg forward
  bool armsForward = false;
  bool thin = false;       // bones
};

// A standing figure with its feet on the bottom of the picture.
void DrawFigure(const Sketch& s, const Figure& f) {
  // The shoulders sit 28% and the hips 60% of the way down the figure. For the goblin (top 0.34)
  // the height is 0.6, the shoulders are at 0.508 and the hips at 0.70.
  const float feet = 0.94f, height = feet - f.top;
  const float headY = f.top + f.head;
  const float shoulder = f.top + height * 0.28f, hip = f.top + height * 0.6f;
  // Limbs thicken with the square root of bulk, so the troll's 1.7 gives 0.075·1.30 ≈ 0.098.
  const float half = 0.12f * f.bulk;
  const float limb = f.thin ? 0.035f : 0.075f * std::sqrt(f.bulk);
  FootShadow(s, 0.5f, half + 0.06f);
  // Legs: the forward one reaches lower and wider.
  for (int side = -1; side <= 1; side += 2) {
    // The leg on the stride's side moves outward and lower. With stride 1, the right foot (side 1)
    // shifts 0.045 outward and 0.03 down.
    const float swing = f.stride * side;
    const float footX = 0.5f + side * (half * 0.55f) + swing * 0.045f;
    const float footY = feet - 0.025f + swing * 0.03f;
    s.solid(s.seg(0.5f + side * half * 0.45f, hip, footX, footY - 0.02f, limb), f.legs, 0.015f, 0.02f);
    if (!f.thin) s.solid(s.ellipse(footX + side * 0.01f, footY, 0.045f * std::sqrt(f.bulk), 0.022f), Scale(f.legs, 0.6f), 0.01f, 0);
  }
  // Arms swing against the legs.
  for (int side = -1; side <= 1; side += 2) {
    // The arms take the opposite swing sign, so each arm moves with the leg on the other side.
    const float swing = -f.stride * side;
    const float hx = 0.5f + side * (half + 0.05f);
    // With armsForward the hands are pulled in and lifted to just below the shoulders; otherwise
    // they hang by the hips and swing.
    const float handX = f.armsForward ? hx - side * 0.02f : hx + side * 0.02f + swing * 0.03f;
    const float handY = f.armsForward ? shoulder + 0.08f : hip + 0.02f - swing * 0.05f;
    // Thin figures use the skin colour for their arms, so a skeleton's arms are bone.
    s.solid(s.seg(0.5f + side * half * 0.9f, shoulder + 0.02f, handX, handY, limb * 0.9f), f.thin ? f.skin : f.body, 0.015f, 0.02f);
    s.solid(s.circle(handX, handY + 0.01f, limb * 0.6f), f.skin, 0.012f, 0);
  }
  // Body.
  if (f.thin) {
    // The skeleton's body is a spine, four ribs that narrow downward and a pelvis, all in skin
    // colour.
    s.solid(s.seg(0.5f, shoulder, 0.5f, hip, 0.035f), f.skin, 0.012f, 0);
    for (int i = 0; i < 4; ++i) s.solid(s.ellipse(0.5f, shoulder + 0.04f + i * 0.05f, 0.09f - i * 0.01f, 0.012f), f.skin, 0.01f, 0);
    s.solid(s.ellipse(0.5f, hip, 0.08f, 0.03f), f.skin, 0.01f, 0);
  } else {
    // The torso is a trapezoid that narrows to 80% of its width at the hips, with a darker band
    // drawn at the hips.
    s.solid(s.poly({0.5f - half, shoulder, 0.5f + half, shoulder, 0.5f + half * 0.8f, hip + 0.03f, 0.5f - half * 0.8f, hip + 0.03f}),
            f.body, 0.02f, 0.04f);
    s.fill(s.box(0.5f - half * 0.8f, hip - 0.015f, 0.5f + half * 0.8f, hip + 0.01f), Scale(f.body, 0.5f));
  }
  // Neck and head.
  s.solid(s.seg(0.5f, headY, 0.5f, shoulder + 0.01f, limb * 0.8f), f.skin, 0.01f, 0);
  // Drawn after the body and limbs so that it covers their upper ends.
  s.solid(s.circle(0.5f, headY, f.head), f.skin, 0.018f, 0.03f);
}

// Two eyes set symmetrically about the picture's centre line.
void Eyes(const Sketch& s, float y, float gap, float r, Rgba colour) {
  s.fill(s.circle(0.5f - gap, y, r), colour);
  s.fill(s.circle(0.5f + gap, y, r), colour);
}

void Rat(const Sketch& s) {
  FootShadow(s, 0.5f, 0.3f);
  const Rgba fur = RgbaOf(0x7A6A5A);
  s.solid(s.seg(0.75f, 0.82f, 0.95f, 0.6f, 0.025f), RgbaOf(0xD8A0A0), 0.008f, 0);
  s.solid(s.ellipse(0.55f, 0.8f, 0.25f, 0.13f), fur);
  s.solid(s.poly({0.2f, 0.72f, 0.36f, 0.68f, 0.4f, 0.84f, 0.14f, 0.8f, 0.06f, 0.79f}), fur, 0.02f, 0.02f);
  s.solid(s.circle(0.32f, 0.66f, 0.05f), RgbaOf(0xD8A0A0), 0.01f, 0);
  s.fill(s.circle(0.2f, 0.74f, 0.018f), RgbaOf(0xE02020));
  s.fill(s.circle(0.06f, 0.79f, 0.015f), RgbaOf(0x201010));
  for (int i = 0; i < 2; ++i) s.solid(s.seg(0.4f + i * 0.3f, 0.88f, 0.38f + i * 0.3f, 0.94f, 0.03f), RgbaOf(0xD8A0A0), 0.008f, 0);
}

void Bat(const Sketch& s) {
  FootShadow(s, 0.5f, 0.15f);
  const Rgba skin = RgbaOf(0x3A2A38);
  for (int side = -1; side <= 1; side += 2) {
    // X mirrors about x = 0.5 when side is −1, so one polygon list draws both wings and both ears.
    auto X = [side](float x) { return 0.5f + side * (x - 0.5f); };
    s.solid(s.poly({X(0.5f), 0.42f, X(0.04f), 0.28f, X(0.1f), 0.5f, X(0.2f), 0.44f, X(0.26f), 0.58f, X(0.36f), 0.5f, X(0.5f), 0.6f}), skin, 0.015f, 0.03f);
    s.solid(s.poly({X(0.44f), 0.34f, X(0.4f), 0.2f, X(0.49f), 0.3f}), skin, 0.01f, 0);
  }
  s.solid(s.ellipse(0.5f, 0.45f, 0.08f, 0.12f), RgbaOf(0x4A3A40));
  Eyes(s, 0.4f, 0.03f, 0.015f, RgbaOf(0xFF3020));
}

void Spider(const Sketch& s) {
  FootShadow(s, 0.5f, 0.35f);
  const Rgba shell = RgbaOf(0x2A2020);
  // Four legs on each side, each drawn in two segments: from the body to the knee and from the
  // knee to the foot. The outer legs reach wider and their knees sit lower.
  for (int i = 0; i < 4; ++i) {
    for (int side = -1; side <= 1; side += 2) {
      const float kx = 0.5f + side * (0.22f + i * 0.04f), ky = 0.55f + i * 0.03f;
      const float fx = 0.5f + side * (0.3f + i * 0.05f), fy = 0.93f;
      s.solid(s.seg(0.5f + side * 0.05f, 0.7f, kx, ky, 0.03f), shell, 0.01f, 0);
      s.solid(s.seg(kx, ky, fx, fy, 0.025f), shell, 0.01f, 0);
    }
  }
  s.solid(s.circle(0.5f, 0.6f, 0.17f), RgbaOf(0x3A2A28));
  s.fill(s.poly({0.5f, 0.5f, 0.45f, 0.6f, 0.5f, 0.72f, 0.55f, 0.6f}), RgbaOf(0xB02020));
  s.solid(s.circle(0.5f, 0.77f, 0.09f), shell);
  Eyes(s, 0.76f, 0.035f, 0.015f, RgbaOf(0xFF4020));
  Eyes(s, 0.8f, 0.02f, 0.01f, RgbaOf(0xFF4020));
}

void Snake(const Sketch& s) {
  FootShadow(s, 0.5f, 0.3f);
  const Rgba scales = RgbaOf(0x5A8A30);
  s.solid(s.ellipse(0.5f, 0.86f, 0.28f, 0.07f), scales);
  s.solid(s.ellipse(0.5f, 0.76f, 0.22f, 0.06f), Scale(scales, 1.1f));
  s.solid(Union(s.seg(0.6f, 0.74f, 0.58f, 0.45f, 0.09f), s.seg(0.58f, 0.45f, 0.48f, 0.32f, 0.08f)), Scale(scales, 1.15f));
  s.solid(s.ellipse(0.44f, 0.3f, 0.09f, 0.055f), scales);
  s.fill(s.circle(0.41f, 0.28f, 0.013f), RgbaOf(0xF0E020));
  s.solid(Union(s.seg(0.35f, 0.32f, 0.28f, 0.33f, 0.012f), s.seg(0.28f, 0.33f, 0.25f, 0.3f, 0.01f)), RgbaOf(0xD02020), 0, 0);
  for (int i = 0; i < 4; ++i) s.fill(s.ellipse(0.38f + i * 0.08f, 0.86f, 0.02f, 0.04f), RgbaOf(0x3A5A20));
}

void Ghost(const Sketch& s, uint32_t colour, float alpha) {
  FootShadow(s, 0.5f, 0.18f);
  // The sheet is made of a head circle, a box body and four circles along its lower edge, which
  // form a wavy hem.
  Distance sheet = Union(s.circle(0.5f, 0.35f, 0.2f), s.box(0.3f, 0.35f, 0.7f, 0.82f));
  for (int i = 0; i < 4; ++i) sheet = Union(sheet, s.circle(0.35f + i * 0.1f, 0.82f, 0.05f));
  // A dark halo at 40% of the ghost's alpha, drawn under the sheet.
  s.c.Fill(Grow(sheet, 2), RgbaOf(0x000000, alpha * 0.4f));
  // The sheet fades to half its alpha towards the bottom.
  s.c.Fill(sheet, VerticalGradient(RgbaOf(colour, alpha), RgbaOf(colour, alpha * 0.5f), 0.15f * s.h, 0.9f * s.h));
  Eyes(s, 0.35f, 0.07f, 0.04f, RgbaOf(0x101018));
  s.fill(s.ellipse(0.5f, 0.48f, 0.05f, 0.07f), RgbaOf(0x101018, 0.8f));
}

void Wraith(const Sketch& s) {
  FootShadow(s, 0.5f, 0.2f);
  const Distance cloak = s.poly({0.5f, 0.08f, 0.68f, 0.25f, 0.76f, 0.9f, 0.66f, 0.82f, 0.58f, 0.92f, 0.5f, 0.84f, 0.42f, 0.92f,
                                  0.34f, 0.82f, 0.24f, 0.9f, 0.32f, 0.25f});
  s.solid(cloak, RgbaOf(0x2A2A38), 0.02f, 0.04f);
  s.fill(s.ellipse(0.5f, 0.26f, 0.09f, 0.1f), RgbaOf(0x05050A));
  Eyes(s, 0.26f, 0.035f, 0.018f, RgbaOf(0x60F0FF));
}

void Mimic(const Sketch& s) {
  FootShadow(s, 0.5f, 0.4f);
  s.solid(s.box(0.12f, 0.55f, 0.88f, 0.92f, 0.02f), kWood);
  s.solid(s.poly({0.12f, 0.5f, 0.88f, 0.5f, 0.82f, 0.18f, 0.18f, 0.18f}), Scale(kWood, 1.1f));
  s.fill(s.poly({0.16f, 0.5f, 0.84f, 0.5f, 0.84f, 0.58f, 0.16f, 0.58f}), RgbaOf(0x400808));
  // Seven teeth pointing down from the lid and seven pointing up, offset by half a tooth so the
  // two rows interlock.
  for (int i = 0; i < 7; ++i) {
    const float x = 0.19f + i * 0.1f;
    s.solid(s.poly({x - 0.035f, 0.5f, x + 0.035f, 0.5f, x, 0.57f}), RgbaOf(0xF0F0E0), 0.005f, 0);
    s.solid(s.poly({x + 0.015f, 0.58f, x + 0.085f, 0.58f, x + 0.05f, 0.52f}), RgbaOf(0xF0F0E0), 0.005f, 0);
  }
  s.solid(s.seg(0.5f, 0.57f, 0.58f, 0.78f, 0.06f), RgbaOf(0xD04060), 0.01f, 0);
  for (float x : {0.12f, 0.88f}) s.solid(s.box(x - 0.03f, 0.18f, x + 0.03f, 0.92f), kIron, 0.01f, 0.01f);
  Eyes(s, 0.34f, 0.14f, 0.04f, RgbaOf(0xFFE020));
  Eyes(s, 0.34f, 0.14f, 0.015f, RgbaOf(0x000000));
}

void Dragon(const Sketch& s) {
  FootShadow(s, 0.5f, 0.42f);
  const Rgba scales = RgbaOf(0x4A2A5A);
  for (int side = -1; side <= 1; side += 2) {
    // The same mirror as in Bat: one wing polygon is drawn on both sides.
    auto X = [side](float x) { return 0.5f + side * (x - 0.5f); };
    s.solid(s.poly({X(0.45f), 0.45f, X(0.02f), 0.1f, X(0.08f), 0.38f, X(0.04f), 0.42f, X(0.12f), 0.55f, X(0.1f), 0.62f,
                    X(0.3f), 0.6f}),
            Scale(scales, 0.8f), 0.015f, 0.03f);
  }
  s.solid(s.ellipse(0.5f, 0.68f, 0.2f, 0.22f), scales);
  s.fill(s.ellipse(0.5f, 0.72f, 0.1f, 0.16f), RgbaOf(0x8A6A40));
  for (int side = -1; side <= 1; side += 2) {
    s.solid(s.seg(0.5f + side * 0.14f, 0.78f, 0.5f + side * 0.18f, 0.93f, 0.09f), scales);
  }
  s.solid(s.seg(0.5f, 0.5f, 0.5f, 0.3f, 0.1f), scales);
  s.solid(s.ellipse(0.5f, 0.24f, 0.11f, 0.08f), scales);
  for (int side = -1; side <= 1; side += 2)
    s.solid(s.poly({0.5f + side * 0.06f, 0.2f, 0.5f + side * 0.16f, 0.04f, 0.5f + side * 0.1f, 0.21f}), RgbaOf(0xE0D0B0), 0.01f, 0);
  Eyes(s, 0.23f, 0.05f, 0.02f, RgbaOf(0xFFD020));
  s.fill(s.box(0.45f, 0.28f, 0.55f, 0.3f), RgbaOf(0x200010));
}

// upright tells Corpse how to lay the body down.
struct Monster {
  const char* name;
  bool upright;  // stands on two legs
  std::function<void(const Sketch&)> draw;
};

std::vector<Monster> Monsters() {
  // Wraps a Figure and optional extra details into one draw function; the extra part may be empty.
  auto humanoid = [](Figure f, std::function<void(const Sketch&)> extra) {
    return [f, extra](const Sketch& s) {
      DrawFigure(s, f);
      if (extra) extra(s);
    };
  };
  // Filled in member order: skin, body, legs.
  Figure goblin{RgbaOf(0x6A9A40), RgbaOf(0x6A4A2A), RgbaOf(0x4A3A2A)};
  goblin.top = 0.34f;
  goblin.bulk = 0.8f;
  goblin.head = 0.09f;
  Figure skeleton{RgbaOf(0xE8E0C8), RgbaOf(0xE8E0C8), RgbaOf(0xE8E0C8)};
  skeleton.thin = true;
  skeleton.top = 0.12f;
  Figure zombie{RgbaOf(0x8AA080), RgbaOf(0x4A5A6A), RgbaOf(0x3A3A40)};
  zombie.armsForward = true;
  zombie.top = 0.12f;
  Figure orc{RgbaOf(0x5A7A3A), RgbaOf(0x5A3A20), RgbaOf(0x3A2A1A)};
  orc.top = 0.08f;
  orc.bulk = 1.35f;
  Figure troll{RgbaOf(0x6A7A8A), RgbaOf(0x4A4038), RgbaOf(0x5A6A7A)};
  troll.top = 0.04f;
  troll.bulk = 1.7f;
  troll.head = 0.075f;
  Figure demon{RgbaOf(0xB02818), RgbaOf(0x801810), RgbaOf(0x601008)};
  demon.top = 0.1f;
  demon.bulk = 1.2f;
  // Eye heights follow each figure's head centre, top + head: orc 0.165 against eyes at 0.16,
  // troll 0.115 against 0.11, goblin 0.43 against 0.42. Changing top or head means moving these
  // details too.
  return {
      {"rat", false, Rat},
      {"bat", false, Bat},
      {"spider", false, Spider},
      {"snake", false, Snake},
      {"goblin", true, humanoid(goblin,
                          [](const Sketch& s) {
                            for (int side = -1; side <= 1; side += 2)
                              s.solid(s.poly({0.5f + side * 0.07f, 0.4f, 0.5f + side * 0.2f, 0.36f, 0.5f + side * 0.08f, 0.46f}), RgbaOf(0x6A9A40), 0.01f, 0);
                            Eyes(s, 0.42f, 0.035f, 0.015f, RgbaOf(0xFFE020));
                            s.solid(s.seg(0.69f, 0.72f, 0.72f, 0.55f, 0.025f), kIron, 0.008f, 0);
                          })},
      {"skeleton", true, humanoid(skeleton,
                            [](const Sketch& s) {
                              Eyes(s, 0.19f, 0.03f, 0.02f, RgbaOf(0x201810));
                              s.fill(s.box(0.47f, 0.23f, 0.53f, 0.25f), RgbaOf(0x201810));
                            })},
      {"zombie", true, humanoid(zombie,
                          [](const Sketch& s) {
                            Eyes(s, 0.2f, 0.03f, 0.014f, RgbaOf(0xF0F0A0));
                            s.fill(s.poly({0.42f, 0.5f, 0.46f, 0.58f, 0.5f, 0.52f, 0.54f, 0.6f, 0.58f, 0.5f}), RgbaOf(0x2A3A4A));
                          })},
      {"orc", true, humanoid(orc,
                       [](const Sketch& s) {
                         Eyes(s, 0.16f, 0.03f, 0.013f, RgbaOf(0xFF3010));
                         s.fill(s.poly({0.46f, 0.22f, 0.47f, 0.18f, 0.48f, 0.22f}), kWhite);
                         s.fill(s.poly({0.52f, 0.22f, 0.53f, 0.18f, 0.54f, 0.22f}), kWhite);
                         s.solid(s.seg(0.78f, 0.75f, 0.78f, 0.25f, 0.03f), kWood, 0.01f, 0);
                         s.solid(s.poly({0.78f, 0.27f, 0.92f, 0.22f, 0.94f, 0.4f, 0.78f, 0.36f}), kIron, 0.01f, 0.02f);
                       })},
      {"ghost", true, [](const Sketch& s) { Ghost(s, 0xE0E8F0, 0.75f); }},
      {"troll", true, humanoid(troll,
                         [](const Sketch& s) {
                           Eyes(s, 0.11f, 0.03f, 0.012f, RgbaOf(0xF0F020));
                           s.solid(Union(s.seg(0.86f, 0.7f, 0.9f, 0.3f, 0.05f), s.circle(0.9f, 0.3f, 0.06f)), kWood, 0.01f, 0.02f);
                         })},
      {"wraith", true, Wraith},
      {"demon", true, humanoid(demon,
                         [](const Sketch& s) {
                           for (int side = -1; side <= 1; side += 2) {
                             s.solid(s.poly({0.5f + side * 0.05f, 0.13f, 0.5f + side * 0.13f, 0.02f, 0.5f + side * 0.09f, 0.15f}), RgbaOf(0xE0D8C0), 0.01f, 0);
                           }
                           Eyes(s, 0.18f, 0.03f, 0.015f, RgbaOf(0xFFF020));
                           s.solid(Union(s.seg(0.6f, 0.65f, 0.8f, 0.85f, 0.02f), s.poly({0.8f, 0.8f, 0.88f, 0.86f, 0.8f, 0.9f})), RgbaOf(0x801810), 0.008f, 0);
                         })},
      {"vorgath", true, Dragon},
      {"mimic", false, Mimic},
  };
}

// Bilinear sample, transparent outside.
Rgba Sample(const Canvas& c, float x, float y) {
  // Bilinear sampling in pixel coordinates. Colours are multiplied by alpha before blending so
  // that transparent neighbours, which are black, don't darken the edges, and divided by it
  // afterwards.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float tx = x - x0, ty = y - y0;
  auto at = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= c.Width() || py >= c.Height()) return Rgba{0, 0, 0, 0};
    return c.At(px, py);
  };
  auto premul = [](Rgba p) { return Rgba{p.r * p.a, p.g * p.a, p.b * p.a, p.a}; };
  const Rgba a = premul(at(x0, y0)), b = premul(at(x0 + 1, y0)), d = premul(at(x0, y0 + 1)), e = premul(at(x0 + 1, y0 + 1));
  const Rgba top = Mix(a, b, tx), bottom = Mix(d, e, tx);
  Rgba p = Mix(top, bottom, ty);
  // A result with zero alpha stays black and transparent, which avoids dividing by zero.
  if (p.a > 0) {
    p.r /= p.a;
    p.g /= p.a;
    p.b /= p.a;
  }
  return p;
}

// The monster fallen in a pool of blood, darker: upright bodies lie on
// their side, low ones turn belly up.
void Corpse(Canvas& c, const Canvas& alive, bool upright) {
  // The blood pool is drawn first, so the body lies on top of it.
  Sketch s(c);
  s.fill(s.ellipse(0.5f, 0.86f, 0.4f, 0.08f), RgbaOf(0x600808, 0.85f));
  const float W = static_cast<float>(c.Width()), H = static_cast<float>(c.Height());
  Canvas body(c.Width(), c.Height());
  body.Map([&](int x, int y, const Rgba&) {
    // Turned a quarter clockwise and squeezed into the bottom half.
    const float v = (y - H * 0.45f) / (H * 0.5f);
    if (v < 0 || v > 1) return Rgba{0, 0, 0, 0};
    // For an upright body, the output column picks a source row in reverse, so the head ends up on
    // the right, and v picks the source column. The source's full width is thus squeezed into half
    // the height. A low body keeps its column and is flipped vertically.
    Rgba p = upright ? Sample(alive, v * W, (1 - x / W) * H) : Sample(alive, static_cast<float>(x), (1 - v) * H);
    const float grey = (p.r + p.g + p.b) / 3;
    // Colours move halfway towards grey and are then dimmed to 60%, with alpha kept. Pure red (1,
    // 0, 0) becomes (0.4, 0.1, 0.1).
    return Rgba{(p.r * 0.5f + grey * 0.5f) * 0.6f, (p.g * 0.5f + grey * 0.5f) * 0.6f, (p.b * 0.5f + grey * 0.5f) * 0.6f, p.a};
  });
  c.Draw(body, 0, 0);
}

// ---- Items ----------------------------------------------------------------

void Potion(const Sketch& s, uint32_t liquid) {
  // Glass: a round bowl with a neck, at 60% alpha.
  s.solid(Union(s.circle(0.5f, 0.64f, 0.24f), s.box(0.43f, 0.2f, 0.57f, 0.48f)), RgbaOf(0xC8D8E0, 0.6f));
  // The liquid is a smaller circle inside the bowl, shading from brighter at the top to darker at
  // the bottom.
  s.c.Fill(s.circle(0.5f, 0.66f, 0.2f), VerticalGradient(Scale(RgbaOf(liquid), 1.3f), Scale(RgbaOf(liquid), 0.7f), 0.46f * s.h, 0.86f * s.h));
  s.solid(s.box(0.41f, 0.12f, 0.59f, 0.22f, 0.02f), RgbaOf(0x9A6A3A), 0.015f, 0.02f);
  s.fill(s.ellipse(0.4f, 0.58f, 0.04f, 0.08f), RgbaOf(0xFFFFFF, 0.6f));
}

void Wand(const Sketch& s, uint32_t gem) {
  s.solid(s.seg(0.22f, 0.82f, 0.7f, 0.3f, 0.07f), RgbaOf(0x5A3A20), 0.02f, 0.02f);
  s.solid(s.seg(0.22f, 0.82f, 0.3f, 0.74f, 0.09f), kGold, 0.015f, 0);
  // The glow is a radial gradient that fades to transparent over a radius of 0.2 of the width,
  // with the gem drawn on top of it.
  s.c.Fill(s.circle(0.74f, 0.26f, 0.2f), RadialGradient(RgbaOf(gem, 0.6f), RgbaOf(gem, 0), 0.74f * s.w, 0.26f * s.h, 0.2f * s.w));
  s.solid(s.circle(0.74f, 0.26f, 0.08f), RgbaOf(gem), 0.015f, 0.03f);
}

using ItemFn = std::function<void(const Sketch&)>;

std::vector<std::pair<std::string, ItemFn>> Items() {
  // Captured by copy ([=]) in the lambdas that use them; the others capture nothing.
  const Rgba steel = RgbaOf(0xC8CCD4), leather = RgbaOf(0x8A5A30);
  return {
      {"dagger", [=](const Sketch& s) {
         s.solid(s.poly({0.3f, 0.7f, 0.66f, 0.2f, 0.74f, 0.18f, 0.72f, 0.26f, 0.36f, 0.76f}), steel);
         s.solid(s.seg(0.24f, 0.62f, 0.42f, 0.8f, 0.07f), kGold, 0.015f, 0);
         s.solid(s.seg(0.3f, 0.74f, 0.18f, 0.86f, 0.08f), kWood, 0.015f, 0);
       }},
      {"sword", [=](const Sketch& s) {
         s.solid(s.poly({0.22f, 0.7f, 0.8f, 0.12f, 0.88f, 0.1f, 0.86f, 0.18f, 0.28f, 0.76f}), steel);
         s.solid(s.seg(0.14f, 0.62f, 0.36f, 0.84f, 0.07f), kGold, 0.015f, 0);
         s.solid(s.seg(0.24f, 0.74f, 0.12f, 0.86f, 0.07f), kWood, 0.015f, 0);
         s.solid(s.circle(0.1f, 0.89f, 0.04f), kGold, 0.01f, 0);
       }},
      {"axe", [=](const Sketch& s) {
         s.solid(s.seg(0.2f, 0.88f, 0.62f, 0.16f, 0.07f), kWood);
         s.solid(s.poly({0.52f, 0.24f, 0.84f, 0.14f, 0.9f, 0.42f, 0.64f, 0.42f}), steel);
       }},
      {"mace", [=](const Sketch& s) {
         s.solid(s.seg(0.22f, 0.86f, 0.56f, 0.4f, 0.07f), kWood);
         s.solid(StarShape(s, 0.64f, 0.3f, 0.22f, 0.13f, 8), steel);
         s.solid(s.circle(0.64f, 0.3f, 0.12f), Scale(steel, 0.9f));
       }},
      {"spear", [=](const Sketch& s) {
         s.solid(s.seg(0.12f, 0.9f, 0.72f, 0.3f, 0.05f), kWood, 0.015f, 0.01f);
         s.solid(s.poly({0.66f, 0.28f, 0.9f, 0.1f, 0.72f, 0.34f}), steel, 0.015f, 0.02f);
       }},
      {"bow", [=](const Sketch& s) {
         // Only the part of the ring centred at x = 0.2 that lies right of x = 0.5 remains, which
         // gives the bow's arc.
         s.solid(Intersect(s.ring(0.2f, 0.5f, 0.5f, 0.06f), s.box(0.5f, 0.0f, 1.0f, 1.0f)), kWood, 0.015f, 0.02f);
         s.fill(s.seg(0.6f, 0.12f, 0.6f, 0.88f, 0.015f), RgbaOf(0xF0E8D0));
       }},
      {"crossbow", [=](const Sketch& s) {
         s.solid(s.box(0.44f, 0.2f, 0.56f, 0.9f, 0.02f), kWood);
         // Only the part of the ring above y = 0.36 remains, which gives the bow arms across the
         // stock.
         s.solid(Intersect(s.ring(0.5f, 0.6f, 0.4f, 0.06f), s.box(0.0f, 0.0f, 1.0f, 0.36f)), steel, 0.015f, 0.02f);
         s.fill(s.seg(0.14f, 0.42f, 0.86f, 0.42f, 0.012f), RgbaOf(0xF0E8D0));
       }},
      {"arrows", [=](const Sketch& s) {
         for (int i = 0; i < 3; ++i) {
           const float dx = i * 0.12f;
           s.solid(s.seg(0.2f + dx, 0.88f, 0.5f + dx, 0.2f, 0.03f), kWood, 0.01f, 0);
           s.solid(s.poly({0.5f + dx - 0.04f, 0.24f, 0.52f + dx, 0.1f, 0.54f + dx, 0.26f}), steel, 0.01f, 0);
           s.fill(s.poly({0.2f + dx, 0.88f, 0.16f + dx, 0.78f, 0.26f + dx, 0.76f}), RgbaOf(0xE0E0E0));
         }
       }},
      {"bolts", [=](const Sketch& s) {
         for (int i = 0; i < 3; ++i) {
           const float dy = i * 0.16f;
           s.solid(s.seg(0.18f, 0.34f + dy, 0.7f, 0.34f + dy, 0.045f), kWood, 0.01f, 0);
           s.solid(s.poly({0.7f, 0.3f + dy, 0.86f, 0.34f + dy, 0.7f, 0.38f + dy}), steel, 0.01f, 0);
         }
       }},
      {"wandfire", [](const Sketch& s) { Wand(s, 0xFF6020); }},
      {"wandfrost", [](const Sketch& s) { Wand(s, 0x80D0FF); }},
      {"wandshock", [](const Sketch& s) { Wand(s, 0xFFF060); }},
      {"helmet", [=](const Sketch& s) {
         // The dome is a circle cut off below y = 0.6, joined to a brim and then given a nose
         // guard.
         s.solid(Union(Intersect(s.circle(0.5f, 0.56f, 0.32f), s.box(0, 0, 1, 0.6f)), s.box(0.18f, 0.56f, 0.82f, 0.66f, 0.02f)), steel);
         s.fill(s.box(0.46f, 0.3f, 0.54f, 0.62f), Scale(steel, 0.7f));
       }},
      {"shield", [](const Sketch& s) { DrawSymbol(s.c, Symbol::Shield, RgbaOf(0x6A80A8)); }},
      {"leather", [=](const Sketch& s) {
         s.solid(s.poly({0.3f, 0.18f, 0.42f, 0.22f, 0.58f, 0.22f, 0.7f, 0.18f, 0.86f, 0.34f, 0.74f, 0.44f, 0.7f, 0.86f, 0.3f, 0.86f,
                         0.26f, 0.44f, 0.14f, 0.34f}),
                 leather);
         s.fill(s.seg(0.5f, 0.26f, 0.5f, 0.84f, 0.02f), Scale(leather, 0.5f));
       }},
      {"chainmail", [=](const Sketch& s) {
         const Distance shirt = s.poly({0.3f, 0.18f, 0.42f, 0.22f, 0.58f, 0.22f, 0.7f, 0.18f, 0.86f, 0.4f, 0.74f, 0.48f, 0.72f, 0.86f,
                                        0.28f, 0.86f, 0.26f, 0.48f, 0.14f, 0.4f});
         s.solid(shirt, Scale(steel, 0.8f));
         // Overlays a 16 × 16 grid of ring cells, with odd columns shifted down by half a cell. A
         // pixel gets a 50% dark mark when its distance from the cell centre lies within 0.1 of
         // 0.32.
         s.c.Fill(shirt, [&](float x, float y) {
           const float fx = std::fmod(x / s.w * 16, 1.0f), fy = std::fmod(y / s.h * 16 + (static_cast<int>(x / s.w * 16) % 2) * 0.5f, 1.0f);
           const float ring = std::fabs(std::hypot(fx - 0.5f, fy - 0.5f) - 0.32f);
           return Rgba{0.1f, 0.1f, 0.12f, ring < 0.1f ? 0.5f : 0.0f};
         });
       }},
      {"plate", [=](const Sketch& s) {
         s.solid(s.poly({0.26f, 0.16f, 0.42f, 0.22f, 0.58f, 0.22f, 0.74f, 0.16f, 0.84f, 0.34f, 0.74f, 0.5f, 0.68f, 0.86f, 0.32f, 0.86f,
                         0.26f, 0.5f, 0.16f, 0.34f}),
                 steel, 0.02f, 0.08f);
         s.fill(s.seg(0.3f, 0.58f, 0.7f, 0.58f, 0.015f), Scale(steel, 0.5f));
       }},
      {"boots", [](const Sketch& s) { DrawSymbol(s.c, Symbol::Boot, RgbaOf(0x7A4A28)); }},
      {"gloves", [=](const Sketch& s) {
         Distance glove = s.box(0.3f, 0.42f, 0.7f, 0.86f, 0.08f);
         for (int i = 0; i < 4; ++i) glove = Union(glove, s.seg(0.35f + i * 0.1f, 0.2f, 0.35f + i * 0.1f, 0.5f, 0.08f));
         glove = Union(glove, s.seg(0.32f, 0.64f, 0.16f, 0.46f, 0.08f));
         s.solid(glove, leather);
         s.solid(s.box(0.28f, 0.78f, 0.72f, 0.9f, 0.02f), Scale(leather, 0.7f));
       }},
      {"ring", [=](const Sketch& s) {
         s.solid(s.ring(0.5f, 0.58f, 0.24f, 0.08f), kGold);
         s.solid(s.poly({0.5f, 0.16f, 0.62f, 0.3f, 0.5f, 0.42f, 0.38f, 0.3f}), RgbaOf(0x40C0E0), 0.015f, 0.04f);
       }},
      {"amulet", [=](const Sketch& s) {
         // The chain is the lower half of one ring and the upper half of another 0.06 lower, which
         // together make a loop taller than a circle.
         s.fill(Intersect(s.ring(0.5f, 0.3f, 0.28f, 0.025f), s.box(0, 0.3f, 1, 1)), kGold);
         s.fill(Intersect(s.ring(0.5f, 0.36f, 0.28f, 0.025f), s.box(0, 0, 1, 0.36f)), kGold);
         s.solid(s.circle(0.5f, 0.7f, 0.16f), kGold);
         s.solid(s.circle(0.5f, 0.7f, 0.09f), RgbaOf(0xC02040), 0.01f, 0.04f);
       }},
      {"bread", [](const Sketch& s) {
         s.solid(s.ellipse(0.5f, 0.6f, 0.38f, 0.24f), RgbaOf(0xC08A40), 0.02f, 0.06f);
         for (int i = 0; i < 3; ++i) s.fill(s.seg(0.32f + i * 0.14f, 0.48f, 0.4f + i * 0.14f, 0.62f, 0.03f), RgbaOf(0xE8C080));
       }},
      {"apple", [](const Sketch& s) {
         s.solid(Union(s.circle(0.4f, 0.6f, 0.24f), s.circle(0.6f, 0.6f, 0.24f)), RgbaOf(0xC82020), 0.02f, 0.06f);
         s.solid(s.seg(0.5f, 0.38f, 0.54f, 0.22f, 0.04f), kWood, 0.01f, 0);
         s.solid(s.ellipse(0.64f, 0.26f, 0.1f, 0.05f), RgbaOf(0x40A030), 0.01f, 0);
       }},
      {"meat", [](const Sketch& s) {
         s.solid(Union(s.seg(0.22f, 0.8f, 0.4f, 0.62f, 0.07f), Union(s.circle(0.2f, 0.86f, 0.05f), s.circle(0.16f, 0.8f, 0.05f))), RgbaOf(0xF0E8D8));
         s.solid(s.ellipse(0.58f, 0.44f, 0.26f, 0.22f), RgbaOf(0xA04028), 0.02f, 0.05f);
       }},
      {"cheese", [](const Sketch& s) {
         s.solid(s.poly({0.14f, 0.7f, 0.86f, 0.44f, 0.86f, 0.7f, 0.14f, 0.84f}), RgbaOf(0xF0C040));
         s.fill(s.circle(0.6f, 0.66f, 0.05f), RgbaOf(0xC09020));
         s.fill(s.circle(0.4f, 0.74f, 0.035f), RgbaOf(0xC09020));
       }},
      {"potionred", [](const Sketch& s) { Potion(s, 0xD02020); }},
      {"potionblue", [](const Sketch& s) { Potion(s, 0x2050D0); }},
      {"potiongreen", [](const Sketch& s) { Potion(s, 0x30B030); }},
      {"potionyellow", [](const Sketch& s) { Potion(s, 0xE0C020); }},
      {"potionwhite", [](const Sketch& s) { Potion(s, 0xE8E8F0); }},
      {"rope", [](const Sketch& s) {
         // Three coils with shrinking radii, each 0.06 below the last.
         for (int i = 0; i < 3; ++i) s.solid(s.ring(0.5f, 0.52f + (i - 1) * 0.06f, 0.3f - i * 0.04f, 0.07f), RgbaOf(0xC8A060), 0.015f, 0.02f);
         s.solid(s.seg(0.74f, 0.6f, 0.86f, 0.9f, 0.07f), RgbaOf(0xC8A060), 0.015f, 0);
       }},
      {"key", [](const Sketch& s) { DrawSymbol(s.c, Symbol::Key, RgbaOf(0xD8B048)); }},
  };
}

std::vector<std::pair<std::string, ItemFn>> Missiles() {
  return {
      {"arrow", [](const Sketch& s) {
         s.solid(s.seg(0.1f, 0.5f, 0.78f, 0.5f, 0.04f), kWood, 0.01f, 0);
         s.solid(s.poly({0.76f, 0.44f, 0.94f, 0.5f, 0.76f, 0.56f}), kIron, 0.01f, 0);
         s.fill(s.poly({0.08f, 0.5f, 0.2f, 0.4f, 0.26f, 0.5f, 0.2f, 0.6f}), RgbaOf(0xF0F0F0));
       }},
      {"bolt", [](const Sketch& s) {
         s.solid(s.seg(0.18f, 0.5f, 0.74f, 0.5f, 0.06f), kWood, 0.01f, 0);
         s.solid(s.poly({0.72f, 0.42f, 0.92f, 0.5f, 0.72f, 0.58f}), kIron, 0.01f, 0);
       }},
      {"fireball", [](const Sketch& s) {
         // The gradient fades to a transparent colour, so the ball blends softly into its
         // background.
         s.c.Fill(s.circle(0.5f, 0.5f, 0.46f), RadialGradient(RgbaOf(0xFFF0A0), RgbaOf(0xFF4000, 0), 0.5f * s.w, 0.5f * s.h, 0.46f * s.w));
         s.fill(s.circle(0.5f, 0.5f, 0.14f), RgbaOf(0xFFFFE0));
       }},
      {"frostball", [](const Sketch& s) {
         s.c.Fill(s.circle(0.5f, 0.5f, 0.46f), RadialGradient(RgbaOf(0xF0FFFF), RgbaOf(0x3080FF, 0), 0.5f * s.w, 0.5f * s.h, 0.46f * s.w));
         DrawSymbol(s.c, Symbol::Snowflake, RgbaOf(0xE0F4FF));
       }},
      {"spark", [](const Sketch& s) {
         s.c.Fill(s.circle(0.5f, 0.5f, 0.46f), RadialGradient(RgbaOf(0xFFFFC0, 0.8f), RgbaOf(0xFFE040, 0), 0.5f * s.w, 0.5f * s.h, 0.46f * s.w));
         DrawSymbol(s.c, Symbol::Bolt, RgbaOf(0xFFF8A0));
       }},
  };
}

void Staircase(const Sketch& s) {
  FootShadow(s, 0.5f, 0.46f);
  // An arched frame (a box plus an elliptic top) minus the matching inner opening.
  s.solid(Subtract(Union(s.box(0.06f, 0.3f, 0.94f, 0.95f), s.ellipse(0.5f, 0.3f, 0.44f, 0.26f)), Union(s.box(0.2f, 0.36f, 0.8f, 1.0f), s.ellipse(0.5f, 0.36f, 0.3f, 0.2f))),
          RgbaOf(0x6A6660), 0.015f, 0.04f);
  // The opening is filled with a gradient from black at the top to dark brown at the bottom.
  s.c.Fill(Union(s.box(0.2f, 0.36f, 0.8f, 0.95f), s.ellipse(0.5f, 0.36f, 0.3f, 0.2f)), VerticalGradient(RgbaOf(0x000000), RgbaOf(0x2A2420), 0.2f * s.h, 0.95f * s.h));
  for (int i = 0; i < 4; ++i) {
    const float y = 0.92f - i * 0.08f;
    // Four steps, each narrower and higher than the one before, with brightness 1.0, 0.8, 0.6 and
    // 0.4.
    s.solid(s.box(0.22f + i * 0.02f, y - 0.035f, 0.78f - i * 0.02f, y), Scale(RgbaOf(0x8A8478), 1.0f - i * 0.2f), 0.008f, 0.01f);
  }
}

void Chest(const Sketch& s, bool open) {
  FootShadow(s, 0.5f, 0.42f);
  if (open) {
    // The raised lid is drawn before the body so that the body covers its lower edge, and golden
    // light fills the opening.
    s.solid(s.poly({0.14f, 0.52f, 0.86f, 0.52f, 0.8f, 0.22f, 0.2f, 0.22f}), Scale(kWood, 0.8f));
    s.c.Fill(s.box(0.16f, 0.5f, 0.84f, 0.62f), RadialGradient(RgbaOf(0xFFE070), RgbaOf(0x8A6010), 0.5f * s.w, 0.56f * s.h, 0.35f * s.w));
  } else {
    s.solid(Intersect(s.ellipse(0.5f, 0.58f, 0.38f, 0.3f), s.box(0, 0, 1, 0.58f)), Scale(kWood, 1.1f));
  }
  s.solid(s.box(0.12f, 0.58f, 0.88f, 0.92f, 0.02f), kWood);
  // The iron bands start at the rim of the body when the chest is open and at the top of the lid
  // when it is closed; the lock is drawn only while closed.
  for (float x : {0.2f, 0.8f}) s.solid(s.box(x - 0.03f, open ? 0.58f : 0.3f, x + 0.03f, 0.92f), kIron, 0.008f, 0.01f);
  if (!open) s.solid(s.box(0.44f, 0.54f, 0.56f, 0.68f, 0.01f), kGold, 0.01f, 0.02f);
}

void Player(Canvas& c, bool back, int frame) {
  Sketch s(c);
  Figure f{RgbaOf(0xE8B890), RgbaOf(0x3A5A8A), RgbaOf(0x4A3A2A)};
  // frame must be 0 to 3. It picks the stride: together, right leg forward, together, left leg
  // forward.
  const float strides[4] = {0, 1, 0, -1};
  f.stride = strides[frame];
  // Even frames, where the legs are together, move the head down by 0.012 of the height, about 1.5
  // pixels at 128.
  f.top = 0.1f + (frame % 2 ? 0.0f : 0.012f);
  if (back) {
    // The cloak covers the back.
    DrawFigure(s, f);
    // The cloak is drawn over the figure's back. Hair covers the head down to y = 0.24, which
    // hides the face.
    s.solid(s.poly({0.36f, 0.3f, 0.64f, 0.3f, 0.7f, 0.78f, 0.3f, 0.78f}), RgbaOf(0x8A2A20), 0.015f, 0.03f);
    s.solid(Intersect(s.circle(0.5f, 0.185f, 0.088f), s.box(0, 0, 1, 0.24f)), RgbaOf(0x5A3A20), 0.01f, 0.02f);
  } else {
    DrawFigure(s, f);
    // From the front, hair covers only the top of the head (down to y = 0.15), so the eyes show; a
    // belt with a gold buckle follows.
    s.solid(Intersect(s.circle(0.5f, 0.178f, 0.09f), s.box(0, 0, 1, 0.15f)), RgbaOf(0x5A3A20), 0.01f, 0.02f);
    Eyes(s, 0.19f, 0.03f, 0.011f, RgbaOf(0x203040));
    s.fill(s.box(0.38f, 0.52f, 0.62f, 0.56f), RgbaOf(0x5A3A20));
    s.solid(s.box(0.48f, 0.515f, 0.52f, 0.565f), kGold, 0.004f, 0);
  }
}

}  // namespace

// Adds 4 themes × 7 surfaces = 28 tiling 128 × 128 JPEGs, then two 128 × 128 PNGs per monster, 64
// × 64 icons for items, missiles and mushrooms, 128 × 128 widgets with 32 × 32 map icons and 64 ×
// 64 cursors, and eight player frames.
void AddWorldTextures(std::vector<TextureEntry>* list) {
  // Floors and walls of the four level themes.
  const Theme themes[] = {{"keep", 0x8A8680, 0x3A3834, 0x4A6A30, 0.4f, 101},
                          {"caves", 0x8A6A48, 0x3A2A1A, 0x5A4A30, 0.6f, 202},
                          {"crypt", 0x5A6A68, 0x202826, 0x3A7A40, 0.8f, 303},
                          {"lair", 0x5A3A34, 0x1A0A08, 0xFF6010, 1.0f, 404}};
  const std::pair<const char*, Surface> surfaces[] = {
      {"tunnelfloor", Surface::Cobbles}, {"roomfloor", Surface::Tiles},    {"cavernfloor", Surface::Rough},
      {"tunnelwall", Surface::Blocks},   {"roomwall", Surface::Bricks},    {"cavernwall", Surface::Strata},
      {"exitfloor", Surface::Shaft}};
  // The lambdas capture theme and surface by value because both arrays are local to this function,
  // while the stored entries are drawn after it returns.
  for (const Theme& theme : themes)
    for (const auto& surface : surfaces)
      Add(list, std::string("Textures\\dungeon\\") + theme.folder + "\\" + surface.first + ".jpg", 128, 128,
          [theme, surface](Canvas& c, Typefaces&) { DrawSurface(c, theme, surface.second); });

  // Monsters and the corpses they leave.
  for (const Monster& m : Monsters()) {
    // Copied out of m because Monsters() returns a temporary that lives only as long as the loop,
    // while the lambdas are kept in the list.
    auto draw = m.draw;
    const bool upright = m.upright;
    Add(list, std::string("Textures\\monsters\\") + m.name + ".png", 128, 128, [draw](Canvas& c, Typefaces&) { draw(Sketch(c)); });
    // The corpse first draws the living monster into a fresh canvas of the same size, then lays it
    // down with Corpse.
    Add(list, std::string("Textures\\monsters\\") + m.name + "_dead.png", 128, 128, [draw, upright](Canvas& c, Typefaces&) {
      Canvas alive(c.Width(), c.Height());
      draw(Sketch(alive));
      Corpse(c, alive, upright);
    });
  }

  // Items, missiles, mushrooms.
  for (const auto& item : Items()) {
    // Copied for the same reason as the monsters' draw functions: Items() returns a temporary.
    auto draw = item.second;
    Add(list, "Textures\\icons\\items\\" + item.first + ".tga", 64, 64, [draw](Canvas& c, Typefaces&) { draw(Sketch(c)); });
  }
  for (const auto& missile : Missiles()) {
    auto draw = missile.second;
    Add(list, "Textures\\missiles\\" + missile.first + ".tga", 64, 64, [draw](Canvas& c, Typefaces&) { draw(Sketch(c)); });
  }
  Add(list, "Textures\\icons\\shrooms\\shrmHeal.tga", 64, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    s.solid(s.box(0.42f, 0.45f, 0.58f, 0.86f, 0.05f), RgbaOf(0xF0E8D0));
    // The cap is an ellipse cut off below y = 0.52, sitting on top of the stem, with three spots
    // along its top.
    s.solid(Intersect(s.ellipse(0.5f, 0.5f, 0.36f, 0.32f), s.box(0, 0, 1, 0.52f)), RgbaOf(0xD03020));
    for (int i = 0; i < 3; ++i) s.fill(s.circle(0.32f + i * 0.18f, 0.36f - (i == 1 ? 0.08f : 0.0f), 0.045f), RgbaOf(0xFFFFF0));
  });
  Add(list, "Textures\\icons\\shrooms\\shrmPoison.tga", 64, 64, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    s.solid(s.box(0.44f, 0.4f, 0.56f, 0.86f, 0.05f), RgbaOf(0xC8D0A0));
    s.solid(Intersect(s.ellipse(0.5f, 0.46f, 0.3f, 0.36f), s.box(0, 0, 1, 0.46f)), RgbaOf(0x6A2A8A));
    for (int i = 0; i < 2; ++i) s.fill(s.circle(0.4f + i * 0.2f, 0.3f, 0.04f), RgbaOf(0x80E040));
  });

  // Staircases and chests, with their map icons and use cursors.
  Add(list, "Textures\\widgets\\stairs.tga", 128, 128, [](Canvas& c, Typefaces&) { Staircase(Sketch(c)); });
  // 32 × 32 symbols, presumably for the minimap, since their names match the MinimapIcon entries
  // in the header table.
  Add(list, "Textures\\widgets\\stairsmap.tga", 32, 32, [](Canvas& c, Typefaces&) { DrawSymbol(c, Symbol::Stairs, RgbaOf(0x60C0FF)); });
  Add(list, "Textures\\widgets\\chest.tga", 128, 128, [](Canvas& c, Typefaces&) { Chest(Sketch(c), false); });
  Add(list, "Textures\\widgets\\chestopen.tga", 128, 128, [](Canvas& c, Typefaces&) { Chest(Sketch(c), true); });
  Add(list, "Textures\\widgets\\chestmap.tga", 32, 32, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    s.solid(s.box(0.15f, 0.3f, 0.85f, 0.8f, 0.06f), RgbaOf(0xE0A030), 0.06f, 0);
  });
  Add(list, "Textures\\widgets\\chestmapused.tga", 32, 32, [](Canvas& c, Typefaces&) {
    Sketch s(c);
    // The used chest's map icon is a grey outline: the box with its centre cut out.
    s.solid(Subtract(s.box(0.15f, 0.3f, 0.85f, 0.8f, 0.06f), s.box(0.3f, 0.42f, 0.7f, 0.68f)), RgbaOf(0x807060), 0.06f, 0);
  });
  // 64 × 64 badges that carry a symbol, one for staircases and one, showing a key, for chests.
  Add(list, "Textures\\ui\\cursors\\curStairs.tga", 64, 64, [](Canvas& c, Typefaces&) { DrawBadge(c, Symbol::Stairs, RgbaOf(0x303848), RgbaOf(0xC0C8D8)); });
  Add(list, "Textures\\ui\\cursors\\curChest.tga", 64, 64, [](Canvas& c, Typefaces&) { DrawBadge(c, Symbol::Key, RgbaOf(0x483020), RgbaOf(0xE0B848)); });

  // The player's walking frames, front and back.
  for (int frame = 0; frame < 4; ++frame) {
    // Front (frmove) and back (bkmove) frames share the frame number, so both walks stay in step.
    Add(list, "Textures\\player\\tollan\\frmove" + std::to_string(frame) + ".tga", 128, 128,
        [frame](Canvas& c, Typefaces&) { Player(c, false, frame); });
    Add(list, "Textures\\player\\tollan\\bkmove" + std::to_string(frame) + ".tga", 128, 128,
        [frame](Canvas& c, Typefaces&) { Player(c, true, frame); });
  }
}

}  // namespace mediagen
