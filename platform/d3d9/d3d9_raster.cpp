#include "platform/d3d9/d3d9_raster.h"

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/d3d9/d3d9_pixel_runs.h"

namespace d3d9 {
namespace {

// Geometry and interpolants use small float vectors (GCC/Clang vector
// extensions); colours use SSE2, which every x86-64 processor has.
typedef float F4 __attribute__((vector_size(16)));

constexpr int kSubpixelBits = 8;
constexpr double kSubpixel = 1 << kSubpixelBits;
// Geometry is clipped to this many pixels around the viewport, which keeps
// the fixed-point edge arithmetic far from overflow.
constexpr float kGuardPixels = 8192.0f;
// Perspective division, diffuse colour and level of detail are worked out
// exactly at the start of every run of pixels and stepped linearly within
// it. A run is as long as 1/w changes by at most an eighth along it, which
// keeps the linear steps close to the exact values, within these bounds.
constexpr int kMinRunPixels = 8;
constexpr int kMaxRunPixels = 128;

// ---- Colours: blue, green, red, alpha in the low four 16-bit lanes ----------------

typedef __m128i Color;

// v in the four colour lanes (and the four above them).
inline Color Splat(int v) {
  return _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_cvtsi32_si128(v), 0), 0x44);
}

inline Color Unpack(uint32_t pixel) {
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(pixel)), _mm_setzero_si128());
}

inline uint32_t Pack(Color c) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c, c)));
}

// a x b / 255, rounded, for channels in 0..255.
inline Color Mul(Color a, Color b) {
  const Color t = _mm_add_epi16(_mm_mullo_epi16(a, b), Splat(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

inline Color AddSat(Color a, Color b) { return _mm_min_epi16(_mm_add_epi16(a, b), Splat(255)); }

inline Color Invert(Color a) { return _mm_sub_epi16(Splat(255), a); }

inline int AlphaOf(Color c) { return _mm_extract_epi16(c, 3); }

inline Color WithAlpha(Color c, int alpha) { return _mm_insert_epi16(c, alpha, 3); }

// (a x (256 - w) + b x w) / 256 for a weight w in 0..256.
inline Color Lerp256(Color a, Color b, int w) {
  return _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(a, Splat(256 - w)), _mm_mullo_epi16(b, Splat(w))), 8);
}

inline bool Compare(DWORD func, uint32_t value, uint32_t reference) {
  switch (func) {
    case D3DCMP_NEVER: return false;
    case D3DCMP_LESS: return value < reference;
    case D3DCMP_EQUAL: return value == reference;
    case D3DCMP_LESSEQUAL: return value <= reference;
    case D3DCMP_GREATER: return value > reference;
    case D3DCMP_NOTEQUAL: return value != reference;
    case D3DCMP_GREATEREQUAL: return value >= reference;
    default: return true;
  }
}

// log2 to about 0.01 (exact at powers of two), enough to choose and blend
// mip levels.
inline float FastLog2(float x) {
  if (!(x > 1e-30f)) return -100.0f;
  if (!(x < 1e30f)) return 100.0f;
  uint32_t bits;
  std::memcpy(&bits, &x, 4);
  float exponent = static_cast<float>(static_cast<int>(bits >> 23) - 127);
  bits = (bits & 0x007FFFFFu) | 0x3F800000u;
  float m;
  std::memcpy(&m, &bits, 4);
  return exponent + ((-1.0f / 3.0f) * m + 2.0f) * m - 5.0f / 3.0f;
}

// ---- Texture sampling -----------------------------------------------------------------

// Texture coordinates are fractions of the texture in fixed point with 24
// fraction bits. In wrap mode only the fraction bits count, so stepping may
// overflow freely (unsigned); in clamp mode the value is signed and limited
// when used.
constexpr float kCoordOne = static_cast<float>(1 << kCoordBits);
constexpr uint32_t kCoordMask = (1u << kCoordBits) - 1;

// The fixed-point starts of u and v (lanes 0 and 1) and their steps per
// pixel (lanes 2 and 3), four conversions at once. In wrap mode a start is
// the fraction of the value (0 where it is not finite or beyond 1e6), in
// clamp mode the value limited to -32..32; a step is limited to 8 (clamp) or
// 100 (wrap). NaN limits to the lower bound.
inline void FixedStartsAndSteps(F4 values, bool clampU, bool clampV, uint32_t out[4]) {
  __m128 x;
  std::memcpy(&x, &values, sizeof x);
  const __m128 scale = _mm_set1_ps(kCoordOne);
  // Wrap: out-of-range lanes become 0, whose fraction is 0.
  const __m128 inRange =
      _mm_and_ps(_mm_cmpgt_ps(x, _mm_set1_ps(-1e6f)), _mm_cmplt_ps(x, _mm_set1_ps(1e6f)));
  const __m128 safe = _mm_and_ps(x, inRange);
  __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(safe));
  whole = _mm_sub_ps(whole, _mm_and_ps(_mm_cmplt_ps(safe, whole), _mm_set1_ps(1.0f)));
  const __m128i fraction =
      _mm_and_si128(_mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(safe, whole), scale)),
                    _mm_set1_epi32(static_cast<int>(kCoordMask)));
  // Clamp: max first, so that NaN (which max answers with its second
  // operand) gives the lower bound.
  const __m128 limit = _mm_setr_ps(32.0f, 32.0f, clampU ? 8.0f : 100.0f, clampV ? 8.0f : 100.0f);
  const __m128 limited = _mm_min_ps(_mm_max_ps(x, _mm_sub_ps(_mm_setzero_ps(), limit)), limit);
  const __m128i fixedLimited = _mm_cvttps_epi32(_mm_mul_ps(limited, scale));
  // Starts of clamped coordinates and all steps from the limited values,
  // starts of wrapped ones from the fraction.
  const __m128i useLimited = _mm_setr_epi32(clampU ? -1 : 0, clampV ? -1 : 0, -1, -1);
  const __m128i result =
      _mm_or_si128(_mm_and_si128(useLimited, fixedLimited), _mm_andnot_si128(useLimited, fraction));
  std::memcpy(out, &result, sizeof result);
}

// The coordinate as a fraction 0 .. 2^24 ready for addressing.
inline int32_t Addressed(uint32_t coord, bool clamp) {
  if (!clamp) return static_cast<int32_t>(coord & kCoordMask);
  const int32_t c = static_cast<int32_t>(coord);
  return c < 0 ? 0 : (c > (1 << kCoordBits) ? (1 << kCoordBits) : c);
}

inline Color PointSample(const TextureLevel& level, int32_t u, int32_t v) {
  int x = static_cast<int>((static_cast<int64_t>(u) * level.width) >> kCoordBits);
  int y = static_cast<int>((static_cast<int64_t>(v) * level.height) >> kCoordBits);
  if (x >= level.width) x = level.width - 1;
  if (y >= level.height) y = level.height - 1;
  return Unpack(level.texels[static_cast<size_t>(y) * static_cast<size_t>(level.width) +
                             static_cast<size_t>(x)]);
}

