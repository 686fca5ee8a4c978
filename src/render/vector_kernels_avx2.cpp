// The band renderer's vector work in AVX2, used where the processor has it:
// 32 positions to a compare, cells spread over their pixels by one byte
// shuffle, tones looked up 32 at once, DITHER eight sub-pixels to a division.
#include "render/vector_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "render/dither_rule.h"
#include "render/random_below.h"

// Note: everything included above is compiled for every x86-64; only what
// follows may use AVX2, so no shared inline code takes it along.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi")
#endif

#include "render/vector_rows.h"
#include "render/vector_tones.h"

namespace {

struct Avx2Lanes {
  static constexpr int Width = 32;
  using Bits = uint32_t;
  using Vector = __m256i;
  static __m256i Load(const uint8_t* at) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(at)); }
  static void Store(uint8_t* at, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(at), v); }
  static __m256i LoadU(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }
  static void StoreU(uint8_t* at, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v); }
  static __m256i Broadcast(uint8_t byte) { return _mm256_set1_epi8(static_cast<char>(byte)); }
  static __m256i Left(__m256i tones, __m256i before) {
    return _mm256_alignr_epi8(tones, _mm256_permute2x128_si256(before, tones, 0x21), 15);
  }
  static __m256i EdgeMarks(__m256i tones, __m256i left) {
    const __m256i apart = _mm256_or_si256(_mm256_subs_epu8(tones, left), _mm256_subs_epu8(left, tones));
    return _mm256_cmpeq_epi8(_mm256_max_epu8(apart, _mm256_set1_epi8(EdgeStep + 1)), apart);
  }
  static unsigned NotLit(const uint8_t* thresholds, __m256i values) {
    const __m256i t = _mm256_load_si256(reinterpret_cast<const __m256i*>(thresholds));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(t, values)));
  }
};

__m128i Load16(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Cells spread over their pixels by the plan's byte shuffle as they are
// wanted, 32 positions at a time.
struct ShuffledCells {
  const uint8_t* values;
  const StretchPlan& plan;
  __m256i bias;
  __m256i At(int32_t c) const {
    const __m256i cells = _mm256_set_m128i(Load16(values + plan.base[2 * c + 1]), Load16(values + plan.base[2 * c]));
    const __m256i pick = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.pick[2 * c]));
    return _mm256_xor_si256(_mm256_shuffle_epi8(cells, pick), bias);
  }
};

// Cells of one pixel each: every eight turned end for end.
struct PixelCells {
  const uint8_t* values;
  __m256i bias;
  __m256i At(int32_t c) const {
    const __m256i reverse = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
                                             7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + 32 * c));
    return _mm256_xor_si256(_mm256_shuffle_epi8(x, reverse), bias);
  }
};

// A byte shuffle looks up 16 entries, and gives 0 where an index has bit 7
// set. Index + 112 - 16 i (saturating) has bit 7 clear exactly for the
// indices below 16 (i + 1), with the same low four bits; so with table part
// i XORed with part i + 1, the parts from an index's own up to 7 XOR to its
// entry. The upper half is the same with bit 7 of the index flipped.
struct ToneParts {
  __m256i parts[16];
  explicit ToneParts(const uint8_t* toneTable) {
    for (int half = 0; half < 2; ++half) {
      for (int i = 0; i < 8; ++i) {
        const uint8_t* part = toneTable + 128 * half + 16 * i;
        const __m128i next = i < 7 ? Load16(part + 16) : _mm_setzero_si128();
        parts[8 * half + i] = _mm256_broadcastsi128_si256(_mm_xor_si128(Load16(part), next));
      }
    }
  }
  __m256i LookUp(__m256i index) const {
    const __m256i lift = _mm256_set1_epi8(112), step = _mm256_set1_epi8(16);
    __m256i low = _mm256_adds_epu8(index, lift);
    __m256i high = _mm256_adds_epu8(_mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(0x80))), lift);
    __m256i tone = _mm256_setzero_si256();
    for (int i = 0; i < 8; ++i) {
      tone = _mm256_xor_si256(tone, _mm256_shuffle_epi8(parts[i], low));
      tone = _mm256_xor_si256(tone, _mm256_shuffle_epi8(parts[8 + i], high));
      low = _mm256_sub_epi8(low, step);
      high = _mm256_sub_epi8(high, step);
    }
    return tone;
  }
};

}  // namespace

bool LightRowsAvx2(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t) {
  const __m256i bias = _mm256_set1_epi8(static_cast<char>(band.bias));
  return LightRowsWith<Avx2Lanes>(band, plan, t, PixelCells{band.values, bias}, ShuffledCells{band.values, plan, bias});
}

void LookUpTonesAvx2(const uint8_t* grays, int32_t count, const uint8_t* toneTable,
                     uint8_t* tones) {
  LookUpWith<Avx2Lanes>(ToneParts(toneTable), grays, count, tones);
}

void MarkEdgesAvx2(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t edgeRef,
                   uint8_t* marks) {
  MarkEdgesWith<Avx2Lanes>(ToneParts(toneTable), grays, count, edgeRef, marks);
}

// Lit when tone >= (state >> 16) mod (266 - tone), eight lanes at once.
// Note: the remainder comes from a float division, exact here: the high half
// is below 2^16 and the divisor 11..266, so the quotient is never within
// 1 / 266 of the next whole number while its rounding error stays below
// 2^-11, and the product and difference are whole numbers below 2^24.
void DitherPixelsAvx2(const uint8_t* tones, int32_t cells, uint32_t state, uint8_t* row) {
  const DitherEights d = DitherEightsFrom(state);
  __m256i states = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d.states));
  const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(d.eight.Multiplier));
  const __m256i increment = _mm256_set1_epi32(static_cast<int>(d.eight.Increment));
  const __m256 span = _mm256_set1_ps(float{DitherSpan});
  for (int32_t k = 0; k < cells; k += 8) {
    const __m256 tone = _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<int64_t>(EightTonesByLane(tones + k)))));
    const __m256 high = _mm256_cvtepi32_ps(_mm256_srli_epi32(states, 16));
    const __m256 divisor = _mm256_sub_ps(span, tone);
    const __m256 quotient = _mm256_floor_ps(_mm256_div_ps(high, divisor));
    const __m256 remainder = _mm256_sub_ps(high, _mm256_mul_ps(quotient, divisor));
    row[k / 8] = static_cast<uint8_t>(_mm256_movemask_ps(_mm256_cmp_ps(remainder, tone, _CMP_LE_OQ)));
    states = _mm256_add_epi32(_mm256_mullo_epi32(states, multiplier), increment);
  }
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
