// The one pseudo-random generator: a linear congruential state that starts at
// 0 and is never reseeded, so every run draws the same sequence.
#pragma once

#include <cstdint>

// One step: state -> RandomMultiplier * state + RandomIncrement (mod 2^32).
constexpr uint32_t RandomMultiplier = 134775813u;
constexpr uint32_t RandomIncrement = 1u;

struct RandomGenerator {
  uint32_t RandomState = 0;
};

extern RandomGenerator Random;

void ResetRandom();
uint16_t RandomBelow(uint16_t n);  // 0..n-1; n = 0 gives 0

// Any number of steps taken at once: the step composed with itself is again
// state -> Multiplier * state + Increment, so a jump is exact.
struct RandomJump {
  uint32_t Multiplier = 1;  // the identity: no steps
  uint32_t Increment = 0;
};

constexpr uint32_t Jumped(RandomJump jump, uint32_t state) {
  return jump.Multiplier * state + jump.Increment;
}

// The jump of `steps` steps, by squaring: 32 compositions at most.
constexpr RandomJump RandomJumpOf(uint32_t steps) {
  RandomJump result;
  RandomJump power{RandomMultiplier, RandomIncrement};
  for (; steps != 0; steps >>= 1) {
    if ((steps & 1) != 0) {
      result = {power.Multiplier * result.Multiplier, Jumped(power, result.Increment)};
    }
    power = {power.Multiplier * power.Multiplier, Jumped(power, power.Increment)};
  }
  return result;
}
