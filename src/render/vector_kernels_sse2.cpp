// The band renderer's vector work in SSE2, which every x86-64 has: 16
// positions to a compare. Without a byte shuffle, cells are spread over
// their pixels by plain stores, and PICTOGRAM's tones are looked up first.
#include "render/vector_kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstring>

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

#endif