// The two texel indices and the weight (0..255) of the second along one
// axis; texel centres lie half a texel in.
inline void LinearAxis(int32_t coord, int size, bool clamp, int* i0, int* i1, int* weight) {
  const int64_t t = static_cast<int64_t>(coord) * size - (int64_t{1} << (kCoordBits - 1));
  int a = static_cast<int>(t >> kCoordBits);  // -1 .. size - 1
  int b = a + 1;
  *weight = static_cast<int>((t >> (kCoordBits - 8)) & 0xFF);
  if (clamp) {
    if (a < 0) a = 0;
    if (b >= size) b = size - 1;
  } else {
    if (a < 0) a += size;
    if (b >= size) b -= size;
  }
  *i0 = a;
  *i1 = b;
}

// Four texels weighted by fx and fy in 0..255: (x0, y0), (x1, y0), (x0, y1),
// (x1, y1).
inline Color FilterTexels(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, int fx, int fy) {
  const __m128i zero = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t00)),
                                   _mm_cvtsi32_si128(static_cast<int>(t10)));
  __m128i bottom = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t01)),
                                      _mm_cvtsi32_si128(static_cast<int>(t11)));
  top = _mm_unpacklo_epi8(top, zero);  // left texel in lanes 0..3, right in 4..7
  bottom = _mm_unpacklo_epi8(bottom, zero);
  const __m128i vertical = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(top, Splat(256 - fy)), _mm_mullo_epi16(bottom, Splat(fy))), 8);
  const __m128i wx = _mm_shuffle_epi32(
      _mm_shufflelo_epi16(_mm_cvtsi32_si128(((fx << 16) | (256 - fx))), 0x50), 0x50);
  __m128i h = _mm_mullo_epi16(vertical, wx);
  h = _mm_add_epi16(h, _mm_srli_si128(h, 8));
  return _mm_srli_epi16(h, 8);
}

inline Color BilinearSample(const TextureLevel& level, int32_t u, int32_t v, bool clampU,
                            bool clampV) {
  int x0, x1, y0, y1, fx, fy;
  LinearAxis(u, level.width, clampU, &x0, &x1, &fx);
  LinearAxis(v, level.height, clampV, &y0, &y1, &fy);
  const uint32_t* row0 = level.texels + static_cast<size_t>(y0) * static_cast<size_t>(level.width);
  const uint32_t* row1 = level.texels + static_cast<size_t>(y1) * static_cast<size_t>(level.width);
  return FilterTexels(row0[x0], row0[x1], row1[x0], row1[x1], fx, fy);
}

inline Color Pow2Point(const Pow2Level& l, uint32_t u, uint32_t v) {
  const uint32_t x = (u >> l.pointShiftU) & l.maskU, y = (v >> l.pointShiftV) & l.maskV;
  return Unpack(l.texels[(y << l.logWidth) + x]);
}

inline Color Pow2Bilinear(const Pow2Level& l, uint32_t u, uint32_t v) {
  // Half a texel back (128 in units of 1/256 texel); unsigned wrap is the
  // wrap addressing.
  const uint32_t tu = (u >> l.linearShiftU) - 128u, tv = (v >> l.linearShiftV) - 128u;
  const uint32_t x0 = (tu >> 8) & l.maskU, x1 = (x0 + 1) & l.maskU;
  const uint32_t y0 = (tv >> 8) & l.maskV, y1 = (y0 + 1) & l.maskV;
  const uint32_t* row0 = l.texels + (y0 << l.logWidth);
  const uint32_t* row1 = l.texels + (y1 << l.logWidth);
  return FilterTexels(row0[x0], row0[x1], row1[x0], row1[x1], static_cast<int>(tu & 0xFFu),
                      static_cast<int>(tv & 0xFFu));
}

inline Color FilterLevel(const TextureLevel& level, int32_t u, int32_t v, bool linear, bool clampU,
                         bool clampV) {
  return linear ? BilinearSample(level, u, v, clampU, clampV) : PointSample(level, u, v);
}

inline Color SampleRun(const SamplerSetup& s, const StageRun& r) {
  if (s.levelCount == 0) return _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 0);
  const int32_t u = Addressed(r.u, s.clampU), v = Addressed(r.v, s.clampV);
  Color c = FilterLevel(*r.level0, u, v, r.linear, s.clampU, s.clampV);
  if (r.level1) c = Lerp256(c, FilterLevel(*r.level1, u, v, r.linear, s.clampU, s.clampV), r.weight1);
  if (s.alphaOr) c = WithAlpha(c, 255);
  return c;
}

// Chooses filter and levels for a level of detail (log2 of texels per pixel).
inline void ChooseLevels(const SamplerSetup& s, float lod, StageRun* r) {
  r->level1 = nullptr;
  r->weight1 = 0;
  r->level0 = &s.levels[0];
  if (lod <= 0.0f) {
    r->linear = s.magFilter == D3DTEXF_LINEAR;
    return;
  }
  r->linear = s.minFilter == D3DTEXF_LINEAR;
  if (!(lod < 32.0f)) lod = 32.0f;
  const int last = s.levelCount - 1;
  if (s.mipFilter == D3DTEXF_POINT) {
    const int l = static_cast<int>(lod + 0.5f);
    r->level0 = &s.levels[l < last ? l : last];
  } else if (s.mipFilter == D3DTEXF_LINEAR) {
    const int l = static_cast<int>(lod);
    const int w = static_cast<int>((lod - static_cast<float>(l)) * 256.0f);
    r->level0 = &s.levels[l < last ? l : last];
    if (l < last && w > 0) {
      r->level1 = &s.levels[l + 1];
      r->weight1 = w;
    }
  }
}

// The level of detail from the screen derivatives of (u, v) along x and y,
// in texels: (du/dx, dv/dx, du/dy, dv/dy).
inline float LevelOfDetail(F4 d, const SamplerSetup& s) {
  d *= d;
  const float lx = d[0] + d[1], ly = d[2] + d[3];
  return 0.5f * FastLog2(lx > ly ? lx : ly) + s.lodBias;
}

// ---- Texture stages and blending ----------------------------------------------------------

inline Color StageArg(DWORD arg, Color diffuse, Color current, Color texel) {
  switch (arg & 0xFu) {
    case D3DTA_DIFFUSE: return diffuse;
    case D3DTA_TEXTURE: return texel;
    default: return current;
  }
}

// A texture-stage operation; operations the device does not model (bump
// mapping among them) pass the current colour on.
inline Color StageOp(DWORD op, Color a0, Color a1, Color a2, Color current) {
  switch (op) {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return Mul(a1, a2);
    case D3DTOP_ADD: return AddSat(a1, a2);
    case D3DTOP_MULTIPLYADD: return AddSat(a0, Mul(a1, a2));
    default: return current;
  }
}

// Which of arg0..arg2 an operation reads (bit i for arg i).
inline unsigned UsedArgs(DWORD op) {
  switch (op) {
    case D3DTOP_SELECTARG1: return 2u;
    case D3DTOP_SELECTARG2: return 4u;
    case D3DTOP_MODULATE:
    case D3DTOP_ADD: return 6u;
    case D3DTOP_MULTIPLYADD: return 7u;
    default: return 0u;
  }
}

