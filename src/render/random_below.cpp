// The one pseudo-random generator, drawn by DITHER and the RANDOM-HT shuffle.
// A linear congruential state that starts at 0 and is never reseeded, so the
// sequence continues across redraws and pictures and every run is the same.

#include "render/random_below.h"

RandomGenerator Random;

void ResetRandom() { Random = RandomGenerator{}; }

// Note: n = 0 still advances the state before giving 0, so every call moves
// the sequence on by one step whatever its bound.
uint16_t RandomBelow(uint16_t n) {
  Random.RandomState = Random.RandomState * RandomMultiplier + RandomIncrement;
  if (n == 0) return 0;
  return static_cast<uint16_t>((Random.RandomState >> 16) % n);
}
