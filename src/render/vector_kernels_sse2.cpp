// The band renderer's vector work in SSE2, which every x86-64 has: 16
// positions to a compare, DITHER four sub-pixels to a division. Without a
// byte shuffle, cells are spread over their pixels by plain stores.
#include "render/vector_kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstring>

#include "render/dither_rule.h"
#include "render/random_below.h"
#include "render/vector_rows.h"
#include "render/vector_tones.h"

namespace {

struct Sse2Lanes {
  static constexpr int Width = 16;
  using Bits = uint16_t;
  using Vector = __m128i;
  static __m128i Load(const uint8_t* at) { return _mm_load_si128(reinterpret_cast<const __m128i*>(at)); }
  static void Store(uint8_t* at, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(at), v); }
  static __m128i LoadU(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
  static void StoreU(uint8_t* at, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v); }
  static __m128i Broadcast(uint8_t byte) { return _mm_set1_epi8(static_cast<char>(byte)); }
  static __m128i Left(__m128i tones, __m128i before) {
    return _mm_or_si128(_mm_slli_si128(tones, 1), _mm_srli_si128(before, 15));
  }
  static __m128i EdgeMarks(__m128i tones, __m128i left) {
    const __m128i apart = _mm_or_si128(_mm_subs_epu8(tones, left), _mm_subs_epu8(left, tones));
    return _mm_cmpeq_epi8(_mm_max_epu8(apart, _mm_set1_epi8(EdgeStep + 1)), apart);
  }
  static unsigned NotLit(const uint8_t* thresholds, __m128i values) {
    const __m128i t = _mm_load_si128(reinterpret_cast<const __m128i*>(thresholds));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(t, values)));
  }
};

// The bytes of each half turned end for end: position p ^ 7.
__m128i ReverseEights(__m128i x) {
  x = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, 0x1B), 0x1B);
  return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8));
}

// Cells of one pixel each, in position order as they are wanted.
struct PixelCells {
  const uint8_t* values;
  __m128i bias;
  __m128i At(int32_t c) const {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 16 * c));
    return _mm_xor_si128(ReverseEights(x), bias);
  }
};


// natural[x] = the value of pixel x's cell for x < pixels, 16 bytes stored
// for each cell (natural holds LanePixels + 16), each cell's store
// overwritten by the next.
void SpreadCells(const uint8_t* values, int32_t width, int32_t pixels, uint8_t* natural) {
  std::memset(natural, 0, static_cast<size_t>(width - 1));
  for (int32_t k = 0, x = width - 1; x < pixels; ++k, x += width) {
    const uint64_t eight = values[k] * 0x0101010101010101u;
    std::memcpy(natural + x, &eight, sizeof eight);
    std::memcpy(natural + x + 8, &eight, sizeof eight);
  }
}

// a * b in each 32-bit lane, the low half of the product.
__m128i MulLow32(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

// Lit when tone >= (state >> 16) mod (266 - tone), four lanes, each bit of
// the result one lane.
// Note: the remainder comes from a float division, exact here: the high half
// is below 2^16 and the divisor 11..266, so the quotient is never within
// 1 / 266 of the next whole number while its rounding error stays below
// 2^-11, and the product and difference are whole numbers below 2^24.
unsigned DitherLit(__m128i states, __m128 tones) {
  const __m128 high = _mm_cvtepi32_ps(_mm_srli_epi32(states, 16));
  const __m128 divisor = _mm_sub_ps(_mm_set1_ps(float{DitherSpan}), tones);
  const __m128 quotient = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_div_ps(high, divisor)));
  const __m128 remainder = _mm_sub_ps(high, _mm_mul_ps(quotient, divisor));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(remainder, tones)));
}

}  // namespace

// Wider cells are spread over their pixels first, by plain stores.
bool LightRowsSse2(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t) {
  const __m128i bias = _mm_set1_epi8(static_cast<char>(band.bias));
  alignas(16) uint8_t natural[LanePixels + 16];
  if (plan.width > 1) SpreadCells(band.values, plan.width, (band.pixels + 15) / 16 * 16, natural);
  const PixelCells cells{plan.width > 1 ? natural : band.values, bias};
  return LightRowsWith<Sse2Lanes>(band, plan, t, PixelCells{band.values, bias}, cells);
}

namespace {

// The tones are looked up beforehand, without a byte shuffle.
struct ToneValues {
  static __m128i LookUp(__m128i tones) { return tones; }
};

}  // namespace

void MarkEdgesSse2(const uint8_t* tones, int32_t count, uint8_t edgeRef, uint8_t* marks) {
  MarkEdgesWith<Sse2Lanes>(ToneValues{}, tones, count, edgeRef, marks);
}

// Lanes 0..3 of the eight (cells 7..4) in `later`, lanes 4..7 in `earlier`.
void DitherPixelsSse2(const uint8_t* tones, int32_t cells, uint32_t state, uint8_t* row) {
  const DitherEights d = DitherEightsFrom(state);
  __m128i later = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.states));
  __m128i earlier = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.states + 4));
  const __m128i multiplier = _mm_set1_epi32(static_cast<int>(d.eight.Multiplier));
  const __m128i increment = _mm_set1_epi32(static_cast<int>(d.eight.Increment));
  const __m128i zero = _mm_setzero_si128();
  for (int32_t k = 0; k < cells; k += 8) {
    const __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(EightTonesByLane(tones + k))), zero);
    const unsigned bits = DitherLit(later, _mm_cvtepi32_ps(_mm_unpacklo_epi16(wide, zero))) |
                          DitherLit(earlier, _mm_cvtepi32_ps(_mm_unpackhi_epi16(wide, zero))) << 4;
    row[k / 8] = static_cast<uint8_t>(bits);
    later = _mm_add_epi32(MulLow32(later, multiplier), increment);
    earlier = _mm_add_epi32(MulLow32(earlier, multiplier), increment);
  }
}

#endif
