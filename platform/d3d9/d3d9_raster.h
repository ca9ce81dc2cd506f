// The rasteriser of the software device: clipping, triangle and line set-up,
// and the pixel pipeline (depth test, texture stages, alpha test, blending).
//
// Conventions are those of Direct3D 9: pixel centres lie on integer screen
// coordinates, triangles follow the top-left fill rule, clip space keeps
// 0 <= z <= w, and the screen's y axis points down.
//
// Speed: texture coordinates, the diffuse colour and the level of detail are
// divided by w exactly at the start of each run of 8 to 128 pixels along a
// span (shorter where perspective is stronger) and stepped linearly within
// it; where 1/w is the same all over a primitive (sprites, walls facing
// the camera) no run divides and the level of detail is worked out once
// per primitive. Colours are 8-bit per channel. The usual single-texture
// set-up has shorter pixel loops of its own, and with power-of-two textures
// that wrap (the plug-in's case) it shades four pixels at a time
// (d3d9_pixel_runs.h), with AVX2 where the processor has it, and the
// plug-in's bilinear and trilinear runs eight at a time with AVX-512. D16 depth is
// stored in 16 bits.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "platform/d3d9/d3d9_resources.h"
#include "platform/d3d9/d3d9_types.h"

namespace d3d9 {

constexpr int kMaxStages = 4;
constexpr int kVaryingCount = 4 + 2 * kMaxStages;  // diffuse b, g, r, a; u, v per stage

// A vertex on its way to the screen. Before projection f[0..3] is the clip
// position (x, y, z, w); afterwards it is (screen x, screen y, depth, 1/w).
// f[4..] holds the varyings: diffuse as blue, green, red, alpha in 0..1,
// then the texture coordinates that stage s samples at f[8 + 2s].
struct RasterVertex {
  float f[4 + kVaryingCount];
};

struct SamplerSetup {
  TextureLevel levels[kMaxMipLevels];
  int levelCount = 0;  // 0: no texture bound, which reads (0, 0, 0, 1)
  uint32_t alphaOr = 0;
  bool clampU = false;
  bool clampV = false;
  DWORD magFilter = D3DTEXF_POINT;
  DWORD minFilter = D3DTEXF_POINT;
  DWORD mipFilter = D3DTEXF_NONE;
  float lodBias = 0.0f;
};

struct StageSetup {
  DWORD colorOp = D3DTOP_DISABLE;
  DWORD colorArg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};  // arg0, arg1, arg2
  DWORD alphaOp = D3DTOP_DISABLE;
  DWORD alphaArg[3] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_CURRENT};
  bool readsTexture = false;
  SamplerSetup sampler;
};

struct RenderTarget {
  uint32_t* color = nullptr;  // width x height pixels 0xAARRGGBB
  int width = 0;
  int height = 0;
  uint32_t* depth = nullptr;  // null without a depth buffer (or with a 16-bit one)
  uint16_t* depth16 = nullptr;  // a 16-bit depth buffer (D16) in place of depth
  float depthScale = 0.0f;    // largest stored depth value (depth 1.0)
};

struct PipelineSetup {
  RenderTarget target;
  int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
  float minZ = 0.0f, maxZ = 1.0f;
  bool depthTest = false;
  bool depthWrite = false;
  DWORD depthFunc = D3DCMP_LESSEQUAL;
  bool alphaTest = false;
  DWORD alphaFunc = D3DCMP_ALWAYS;
  int alphaRef = 0;
  bool blend = false;
  DWORD srcBlend = D3DBLEND_ONE;
  DWORD destBlend = D3DBLEND_ZERO;
  DWORD cullMode = D3DCULL_CCW;
  int stageCount = 0;  // stages up to the first disabled one
  StageSetup stages[kMaxStages];
};

// What one stage samples during a run of pixels: the coordinates and their
// steps (texture fractions in fixed point, d3d9_pixel_runs.h), and the one
// or two mip levels with the weight of the second.
struct StageRun {
  uint32_t u, v;
  uint32_t du, dv;
  const TextureLevel* level0;
  const TextureLevel* level1;  // null: one level
  int weight1;                 // 0..256
  bool linear;
};

// The addressing of every mip level of the single-stage shortcut's texture
// (power-of-two sides, wrap) for the four-pixel loops, worked out once per
// draw: for point [0] and linear [1] sampling the shift counts from
// coordinate to texel index, the row shift and the masks, of a level in
// lanes 0..3 and of the next level (the level itself at the last) in lanes
// 4..7.
struct QuadMipTable {
  struct Level {
    alignas(32) int32_t shiftU[2][8];
    alignas(32) int32_t shiftV[2][8];
    alignas(32) int32_t logWidth[8];
    alignas(32) int32_t maskU[8];
    alignas(32) int32_t maskV[8];
  };
  Level levels[kMaxMipLevels];
};

