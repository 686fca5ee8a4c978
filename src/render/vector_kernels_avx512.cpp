// The band renderer's vector work in AVX-512, used where the processor has
// its byte instructions (BW and VBMI): 64 positions to a compare, each
// comparison a bit of a mask register, and tones looked up 64 at once from
// the whole table held in four registers.
#include "render/vector_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

// Note: everything included above is compiled for every x86-64; only what
// follows may use AVX-512, so no shared inline code takes it along.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,avx512f,avx512bw,avx512vbmi")
#endif

#include "render/vector_rows.h"
#include "render/vector_tones.h"

namespace {

// Position i takes byte i - 1 of the first table, position 0 byte 63 of the
// second: the bytes moved one place up, the one before them brought in.
alignas(64) constexpr uint8_t OneUp[64] = {
    127, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21,  22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
    43,  44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62};

struct Avx512Lanes {
  static constexpr int Width = 64;
  using Bits = uint64_t;
  using Vector = __m512i;
  static __m512i Load(const uint8_t* at) { return _mm512_load_si512(at); }
  static void Store(uint8_t* at, __m512i v) { _mm512_store_si512(at, v); }
  static __m512i LoadU(const uint8_t* at) { return _mm512_loadu_si512(at); }
  static void StoreU(uint8_t* at, __m512i v) { _mm512_storeu_si512(at, v); }
  static __m512i Broadcast(uint8_t byte) { return _mm512_set1_epi8(static_cast<char>(byte)); }
  static __m512i Left(__m512i tones, __m512i before) {
    return _mm512_permutex2var_epi8(tones, _mm512_load_si512(OneUp), before);
  }
  static __m512i EdgeMarks(__m512i tones, __m512i left) {
    const __m512i apart = _mm512_or_si512(_mm512_subs_epu8(tones, left), _mm512_subs_epu8(left, tones));
    return _mm512_movm_epi8(_mm512_cmpgt_epu8_mask(apart, _mm512_set1_epi8(EdgeStep)));
  }
  static uint64_t NotLit(const uint8_t* thresholds, __m512i values) {
    return _mm512_cmpgt_epi8_mask(_mm512_load_si512(thresholds), values);
  }
};

__m128i Load16(const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

// Cells spread over their pixels by the plan's byte shuffle as they are
// wanted, 64 positions (four chunks of the plan) at a time.
struct ShuffledCells {
  const uint8_t* values;
  const StretchPlan& plan;
  __m512i bias;
  __m512i At(int32_t c) const {
    const uint16_t* base = plan.base + 4 * c;
    __m512i cells = _mm512_castsi128_si512(Load16(values + base[0]));
    cells = _mm512_inserti32x4(cells, Load16(values + base[1]), 1);
    cells = _mm512_inserti32x4(cells, Load16(values + base[2]), 2);
    cells = _mm512_inserti32x4(cells, Load16(values + base[3]), 3);
    const __m512i pick = _mm512_loadu_si512(plan.pick[4 * c]);
    return _mm512_xor_si512(_mm512_shuffle_epi8(cells, pick), bias);
  }
};

// Cells of one pixel each: every eight turned end for end.
alignas(64) constexpr uint8_t ReverseEights[64] = {
    7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,
    7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8};

struct PixelCells {
  const uint8_t* values;
  __m512i bias;
  __m512i At(int32_t c) const {
    const __m512i reverse = _mm512_load_si512(ReverseEights);
    return _mm512_xor_si512(_mm512_shuffle_epi8(_mm512_loadu_si512(values + 64 * c), reverse), bias);
  }
};

// Two registers hold 128 entries, and one two-table permute looks up 64
// indices in them by their low seven bits; bit 7 picks the half.
struct ToneQuarters {
  __m512i quarter[4];
  explicit ToneQuarters(const uint8_t* toneTable) {
    for (int q = 0; q < 4; ++q) quarter[q] = _mm512_loadu_si512(toneTable + 64 * q);
  }
  __m512i LookUp(__m512i index) const {
    const __m512i low = _mm512_permutex2var_epi8(quarter[0], index, quarter[1]);
    const __m512i high = _mm512_permutex2var_epi8(quarter[2], index, quarter[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
  }
};

}  // namespace

bool LightRowsAvx512(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t) {
  const __m512i bias = _mm512_set1_epi8(static_cast<char>(band.bias));
  return LightRowsWith<Avx512Lanes>(band, plan, t, PixelCells{band.values, bias}, ShuffledCells{band.values, plan, bias});
}

void LookUpTonesAvx512(const uint8_t* grays, int32_t count, const uint8_t* toneTable,
                       uint8_t* tones) {
  LookUpWith<Avx512Lanes>(ToneQuarters(toneTable), grays, count, tones);
}

void MarkEdgesAvx512(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t edgeRef,
                     uint8_t* marks) {
  MarkEdgesWith<Avx512Lanes>(ToneQuarters(toneTable), grays, count, edgeRef, marks);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
