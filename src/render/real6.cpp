// The 6-byte real modelled exactly in integers. Contrast, its 1.1 steps, the
// tone curve's products and the histogram's bar lengths all pass through here,
// so their results agree with the original run-time bit for bit.
// Inside, a value is significand x 2^(exponent - 168): bias 129 plus the 39
// fraction bits that sit below the significand's leading one.

#include "render/real6.h"

#include <cmath>
#include <limits>

namespace {

using Wide = unsigned __int128;

constexpr int kSignificandBits = 40;
constexpr uint64_t kSignificandMask = (uint64_t{1} << kSignificandBits) - 1;
constexpr uint64_t kFractionMask = (uint64_t{1} << (kSignificandBits - 1)) - 1;
constexpr int kLowBitBias = 168;  // exponent at which the significand's lowest bit weighs 1
constexpr int kMaxExponent = 255;

enum class Rounding { TowardZero, NearestEven };

int BitLength(Wide m) {
  const uint64_t high = static_cast<uint64_t>(m >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const uint64_t low = static_cast<uint64_t>(m);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// The Real6 for m x 2^scale; `sticky` says that nonzero bits below m were
// already cut off, so a dropped exact half is really more than a half.
Real6 Pack(bool negative, Wide m, int scale, bool sticky, Rounding rounding) {
  if (m == 0) return Real6{};
  const int shift = BitLength(m) - kSignificandBits;
  uint64_t significand = 0;
  if (shift > 0) {
    significand = static_cast<uint64_t>(m >> shift);
    scale += shift;
    if (rounding == Rounding::NearestEven) {
      const Wide dropped = m & ((Wide{1} << shift) - 1);
      const Wide half = Wide{1} << (shift - 1);
      const bool up = dropped > half ||
                      (dropped == half && (sticky || (significand & 1) != 0));
      if (up && ++significand > kSignificandMask) {
        significand >>= 1;
        ++scale;
      }
    }
  } else {
    // Bits cut below m here are less than half a unit: no rounding up.
    significand = static_cast<uint64_t>(m) << -shift;
    scale += shift;
  }
  const int exponent = scale + kLowBitBias;
  // Note: a result too small for exponent 1 becomes zero, as the run-time
  // flushes underflow; one too large saturates at the largest magnitude
  // instead of stopping the program. Neither happens for the viewer's values.
  if (exponent < 1) return Real6{};
  if (exponent > kMaxExponent) {
    return Real6{static_cast<uint8_t>(kMaxExponent), negative, kSignificandMask};
  }
  return Real6{static_cast<uint8_t>(exponent), negative, significand};
}

// Any struct to its canonical form: exponent 0 or significand 0 is zero, and
// a significand without its leading bit is shifted up until it has it.
Real6 Canonical(Real6 a) {
  const uint64_t significand = a.significand & kSignificandMask;
  if (a.exponent == 0 || significand == 0) return Real6{};
  return Pack(a.negative, significand, a.exponent - kLowBitBias, false,
              Rounding::TowardZero);
}

bool IsZero(const Real6& canonical) { return canonical.exponent == 0; }

uint64_t Magnitude(int64_t n) {
  return n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
}

int SignOf(const Real6& canonical) {
  if (IsZero(canonical)) return 0;
  return canonical.negative ? -1 : 1;
}

}  // namespace

// Note: whole numbers of up to 40 bits convert exactly; larger ones are cut
// toward zero to 40 significant bits, like a product.
Real6 Real6FromInt(int64_t n) {
  return Pack(n < 0, Magnitude(n), 0, false, Rounding::TowardZero);
}

// Note: the nearest Real6 to numerator / denominator, an exact half going to
// the even significand; a zero denominator gives zero (no caller divides by it).
Real6 Real6Nearest(int64_t numerator, int64_t denominator) {
  if (numerator == 0 || denominator == 0) return Real6{};
  const bool negative = (numerator < 0) != (denominator < 0);
  const uint64_t num = Magnitude(numerator);
  const uint64_t den = Magnitude(denominator);
  // Scale so that the quotient has 42 or 43 bits: two spare bits to round on.
  const int lift = kSignificandBits + 2 + BitLength(den) - BitLength(num);
  Wide dividend = num;
  Wide divisor = den;
  if (lift >= 0) {
    dividend <<= lift;
  } else {
    divisor <<= -lift;
  }
  const Wide quotient = dividend / divisor;
  const bool sticky = dividend % divisor != 0;
  return Pack(negative, quotient, -lift, sticky, Rounding::NearestEven);
}

Real6 Real6Mul(Real6 a, Real6 b) {
  a = Canonical(a);
  b = Canonical(b);
  if (IsZero(a) || IsZero(b)) return Real6{};
  const Wide product = Wide{a.significand} * b.significand;
  const int scale = (a.exponent - kLowBitBias) + (b.exponent - kLowBitBias);
  return Pack(a.negative != b.negative, product, scale, false, Rounding::TowardZero);
}

// Note: the quotient is rounded to the nearest Real6, an exact half to the
// even significand, so that x / 1.1 is the closest value to the true quotient.
// Division by zero gives zero; the viewer only divides by 1.1 and by a pixel
// total of at least 1.
Real6 Real6Div(Real6 a, Real6 b) {
  a = Canonical(a);
  b = Canonical(b);
  if (IsZero(a) || IsZero(b)) return Real6{};
  constexpr int kSpareBits = 42;  // quotient of 41..43 bits: room to round
  const Wide dividend = Wide{a.significand} << kSpareBits;
  const Wide quotient = dividend / b.significand;
  const bool sticky = dividend % b.significand != 0;
  const int scale = (a.exponent - kLowBitBias) - (b.exponent - kLowBitBias) - kSpareBits;
  return Pack(a.negative != b.negative, quotient, scale, sticky, Rounding::NearestEven);
}

int Real6Compare(Real6 a, Real6 b) {
  a = Canonical(a);
  b = Canonical(b);
  const int signA = SignOf(a);
  const int signB = SignOf(b);
  if (signA != signB) return signA < signB ? -1 : 1;
  if (signA == 0) return 0;
  int magnitude = 0;
  if (a.exponent != b.exponent) {
    magnitude = a.exponent < b.exponent ? -1 : 1;
  } else if (a.significand != b.significand) {
    magnitude = a.significand < b.significand ? -1 : 1;
  }
  return signA < 0 ? -magnitude : magnitude;
}

// Note: values beyond the int64 range saturate at its ends.
int64_t Real6Round(Real6 a) {
  a = Canonical(a);
  if (IsZero(a)) return 0;
  const int shift = kLowBitBias - a.exponent;  // fraction bits of the significand
  if (shift <= 0) {
    if (-shift > 63 - kSignificandBits) {
      return a.negative ? std::numeric_limits<int64_t>::min()
                        : std::numeric_limits<int64_t>::max();
    }
    const int64_t whole = static_cast<int64_t>(a.significand << -shift);
    return a.negative ? -whole : whole;
  }
  if (shift > kSignificandBits + 1) return 0;  // below a quarter
  int64_t whole = static_cast<int64_t>(a.significand >> shift);
  const uint64_t fraction = a.significand & ((uint64_t{1} << shift) - 1);
  if (fraction >= (uint64_t{1} << (shift - 1))) ++whole;  // halves away from zero
  return a.negative ? -whole : whole;
}

double Real6ToDouble(Real6 a) {
  a = Canonical(a);
  if (IsZero(a)) return 0.0;
  const double magnitude =
      std::ldexp(static_cast<double>(a.significand), a.exponent - kLowBitBias);
  return a.negative ? -magnitude : magnitude;
}

// Byte 0 the exponent, bytes 1..5 the 39 fraction bits least significant
// first, the sign in the top bit of byte 5.
// Note: zero is written as six zero bytes.
std::array<uint8_t, 6> Real6Bytes(Real6 a) {
  a = Canonical(a);
  std::array<uint8_t, 6> bytes{};
  if (IsZero(a)) return bytes;
  bytes[0] = a.exponent;
  const uint64_t fraction = a.significand & kFractionMask;
  for (int i = 1; i <= 5; ++i) {
    bytes[i] = static_cast<uint8_t>(fraction >> (8 * (i - 1)));
  }
  if (a.negative) bytes[5] |= 0x80;
  return bytes;
}