inline Color BlendFactor(DWORD factor, Color src, Color dst) {
  switch (factor) {
    case D3DBLEND_ZERO: return Splat(0);
    case D3DBLEND_ONE: return Splat(255);
    case D3DBLEND_SRCCOLOR: return src;
    case D3DBLEND_INVSRCCOLOR: return Invert(src);
    case D3DBLEND_SRCALPHA: return Splat(AlphaOf(src));
    case D3DBLEND_INVSRCALPHA: return Splat(255 - AlphaOf(src));
    case D3DBLEND_DESTALPHA: return Splat(AlphaOf(dst));
    case D3DBLEND_INVDESTALPHA: return Splat(255 - AlphaOf(dst));
    case D3DBLEND_DESTCOLOR: return dst;
    case D3DBLEND_INVDESTCOLOR: return Invert(dst);
    default: return Splat(255);
  }
}

// The diffuse colour of a run in 8.8 fixed point and its step per pixel
// (blue to alpha in lanes 0..3, the lanes above 0), from the colours at the
// run's start and just past its end (each 0..1). The step is the difference
// divided by count and truncated; a float division gives exactly that here,
// since the difference is below 2^16 and count at most 128 (a quotient that
// is not whole lies at least 1/128 from the next whole number, far more
// than the division's rounding).
inline void DiffuseRun(F4 start, F4 end, int count, Color* fixed, Color* step) {
  __m128 a, b;
  const F4 scaledStart = start * (255.0f * 256.0f) + 0.5f;
  const F4 scaledEnd = end * (255.0f * 256.0f) + 0.5f;
  std::memcpy(&a, &scaledStart, sizeof a);
  std::memcpy(&b, &scaledEnd, sizeof b);
  const __m128i first = _mm_cvttps_epi32(a), last = _mm_cvttps_epi32(b);
  const __m128i delta = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(last, first)),
                                                    _mm_set1_ps(static_cast<float>(count))));
  // The low 16 bits of each 32-bit lane (as a cast to short) into lanes 0..3.
  auto lowWords = [](__m128i v) {
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x08), 0x08);
    return _mm_move_epi64(_mm_shuffle_epi32(v, 0x08));
  };
  *fixed = lowWords(first);
  *step = lowWords(delta);
}

// The stored depth of the pixel i places into a run: depth is worked out
// from the run's start for every pixel (not summed step by step), so that
// pixels shaded four at a time get exactly the same values.
inline uint32_t DepthAt(float z0, float dz, int i, float depthScale) {
  const float z = z0 + dz * static_cast<float>(i);
  const float zc = z > 0.0f ? (z < 1.0f ? z : 1.0f) : 0.0f;  // NaN gives 0
  return static_cast<uint32_t>(zc * depthScale + 0.5f);
}

// A row of the depth buffer, 32-bit or 16-bit (D16).
struct DepthRow {
  uint32_t* wide;
  uint16_t* narrow;
  uint32_t Get(int x) const { return narrow ? narrow[x] : wide[x]; }
  void Set(int x, uint32_t value) const {
    if (narrow)
      narrow[x] = static_cast<uint16_t>(value);
    else
      wide[x] = value;
  }
};

// The common single-stage set-up (texture x diffuse; alpha from the
// texture, the diffuse colour or both) without the general stage machinery.
// The template arguments fix the filter of the run: bilinear or point, one
// or two mip levels, and power-of-two wrap addressing.
template <bool kLinear, bool kTwoLevels, bool kPow2Wrap>
inline __attribute__((always_inline)) uint64_t FastRun(const RunState& state, int x0, int count) {
  // Everything in locals: stores through the pixel pointers cannot then
  // force the state to be read again.
  const RunState f = state;
  uint32_t* const colorRow = f.colorRow;
  const DepthRow depthRow = {f.depthRow, f.depthRow16};
  const SamplerSetup& sm = *f.sampler;
  const bool clampU = sm.clampU, clampV = sm.clampV;
  const TextureLevel level0 = *f.run.level0;
  const TextureLevel level1 = kTwoLevels ? *f.run.level1 : level0;
  const Pow2Level pow0 = kPow2Wrap ? MakePow2Level(level0) : Pow2Level{};
  const Pow2Level pow1 = kPow2Wrap && kTwoLevels ? MakePow2Level(level1) : Pow2Level{};
  const int weight1 = f.run.weight1;
  const uint32_t du = f.run.du, dv = f.run.dv;
  const float dz = f.dz, depthScale = f.depthScale;
  const Color diffuseStep = f.diffuseStep;
  const bool depthTest = f.depthTest, depthWrite = f.depthWrite, lessEqual = f.lessEqual;
  const bool alphaTest = f.alphaTest, alphaAtLeast = f.alphaAtLeast, blend = f.blend;
  const uint32_t alphaRef = f.alphaRef;
  const FastAlpha alphaMode = f.alpha;
  const Color alphaLane = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, 0);
  const Color forceAlpha = sm.alphaOr ? _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 0) : _mm_setzero_si128();
  auto sample = [&](const TextureLevel& level, const Pow2Level& pow, uint32_t u, uint32_t v) {
    if (kPow2Wrap) return kLinear ? Pow2Bilinear(pow, u, v) : Pow2Point(pow, u, v);
    const int32_t au = Addressed(u, clampU), av = Addressed(v, clampV);
    return kLinear ? BilinearSample(level, au, av, clampU, clampV) : PointSample(level, au, av);
  };
  uint64_t written = 0;
  uint32_t u = f.run.u, v = f.run.v;
  const float z0 = f.z;
  Color diffuseFixed = f.diffuseFixed;
  for (int x = x0; x < x0 + count;
       ++x, u += du, v += dv, diffuseFixed = _mm_add_epi16(diffuseFixed, diffuseStep)) {
    uint32_t depth = 0, stored = 0;
    if (depthTest) {
      depth = DepthAt(z0, dz, x - x0, depthScale);
      stored = depthRow.Get(x);
      const bool pass = lessEqual ? depth <= stored : Compare(f.depthFunc, depth, stored);
      if (!pass) continue;
    }
    Color texel = sample(level0, pow0, u, v);
    if (kTwoLevels) texel = Lerp256(texel, sample(level1, pow1, u, v), weight1);
    texel = _mm_or_si128(texel, forceAlpha);
    const Color diffuse = _mm_srli_epi16(diffuseFixed, 8);
    const Color product = Mul(texel, diffuse);
    const Color alphaSource =
        alphaMode == FastAlpha::kProduct ? product : (alphaMode == FastAlpha::kTexture ? texel : diffuse);
    const Color current =
        _mm_or_si128(_mm_andnot_si128(alphaLane, product), _mm_and_si128(alphaLane, alphaSource));
    const int alpha = AlphaOf(current);
    // Alpha test and blend without branches: the edges of sprites and
    // cut-out textures would make them unpredictable. Blending with alpha
    // 255 or 0 gives the source or the destination exactly.
    const bool keep = !alphaTest || (alphaAtLeast ? static_cast<uint32_t>(alpha) >= alphaRef
                                                  : Compare(f.alphaFunc, static_cast<uint32_t>(alpha), alphaRef));
    const uint32_t old = colorRow[x];
    uint32_t out = Pack(current);
    if (blend && alpha != 255)
      out = Pack(AddSat(Mul(current, Splat(alpha)), Mul(Unpack(old), Splat(255 - alpha))));
    colorRow[x] = keep ? out : old;
    if (depthWrite) depthRow.Set(x, keep ? depth : stored);  // writes need the depth test
    written += keep;
  }
  return written;
}

