// Four or eight pixels at a time: the texture addressing in 32-bit lanes,
// the filtering, texture stage and blending in 16-bit lanes (two pixels per
// SSE2 register, four per AVX2 register, eight per AVX-512 register). The arithmetic is that of the
// one-pixel loops in d3d9_raster.cpp step by step, so the pixels are too.
//
// Depth is worked out from the run's start for every pixel (z0 + dz x i),
// as the one-pixel loops do; colour channels are 8-bit values in 16-bit
// lanes: a x b / 255 rounds, (a x (256 - w) + b x w) / 256 truncates.
// The AVX2 and AVX-512 loops read bilinear texels in pairs (a texel and
// its right neighbour in one 64-bit load) wherever no column wraps, and
// keep 16-bit depth (D16) in 16 bits.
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
  __m128i wraps;  // lanes whose first column is the row's last (the second wraps to 0)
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
  a.wraps = _mm_cmpeq_epi32(x0, l.maskU);
  return a;
}

// The depth of the pixels of a run four at a time, from the run's start
// (z0 + dz x i, i counted in floats, which hold these small whole numbers
// exactly), in locals that the pixel stores cannot make reload.
struct QuadDepth {
  __m128 z0, dz, scale, index;

  MV_SSE2 explicit QuadDepth(const RunState& f)
      : z0(_mm_set1_ps(f.z)),
        dz(_mm_set1_ps(f.dz)),
        scale(_mm_set1_ps(f.depthScale)),
        index(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)) {}

  // The depth of the current four pixels and the mask of those that fail
  // less-or-equal against the stored depth (NaN depth reads 0).
  MV_SSE2 __m128i Fails(__m128i stored, __m128i* depth) const {
    __m128 z = _mm_add_ps(z0, _mm_mul_ps(dz, index));
    z = _mm_min_ps(_mm_max_ps(z, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    *depth = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(z, scale), _mm_set1_ps(0.5f)));
    return _mm_cmpgt_epi32(*depth, stored);
  }

  MV_SSE2 void Next() { index = _mm_add_ps(index, _mm_set1_ps(4.0f)); }
};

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
    if (f.depthRow16) {
      // 16-bit depth is widened into the copy and narrowed back on Close.
      if (n == 4) {
        const __m128i stored = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f.depthRow16 + x));
        _mm_store_si128(reinterpret_cast<__m128i*>(depthCopy),
                        _mm_unpacklo_epi16(stored, _mm_setzero_si128()));
      } else {
        for (int k = 0; k < n; ++k) depthCopy[k] = f.depthRow16[x + k];
      }
    }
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
    if (f.depthRow16 && n == 4) {
      // 0..65535 to 16 bits with the signed pack: shifted down by 32768
      // first and back up after.
      const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
      const __m128i wide = _mm_sub_epi32(
          _mm_load_si128(reinterpret_cast<const __m128i*>(depthCopy)), bias32);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(f.depthRow16 + x),
                       _mm_xor_si128(_mm_packs_epi32(wide, wide), bias16));
    } else if (f.depthRow16) {
      for (int k = 0; k < n; ++k) f.depthRow16[x + k] = static_cast<uint16_t>(depthCopy[k]);
    }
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

  QuadDepth depthSteps(f);
  uint64_t written = 0;
  for (int i = 0; i < count; i += 4) {
    QuadTarget t;
    t.Open(f, x0 + i, count - i);
    __m128i keep = _mm_cmplt_epi32(laneIndex, _mm_set1_epi32(count - i));
    __m128i newDepth = zero;
    const __m128i oldDepth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.depth));
    if (f.depthTest) keep = _mm_andnot_si128(depthSteps.Fails(oldDepth, &newDepth), keep);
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
    depthSteps.Next();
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

// The texels of eight indices: the low four from level 0, the high from 1.
MV_AVX2 void FetchPair(const LevelPair& l, __m256i indices, __m128i* level0, __m128i* level1) {
  *level0 = Fetch4Wide(l.texels0, _mm256_castsi256_si128(indices));
  *level1 = Fetch4Wide(l.texels1, _mm256_extracti128_si256(indices, 1));
}

// Two neighbouring texels of a row, from index and index + 1, in one load.
MV_AVX2 int64_t TexelPair(const uint32_t* texels, uint64_t index) {
  int64_t pair;
  std::memcpy(&pair, texels + index, sizeof pair);
  return pair;
}

