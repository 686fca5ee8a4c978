// The tone table folded into the thresholds it is compared with. Where the
// table rises (or falls) all the way, "tone >= level" is "gray >= threshold"
// (or "gray <= threshold"), so the threshold modes compare stored grays with
// one number per sub-pixel and look nothing up per pixel.
#pragma once

#include <cstdint>

enum class ToneOrder : uint8_t {
  Rising,   // never falls from one gray to the next (a flat table too)
  Falling,  // never rises: Inverse
  Neither,  // the tones must be looked up
};

// Levels 0..256: a matrix entry of 256 or more lights nothing, like 256.
constexpr int FoldLevels = 257;

// What a pixel's gray is compared as under each order: the gray (Rising),
// 255 - gray (Falling) or the tone itself (Neither).
struct ToneFold {
  ToneOrder order = ToneOrder::Neither;
  // For each level: the least value that lights a sub-pixel of that
  // threshold, 256 when no value does.
  uint16_t least[FoldLevels]{};
};

ToneFold FoldToneTable(const uint8_t* toneTable);

constexpr uint16_t FoldLevelOf(uint16_t entry) { return entry < FoldLevels ? entry : FoldLevels - 1; }