// The general pipeline, one pixel at a time: every stage, operation and
// blend the device models.
uint64_t GeneralRun(const RunState& state, const PipelineSetup& p, StageRun* runs, int x0,
                    int count) {
  const RunState f = state;
  uint32_t* const colorRow = f.colorRow;
  const DepthRow depthRow = {f.depthRow, f.depthRow16};
  const int stageCount = p.stageCount;
  uint64_t written = 0;
  Color diffuseFixed = f.diffuseFixed;
  auto shadePixel = [&](int x) {
    uint32_t depth = 0;
    if (f.depthTest) {
      depth = DepthAt(f.z, f.dz, x - x0, f.depthScale);
      if (!Compare(f.depthFunc, depth, depthRow.Get(x))) return;
    }
    const Color diffuse = _mm_srli_epi16(diffuseFixed, 8);
    Color current = diffuse;
    for (int st = 0; st < stageCount; ++st) {
      const StageSetup& stage = p.stages[st];
      const Color texel = stage.readsTexture ? SampleRun(stage.sampler, runs[st])
                                             : _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 0);
      const Color color =
          StageOp(stage.colorOp, StageArg(stage.colorArg[0], diffuse, current, texel),
                  StageArg(stage.colorArg[1], diffuse, current, texel),
                  StageArg(stage.colorArg[2], diffuse, current, texel), current);
      int alpha = AlphaOf(current);
      if (stage.alphaOp != D3DTOP_DISABLE)
        alpha = AlphaOf(StageOp(stage.alphaOp, StageArg(stage.alphaArg[0], diffuse, current, texel),
                                StageArg(stage.alphaArg[1], diffuse, current, texel),
                                StageArg(stage.alphaArg[2], diffuse, current, texel), current));
      current = WithAlpha(color, alpha);
    }
    const int alpha = AlphaOf(current);
    if (f.alphaTest && !Compare(f.alphaFunc, static_cast<uint32_t>(alpha), f.alphaRef)) return;
    uint32_t out;
    if (!f.blend || (f.standardBlend && alpha == 255)) {
      out = Pack(current);
    } else if (f.standardBlend) {
      const Color dst = Unpack(colorRow[x]);
      out = Pack(AddSat(Mul(current, Splat(alpha)), Mul(dst, Splat(255 - alpha))));
    } else {
      const Color dst = Unpack(colorRow[x]);
      out = Pack(AddSat(Mul(current, BlendFactor(f.srcBlend, current, dst)),
                        Mul(dst, BlendFactor(f.destBlend, current, dst))));
    }
    colorRow[x] = out;
    if (f.depthWrite) depthRow.Set(x, depth);
    ++written;
  };
  for (int x = x0; x < x0 + count; ++x) {
    shadePixel(x);
    diffuseFixed = _mm_add_epi16(diffuseFixed, f.diffuseStep);
    for (int st = 0; st < stageCount; ++st) {
      runs[st].u += runs[st].du;
      runs[st].v += runs[st].dv;
    }
  }
  return written;
}

inline F4 LoadF4(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline bool Finite4(const float* p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) &&
         std::isfinite(p[3]);
}

constexpr int kVertexFloats = 4 + kVaryingCount;

inline RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
  RasterVertex r;
  for (int i = 0; i < kVertexFloats; ++i) r.f[i] = a.f[i] + (b.f[i] - a.f[i]) * t;
  return r;
}

// Sutherland-Hodgman against one plane; distance(v) >= 0 is inside.
template <class Distance>
int ClipAgainst(const RasterVertex* in, int count, RasterVertex* out, Distance distance) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const RasterVertex& a = in[i];
    const RasterVertex& b = in[(i + 1) % count];
    float da = distance(a), db = distance(b);
    if (da >= 0.0f) out[n++] = a;
    if ((da >= 0.0f) != (db >= 0.0f)) out[n++] = Lerp(a, b, da / (da - db));
  }
  return n;
}

// Clip-space planes: 0 <= z <= w and the guard band on x and y.
inline float PlaneDistance(const RasterVertex& v, int plane, float guard) {
  const float x = v.f[0], y = v.f[1], z = v.f[2], w = v.f[3];
  switch (plane) {
    case 0: return z;
    case 1: return w - z;
    case 2: return guard * w - x;
    case 3: return guard * w + x;
    case 4: return guard * w - y;
    default: return guard * w + y;
  }
}
constexpr int kClipPlanes = 6;
constexpr int kMaxClipped = 3 + kClipPlanes + 4;

// llrint in the default rounding mode (to nearest, ties to even) without a
// call: positions are clipped to the guard band, far inside 64 bits.
inline int64_t RoundToNearest(double x) { return _mm_cvtsd_si64(_mm_set_sd(x)); }

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Read by the raster worker threads at the start of each draw.
std::atomic<PixelLoops> gWidestLoops{PixelLoops::kEightAvx512};

}  // namespace

void SetWidestPixelLoops(PixelLoops widest) { gWidestLoops = widest; }

struct Rasterizer::Span {
  F4 zq, zqDx, zqDy;  // depth, 1/w
  F4 color, colorDx;  // diffuse / w
  F4 tex[2], texDx[2], texDy[2];  // (u, v) of stages 0 and 1, then 2 and 3, / w
  // 1/w is the same all over the primitive (sprites, walls facing the
  // camera): no run needs a division for it, and each stage's level of
  // detail is that of the whole primitive (flatLod).
  bool flatW;
  // And the diffuse colour is the same too: every run has the same diffuse
  // start and a zero step.
  bool flatColor;
  float flatLod[kMaxStages];
};