// The pairs at two indices, as 16-bit channels: the first pair in the low
// 128-bit lane, the second in the high.
MV_AVX2 __m256i TwoPairs(const uint32_t* texels, uint64_t first, uint64_t second) {
  return _mm256_cvtepu8_epi16(
      _mm_insert_epi64(_mm_cvtsi64_si128(TexelPair(texels, first)), TexelPair(texels, second), 1));
}

// Four bilinear samples as Bilinear256 gives them, the texels read in
// pairs: each corner index of the top and bottom row and the texel after
// it, which is the second column wherever the first is not the row's last
// (the caller makes sure of that). Pixels 0 and 2 go through one register
// and 1 and 3 through another, one pixel per 128-bit lane: its first
// column in words 0..3, its second in 4..7. Down each column, then across,
// with the arithmetic of Lerp256.
MV_AVX2 __m256i BilinearPairs(const uint32_t* texels, __m128i top, __m128i bottom, __m128i fx,
                              __m128i fy) {
  const uint64_t top01 = static_cast<uint64_t>(_mm_cvtsi128_si64(top));
  const uint64_t top23 = static_cast<uint64_t>(_mm_extract_epi64(top, 1));
  const uint64_t bottom01 = static_cast<uint64_t>(_mm_cvtsi128_si64(bottom));
  const uint64_t bottom23 = static_cast<uint64_t>(_mm_extract_epi64(bottom, 1));
  const __m256i topA = TwoPairs(texels, top01 & 0xFFFFFFFFu, top23 & 0xFFFFFFFFu);  // pixels 0, 2
  const __m256i topB = TwoPairs(texels, top01 >> 32, top23 >> 32);                  // pixels 1, 3
  const __m256i bottomA = TwoPairs(texels, bottom01 & 0xFFFFFFFFu, bottom23 & 0xFFFFFFFFu);
  const __m256i bottomB = TwoPairs(texels, bottom01 >> 32, bottom23 >> 32);
  // Each pixel's weight (the low byte of its 32-bit lane) in the eight
  // words of its 128-bit lane.
  const __m256i pickA = _mm256_setr_epi8(0, -128, 0, -128, 0, -128, 0, -128, 0, -128, 0, -128, 0,
                                         -128, 0, -128, 8, -128, 8, -128, 8, -128, 8, -128, 8, -128,
                                         8, -128, 8, -128, 8, -128);
  const __m256i pickB = _mm256_setr_epi8(4, -128, 4, -128, 4, -128, 4, -128, 4, -128, 4, -128, 4,
                                         -128, 4, -128, 12, -128, 12, -128, 12, -128, 12, -128, 12,
                                         -128, 12, -128, 12, -128, 12, -128);
  const __m256i wy = _mm256_broadcastsi128_si256(fy), wx = _mm256_broadcastsi128_si256(fx);
  const __m256i verticalA = Lerp256(topA, bottomA, _mm256_shuffle_epi8(wy, pickA));
  const __m256i verticalB = Lerp256(topB, bottomB, _mm256_shuffle_epi8(wy, pickB));
  // Across: the first column times 256 - fx plus the second times fx.
  const __m256i n256 = _mm256_set1_epi16(256);
  const __m256i xA = _mm256_shuffle_epi8(wx, pickA), xB = _mm256_shuffle_epi8(wx, pickB);
  const __m256i weightsA = _mm256_blend_epi16(_mm256_sub_epi16(n256, xA), xA, 0xF0);
  const __m256i weightsB = _mm256_blend_epi16(_mm256_sub_epi16(n256, xB), xB, 0xF0);
  const __m256i productA = _mm256_mullo_epi16(verticalA, weightsA);
  const __m256i productB = _mm256_mullo_epi16(verticalB, weightsB);
  const __m256i sumA = _mm256_srli_epi16(
      _mm256_add_epi16(productA, _mm256_shuffle_epi32(productA, 0x4E)), 8);
  const __m256i sumB = _mm256_srli_epi16(
      _mm256_add_epi16(productB, _mm256_shuffle_epi32(productB, 0x4E)), 8);
  return _mm256_unpacklo_epi64(sumA, sumB);  // pixels 0, 1 | 2, 3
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
  const __m256i fx = _mm256_and_si256(tu, frac), fy = _mm256_and_si256(tv, frac);
  const __m128i fx0 = _mm256_castsi256_si128(fx), fx1 = _mm256_extracti128_si256(fx, 1);
  const __m128i fy0 = _mm256_castsi256_si128(fy), fy1 = _mm256_extracti128_si256(fy, 1);
  const __m256i wraps = _mm256_cmpeq_epi32(x0, l.maskU);
  if (_mm256_testz_si256(wraps, wraps)) {
    // No column wraps: the texels in pairs.
    const __m256i top = _mm256_add_epi32(row0, x0), bottom = _mm256_add_epi32(row1, x0);
    return Lerp256(BilinearPairs(l.texels0, _mm256_castsi256_si128(top),
                                 _mm256_castsi256_si128(bottom), fx0, fy0),
                   BilinearPairs(l.texels1, _mm256_extracti128_si256(top, 1),
                                 _mm256_extracti128_si256(bottom, 1), fx1, fy1),
                   weight1);
  }
  __m128i a00, a10, a01, a11, b00, b10, b01, b11;
  FetchPair(l, _mm256_add_epi32(row0, x0), &a00, &b00);
  FetchPair(l, _mm256_add_epi32(row0, x1), &a10, &b10);
  FetchPair(l, _mm256_add_epi32(row1, x0), &a01, &b01);
  FetchPair(l, _mm256_add_epi32(row1, x1), &a11, &b11);
  return Lerp256(Bilinear256(a00, a10, a01, a11, fx0, fy0),
                 Bilinear256(b00, b10, b01, b11, fx1, fy1), weight1);
}

