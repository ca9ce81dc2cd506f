// Four pixels at a time: the texture addressing in 32-bit lanes, the
// filtering, texture stage and blending in 16-bit lanes (two pixels per
// SSE2 register, four per AVX2 register). The arithmetic is that of the
// one-pixel loops in d3d9_raster.cpp step by step, so the pixels are too.
//
// Depth is worked out from the run's start for every pixel (z0 + dz x i),
// as the one-pixel loops do; colour channels are 8-bit values in 16-bit
// lanes: a x b / 255 rounds, (a x (256 - w) + b x w) / 256 truncates.
#include "platform/d3d9/d3d9_pixel_runs.h"

#include <immintrin.h>

#include <cstring>

namespace d3d9 {
namespace {

#define MV_SSE2 inline __attribute__((always_inline))
#define MV_AVX2 inline __attribute__((always_inline, target("avx2")))

const uint8_t kBitCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

// A mip level addressed four coordinates at a time.
struct QuadLevel {
  const uint32_t* texels;
  __m128i shiftU, shiftV;  // shift counts: coordinate to texel index (x 256 when linear)
  __m128i logWidth;        // shift count: row to texel index
  __m128i maskU, maskV;
};

MV_SSE2 QuadLevel MakeQuadLevel(const TextureLevel& level, bool linear) {
  const Pow2Level p = MakePow2Level(level);
  QuadLevel q;
  q.texels = p.texels;
  q.shiftU = _mm_cvtsi32_si128(linear ? p.linearShiftU : p.pointShiftU);
  q.shiftV = _mm_cvtsi32_si128(linear ? p.linearShiftV : p.pointShiftV);
  q.logWidth = _mm_cvtsi32_si128(p.logWidth);
  q.maskU = _mm_set1_epi32(static_cast<int>(p.maskU));
  q.maskV = _mm_set1_epi32(static_cast<int>(p.maskV));
  return q;
}

// Texel indices of four pixels: one index for point sampling; for linear
// sampling the four corners and the weights (0..255) towards the second
// column and row. Texel centres lie half a texel in, and wrap addressing
// is a mask.
struct QuadAddress {
  __m128i i00, i10, i01, i11;
  __m128i fx, fy;
};

MV_SSE2 __m128i PointIndex(const QuadLevel& l, __m128i u, __m128i v) {
  const __m128i x = _mm_and_si128(_mm_srl_epi32(u, l.shiftU), l.maskU);
  const __m128i y = _mm_and_si128(_mm_srl_epi32(v, l.shiftV), l.maskV);
  return _mm_add_epi32(_mm_sll_epi32(y, l.logWidth), x);
}

MV_SSE2 QuadAddress LinearAddress(const QuadLevel& l, __m128i u, __m128i v) {
  const __m128i half = _mm_set1_epi32(128), one = _mm_set1_epi32(1), frac = _mm_set1_epi32(0xFF);
  const __m128i tu = _mm_sub_epi32(_mm_srl_epi32(u, l.shiftU), half);
  const __m128i tv = _mm_sub_epi32(_mm_srl_epi32(v, l.shiftV), half);
  const __m128i x0 = _mm_and_si128(_mm_srli_epi32(tu, 8), l.maskU);
  const __m128i x1 = _mm_and_si128(_mm_add_epi32(x0, one), l.maskU);
  const __m128i y0 = _mm_and_si128(_mm_srli_epi32(tv, 8), l.maskV);
  const __m128i y1 = _mm_and_si128(_mm_add_epi32(y0, one), l.maskV);
  const __m128i row0 = _mm_sll_epi32(y0, l.logWidth), row1 = _mm_sll_epi32(y1, l.logWidth);
  QuadAddress a;
  a.i00 = _mm_add_epi32(row0, x0);
  a.i10 = _mm_add_epi32(row0, x1);
  a.i01 = _mm_add_epi32(row1, x0);
  a.i11 = _mm_add_epi32(row1, x1);
  a.fx = _mm_and_si128(tu, frac);
  a.fy = _mm_and_si128(tv, frac);
  return a;
}

// The depth of four pixels i .. i + 3 of the run and the mask of those that
// pass less-or-equal against the stored depth (NaN depth reads 0).
MV_SSE2 __m128i QuadDepth(const RunState& f, int i, __m128i stored, __m128i* depth) {
  const __m128 index =
      _mm_cvtepi32_ps(_mm_add_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(i)));
  __m128 z = _mm_add_ps(_mm_set1_ps(f.z), _mm_mul_ps(_mm_set1_ps(f.dz), index));
  z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
  *depth =
      _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z, _mm_set1_ps(f.depthScale)), _mm_set1_ps(0.5f)));
  return _mm_cmpgt_epi32(*depth, stored);  // fails
}

