// The state of one run of pixels along a span, as the rasteriser hands it
// to its pixel loops, and the loops that shade four (or eight) pixels at a
// time.
// Internal to the rasteriser (d3d9_raster.cpp).
//
// The four-pixel loops serve the single-stage shortcut (texture x diffuse)
// for textures with power-of-two sides and wrap addressing, with the depth
// test less-or-equal and the alpha test greater-or-equal (or either test
// off) and the standard blend (or none): the states the render plug-in
// draws with; with AVX-512 the runs with exactly those states and a
// bilinear filter go eight pixels at a time. They use the arithmetic of the
// one-pixel loops, so every pixel comes out the same whichever loop shades
// it.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/d3d9/d3d9_raster.h"

namespace d3d9 {

// Texture coordinates are fractions of the texture in fixed point with 24
// fraction bits.
constexpr int kCoordBits = 24;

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

// Fills the table for a sampler whose levels all have power-of-two sides.
void FillQuadMipTable(const SamplerSetup& sampler, QuadMipTable* table);

// Whether this processor runs the AVX2 loop.
bool HasAvx2();
// Whether it runs the eight-pixel AVX-512 loop (AVX-512 F, BW and VL,
// with the operating system saving the registers).
bool HasAvx512();

// Shade count pixels from x0 four at a time; the run's filter (linear or
// point, one or two levels) is state.run's. Return the pixels written.
uint64_t QuadRunSse2(const RunState& state, int x0, int count);
// only when HasAvx2(); state.mips must hold the table of state.sampler.
// With state.eightAvx512 (only when HasAvx512()) the render plug-in's
// bilinear runs go eight pixels at a time.
uint64_t QuadRunAvx2(const RunState& state, int x0, int count);

}  // namespace d3d9