// Where the single-stage shortcut takes alpha from.
enum class FastAlpha { kTexture, kDiffuse, kProduct };

// What a run of pixels needs: the rows, the stepped values, and copies of
// the tests and blend (in locals, so that pixel stores cannot make them
// reload). The tests and blend are filled in once per draw.
struct RunState {
  uint32_t* colorRow;
  uint32_t* depthRow;    // 32-bit depth, or null
  uint16_t* depthRow16;  // 16-bit depth, or null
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
  // The tests and blend are those of the render plug-in (depth test
  // less-or-equal with writes, alpha test greater-or-equal, the standard
  // blend, alpha from texture x diffuse): the four-pixel loops have a
  // version with these fixed.
  bool pluginStates;
  // The single-stage shortcut: its stage and where its alpha comes from.
  StageRun run;
  const SamplerSetup* sampler;
  const QuadMipTable* mips;  // of sampler's levels, for the AVX2 loops
  FastAlpha alpha;
  bool eightAvx512;  // the AVX2 loops may hand runs to the eight-pixel loop
};

// The pixel loops the rasteriser may use, widest first: eight pixels at a
// time with AVX-512 for the render plug-in's bilinear runs and four with
// AVX2 for the others (where the processor has them), four at a time with
// SSE2, or one at a time. Every choice gives the same pixels; the setting is there so
// that tests can compare them. It holds for the whole process and takes
// effect at the next draw; the default is the widest.
enum class PixelLoops { kOneAtATime, kFourSse2, kFourAvx2, kEightAvx512 };
void SetWidestPixelLoops(PixelLoops widest);

class Rasterizer {
 public:
  // Takes the state for the primitives that follow.
  void Begin(const PipelineSetup& setup, bool pretransformed);
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void Line(const RasterVertex& a, const RasterVertex& b);

  // Draws only the rows first..last of the target, for rasterising on
  // several threads (each thread a band of rows at a time). Nothing
  // computed for a row depends on which rows are drawn, so the bands
  // together give exactly the pixels of one rasteriser drawing every row,
  // which is the default.
  void SetRowRange(int first, int last) {
    rowRangeFirst_ = first;
    rowRangeLast_ = last;
  }
  bool OwnsRow(int64_t y) const { return y >= rowRangeFirst_ && y <= rowRangeLast_; }

  // Pixels written, and pixels inside primitives (before the depth and
  // alpha tests), since construction: for measurements.
  uint64_t pixelsWritten() const { return pixelsWritten_; }
  uint64_t pixelsCovered() const { return pixelsCovered_; }

  struct Span;  // interpolants of one run of pixels (defined in the .cpp)

 private:
  void ScreenTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void ScreenLine(const RasterVertex& a, const RasterVertex& b);
  void Project(RasterVertex* v) const;
  void ShadeSpan(int y, int x0, int x1, Span& span);
  template <bool kQuad>
  void ShadeRuns(int y, int x0, int x1, Span& span);

  PipelineSetup setup_;
  bool pretransformed_ = false;
  int scissorX0_ = 0, scissorY0_ = 0, scissorX1_ = 0, scissorY1_ = 0;  // inclusive
  float guard_ = 1.0f;  // clip-space guard band factor for x and y
  int texPairs_ = 0;    // texture coordinate pairs that stages read
  bool needsLod_[kMaxStages] = {};
  int fastAlpha_ = -1;  // the single-stage fast path and its alpha source, or -1
  bool fastPow2Wrap_ = false;  // its texture has power-of-two sides and wraps
  bool quadPath_ = false;      // and its tests allow shading four pixels at a time
  bool quadAvx2_ = false;      // with AVX2
  // Texture width, height, width, height of each stage (level 0).
  typedef float Float4 __attribute__((vector_size(16)));
  Float4 texScale_[kMaxStages] = {};
  RunState runState_ = {};     // filled per draw, completed per span and run
  QuadMipTable mipTable_;      // for the four-pixel loops, per draw
  uint64_t pixelsWritten_ = 0;
  uint64_t pixelsCovered_ = 0;
  int rowRangeFirst_ = 0, rowRangeLast_ = 0x7FFFFFFF;  // see SetRowRange
};

}  // namespace d3d9
