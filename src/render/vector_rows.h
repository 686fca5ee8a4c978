// The compare at the heart of the vector forms, written once for both
// widths: each row's positions against their thresholds, a vector at a
// time, into cleared rows of screen bytes. Included by the SSE2, AVX2 and
// AVX-512 kernel files after their target is set, with types of their own (so each
// file gets its own copy). Lanes: Width positions to a Vector, Load and
// Store of one, NotLit(thresholds, values) the Bits of the positions below
// their threshold. Source: At(c), the values of vector c, from a stretched
// buffer or stretched as they are wanted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "render/vector_kernels.h"

// The first `pixels` bits of a vector's worth, in screen order.
template <typename Bits>
Bits FirstPixels(int pixels) {
  Bits mask = 0;
  for (int byte = 0; byte * 8 < pixels; ++byte) {
    const unsigned bits = pixels - byte * 8 >= 8 ? 0xFFu : (0xFF00u >> (pixels - byte * 8)) & 0xFFu;
    mask = static_cast<Bits>(mask | Bits(bits) << (8 * byte));
  }
  return mask;
}

// The first `bytes` bytes of bits (in memory order), four, two or one at a
// store.
template <typename Bits>
void StoreFirstBytes(uint8_t* at, Bits bits, int bytes) {
  while (bytes > 0) {
    const int size = sizeof(Bits) >= 4 && bytes >= 4 ? 4 : sizeof(Bits) >= 2 && bytes >= 2 ? 2 : 1;
    const uint64_t part = static_cast<uint64_t>(bits);
    std::memcpy(at, &part, static_cast<size_t>(size));  // its low bytes: x86 is little-endian
    bits = static_cast<Bits>(part >> (8 * size));
    at += size;
    bytes -= size;
  }
}

// The lit bits of vector c of row j; allow is read only below `masked`.
template <typename Lanes, typename Source>
typename Lanes::Bits LitBits(const LaneThresholds& t, int j, const Source& source, int32_t c,
                             int32_t masked) {
  using Bits = typename Lanes::Bits;
  constexpr int Width = Lanes::Width;
  Bits lit = static_cast<Bits>(~Lanes::NotLit(t.biased[j] + c * Width, source.At(c)));
  if (c < masked) {
    Bits allow;
    std::memcpy(&allow, t.allow[j] + c * (Width / 8), sizeof allow);
    lit = static_cast<Bits>(lit & allow);
  }
  return lit;
}

// Each compared row, a vector at a time, written to its targets; the vector
// that reaches past the drawn pixels is cut there. The targets are cleared
// rows, so writing the bits is ORing them in. True when a bit written is lit.
// Pixels is the number drawn, or 0 for band.pixels: a whole screen's width
// is worked with counts known beforehand. Without WantLit, false.
template <typename Lanes, typename Source, int Pixels, bool WantLit>
bool CompareRowsOf(const Source& source, const LaneBand& band, const LaneThresholds& t) {
  using Bits = typename Lanes::Bits;
  constexpr int Width = Lanes::Width, Bytes = Width / 8;
  const int32_t pixels = Pixels != 0 ? Pixels : band.pixels;
  const int32_t whole = pixels / Width;
  const int cutPixels = pixels - whole * Width;
  const Bits cut = FirstPixels<Bits>(cutPixels);
  Bits any = 0;
  for (int r = 0; r < band.rowCount; ++r) {
    const int j = band.rows[r];
    uint8_t* targets[MatrixSide];
    int targetCount = 0;
    for (int k = j; k < j + band.runs[j]; ++k)
      if (band.rowOf[k] != nullptr) targets[targetCount++] = band.rowOf[k];
    if (targetCount == 0) continue;
    // Where allow is all ones it need not be read: from x = 64 on, when no
    // pixel there is never lit (those left of the first cell lie before).
    const int32_t masked = std::min(whole, t.allLitFrom64[j] ? 64 / Width : whole);
    if (targetCount == 1) {
      uint8_t* out = targets[0];
      int32_t c = 0;
      for (; c < masked; ++c) {
        const Bits lit = LitBits<Lanes>(t, j, source, c, masked);
        if constexpr (WantLit) any = static_cast<Bits>(any | lit);
        std::memcpy(out + c * Bytes, &lit, sizeof lit);
      }
#pragma GCC unroll 8
      for (; c < whole; ++c) {
        const Bits lit = static_cast<Bits>(~Lanes::NotLit(t.biased[j] + c * Width, source.At(c)));
        if constexpr (WantLit) any = static_cast<Bits>(any | lit);
        std::memcpy(out + c * Bytes, &lit, sizeof lit);
      }
    } else {
      // Worked out once, then written target after target, each row in order.
      Bits bits[LanePixels / Width];
      for (int32_t c = 0; c < whole; ++c) {
        bits[c] = LitBits<Lanes>(t, j, source, c, masked);
        if constexpr (WantLit) any = static_cast<Bits>(any | bits[c]);
      }
      for (int n = 0; n < targetCount; ++n) std::memcpy(targets[n], bits, static_cast<size_t>(whole) * Bytes);
    }
    if (cutPixels == 0) continue;
    // The last, cut vector: only its bytes that hold drawn pixels.
    const Bits lit = static_cast<Bits>(LitBits<Lanes>(t, j, source, whole, whole + 1) & cut);
    if constexpr (WantLit) any = static_cast<Bits>(any | lit);
    for (int n = 0; n < targetCount; ++n) StoreFirstBytes(targets[n] + whole * Bytes, lit, (cutPixels + 7) / 8);
  }
  return any != 0;
}

template <typename Lanes, typename Source>
bool CompareRows(const Source& source, const LaneBand& band, const LaneThresholds& t) {
  const bool full = band.pixels == ScreenWidth;
  if (band.wantLit)
    return full ? CompareRowsOf<Lanes, Source, ScreenWidth, true>(source, band, t)
                : CompareRowsOf<Lanes, Source, 0, true>(source, band, t);
  return full ? CompareRowsOf<Lanes, Source, ScreenWidth, false>(source, band, t)
              : CompareRowsOf<Lanes, Source, 0, false>(source, band, t);
}

// Values stretched over their pixels beforehand.
template <typename Lanes>
struct Stretched {
  const uint8_t* lanes;
  typename Lanes::Vector At(int32_t c) const { return Lanes::Load(lanes + Lanes::Width * c); }
};

// A band's rows: one row of cells of a pixel each is compared as the cells
// are read (pixels), one row of wider cells as they are stretched (cells);
// more rows share one stretch, stored beforehand.
template <typename Lanes, typename PixelSource, typename CellSource>
bool LightRowsWith(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t,
                   const PixelSource& pixels, const CellSource& cells) {
  constexpr int Width = Lanes::Width;
  if (plan.width == 1 && band.rowCount == 1) return CompareRows<Lanes>(pixels, band, t);
  if (band.rowCount == 1) return CompareRows<Lanes>(cells, band, t);
  alignas(64) uint8_t lanes[LanePixels];
  for (int32_t c = 0; c < (band.pixels + Width - 1) / Width; ++c) Lanes::Store(lanes + Width * c, cells.At(c));
  return CompareRows<Lanes>(Stretched<Lanes>{lanes}, band, t);
}