// Coordinates of four neighbouring pixels: start, start + step, ...
MV_SSE2 __m128i QuadCoordinates(uint32_t start, uint32_t step) {
  return _mm_setr_epi32(static_cast<int>(start), static_cast<int>(start + step),
                        static_cast<int>(start + 2 * step), static_cast<int>(start + 3 * step));
}

// ---- SSE2: two pixels per register -----------------------------------------------------

// The pixels of a group of four: the rows themselves, or copies for a last
// group of fewer than four, so that no pixel past the run is read or
// written (SSE2 has no masked loads and stores).
struct QuadTarget {
  uint32_t* color;
  uint32_t* depth;
  alignas(16) uint32_t colorCopy[4];
  alignas(16) uint32_t depthCopy[4];
  int n;

  MV_SSE2 void Open(const RunState& f, int x, int pixels) {
    n = pixels < 4 ? pixels : 4;
    color = f.colorRow + x;
    depth = f.depthRow ? f.depthRow + x : depthCopy;
    if (!f.depthRow) std::memset(depthCopy, 0, sizeof depthCopy);
    if (n == 4) return;
    std::memset(colorCopy, 0, sizeof colorCopy);
    std::memcpy(colorCopy, color, sizeof(uint32_t) * static_cast<size_t>(n));
    color = colorCopy;
    if (f.depthRow) {
      std::memset(depthCopy, 0, sizeof depthCopy);
      std::memcpy(depthCopy, depth, sizeof(uint32_t) * static_cast<size_t>(n));
      depth = depthCopy;
    }
  }
  MV_SSE2 void Close(const RunState& f, int x) {
    if (n == 4) return;
    std::memcpy(f.colorRow + x, colorCopy, sizeof(uint32_t) * static_cast<size_t>(n));
    if (f.depthRow)
      std::memcpy(f.depthRow + x, depthCopy, sizeof(uint32_t) * static_cast<size_t>(n));
  }
};

MV_SSE2 __m128i Fetch4(const uint32_t* texels, __m128i indices) {
  const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(indices));
  const uint64_t high =
      static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(indices, indices)));
  const __m128i t0 = _mm_cvtsi32_si128(static_cast<int>(texels[static_cast<uint32_t>(low)]));
  const __m128i t1 = _mm_cvtsi32_si128(static_cast<int>(texels[low >> 32]));
  const __m128i t2 = _mm_cvtsi32_si128(static_cast<int>(texels[static_cast<uint32_t>(high)]));
  const __m128i t3 = _mm_cvtsi32_si128(static_cast<int>(texels[high >> 32]));
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(t0, t1), _mm_unpacklo_epi32(t2, t3));
}

// Four 32-bit weights as 16-bit lanes, each repeated for the four channels
// of its pixel: pixels 0 and 1 in *low, 2 and 3 in *high.
MV_SSE2 void SpreadWeights(__m128i w, __m128i* low, __m128i* high) {
  const __m128i l = _mm_unpacklo_epi32(w, w), h = _mm_unpackhi_epi32(w, w);
  *low = _mm_or_si128(l, _mm_slli_epi32(l, 16));
  *high = _mm_or_si128(h, _mm_slli_epi32(h, 16));
}

MV_SSE2 __m128i Lerp128(__m128i a, __m128i b, __m128i w) {
  const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), w);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, rest), _mm_mullo_epi16(b, w)), 8);
}