void Rasterizer::Begin(const PipelineSetup& setup, bool pretransformed) {
  const PixelLoops widest = gWidestLoops.load(std::memory_order_relaxed);
  setup_ = setup;
  pretransformed_ = pretransformed;
  PipelineSetup& p = setup_;
  scissorX0_ = p.viewportX < 0 ? 0 : p.viewportX;
  scissorY0_ = p.viewportY < 0 ? 0 : p.viewportY;
  scissorX1_ = p.viewportX + p.viewportWidth - 1;
  scissorY1_ = p.viewportY + p.viewportHeight - 1;
  if (scissorX1_ >= p.target.width) scissorX1_ = p.target.width - 1;
  if (scissorY1_ >= p.target.height) scissorY1_ = p.target.height - 1;
  float half = 0.5f * static_cast<float>(p.viewportWidth > p.viewportHeight ? p.viewportWidth
                                                                             : p.viewportHeight);
  guard_ = half > 0.0f ? 1.0f + kGuardPixels / half : 1.0f;
  if (!p.target.depth && !p.target.depth16) p.depthTest = false;
  p.depthWrite = p.depthWrite && p.depthTest;
  texPairs_ = 0;
  for (int s = 0; s < p.stageCount; ++s) {
    StageSetup& st = p.stages[s];
    unsigned colorArgs = UsedArgs(st.colorOp);
    unsigned alphaArgs = st.alphaOp == D3DTOP_DISABLE ? 0u : UsedArgs(st.alphaOp);
    st.readsTexture = false;
    for (int i = 0; i < 3; ++i) {
      if ((colorArgs & (1u << i)) && (st.colorArg[i] & 0xFu) == D3DTA_TEXTURE)
        st.readsTexture = true;
      if ((alphaArgs & (1u << i)) && (st.alphaArg[i] & 0xFu) == D3DTA_TEXTURE)
        st.readsTexture = true;
    }
    if (st.readsTexture) texPairs_ = s + 1;
    // The level of detail matters only when it can change the filter or level.
    const SamplerSetup& sm = st.sampler;
    needsLod_[s] = sm.levelCount > 0 && ((sm.levelCount > 1 && sm.mipFilter != D3DTEXF_NONE) ||
                                         sm.minFilter != sm.magFilter);
    const float w = sm.levelCount > 0 ? static_cast<float>(sm.levels[0].width) : 0.0f;
    const float h = sm.levelCount > 0 ? static_cast<float>(sm.levels[0].height) : 0.0f;
    texScale_[s] = F4{w, h, w, h};
  }
  fastAlpha_ = -1;
  quadPath_ = false;
  quadAvx2_ = false;
  if (p.stageCount == 1 && p.stages[0].readsTexture && p.stages[0].sampler.levelCount > 0 &&
      (!p.blend || (p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA))) {
    // Stage 0: current is the diffuse colour, so CURRENT reads as DIFFUSE.
    const StageSetup& st = p.stages[0];
    auto source = [](DWORD arg) { return (arg & 0xFu) == D3DTA_TEXTURE ? 1 : 0; };  // 1 texture
    const bool colorProduct = st.colorOp == D3DTOP_MODULATE &&
                              source(st.colorArg[1]) + source(st.colorArg[2]) == 1;
    int alpha = -1;
    if (st.alphaOp == D3DTOP_DISABLE) {
      alpha = static_cast<int>(FastAlpha::kDiffuse);
    } else if (st.alphaOp == D3DTOP_SELECTARG1 || st.alphaOp == D3DTOP_SELECTARG2) {
      const DWORD arg = st.alphaArg[st.alphaOp == D3DTOP_SELECTARG1 ? 1 : 2];
      alpha = static_cast<int>(source(arg) ? FastAlpha::kTexture : FastAlpha::kDiffuse);
    } else if (st.alphaOp == D3DTOP_MODULATE &&
               source(st.alphaArg[1]) + source(st.alphaArg[2]) == 1) {
      alpha = static_cast<int>(FastAlpha::kProduct);
    }
    if (colorProduct) fastAlpha_ = alpha;
    const SamplerSetup& sm = st.sampler;
    const int w = sm.levels[0].width, h = sm.levels[0].height;
    fastPow2Wrap_ = !sm.clampU && !sm.clampV && (w & (w - 1)) == 0 && (h & (h - 1)) == 0;
    // Four at a time for the tests the plug-in uses.
    quadPath_ = widest != PixelLoops::kOneAtATime && fastPow2Wrap_ &&
                (!p.depthTest || p.depthFunc == D3DCMP_LESSEQUAL) &&
                (!p.alphaTest || p.alphaFunc == D3DCMP_GREATEREQUAL);
    quadAvx2_ = widest >= PixelLoops::kFourAvx2 && HasAvx2();
    if (quadPath_ && quadAvx2_) FillQuadMipTable(sm, &mipTable_);
  }

  // The part of every run's state that holds for the whole draw.
  RunState& f = runState_;
  f = RunState{};
  f.depthScale = p.target.depthScale;
  f.depthTest = p.depthTest;
  f.depthWrite = p.depthWrite;
  f.depthFunc = p.depthFunc;
  f.lessEqual = p.depthFunc == D3DCMP_LESSEQUAL;
  f.alphaTest = p.alphaTest;
  f.alphaFunc = p.alphaFunc;
  f.alphaAtLeast = p.alphaFunc == D3DCMP_GREATEREQUAL;
  f.alphaRef = static_cast<uint32_t>(p.alphaRef);
  f.blend = p.blend;
  f.srcBlend = p.srcBlend;
  f.destBlend = p.destBlend;
  f.standardBlend = p.srcBlend == D3DBLEND_SRCALPHA && p.destBlend == D3DBLEND_INVSRCALPHA;
  f.sampler = &p.stages[0].sampler;
  f.alpha = static_cast<FastAlpha>(fastAlpha_ >= 0 ? fastAlpha_ : 0);
  f.eightAvx512 = quadAvx2_ && widest == PixelLoops::kEightAvx512 && HasAvx512();
  f.pluginStates = f.depthTest && f.depthWrite && f.lessEqual && f.alphaTest && f.alphaAtLeast &&
                   f.blend && f.standardBlend && f.alpha == FastAlpha::kProduct;
}

void Rasterizer::Project(RasterVertex* v) const {
  const PipelineSetup& p = setup_;
  float rhw = 1.0f / v->f[3];
  v->f[0] = static_cast<float>(p.viewportX) +
            (v->f[0] * rhw + 1.0f) * 0.5f * static_cast<float>(p.viewportWidth);
  v->f[1] = static_cast<float>(p.viewportY) +
            (1.0f - v->f[1] * rhw) * 0.5f * static_cast<float>(p.viewportHeight);
  v->f[2] = p.minZ + v->f[2] * rhw * (p.maxZ - p.minZ);
  v->f[3] = rhw;
  for (int i = 4; i < kVertexFloats; ++i) v->f[i] *= rhw;
}

void Rasterizer::Triangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  RasterVertex poly[kMaxClipped], scratch[kMaxClipped];
  poly[0] = a;
  poly[1] = b;
  poly[2] = c;
  int count = 3;
  if (!Finite4(a.f) || !Finite4(b.f) || !Finite4(c.f)) return;

  if (pretransformed_) {
    for (int i = 0; i < 3; ++i) {
      float rhw = poly[i].f[3];
      if (!(rhw > 0.0f)) return;
      for (int k = 4; k < kVertexFloats; ++k) poly[i].f[k] *= rhw;
    }
    const float left = static_cast<float>(scissorX0_) - kGuardPixels;
    const float right = static_cast<float>(scissorX1_) + kGuardPixels;
    const float top = static_cast<float>(scissorY0_) - kGuardPixels;
    const float bottom = static_cast<float>(scissorY1_) + kGuardPixels;
    bool inside = true;
    for (int i = 0; i < 3; ++i)
      inside = inside && poly[i].f[0] >= left && poly[i].f[0] <= right && poly[i].f[1] >= top &&
               poly[i].f[1] <= bottom;
    if (!inside) {
      count = ClipAgainst(poly, count, scratch, [&](const RasterVertex& v) { return v.f[0] - left; });
      count = ClipAgainst(scratch, count, poly, [&](const RasterVertex& v) { return right - v.f[0]; });
      count = ClipAgainst(poly, count, scratch, [&](const RasterVertex& v) { return v.f[1] - top; });
      count = ClipAgainst(scratch, count, poly, [&](const RasterVertex& v) { return bottom - v.f[1]; });
    }
  } else {
    unsigned codes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
      for (int plane = 0; plane < kClipPlanes; ++plane)
        if (!(PlaneDistance(poly[i], plane, guard_) >= 0.0f)) codes[i] |= 1u << plane;
    if (codes[0] & codes[1] & codes[2]) return;
    if (codes[0] | codes[1] | codes[2]) {
      for (int plane = 0; plane < kClipPlanes && count >= 3; ++plane) {
        if (!((codes[0] | codes[1] | codes[2]) & (1u << plane))) continue;
        count = ClipAgainst(poly, count, scratch,
                            [&](const RasterVertex& v) { return PlaneDistance(v, plane, guard_); });
        std::memcpy(poly, scratch, sizeof(RasterVertex) * static_cast<size_t>(count));
      }
    }
    for (int i = 0; i < count; ++i) {
      if (!(poly[i].f[3] > 0.0f)) return;
      Project(&poly[i]);
      if (!Finite4(poly[i].f)) return;
    }
  }
  for (int i = 1; i + 1 < count; ++i) ScreenTriangle(poly[0], poly[i], poly[i + 1]);
}