// Four pixels sampled in one level.
template <bool kLinear>
MV_AVX2 __m256i SampleOneLevel(const QuadLevel& l, __m128i u, __m128i v) {
  if (!kLinear) return _mm256_cvtepu8_epi16(Fetch4Wide(l.texels, PointIndex(l, u, v)));
  const QuadAddress a = LinearAddress(l, u, v);
  if (_mm_testz_si128(a.wraps, a.wraps)) return BilinearPairs(l.texels, a.i00, a.i01, a.fx, a.fy);
  return Bilinear256(Fetch4Wide(l.texels, a.i00), Fetch4Wide(l.texels, a.i10),
                     Fetch4Wide(l.texels, a.i01), Fetch4Wide(l.texels, a.i11), a.fx, a.fy);
}

// The stored depth of four pixels widened to 32 bits (only the first n
// when n < 4; the others read 0).
MV_AVX2 __m128i LoadDepth16(const uint16_t* depth, int n) {
  if (n >= 4) return _mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(depth)));
  alignas(16) uint32_t copy[4] = {0, 0, 0, 0};
  for (int k = 0; k < n; ++k) copy[k] = depth[k];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(copy));
}

// Stores the depth of the first n of four pixels as 16 bits (the values
// are at most 65535).
MV_AVX2 void StoreDepth16(uint16_t* depth, int n, __m128i value) {
  if (n >= 4) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(depth), _mm_packus_epi32(value, value));
    return;
  }
  alignas(16) uint32_t copy[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(copy), value);
  for (int k = 0; k < n; ++k) depth[k] = static_cast<uint16_t>(copy[k]);
}