MV_SSE2 __m128i Mul128(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

template <bool kLinear>
MV_SSE2 void Sample128(const QuadLevel& l, __m128i u, __m128i v, __m128i* low, __m128i* high) {
  const __m128i zero = _mm_setzero_si128();
  if (!kLinear) {
    const __m128i texels = Fetch4(l.texels, PointIndex(l, u, v));
    *low = _mm_unpacklo_epi8(texels, zero);
    *high = _mm_unpackhi_epi8(texels, zero);
    return;
  }
  const QuadAddress a = LinearAddress(l, u, v);
  const __m128i t00 = Fetch4(l.texels, a.i00), t10 = Fetch4(l.texels, a.i10);
  const __m128i t01 = Fetch4(l.texels, a.i01), t11 = Fetch4(l.texels, a.i11);
  __m128i fxLow, fxHigh, fyLow, fyHigh;
  SpreadWeights(a.fx, &fxLow, &fxHigh);
  SpreadWeights(a.fy, &fyLow, &fyHigh);
  // Down each column first, then across.
  *low = Lerp128(Lerp128(_mm_unpacklo_epi8(t00, zero), _mm_unpacklo_epi8(t01, zero), fyLow),
                 Lerp128(_mm_unpacklo_epi8(t10, zero), _mm_unpacklo_epi8(t11, zero), fyLow), fxLow);
  *high =
      Lerp128(Lerp128(_mm_unpackhi_epi8(t00, zero), _mm_unpackhi_epi8(t01, zero), fyHigh),
              Lerp128(_mm_unpackhi_epi8(t10, zero), _mm_unpackhi_epi8(t11, zero), fyHigh), fxHigh);
}

// Texture x diffuse with the run's alpha source, then the standard blend
// over the destination, for two pixels; *current is the colour before
// blending.
MV_SSE2 __m128i ShadeTwo(__m128i texel, __m128i diffuse, __m128i dst, FastAlpha alphaMode,
                         bool blend, __m128i* current) {
  const __m128i product = Mul128(texel, diffuse);
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i alpha = alphaMode == FastAlpha::kTexture   ? texel
                        : alphaMode == FastAlpha::kDiffuse ? diffuse
                                                           : product;
  const __m128i c =
      _mm_or_si128(_mm_andnot_si128(alphaLanes, product), _mm_and_si128(alphaLanes, alpha));
  *current = c;
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
  const __m128i ones = _mm_set1_epi16(255);
  // Blending with alpha 255 gives the source exactly.
  if (!blend || _mm_movemask_epi8(_mm_cmpeq_epi16(a, ones)) == 0xFFFF) return c;
  return _mm_min_epi16(_mm_add_epi16(Mul128(c, a), Mul128(dst, _mm_sub_epi16(ones, a))), ones);
}

template <bool kLinear, bool kTwoLevels>
uint64_t Run128(const RunState& state, int x0, int count) {
  const RunState f = state;
  const QuadLevel level0 = MakeQuadLevel(*f.run.level0, kLinear);
  const QuadLevel level1 = MakeQuadLevel(kTwoLevels ? *f.run.level1 : *f.run.level0, kLinear);
  const __m128i weight1 = _mm_set1_epi16(static_cast<short>(f.run.weight1));
  const __m128i zero = _mm_setzero_si128();
  const __m128i forceAlpha =
      f.sampler->alphaOr ? _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0) : _mm_setzero_si128();
  const __m128i alphaRef = _mm_set1_epi32(static_cast<int>(f.alphaRef));
  const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
  __m128i u = QuadCoordinates(f.run.u, f.run.du), v = QuadCoordinates(f.run.v, f.run.dv);
  const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * f.run.du));
  const __m128i dv4 = _mm_set1_epi32(static_cast<int>(4 * f.run.dv));
  // Diffuse 8.8 of pixels 0 and 1 in the low register, 2 and 3 in the high.
  const __m128i step = f.diffuseStep, step2 = _mm_add_epi16(step, step);
  __m128i diffuseLow = _mm_unpacklo_epi64(f.diffuseFixed, _mm_add_epi16(f.diffuseFixed, step));
  __m128i diffuseHigh = _mm_add_epi16(diffuseLow, _mm_unpacklo_epi64(step2, step2));
  const __m128i step4 =
      _mm_unpacklo_epi64(_mm_add_epi16(step2, step2), _mm_add_epi16(step2, step2));

  uint64_t written = 0;
  for (int i = 0; i < count; i += 4) {
    QuadTarget t;
    t.Open(f, x0 + i, count - i);
    __m128i keep = _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(count - i));
    __m128i newDepth = zero;
    const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.depth));
    if (f.depthTest) keep = _mm_andnot_si128(QuadDepth(f, i, oldDepth, &newDepth), keep);
    if (_mm_movemask_epi8(keep) != 0) {
      __m128i texLow, texHigh;
      Sample128<kLinear>(level0, u, v, &texLow, &texHigh);
      if (kTwoLevels) {
        __m128i low1, high1;
        Sample128<kLinear>(level1, u, v, &low1, &high1);
        texLow = Lerp128(texLow, low1, weight1);
        texHigh = Lerp128(texHigh, high1, weight1);
      }
      texLow = _mm_or_si128(texLow, forceAlpha);
      texHigh = _mm_or_si128(texHigh, forceAlpha);
      const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.color));
      __m128i currentLow, currentHigh;
      const __m128i outLow = ShadeTwo(texLow, _mm_srli_epi16(diffuseLow, 8),
                                      _mm_unpacklo_epi8(old, zero), f.alpha, f.blend, &currentLow);
      const __m128i outHigh =
          ShadeTwo(texHigh, _mm_srli_epi16(diffuseHigh, 8), _mm_unpackhi_epi8(old, zero), f.alpha,
                   f.blend, &currentHigh);
      if (f.alphaTest) {
        const __m128i alpha = _mm_srli_epi32(_mm_packus_epi16(currentLow, currentHigh), 24);
        keep = _mm_andnot_si128(_mm_cmpgt_epi32(alphaRef, alpha), keep);  // at least the reference
      }
      const __m128i out = _mm_packus_epi16(outLow, outHigh);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(t.color),
                       _mm_or_si128(_mm_and_si128(keep, out), _mm_andnot_si128(keep, old)));
      if (f.depthWrite)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(t.depth),
            _mm_or_si128(_mm_and_si128(keep, newDepth), _mm_andnot_si128(keep, oldDepth)));
      written += kBitCount[_mm_movemask_ps(_mm_castsi128_ps(keep))];
      t.Close(f, x0 + i);
    }
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    diffuseLow = _mm_add_epi16(diffuseLow, step4);
    diffuseHigh = _mm_add_epi16(diffuseHigh, step4);
  }
  return written;
}