void Rasterizer::ScreenTriangle(const RasterVertex& va, const RasterVertex& vb,
                                const RasterVertex& vc) {
  const RasterVertex* v[3] = {&va, &vb, &vc};
  int64_t X[3], Y[3];
  for (int i = 0; i < 3; ++i) {
    X[i] = RoundToNearest(static_cast<double>(v[i]->f[0]) * kSubpixel);
    Y[i] = RoundToNearest(static_cast<double>(v[i]->f[1]) * kSubpixel);
  }
  int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
  if (area == 0) return;
  // Positive area is clockwise on the screen (y down).
  if (setup_.cullMode == D3DCULL_CCW && area < 0) return;
  if (setup_.cullMode == D3DCULL_CW && area > 0) return;
  if (area < 0) {
    std::swap(v[1], v[2]);
    std::swap(X[1], X[2]);
    std::swap(Y[1], Y[2]);
  }

  int64_t minX = X[0], maxX = X[0], minY = Y[0], maxY = Y[0];
  for (int i = 1; i < 3; ++i) {
    minX = X[i] < minX ? X[i] : minX;
    maxX = X[i] > maxX ? X[i] : maxX;
    minY = Y[i] < minY ? Y[i] : minY;
    maxY = Y[i] > maxY ? Y[i] : maxY;
  }
  const int64_t S = static_cast<int64_t>(kSubpixel);
  int64_t rowFirst = CeilDiv(minY, S), rowLast = FloorDiv(maxY, S);
  int64_t colFirst = CeilDiv(minX, S), colLast = FloorDiv(maxX, S);
  if (rowFirst < scissorY0_) rowFirst = scissorY0_;
  if (rowLast > scissorY1_) rowLast = scissorY1_;
  if (colFirst < scissorX0_) colFirst = scissorX0_;
  if (colLast > scissorX1_) colLast = scissorX1_;
  if (rowFirst > rowLast || colFirst > colLast) return;
  // Rasterising on several threads: only this thread's rows
  // (SetRowRange). Like the scissor above, this only moves the first row,
  // and the edges below are set up exactly at whichever row comes first,
  // so a row's columns and values do not depend on it.
  if (rowFirst < rowRangeFirst_) rowFirst = rowRangeFirst_;
  if (rowLast > rowRangeLast_) rowLast = rowRangeLast_;
  if (rowFirst > rowLast) return;

  // Each edge bounds the pixel columns of a row: E(i) = dx * (py - ay) -
  // dy * (i * S - ax) must be at least the fill-rule bias, which gives
  // i <= floor(N / D) for dy > 0 and i >= -floor(N / D) for dy < 0, with
  // N = dx * (py - ay) + dy * ax - bias and D = |dy| * S. N grows by dx * S
  // per row, so the quotient is stepped exactly without dividing.
  struct Edge {
    int64_t dy;
    int64_t quotient, remainder, divisor;  // floor(N / D) and N mod D
    int64_t stepQuotient, stepRemainder;
    int64_t n;  // N itself, which decides alone for horizontal edges
    int64_t dxS;
  } edges[3] = {};
  const int64_t firstY = rowFirst * S;
  for (int k = 0; k < 3; ++k) {
    const int a = k, b = (k + 1) % 3;
    Edge& e = edges[k];
    const int64_t dx = X[b] - X[a];
    e.dy = Y[b] - Y[a];
    const bool topLeft = e.dy < 0 || (e.dy == 0 && dx > 0);
    e.n = dx * (firstY - Y[a]) + e.dy * X[a] - (topLeft ? 0 : 1);
    e.dxS = dx * S;
    if (e.dy != 0) {
      e.divisor = (e.dy < 0 ? -e.dy : e.dy) * S;
      e.quotient = FloorDiv(e.n, e.divisor);
      e.remainder = e.n - e.quotient * e.divisor;
      e.stepQuotient = FloorDiv(e.dxS, e.divisor);
      e.stepRemainder = e.dxS - e.stepQuotient * e.divisor;
    }
  }

  // Attribute planes, from the snapped positions.
  const double x0 = static_cast<double>(X[0]) / kSubpixel, y0 = static_cast<double>(Y[0]) / kSubpixel;
  const double ex1 = static_cast<double>(X[1] - X[0]) / kSubpixel;
  const double ey1 = static_cast<double>(Y[1] - Y[0]) / kSubpixel;
  const double ex2 = static_cast<double>(X[2] - X[0]) / kSubpixel;
  const double ey2 = static_cast<double>(Y[2] - Y[0]) / kSubpixel;
  const double inv = 1.0 / (ex1 * ey2 - ex2 * ey1);
  auto gradients = [&](int first, F4* base, F4* ddx, F4* ddy) {
    for (int k = 0; k < 4; ++k) {
      double a0 = v[0]->f[first + k], d1 = v[1]->f[first + k] - a0, d2 = v[2]->f[first + k] - a0;
      (*base)[k] = static_cast<float>(a0);
      (*ddx)[k] = static_cast<float>((d1 * ey2 - d2 * ey1) * inv);
      (*ddy)[k] = static_cast<float>((d2 * ex1 - d1 * ex2) * inv);
    }
  };
  F4 zq0 = {0, 0, 0, 0}, col0, tex0[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
  Span span;
  {
    RasterVertex zqv[3];
    for (int i = 0; i < 3; ++i) {
      zqv[i].f[0] = v[i]->f[2];
      zqv[i].f[1] = v[i]->f[3];
      zqv[i].f[2] = 0.0f;
      zqv[i].f[3] = 0.0f;
    }
    for (int k = 0; k < 2; ++k) {
      double a0 = zqv[0].f[k], d1 = zqv[1].f[k] - a0, d2 = zqv[2].f[k] - a0;
      zq0[k] = static_cast<float>(a0);
      span.zqDx[k] = static_cast<float>((d1 * ey2 - d2 * ey1) * inv);
      span.zqDy[k] = static_cast<float>((d2 * ex1 - d1 * ex2) * inv);
    }
    span.zqDx[2] = span.zqDx[3] = span.zqDy[2] = span.zqDy[3] = 0.0f;
  }
  F4 colDy;
  gradients(4, &col0, &span.colorDx, &colDy);
  span.texDx[0] = span.texDx[1] = span.texDy[0] = span.texDy[1] = F4{0, 0, 0, 0};
  if (texPairs_ > 0) gradients(8, &tex0[0], &span.texDx[0], &span.texDy[0]);
  if (texPairs_ > 2) gradients(12, &tex0[1], &span.texDx[1], &span.texDy[1]);
  span.flatW = span.zqDx[1] == 0.0f && span.zqDy[1] == 0.0f && zq0[1] > 1e-30f;
  span.flatColor = span.flatW && span.colorDx[0] == 0.0f && span.colorDx[1] == 0.0f &&
                   span.colorDx[2] == 0.0f && span.colorDx[3] == 0.0f;
  if (span.flatW) {
    // Every span starts with this 1/w, and the derivatives of u and v
    // (u/w x w) are the same everywhere: so is the level of detail.
    const float w = 1.0f / zq0[1];
    for (int st = 0; st < setup_.stageCount; ++st) {
      if (!needsLod_[st]) continue;
      const int group = st >> 1, lane = (st & 1) * 2;
      const F4 gradient = {span.texDx[group][lane], span.texDx[group][lane + 1],
                           span.texDy[group][lane], span.texDy[group][lane + 1]};
      span.flatLod[st] = LevelOfDetail(gradient * w * texScale_[st], setup_.stages[st].sampler);
    }
  }

  for (int64_t row = rowFirst; row <= rowLast; ++row) {
    int64_t left = colFirst, right = colLast;
    bool empty = false;
    for (Edge& e : edges) {
      if (e.dy > 0) {
        if (e.quotient < right) right = e.quotient;
      } else if (e.dy < 0) {
        if (-e.quotient > left) left = -e.quotient;
      } else if (e.n < 0) {
        empty = true;
      }
      // On to the next row.
      e.n += e.dxS;
      if (e.dy == 0) continue;
      e.quotient += e.stepQuotient;
      e.remainder += e.stepRemainder;
      if (e.remainder >= e.divisor) {
        e.remainder -= e.divisor;
        ++e.quotient;
      }
    }
    if (empty || left > right) continue;
    const float fx = static_cast<float>(static_cast<double>(left) - x0);
    const float fy = static_cast<float>(static_cast<double>(row) - y0);
    span.zq = zq0 + span.zqDx * fx + span.zqDy * fy;
    span.color = col0 + span.colorDx * fx + colDy * fy;
    span.tex[0] = tex0[0] + span.texDx[0] * fx + span.texDy[0] * fy;
    span.tex[1] = tex0[1] + span.texDx[1] * fx + span.texDy[1] * fy;
    ShadeSpan(static_cast<int>(row), static_cast<int>(left), static_cast<int>(right), span);
  }
}

void Rasterizer::Line(const RasterVertex& a, const RasterVertex& b) {
  if (!Finite4(a.f) || !Finite4(b.f)) return;
  RasterVertex p = a, q = b;
  if (pretransformed_) {
    for (RasterVertex* v : {&p, &q}) {
      float rhw = v->f[3];
      if (!(rhw > 0.0f)) return;
      for (int k = 4; k < kVertexFloats; ++k) v->f[k] *= rhw;
    }
    const float bounds[4] = {static_cast<float>(scissorX0_) - kGuardPixels,
                             static_cast<float>(scissorX1_) + kGuardPixels,
                             static_cast<float>(scissorY0_) - kGuardPixels,
                             static_cast<float>(scissorY1_) + kGuardPixels};
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = 0; plane < 4; ++plane) {
      int axis = plane / 2;
      float sign = (plane % 2) ? -1.0f : 1.0f;
      float dp = sign * (p.f[axis] - bounds[plane]);
      float dq = sign * (q.f[axis] - bounds[plane]);
      if (dp < 0.0f && dq < 0.0f) return;
      if (dp < 0.0f) t0 = std::fmax(t0, dp / (dp - dq));
      if (dq < 0.0f) t1 = std::fmin(t1, dp / (dp - dq));
    }
    if (t0 > t1) return;
    RasterVertex c0 = Lerp(p, q, t0), c1 = Lerp(p, q, t1);
    ScreenLine(c0, c1);
    return;
  }
  float t0 = 0.0f, t1 = 1.0f;
  for (int plane = 0; plane < kClipPlanes; ++plane) {
    float dp = PlaneDistance(p, plane, guard_), dq = PlaneDistance(q, plane, guard_);
    if (dp < 0.0f && dq < 0.0f) return;
    if (dp < 0.0f) t0 = std::fmax(t0, dp / (dp - dq));
    if (dq < 0.0f) t1 = std::fmin(t1, dp / (dp - dq));
  }
  if (!(t0 <= t1)) return;
  RasterVertex c0 = Lerp(p, q, t0), c1 = Lerp(p, q, t1);
  if (!(c0.f[3] > 0.0f) || !(c1.f[3] > 0.0f)) return;
  Project(&c0);
  Project(&c1);
  if (!Finite4(c0.f) || !Finite4(c1.f)) return;
  ScreenLine(c0, c1);
}