// kStates: 0, the tests and blend as the run says; 1 and 2, those of the
// render plug-in (RunState::pluginStates) fixed at compile time, with
// 32-bit (1) or 16-bit (2) depth.
template <bool kLinear, bool kTwoLevels, int kStates>
__attribute__((target("avx2,popcnt"))) uint64_t Run256(const RunState& f, int x0, int count) {
  constexpr bool kPlugin = kStates != 0;
  // Everything the loop reads in locals: stores through the pixel pointers
  // cannot then force it to be read again.
  uint32_t* const colorRow = f.colorRow + x0;
  uint32_t* const depthRow = kStates != 2 && f.depthRow ? f.depthRow + x0 : nullptr;
  uint16_t* const depthRow16 = kStates != 1 && f.depthRow16 ? f.depthRow16 + x0 : nullptr;
  const bool depthTest = kPlugin || f.depthTest, depthWrite = kPlugin || f.depthWrite;
  const bool alphaTest = kPlugin || f.alphaTest;
  const bool blend = kPlugin || f.blend;
  const FastAlpha alphaMode = kPlugin ? FastAlpha::kProduct : f.alpha;
  const QuadMipTable::Level& mip =
      f.mips->levels[f.run.level0 - static_cast<const TextureLevel*>(f.sampler->levels)];
  QuadLevel level;
  level.texels = f.run.level0->texels;
  level.shiftU = _mm_cvtsi32_si128(mip.shiftU[kLinear][0]);
  level.shiftV = _mm_cvtsi32_si128(mip.shiftV[kLinear][0]);
  level.logWidth = _mm_cvtsi32_si128(mip.logWidth[0]);
  level.maskU = _mm_load_si128(reinterpret_cast<const __m128i*>(mip.maskU));
  level.maskV = _mm_load_si128(reinterpret_cast<const __m128i*>(mip.maskV));
  LevelPair levels;
  levels.texels0 = f.run.level0->texels;
  levels.texels1 = kTwoLevels ? f.run.level1->texels : f.run.level0->texels;
  levels.shiftU = _mm256_load_si256(reinterpret_cast<const __m256i*>(mip.shiftU[kLinear]));
  levels.shiftV = _mm256_load_si256(reinterpret_cast<const __m256i*>(mip.shiftV[kLinear]));
  levels.logWidth = _mm256_load_si256(reinterpret_cast<const __m256i*>(mip.logWidth));
  levels.maskU = _mm256_load_si256(reinterpret_cast<const __m256i*>(mip.maskU));
  levels.maskV = _mm256_load_si256(reinterpret_cast<const __m256i*>(mip.maskV));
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

  QuadDepth depthSteps(f);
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
    if (depthTest && depthRow16) {
      oldDepth = LoadDepth16(depthRow16 + i, count - i);
      keep = _mm_andnot_si128(depthSteps.Fails(oldDepth, &newDepth), keep);
    } else if (depthTest) {
      oldDepth = full ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth))
                      : _mm_maskload_epi32(reinterpret_cast<const int*>(depth), inRun);
      keep = _mm_andnot_si128(depthSteps.Fails(oldDepth, &newDepth), keep);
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
      if (depthWrite && depthRow16)
        StoreDepth16(depthRow16 + i, count - i, _mm_blendv_epi8(oldDepth, newDepth, keep));
      if (full) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color),
                         _mm_blendv_epi8(old, Pack256(out), keep));
        if (depthWrite && depth)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(depth),
                           _mm_blendv_epi8(oldDepth, newDepth, keep));
      } else {
        _mm_maskstore_epi32(reinterpret_cast<int*>(color), keep, Pack256(out));
        if (depthWrite && depth) _mm_maskstore_epi32(reinterpret_cast<int*>(depth), keep, newDepth);
      }
      written += static_cast<uint64_t>(__builtin_popcount(
          static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(keep)))));
    }
    u = _mm_add_epi32(u, du4);
    v = _mm_add_epi32(v, dv4);
    depthSteps.Next();
    diffuse = _mm256_add_epi16(diffuse, diffuseStep4);
  }
  return written;
}

// ---- AVX-512: eight pixels per register ------------------------------------------------

// The bilinear filter of the render plug-in's runs eight pixels at a time:
// 16-bit lanes in 512-bit registers (AVX-512BW), pixel p in words 4p..4p+3,
// with the arithmetic of Lerp256 and Mul256 lane by lane. Operations that
// could leave lanes undefined are written in their zero-masked form with
// every lane selected (the same instruction), which keeps GCC's
// uninitialised-value warnings quiet.
#define MV_AVX512_TARGET target("avx512f,avx512bw,avx512vl,avx2,popcnt")
#define MV_AVX512 inline __attribute__((always_inline, MV_AVX512_TARGET))

// One mip level addressed eight coordinates at a time.
struct OctLevel {
  const uint32_t* texels;
  __m128i shiftU, shiftV, logWidth;  // shift counts, as QuadLevel's for linear sampling
  __m256i maskU, maskV;
};

MV_AVX512 __m512i Lerp512(__m512i a, __m512i b, __m512i w) {
  const __m512i rest = _mm512_sub_epi16(_mm512_set1_epi16(256), w);
  return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, rest), _mm512_mullo_epi16(b, w)),
                           8);
}

MV_AVX512 __m512i Mul512(__m512i a, __m512i b) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
  return _mm512_srli_epi16(_mm512_add_epi16(t, _mm512_srli_epi16(t, 8)), 8);
}

