// The state of one run of pixels along a span, as the rasteriser hands it
// to its pixel loops, and the loops that shade four pixels at a time.
// Internal to the rasteriser (d3d9_raster.cpp).
//
// The four-pixel loops serve the single-stage shortcut (texture x diffuse)
// for textures with power-of-two sides and wrap addressing, with the depth
// test less-or-equal and the alpha test greater-or-equal (or either test
// off) and the standard blend (or none): the states the render plug-in
// draws with. They use the arithmetic of the one-pixel loops, so every
// pixel comes out the same whichever loop shades it.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/d3d9/d3d9_raster.h"

namespace d3d9 {

// Texture coordinates are fractions of the texture in fixed point with 24
// fraction bits.
constexpr int kCoordBits = 24;

// What one stage samples during a run of pixels: the coordinates and their
// steps, and the one or two mip levels with the weight of the second.
struct StageRun {
  uint32_t u, v;
  uint32_t du, dv;
  const TextureLevel* level0;
  const TextureLevel* level1;  // null: one level
  int weight1;                 // 0..256
  bool linear;
};

// Where the single-stage shortcut takes alpha from.
enum class FastAlpha { kTexture, kDiffuse, kProduct };

// What a run of pixels needs: the rows, the stepped values, and copies of
// the tests and blend (in locals, so that pixel stores cannot make them
// reload).
struct RunState {
  uint32_t* colorRow;
  uint32_t* depthRow;
  float z, dz, depthScale;
  __m128i diffuseFixed, diffuseStep;  // 8.8 fixed point, blue to alpha in lanes 0..3
  bool depthTest, depthWrite, lessEqual;
  DWORD depthFunc;
  bool alphaTest;
  bool alphaAtLeast;  // the test is greater-or-equal
  DWORD alphaFunc;
  uint32_t alphaRef;
  bool blend;
  bool standardBlend;  // source alpha / inverse source alpha
  DWORD srcBlend, destBlend;
  // The single-stage shortcut: its stage and where its alpha comes from.
  StageRun run;
  const SamplerSetup* sampler;
  FastAlpha alpha;
};

// A level whose sides are powers of two, sampled with wrap addressing:
// texel indices come from shifts and masks of the coordinate.
struct Pow2Level {
  const uint32_t* texels;
  int logWidth;
  int pointShiftU, pointShiftV;    // coordinate to texel index
  int linearShiftU, linearShiftV;  // coordinate to texel index x 256
  uint32_t maskU, maskV;
};

inline Pow2Level MakePow2Level(const TextureLevel& level) {
  Pow2Level p;
  const int lw = __builtin_ctz(static_cast<unsigned>(level.width));
  const int lh = __builtin_ctz(static_cast<unsigned>(level.height));
  p.texels = level.texels;
  p.logWidth = lw;
  p.pointShiftU = kCoordBits - lw;
  p.pointShiftV = kCoordBits - lh;
  p.linearShiftU = kCoordBits - 8 - lw;
  p.linearShiftV = kCoordBits - 8 - lh;
  p.maskU = static_cast<uint32_t>(level.width) - 1;
  p.maskV = static_cast<uint32_t>(level.height) - 1;
  return p;
}

// Whether this processor runs the AVX2 loop.
bool HasAvx2();

// Shade count pixels from x0 four at a time; the run's filter (linear or
// point, one or two levels) is state.run's. Return the pixels written.
uint64_t QuadRunSse2(const RunState& state, int x0, int count);
uint64_t QuadRunAvx2(const RunState& state, int x0, int count);  // only when HasAvx2()

}  // namespace d3d9