void Rasterizer::ScreenLine(const RasterVertex& a, const RasterVertex& b) {
  const float dx = b.f[0] - a.f[0], dy = b.f[1] - a.f[1];
  const float length = std::fmax(std::fabs(dx), std::fabs(dy));
  const int steps = static_cast<int>(std::ceil(length));
  Span span;
  const F4 zero = {0, 0, 0, 0};
  span.zqDx = span.zqDy = span.colorDx = zero;
  span.texDx[0] = span.texDx[1] = span.texDy[0] = span.texDy[1] = zero;
  span.flatW = false;
  span.flatColor = false;
  int lastX = 0x7FFFFFFF, lastY = 0x7FFFFFFF;
  for (int i = 0; i <= steps; ++i) {
    float t = steps > 0 ? static_cast<float>(i) / static_cast<float>(steps) : 0.0f;
    RasterVertex v = Lerp(a, b, t);
    int x = static_cast<int>(std::floor(v.f[0] + 0.5f));
    int y = static_cast<int>(std::floor(v.f[1] + 0.5f));
    if (x == lastX && y == lastY) continue;
    lastX = x;
    lastY = y;
    if (x < scissorX0_ || x > scissorX1_ || y < scissorY0_ || y > scissorY1_) continue;
    if (!OwnsRow(y)) continue;  // another thread's row (SetRowRange)
    span.zq = F4{v.f[2], v.f[3], 0.0f, 0.0f};
    span.color = LoadF4(v.f + 4);
    span.tex[0] = LoadF4(v.f + 8);
    span.tex[1] = LoadF4(v.f + 12);
    ShadeSpan(y, x, x, span);
  }
}

void Rasterizer::ShadeSpan(int y, int x0, int x1, Span& s) {
  if (fastAlpha_ >= 0 && quadPath_)
    ShadeRuns<true>(y, x0, x1, s);
  else
    ShadeRuns<false>(y, x0, x1, s);
}