// Eight 32-bit weights (0..255) as 16-bit lanes: pixel p's weight in the
// words picked by pick (a word index 2p selects the low half of lane p).
MV_AVX512 __m512i SpreadWeights512(__m256i w, __m512i pick) {
  return _mm512_permutexvar_epi16(pick, _mm512_castsi256_si512(w));
}

// The pairs at two indices as bytes, the first in the low half.
MV_AVX512 __m128i TwoPairs128(const uint32_t* texels, uint64_t first, uint64_t second) {
  int64_t a, b;
  std::memcpy(&a, texels + first, sizeof a);
  std::memcpy(&b, texels + second, sizeof b);
  return _mm_insert_epi64(_mm_cvtsi64_si128(a), b, 1);
}

// The texel pairs (index, index + 1) of pixels 0, 2, 4, 6 (*even) and
// 1, 3, 5, 7 (*odd) as 16-bit channels, one pixel per 128-bit lane: its
// first texel in words 0..3, the second in 4..7. The indices go through
// general registers (on the machine measured this beat gathers), read back
// from memory: loads, which the load ports take, measured faster than the
// lane extracts the compiler makes of them otherwise.
MV_AVX512 void Pairs8(const uint32_t* texels, __m256i indices, __m512i* even, __m512i* odd) {
  alignas(32) uint32_t stored[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(stored), indices);
  const volatile uint32_t* i = stored;
  const __m256i e = _mm256_set_m128i(TwoPairs128(texels, i[4], i[6]), TwoPairs128(texels, i[0], i[2]));
  const __m256i o = _mm256_set_m128i(TwoPairs128(texels, i[5], i[7]), TwoPairs128(texels, i[1], i[3]));
  *even = _mm512_cvtepu8_epi16(e);
  *odd = _mm512_cvtepu8_epi16(o);
}

// The texels at eight indices as 16-bit channels.
MV_AVX512 __m512i Texels8(const int* texels, __m256i indices) {
  return _mm512_cvtepu8_epi16(_mm256_i32gather_epi32(texels, indices, 4));
}

// Coordinates of eight neighbouring pixels: start, start + step, ...
// (wrapping, as 32-bit unsigned values do).
MV_AVX512 __m256i Coordinates8(uint32_t start, uint32_t step) {
  return _mm256_add_epi32(
      _mm256_set1_epi32(static_cast<int>(start)),
      _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)),
                         _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

