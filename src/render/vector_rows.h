// The compare at the heart of the vector forms, written once for both
// widths: each row's positions against their thresholds, a vector at a
// time, into cleared rows of screen bytes. Included by the SSE2, AVX2 and
// AVX-512 kernel files after their target is set, with types of their own (so each
// file gets its own copy). Lanes: Width positions to a Vector,
// NotLit(thresholds, values) the Bits of the positions below their
// threshold. Source: At(c), the values of vector c, from a stretched buffer
// or stretched as they are wanted.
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
// that reaches past band.pixels is cut there. The targets are cleared rows,
// so writing the bits is ORing them in. True when a bit written is lit.
template <typename Lanes, typename Source>
bool CompareRows(const Source& source, const LaneBand& band, const LaneThresholds& t) {
  using Bits = typename Lanes::Bits;
  constexpr int Width = Lanes::Width, Bytes = Width / 8;
  const int32_t whole = band.pixels / Width;
  const int cutPixels = band.pixels - whole * Width;
  Bits any = 0;
  for (int r = 0; r < band.rowCount; ++r) {
    const int j = band.rows[r];
    uint8_t* const* targets = band.targets + r * MatrixSide;
    const int targetCount = band.targetCounts[r];
    if (targetCount == 0) continue;
    // Where allow is all ones it need not be read: from x = 64 on, when no
    // pixel there is never lit (those left of the first cell lie before).
    const int32_t masked = std::min(whole, t.allLitFrom64[j] ? 64 / Width : whole);
    if (targetCount == 1) {
      uint8_t* out = targets[0];
      int32_t c = 0;
      for (; c < masked; ++c) {
        const Bits lit = LitBits<Lanes>(t, j, source, c, masked);
        any = static_cast<Bits>(any | lit);
        std::memcpy(out + c * Bytes, &lit, sizeof lit);
      }
#pragma GCC unroll 8
      for (; c < whole; ++c) {
        const Bits lit = static_cast<Bits>(~Lanes::NotLit(t.biased[j] + c * Width, source.At(c)));
        any = static_cast<Bits>(any | lit);
        std::memcpy(out + c * Bytes, &lit, sizeof lit);
      }
    } else {
      for (int32_t c = 0; c < whole; ++c) {
        const Bits lit = LitBits<Lanes>(t, j, source, c, masked);
        any = static_cast<Bits>(any | lit);
        for (int n = 0; n < targetCount; ++n) std::memcpy(targets[n] + c * Bytes, &lit, sizeof lit);
      }
    }
    if (cutPixels == 0) continue;
    // The last, cut vector: only its bytes that hold drawn pixels.
    const Bits lit = static_cast<Bits>(LitBits<Lanes>(t, j, source, whole, whole + 1) &
                                       FirstPixels<Bits>(cutPixels));
    any = static_cast<Bits>(any | lit);
    for (int n = 0; n < targetCount; ++n)
      for (int byte = 0; byte * 8 < cutPixels; ++byte)
        targets[n][whole * Bytes + byte] = static_cast<uint8_t>(lit >> (8 * byte));
  }
  return any != 0;
}