// kQuad: the single-stage shortcut with the four-pixel loops, which has one
// stage reading one coordinate pair with wrap addressing (Begin checked
// it); the set-up for it then leaves out every other case.
template <bool kQuad>
void Rasterizer::ShadeRuns(int y, int x0, int x1, Span& s) {
  const PipelineSetup& p = setup_;
  // The draw's state with this span's rows and values written into it (the
  // pixel loops copy what they use into locals).
  RunState& f = runState_;
  const size_t rowStart = static_cast<size_t>(y) * static_cast<size_t>(p.target.width);
  f.depthRow = p.target.depth ? p.target.depth + rowStart : nullptr;
  f.depthRow16 = p.target.depth16 ? p.target.depth16 + rowStart : nullptr;
  f.colorRow = p.target.color + rowStart;
  f.dz = s.zqDx[0];
  f.sampler = &p.stages[0].sampler;
  f.mips = &mipTable_;
  const int stageCount = p.stageCount;
  pixelsCovered_ += static_cast<uint64_t>(x1 - x0 + 1);

  const F4 zero = {0.0f, 0.0f, 0.0f, 0.0f}, one = {1.0f, 1.0f, 1.0f, 1.0f};
  // Values at the start of the current run; each run's end is the next
  // run's start, so each needs one division (none where 1/w is flat).
  auto clamp01 = [&](F4 c) {
    c = c > zero ? c : zero;  // also turns NaN into 0
    return c < one ? c : one;
  };
  float wStart = 1.0f / s.zq[1];
  F4 colorStart = clamp01(s.color * wStart);
  F4 texStart[2] = {s.tex[0] * wStart, s.tex[1] * wStart};
  int runPixels = kMaxRunPixels;
  if (!s.flatW) {
    const float change = std::fabs(s.zqDx[1]) * 8.0f;  // per pixel, relative to q below
    const float q = std::fabs(s.zq[1]);
    if (change * kMaxRunPixels > q) runPixels = change * kMinRunPixels >= q ? kMinRunPixels
                                                                         : static_cast<int>(q / change);
  }
  const bool flatColor = s.flatColor;
  if (flatColor) DiffuseRun(colorStart, colorStart, 1, &f.diffuseFixed, &f.diffuseStep);
  StageRun runs[kMaxStages];
  for (int runStart = x0; runStart <= x1; runStart += runPixels) {
    const int count = x1 - runStart + 1 < runPixels ? x1 - runStart + 1 : runPixels;
    const float n = static_cast<float>(count);
    const F4 nn = {n, n, n, n};
    // The end lies just past the last pixel, possibly outside the primitive:
    // keep 1/w positive there.
    float wEnd = wStart;
    if (!s.flatW) {
      float qEnd = s.zq[1] + s.zqDx[1] * n;
      if (!(qEnd > 1e-30f)) qEnd = 1e-30f;
      wEnd = 1.0f / qEnd;
    }
    F4 colorEnd = colorStart;
    if (!flatColor) {
      colorEnd = clamp01((s.color + s.colorDx * n) * wEnd);
      DiffuseRun(colorStart, colorEnd, count, &f.diffuseFixed, &f.diffuseStep);
    }
    F4 texEnd[2] = {(s.tex[0] + s.texDx[0] * n) * wEnd, texStart[1]};
    if (!kQuad && texPairs_ > 2) texEnd[1] = (s.tex[1] + s.texDx[1] * n) * wEnd;
    // The coordinate steps of all stages with two divisions.
    const F4 texStep[2] = {(texEnd[0] - texStart[0]) / nn,
                           !kQuad && texPairs_ > 2 ? (texEnd[1] - texStart[1]) / nn : zero};

    // What stage st samples during the run.
    auto setUpStage = [&](int st, StageRun& r) {
      const StageSetup& stage = p.stages[st];
      const int group = st >> 1, lane = (st & 1) * 2;
      const float u0 = texStart[group][lane], v0 = texStart[group][lane + 1];
      const SamplerSetup& sm = stage.sampler;
      uint32_t fixed[4];
      FixedStartsAndSteps(F4{u0, v0, texStep[group][lane], texStep[group][lane + 1]},
                          !kQuad && sm.clampU, !kQuad && sm.clampV, fixed);
      r.u = fixed[0];
      r.v = fixed[1];
      r.du = fixed[2];
      r.dv = fixed[3];
      float lod = 0.0f;
      if (needsLod_[st] && s.flatW) {
        lod = s.flatLod[st];
      } else if (needsLod_[st]) {
        // Screen derivatives of (u, v) along x and y, in texels, at the
        // start of the run.
        const F4 gradient = {s.texDx[group][lane], s.texDx[group][lane + 1], s.texDy[group][lane],
                             s.texDy[group][lane + 1]};
        const F4 uv = {u0, v0, u0, v0};
        const F4 dq = {s.zqDx[1], s.zqDx[1], s.zqDy[1], s.zqDy[1]};
        lod = LevelOfDetail((gradient - uv * dq) * wStart * texScale_[st], sm);
      }
      ChooseLevels(sm, lod, &r);
    };
    if (kQuad || fastAlpha_ >= 0) {
      setUpStage(0, f.run);  // the single textured stage (Begin checked it)
    } else {
      for (int st = 0; st < stageCount; ++st) {
        const StageSetup& stage = p.stages[st];
        if (stage.readsTexture && stage.sampler.levelCount > 0)
          setUpStage(st, runs[st]);
        else
          runs[st] = StageRun{};
      }
    }
    wStart = wEnd;
    colorStart = colorEnd;
    texStart[0] = texEnd[0];
    texStart[1] = texEnd[1];

    f.z = s.zq[0];
    if constexpr (kQuad) {
      pixelsWritten_ +=
          quadAvx2_ ? QuadRunAvx2(f, runStart, count) : QuadRunSse2(f, runStart, count);
    } else if (fastAlpha_ >= 0) {
      // Runs of power-of-two textures with wrap addressing use shifts and
      // masks; every other run the general addressing.
      const int kind = (f.run.linear ? 4 : 0) + (f.run.level1 ? 2 : 0) + (fastPow2Wrap_ ? 1 : 0);
      switch (kind) {
        case 0: pixelsWritten_ += FastRun<false, false, false>(f, runStart, count); break;
        case 1: pixelsWritten_ += FastRun<false, false, true>(f, runStart, count); break;
        case 2: pixelsWritten_ += FastRun<false, true, false>(f, runStart, count); break;
        case 3: pixelsWritten_ += FastRun<false, true, true>(f, runStart, count); break;
        case 4: pixelsWritten_ += FastRun<true, false, false>(f, runStart, count); break;
        case 5: pixelsWritten_ += FastRun<true, false, true>(f, runStart, count); break;
        case 6: pixelsWritten_ += FastRun<true, true, false>(f, runStart, count); break;
        default: pixelsWritten_ += FastRun<true, true, true>(f, runStart, count); break;
      }
    } else {
      pixelsWritten_ += GeneralRun(f, p, runs, runStart, count);
    }

    s.zq += s.zqDx * n;
    s.color += s.colorDx * n;
    s.tex[0] += s.texDx[0] * n;
    if (!kQuad && texPairs_ > 2) s.tex[1] += s.texDx[1] * n;
  }
}

}  // namespace d3d9