// Eight bilinear samples in one level, as Bilinear256 gives them.
MV_AVX512 __m512i Bilinear512(const OctLevel& l, __m256i u, __m256i v) {
  const __m256i half = _mm256_set1_epi32(128), one = _mm256_set1_epi32(1);
  const __m256i frac = _mm256_set1_epi32(0xFF);
  const __m256i tu = _mm256_sub_epi32(_mm256_srl_epi32(u, l.shiftU), half);
  const __m256i tv = _mm256_sub_epi32(_mm256_srl_epi32(v, l.shiftV), half);
  const __m256i x0 = _mm256_and_si256(_mm256_srli_epi32(tu, 8), l.maskU);
  const __m256i y0 = _mm256_and_si256(_mm256_srli_epi32(tv, 8), l.maskV);
  const __m256i y1 = _mm256_and_si256(_mm256_add_epi32(y0, one), l.maskV);
  const __m256i row0 = _mm256_sll_epi32(y0, l.logWidth), row1 = _mm256_sll_epi32(y1, l.logWidth);
  const __m256i fx = _mm256_and_si256(tu, frac), fy = _mm256_and_si256(tv, frac);
  if (_mm256_cmpeq_epi32_mask(x0, l.maskU) == 0) {
    // No column wraps: each row's two texels in one load. Pixels 0, 2, 4,
    // 6 go through one register and 1, 3, 5, 7 through another.
    __m512i topEven, topOdd, bottomEven, bottomOdd;
    Pairs8(l.texels, _mm256_add_epi32(row0, x0), &topEven, &topOdd);
    Pairs8(l.texels, _mm256_add_epi32(row1, x0), &bottomEven, &bottomOdd);
    // Lane k of the even register is pixel 2k (word 4k of the weights),
    // of the odd one pixel 2k + 1.
    const __m512i pickEven = _mm512_set_epi64(
        0x000C000C000C000C, 0x000C000C000C000C, 0x0008000800080008, 0x0008000800080008,
        0x0004000400040004, 0x0004000400040004, 0x0000000000000000, 0x0000000000000000);
    const __m512i pickOdd = _mm512_add_epi16(pickEven, _mm512_set1_epi16(2));
    const __m512i verticalEven = Lerp512(topEven, bottomEven, SpreadWeights512(fy, pickEven));
    const __m512i verticalOdd = Lerp512(topOdd, bottomOdd, SpreadWeights512(fy, pickOdd));
    // Across: the first column times 256 - fx plus the second times fx.
    const __m512i n256 = _mm512_set1_epi16(256);
    const __m512i xEven = SpreadWeights512(fx, pickEven), xOdd = SpreadWeights512(fx, pickOdd);
    const __m512i productEven = _mm512_mullo_epi16(
        verticalEven, _mm512_mask_blend_epi16(0xF0F0F0F0u, _mm512_sub_epi16(n256, xEven), xEven));
    const __m512i productOdd = _mm512_mullo_epi16(
        verticalOdd, _mm512_mask_blend_epi16(0xF0F0F0F0u, _mm512_sub_epi16(n256, xOdd), xOdd));
    // Each half of a 128-bit lane plus the other half.
    const __m512i sumEven = _mm512_srli_epi16(
        _mm512_add_epi16(productEven,
                         _mm512_maskz_shuffle_epi32(0xFFFF, productEven, _MM_PERM_BADC)),
        8);
    const __m512i sumOdd = _mm512_srli_epi16(
        _mm512_add_epi16(productOdd, _mm512_maskz_shuffle_epi32(0xFFFF, productOdd, _MM_PERM_BADC)),
        8);
    return _mm512_maskz_unpacklo_epi64(0xFF, sumEven, sumOdd);  // pixels 2k, 2k + 1 in lane k
  }
  // Some column wraps: the four corners one texel at a time.
  const __m256i x1 = _mm256_and_si256(_mm256_add_epi32(x0, one), l.maskU);
  const int* const base = reinterpret_cast<const int*>(l.texels);
  const __m512i t00 = Texels8(base, _mm256_add_epi32(row0, x0));
  const __m512i t10 = Texels8(base, _mm256_add_epi32(row0, x1));
  const __m512i t01 = Texels8(base, _mm256_add_epi32(row1, x0));
  const __m512i t11 = Texels8(base, _mm256_add_epi32(row1, x1));
  // Pixel p's weight (word 2p) in words 4p..4p+3.
  const __m512i pick = _mm512_set_epi64(
      0x000E000E000E000E, 0x000C000C000C000C, 0x000A000A000A000A, 0x0008000800080008,
      0x0006000600060006, 0x0004000400040004, 0x0002000200020002, 0x0000000000000000);
  const __m512i wx = SpreadWeights512(fx, pick), wy = SpreadWeights512(fy, pick);
  return Lerp512(Lerp512(t00, t01, wy), Lerp512(t10, t11, wy), wx);
}

