// The one pseudo-random generator: a linear congruential state that starts at
// 0 and is never reseeded, so every run draws the same sequence.
#pragma once

#include <cstdint>

struct RandomGenerator {
  uint32_t RandomState = 0;
};

extern RandomGenerator Random;

void ResetRandom();
uint16_t RandomBelow(uint16_t n);  // 0..n-1; n = 0 gives 0
