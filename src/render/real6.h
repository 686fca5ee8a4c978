// The 6-byte real of the original run-time: exponent with bias 129 (0 means
// zero), a 40-bit significand with its leading 1 explicit here, and a sign.
// Contrast and the histogram's bar lengths are computed in it, so that tone
// tables and bar lengths agree with the original to the last entry.
#pragma once

#include <array>
#include <cstdint>

struct Real6 {
  uint8_t exponent = 0;        // bias 129; 0 is the value 0
  bool negative = false;
  uint64_t significand = 0;    // 40 bits, top bit (bit 39) set unless zero
};

Real6 Real6FromInt(int64_t n);                    // exact below 2^39
Real6 Real6Nearest(int64_t numerator, int64_t denominator);  // nearest to n/d
Real6 Real6Mul(Real6 a, Real6 b);                 // exact product truncated to 40 bits
Real6 Real6Div(Real6 a, Real6 b);                 // see real6.cpp for rounding
int Real6Compare(Real6 a, Real6 b);               // -1, 0, 1
int64_t Real6Round(Real6 a);                      // nearest, halves away from zero
double Real6ToDouble(Real6 a);                    // for messages and tests only
std::array<uint8_t, 6> Real6Bytes(Real6 a);       // the stored layout