// The render plug-in's runs (RunState::pluginStates) with a bilinear
// filter in one or two levels, eight pixels at a time, with 32-bit or
// 16-bit (kDepth16) depth. Every step is that of Run256 lane by lane.
template <bool kTwoLevels, bool kDepth16>
__attribute__((MV_AVX512_TARGET)) uint64_t Run512(
    const RunState& f, int x0, int count) {
  uint32_t* const colorRow = f.colorRow + x0;
  uint32_t* const depthRow = kDepth16 ? nullptr : f.depthRow + x0;
  uint16_t* const depthRow16 = kDepth16 ? f.depthRow16 + x0 : nullptr;
  const QuadMipTable::Level& mip =
      f.mips->levels[f.run.level0 - static_cast<const TextureLevel*>(f.sampler->levels)];
  OctLevel level0, level1;
  level0.texels = f.run.level0->texels;
  level0.shiftU = _mm_cvtsi32_si128(mip.shiftU[1][0]);
  level0.shiftV = _mm_cvtsi32_si128(mip.shiftV[1][0]);
  level0.logWidth = _mm_cvtsi32_si128(mip.logWidth[0]);
  level0.maskU = _mm256_set1_epi32(mip.maskU[0]);
  level0.maskV = _mm256_set1_epi32(mip.maskV[0]);
  level1 = level0;
  if (kTwoLevels) {
    // Lanes 4..7 of the table hold the next level, which is level1.
    level1.texels = f.run.level1->texels;
    level1.shiftU = _mm_cvtsi32_si128(mip.shiftU[1][4]);
    level1.shiftV = _mm_cvtsi32_si128(mip.shiftV[1][4]);
    level1.logWidth = _mm_cvtsi32_si128(mip.logWidth[4]);
    level1.maskU = _mm256_set1_epi32(mip.maskU[4]);
    level1.maskV = _mm256_set1_epi32(mip.maskV[4]);
  }
  const __m512i weight1 = _mm512_set1_epi16(static_cast<short>(f.run.weight1));
  const __m512i forceAlpha =
      f.sampler->alphaOr ? _mm512_set1_epi64(0x00FF000000000000) : _mm512_setzero_si512();
  const __m512i ones = _mm512_set1_epi16(255);
  const __m256i alphaRef = _mm256_set1_epi32(static_cast<int>(f.alphaRef));
  __m256i u = Coordinates8(f.run.u, f.run.du), v = Coordinates8(f.run.v, f.run.dv);
  const __m256i du8 = _mm256_set1_epi32(static_cast<int>(8 * f.run.du));
  const __m256i dv8 = _mm256_set1_epi32(static_cast<int>(8 * f.run.dv));
  // Diffuse 8.8 of pixel p: the run's start plus p steps (16-bit lanes).
  const __m512i diffuseStep = _mm512_maskz_broadcastq_epi64(0xFF, f.diffuseStep);
  const __m512i pixelOfWord = _mm512_set_epi64(
      0x0007000700070007, 0x0006000600060006, 0x0005000500050005, 0x0004000400040004,
      0x0003000300030003, 0x0002000200020002, 0x0001000100010001, 0x0000000000000000);
  __m512i diffuse = _mm512_add_epi16(_mm512_maskz_broadcastq_epi64(0xFF, f.diffuseFixed),
                                     _mm512_mullo_epi16(diffuseStep, pixelOfWord));
  const __m512i diffuseStep8 = _mm512_slli_epi16(diffuseStep, 3);
  // Depth z0 + dz x i as QuadDepth works it out; the empty asm statements
  // keep the compiler from fusing a multiply and an add (which would round
  // differently).
  const __m256 z0 = _mm256_set1_ps(f.z), dz = _mm256_set1_ps(f.dz);
  const __m256 depthScale = _mm256_set1_ps(f.depthScale);
  __m256 index = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);

  uint64_t written = 0;
  for (int i = 0; i < count; i += 8) {
    // A last group of fewer than eight pixels reads and writes only its
    // own pixels (masked).
    const __mmask8 inRun =
        static_cast<__mmask8>(count - i >= 8 ? 0xFFu : (1u << (count - i)) - 1u);
    const __m256i oldDepth =
        kDepth16 ? _mm256_cvtepu16_epi32(_mm_maskz_loadu_epi16(inRun, depthRow16 + i))
                 : _mm256_maskz_loadu_epi32(inRun, depthRow + i);
    __m256 step = _mm256_mul_ps(dz, index);
    __asm__("" : "+x"(step));
    __m256 z = _mm256_add_ps(z0, step);
    z = _mm256_min_ps(_mm256_max_ps(z, _mm256_setzero_ps()), _mm256_set1_ps(1.0f));
    __m256 scaled = _mm256_mul_ps(z, depthScale);
    __asm__("" : "+x"(scaled));
    const __m256i newDepth = _mm256_cvttps_epi32(_mm256_add_ps(scaled, _mm256_set1_ps(0.5f)));
    __mmask8 keep = inRun & static_cast<__mmask8>(~_mm256_cmpgt_epi32_mask(newDepth, oldDepth));
    if (keep != 0) {
      __m512i texel = Bilinear512(level0, u, v);
      if (kTwoLevels) texel = Lerp512(texel, Bilinear512(level1, u, v), weight1);
      texel = _mm512_or_si512(texel, forceAlpha);
      // Texture x diffuse, alpha included.
      const __m512i c = Mul512(texel, _mm512_srli_epi16(diffuse, 8));
      const __m256i old = _mm256_maskz_loadu_epi32(inRun, colorRow + i);
      __m512i out = c;
      const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(c, 0xFF), 0xFF);
      // Blending with alpha 255 gives the source exactly: opaque groups
      // (walls and floors) skip it.
      if (_mm512_cmpeq_epi16_mask(a, ones) != 0xFFFFFFFFu) {
        out = _mm512_min_epi16(_mm512_add_epi16(Mul512(c, a), Mul512(_mm512_cvtepu8_epi16(old),
                                                                     _mm512_sub_epi16(ones, a))),
                               ones);
      }
      // Alpha at least the reference (channels are 0..255, so narrowing
      // to bytes keeps them).
      const __m256i alpha = _mm256_srli_epi32(_mm512_maskz_cvtepi16_epi8(0xFFFFFFFFu, c), 24);
      keep &= static_cast<__mmask8>(~_mm256_cmpgt_epi32_mask(alphaRef, alpha));
      _mm256_mask_storeu_epi32(colorRow + i, keep, _mm512_maskz_cvtepi16_epi8(0xFFFFFFFFu, out));
      if (kDepth16)
        _mm_mask_storeu_epi16(depthRow16 + i, keep, _mm256_cvtepi32_epi16(newDepth));
      else
        _mm256_mask_storeu_epi32(depthRow + i, keep, newDepth);
      written += static_cast<uint64_t>(__builtin_popcount(keep));
    }
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
    index = _mm256_add_ps(index, _mm256_set1_ps(8.0f));
    diffuse = _mm512_add_epi16(diffuse, diffuseStep8);
  }
  return written;
}

