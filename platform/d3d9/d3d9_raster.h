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
// it; colours are 8-bit per channel. The usual single-texture set-up has
// shorter pixel loops of its own, and with power-of-two textures that wrap
// (the plug-in's case) it shades four pixels at a time (d3d9_pixel_runs.h),
// with AVX2 where the processor has it.
#pragma once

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
  uint32_t* depth = nullptr;  // null without a depth buffer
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

// The pixel loops the rasteriser may use, widest first: four pixels at a
// time with AVX2 (where the processor has it), four at a time with SSE2, or
// one at a time. Every choice gives the same pixels; the setting is there so
// that tests can compare them. It holds for the whole process and takes
// effect at the next draw; the default is the widest.
enum class PixelLoops { kOneAtATime, kFourSse2, kFourAvx2 };
void SetWidestPixelLoops(PixelLoops widest);

class Rasterizer {
 public:
  // Takes the state for the primitives that follow.
  void Begin(const PipelineSetup& setup, bool pretransformed);
  void Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);
  void Line(const RasterVertex& a, const RasterVertex& b);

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
  uint64_t pixelsWritten_ = 0;
  uint64_t pixelsCovered_ = 0;
};

}  // namespace d3d9