// ---- AVX2: four pixels per register ----------------------------------------------------

// The texels at four indices, the indices moved through general registers
// (on the machine measured this beat both gathers and lane extracts).
MV_AVX2 __m128i Fetch4Wide(const uint32_t* texels, __m128i indices) {
  const uint64_t low = static_cast<uint64_t>(_mm_cvtsi128_si64(indices));
  const uint64_t high = static_cast<uint64_t>(_mm_extract_epi64(indices, 1));
  __m128i r = _mm_cvtsi32_si128(static_cast<int>(texels[static_cast<uint32_t>(low)]));
  r = _mm_insert_epi32(r, static_cast<int>(texels[low >> 32]), 1);
  r = _mm_insert_epi32(r, static_cast<int>(texels[static_cast<uint32_t>(high)]), 2);
  return _mm_insert_epi32(r, static_cast<int>(texels[high >> 32]), 3);
}

// Four 32-bit weights (0..255) as 16-bit lanes, four per pixel.
MV_AVX2 __m256i Spread256(__m128i w) {
  const __m128i pick = _mm_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
  return _mm256_cvtepu8_epi16(_mm_shuffle_epi8(w, pick));
}

MV_AVX2 __m256i Lerp256(__m256i a, __m256i b, __m256i w) {
  const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, rest), _mm256_mullo_epi16(b, w)),
                           8);
}

MV_AVX2 __m256i Mul256(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

// Four pixels of 16-bit channels back to 8-bit pixels.
MV_AVX2 __m128i Pack256(__m256i c) {
  return _mm_packus_epi16(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1));
}