#undef MV_AVX512
#undef MV_AVX512_TARGET

#undef MV_SSE2
#undef MV_AVX2

}  // namespace

void FillQuadMipTable(const SamplerSetup& sampler, QuadMipTable* table) {
  for (int l = 0; l < sampler.levelCount; ++l) {
    const int next = l + 1 < sampler.levelCount ? l + 1 : l;
    const Pow2Level a = MakePow2Level(sampler.levels[l]), b = MakePow2Level(sampler.levels[next]);
    QuadMipTable::Level& m = table->levels[l];
    for (int lane = 0; lane < 8; ++lane) {
      const Pow2Level& p = lane < 4 ? a : b;
      m.shiftU[0][lane] = p.pointShiftU;
      m.shiftU[1][lane] = p.linearShiftU;
      m.shiftV[0][lane] = p.pointShiftV;
      m.shiftV[1][lane] = p.linearShiftV;
      m.logWidth[lane] = p.logWidth;
      m.maskU[lane] = static_cast<int32_t>(p.maskU);
      m.maskV[lane] = static_cast<int32_t>(p.maskV);
    }
  }
}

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

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  return has;
}

uint64_t QuadRunAvx2(const RunState& state, int x0, int count) {
  if (state.eightAvx512 && state.pluginStates && state.run.linear) {
    const int kind = (state.run.level1 ? 2 : 0) + (state.depthRow16 ? 1 : 0);
    switch (kind) {
      case 0: return Run512<false, false>(state, x0, count);
      case 1: return Run512<false, true>(state, x0, count);
      case 2: return Run512<true, false>(state, x0, count);
      default: return Run512<true, true>(state, x0, count);
    }
  }
  const int states = !state.pluginStates ? 0 : state.depthRow16 ? 2 : 1;
  const int kind = states * 4 + (state.run.linear ? 2 : 0) + (state.run.level1 ? 1 : 0);
  switch (kind) {
    case 0: return Run256<false, false, 0>(state, x0, count);
    case 1: return Run256<false, true, 0>(state, x0, count);
    case 2: return Run256<true, false, 0>(state, x0, count);
    case 3: return Run256<true, true, 0>(state, x0, count);
    case 4: return Run256<false, false, 1>(state, x0, count);
    case 5: return Run256<false, true, 1>(state, x0, count);
    case 6: return Run256<true, false, 1>(state, x0, count);
    case 7: return Run256<true, true, 1>(state, x0, count);
    case 8: return Run256<false, false, 2>(state, x0, count);
    case 9: return Run256<false, true, 2>(state, x0, count);
    case 10: return Run256<true, false, 2>(state, x0, count);
    default: return Run256<true, true, 2>(state, x0, count);
  }
}

}  // namespace d3d9
