// DITHER's rule for one sub-pixel, tone t lit when t >= RandomBelow(266 - t),
// as the band renderer evaluates it on the generator's new state: one multiply
// and one comparison with numbers looked up per tone, no division.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "render/random_below.h"

constexpr uint16_t DitherSpan = 266;
// From this tone on every remainder (at most 265 - t) is at most t.
constexpr int DitherAlwaysLitTone = 133;

struct DitherRule {
  uint32_t multiplier = 0;  // ceil(2^32 / (266 - t)); 0 from tone 133 on
  uint32_t limit = 1;       // lit when multiplier * high half (mod 2^32) is below
};

// Note: for the 16-bit high half h of the state and a divisor d = 266 - t,
// the low 32 bits r of ceil(2^32 / d) * h hold the fraction of h / d, and
// r * d div 2^32 is h mod d (the remainder by multiplying, exact while h and
// d are below 2^16). So h mod d <= t exactly when r is below
// ceil((t + 1) * 2^32 / d). The tests check it for every tone and every h.
constexpr std::array<DitherRule, 256> MakeDitherRules() {
  std::array<DitherRule, 256> rules{};
  for (uint64_t t = 0; t < DitherAlwaysLitTone; ++t) {
    const uint64_t d = DitherSpan - t;
    rules[t].multiplier = static_cast<uint32_t>(((uint64_t{1} << 32) + d - 1) / d);
    rules[t].limit = static_cast<uint32_t>((((t + 1) << 32) + d - 1) / d);
  }
  return rules;
}

inline constexpr std::array<DitherRule, 256> DitherRules = MakeDitherRules();

constexpr bool DitherLit(const DitherRule& rule, uint32_t state) {
  return rule.multiplier * (state >> 16) < rule.limit;
}

// DITHER at a pixel a cell, eight cells at a time in vector lanes: lane p
// holds cell 7 - p of each eight, so that the lanes' bits, highest lane
// first, make a screen byte. Each cell takes the state one step on from the
// cell before; the lanes move on by eight steps at once.
struct DitherEights {
  uint32_t states[8];  // for the first eight
  RandomJump eight;
};

constexpr DitherEights DitherEightsFrom(uint32_t state) {
  DitherEights d{};
  for (uint32_t p = 0; p < 8; ++p) d.states[p] = Jumped(RandomJumpOf(8 - p), state);
  d.eight = RandomJumpOf(8);
  return d;
}

// The tones of eight cells, lane by lane as above: cell 7 in the low byte.
inline uint64_t EightTonesByLane(const uint8_t* tones) {
  uint64_t bytes;
  std::memcpy(&bytes, tones, sizeof bytes);
  return __builtin_bswap64(bytes);  // little-endian: cell 0 was the low byte
}