// Four bilinear samples from their corner texels and weights.
MV_AVX2 __m256i Bilinear256(__m128i t00, __m128i t10, __m128i t01, __m128i t11, __m128i fx,
                            __m128i fy) {
  const __m256i wx = Spread256(fx), wy = Spread256(fy);
  // Down each column first, then across.
  const __m256i left = Lerp256(_mm256_cvtepu8_epi16(t00), _mm256_cvtepu8_epi16(t01), wy);
  const __m256i right = Lerp256(_mm256_cvtepu8_epi16(t10), _mm256_cvtepu8_epi16(t11), wy);
  return Lerp256(left, right, wx);
}

// Two mip levels addressed together: lanes 0..3 are the four pixels in
// level 0, lanes 4..7 the same pixels in level 1.
struct LevelPair {
  const uint32_t* texels0;
  const uint32_t* texels1;
  __m256i shiftU, shiftV, logWidth, maskU, maskV;
};

// first in lanes 0..3, second in lanes 4..7.
MV_AVX2 __m256i LaneHalves(int first, int second) {
  return _mm256_setr_epi32(first, first, first, first, second, second, second, second);
}

MV_AVX2 LevelPair MakeLevelPair(const TextureLevel& level0, const TextureLevel& level1,
                                bool linear) {
  const Pow2Level a = MakePow2Level(level0), b = MakePow2Level(level1);
  LevelPair p;
  p.texels0 = a.texels;
  p.texels1 = b.texels;
  p.shiftU = linear ? LaneHalves(a.linearShiftU, b.linearShiftU)
                    : LaneHalves(a.pointShiftU, b.pointShiftU);
  p.shiftV = linear ? LaneHalves(a.linearShiftV, b.linearShiftV)
                    : LaneHalves(a.pointShiftV, b.pointShiftV);
  p.logWidth = LaneHalves(a.logWidth, b.logWidth);
  p.maskU = LaneHalves(static_cast<int>(a.maskU), static_cast<int>(b.maskU));
  p.maskV = LaneHalves(static_cast<int>(a.maskV), static_cast<int>(b.maskV));
  return p;
}

// The texels of eight indices: the low four from level 0, the high from 1.
MV_AVX2 void FetchPair(const LevelPair& l, __m256i indices, __m128i* level0, __m128i* level1) {
  *level0 = Fetch4Wide(l.texels0, _mm256_castsi256_si128(indices));
  *level1 = Fetch4Wide(l.texels1, _mm256_extracti128_si256(indices, 1));
}

// Four pixels sampled in both levels and blended by weight1.
template <bool kLinear>
MV_AVX2 __m256i SampleTwoLevels(const LevelPair& l, __m256i u, __m256i v, __m256i weight1) {
  if (!kLinear) {
    const __m256i x = _mm256_and_si256(_mm256_srlv_epi32(u, l.shiftU), l.maskU);
    const __m256i y = _mm256_and_si256(_mm256_srlv_epi32(v, l.shiftV), l.maskV);
    __m128i t0, t1;
    FetchPair(l, _mm256_add_epi32(_mm256_sllv_epi32(y, l.logWidth), x), &t0, &t1);
    return Lerp256(_mm256_cvtepu8_epi16(t0), _mm256_cvtepu8_epi16(t1), weight1);
  }
  const __m256i half = _mm256_set1_epi32(128), one = _mm256_set1_epi32(1);
  const __m256i frac = _mm256_set1_epi32(0xFF);
  const __m256i tu = _mm256_sub_epi32(_mm256_srlv_epi32(u, l.shiftU), half);
  const __m256i tv = _mm256_sub_epi32(_mm256_srlv_epi32(v, l.shiftV), half);
  const __m256i x0 = _mm256_and_si256(_mm256_srli_epi32(tu, 8), l.maskU);
  const __m256i x1 = _mm256_and_si256(_mm256_add_epi32(x0, one), l.maskU);
  const __m256i y0 = _mm256_and_si256(_mm256_srli_epi32(tv, 8), l.maskV);
  const __m256i y1 = _mm256_and_si256(_mm256_add_epi32(y0, one), l.maskV);
  const __m256i row0 = _mm256_sllv_epi32(y0, l.logWidth), row1 = _mm256_sllv_epi32(y1, l.logWidth);
  __m128i a00, a10, a01, a11, b00, b10, b01, b11;
  FetchPair(l, _mm256_add_epi32(row0, x0), &a00, &b00);
  FetchPair(l, _mm256_add_epi32(row0, x1), &a10, &b10);
  FetchPair(l, _mm256_add_epi32(row1, x0), &a01, &b01);
  FetchPair(l, _mm256_add_epi32(row1, x1), &a11, &b11);
  const __m256i fx = _mm256_and_si256(tu, frac), fy = _mm256_and_si256(tv, frac);
  const __m128i fx0 = _mm256_castsi256_si128(fx), fx1 = _mm256_extracti128_si256(fx, 1);
  const __m128i fy0 = _mm256_castsi256_si128(fy), fy1 = _mm256_extracti128_si256(fy, 1);
  return Lerp256(Bilinear256(a00, a10, a01, a11, fx0, fy0),
                 Bilinear256(b00, b10, b01, b11, fx1, fy1), weight1);
}

