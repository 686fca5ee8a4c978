// DITHER's rule for one sub-pixel, tone t lit when t >= RandomBelow(266 - t),
// as the band renderer evaluates it on the generator's new state: one multiply
// and one comparison with numbers looked up per tone, no division.
#pragma once

#include <array>
#include <cstdint>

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