// Four pixels sampled in one level.
template <bool kLinear>
MV_AVX2 __m256i SampleOneLevel(const QuadLevel& l, __m128i u, __m128i v) {
  if (!kLinear) return _mm256_cvtepu8_epi16(Fetch4Wide(l.texels, PointIndex(l, u, v)));
  const QuadAddress a = LinearAddress(l, u, v);
  return Bilinear256(Fetch4Wide(l.texels, a.i00), Fetch4Wide(l.texels, a.i10),
                     Fetch4Wide(l.texels, a.i01), Fetch4Wide(l.texels, a.i11), a.fx, a.fy);
}

template <bool kLinear, bool kTwoLevels>
__attribute__((target("avx2"))) uint64_t Run256(const RunState& f, int x0, int count) {
  // Everything the loop reads in locals: stores through the pixel pointers
  // cannot then force it to be read again.
  uint32_t* const colorRow = f.colorRow + x0;
  uint32_t* const depthRow = f.depthRow ? f.depthRow + x0 : nullptr;
  const bool depthTest = f.depthTest, depthWrite = f.depthWrite, alphaTest = f.alphaTest;
  const bool blend = f.blend;
  const FastAlpha alphaMode = f.alpha;
  const QuadLevel level = MakeQuadLevel(*f.run.level0, kLinear);
  const LevelPair levels =
      MakeLevelPair(*f.run.level0, kTwoLevels ? *f.run.level1 : *f.run.level0, kLinear);
  const __m256i weight1 = _mm256_set1_epi16(static_cast<short>(f.run.weight1));
  const __m256i forceAlpha =
      f.sampler->alphaOr ? _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0)
                         : _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(255);
  const __m128i alphaRef = _mm_set1_epi32(static_cast<int>(f.alphaRef));
  const __m128i laneIndex = _mm_setr_epi32(0, 1, 2, 3);
  __m128i u = QuadCoordinates(f.run.u, f.run.du), v = QuadCoordinates(f.run.v, f.run.dv);
  const __m128i du4 = _mm_set1_epi32(static_cast<int>(4 * f.run.du));
  const __m128i dv4 = _mm_set1_epi32(static_cast<int>(4 * f.run.dv));
  // Diffuse 8.8 of pixels 0 to 3.
  const __m128i step = f.diffuseStep, step2 = _mm_add_epi16(step, step);
  const __m128i first = _mm_unpacklo_epi64(f.diffuseFixed, _mm_add_epi16(f.diffuseFixed, step));
  __m256i diffuse = _mm256_set_m128i(_mm_add_epi16(first, _mm_unpacklo_epi64(step2, step2)), first);
  const __m256i diffuseStep4 = _mm256_broadcastq_epi64(_mm_add_epi16(step2, step2));

  uint64_t written = 0;
  for (int i = 0; i < count; i += 4) {
    // A last group of fewer than four pixels reads and writes only its own
    // pixels (masked).
    const bool full = count - i >= 4;
    const __m128i inRun =
        full ? _mm_set1_epi32(-1) : _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(count - i));
    uint32_t* const color = colorRow + i;
    uint32_t* const depth = depthRow ? depthRow + i : nullptr;
    __m128i keep = inRun, newDepth = _mm_setzero_si128(), oldDepth = _mm_setzero_si128();
    if (depthTest) {
      oldDepth = full ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth))
                      : _mm_maskload_epi32(reinterpret_cast<const int*>(depth), inRun);
      keep = _mm_andnot_si128(QuadDepth(f, i, oldDepth, &newDepth), keep);
    }
    if (_mm_movemask_epi8(keep) != 0) {
      __m256i texel;
      if (kTwoLevels) {
        const __m256i u2 = _mm256_set_m128i(u, u), v2 = _mm256_set_m128i(v, v);
        texel = SampleTwoLevels<kLinear>(levels, u2, v2, weight1);
      } else {
        texel = SampleOneLevel<kLinear>(level, u, v);
      }
      texel = _mm256_or_si256(texel, forceAlpha);
      const __m256i d = _mm256_srli_epi16(diffuse, 8);
      const __m256i product = Mul256(texel, d);
      // Colour from the product; alpha (lanes 3 and 7 of each half) from
      // texel, diffuse or product as the run says.
      __m256i c = product;
      if (alphaMode == FastAlpha::kTexture) c = _mm256_blend_epi16(product, texel, 0x88);
      if (alphaMode == FastAlpha::kDiffuse) c = _mm256_blend_epi16(product, d, 0x88);
      const __m128i old = full ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(color))
                               : _mm_maskload_epi32(reinterpret_cast<const int*>(color), inRun);
      __m256i out = c;
      const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
      // Blending with alpha 255 gives the source exactly: opaque groups
      // (walls and floors) skip it.
      if (blend && !_mm256_testc_si256(a, ones)) {
        out = _mm256_min_epi16(_mm256_add_epi16(Mul256(c, a), Mul256(_mm256_cvtepu8_epi16(old),
                                                                     _mm256_sub_epi16(ones, a))),
                               ones);
      }
      if (alphaTest) {
        const __m128i alpha = _mm_srli_epi32(Pack256(c), 24);
        keep = _mm_andnot_si128(_mm_cmpgt_epi32(alphaRef, alpha), keep);  // at least the reference
      }
      if (full) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color),
                         _mm_blendv_epi8(old, Pack256(out), keep));
        if (depthWrite)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(depth),
                           _mm_blendv_epi8(oldDepth, newDepth, keep));
      } else {
        _mm_maskstore_epi32(reinterpret_cast<int*>(color), keep, Pack256(out));
        if (depthWrite) _mm_maskstore_epi32(reinterpret_cast<int*>(depth), keep, newDepth);
      }
      written += kBitCount[_mm_movemask_ps(_mm_castsi128_ps(keep))];
    }
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    diffuse = _mm256_add_epi16(diffuse, diffuseStep4);
  }
  return written;
}

#undef MV_SSE2
#undef MV_AVX2

}  // namespace

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

uint64_t QuadRunSse2(const RunState& state, int x0, int count) {
  const int kind = (state.run.linear ? 2 : 0) + (state.run.level1 ? 1 : 0);
  switch (kind) {
    case 0: return Run128<false, false>(state, x0, count);
    case 1: return Run128<false, true>(state, x0, count);
    case 2: return Run128<true, false>(state, x0, count);
    default: return Run128<true, true>(state, x0, count);
  }
}

uint64_t QuadRunAvx2(const RunState& state, int x0, int count) {
  const int kind = (state.run.linear ? 2 : 0) + (state.run.level1 ? 1 : 0);
  switch (kind) {
    case 0: return Run256<false, false>(state, x0, count);
    case 1: return Run256<false, true>(state, x0, count);
    case 2: return Run256<true, false>(state, x0, count);
    default: return Run256<true, true>(state, x0, count);
  }
}

}  // namespace d3d9
