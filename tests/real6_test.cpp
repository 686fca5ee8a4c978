// Tests of the 6-byte real: the stored Contrast default, the 1.1 steps and
// their limits, the truncated products behind the tone curve, halves in Round,
// the histogram's bar length, and DecimalText for the numbers shown on screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "render/decimal_text.h"
#include "render/real6.h"
#include "shell/command_dispatch.h"

namespace {

// The tests check Real6 results down to the last bit of the significand, then run the contrast,
// tone and histogram sums built on them. A nonzero value is significand x 2^(exponent - 168), with
// the significand normally from 2^39 up to just below 2^40, so 1 has exponent 129 and significand
// kTwo39. Exponent 0 means zero. Nearest and Div round to nearest while Mul and FromInt cut toward
// zero, and the expected tones and step counts come from chaining these operations in the order
// shown.
constexpr uint64_t kTwo39 = uint64_t{1} << 39;

// Made from a ratio of integers, so no double rounding comes before the rounding to 40 bits.
Real6 Contrast121() { return Real6Nearest(121, 100); }
Real6 Step11() { return Real6Nearest(11, 10); }

// The tone arithmetic alone: Round((g - brightness) x contrast) + 128, clamped.
int ToneOf(int g, int brightness, Real6 contrast) {
  // Rounding comes before the 128 is added, because halves go away from zero: -60.5 gives -61 and
  // then 67, while rounding 67.5 would give 68. The clamp works on the 64-bit value, so narrowing
  // to int cannot wrap.
  const int64_t v = Real6Round(Real6Mul(Real6FromInt(g - brightness), contrast)) + 128;
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<int>(v);
}

TEST(Real6Test, DefaultContrastIsStoredBelow121) {
  const Real6 c = Contrast121();
  // 166301133701 / 2^37 = 665204534804 / 2^39 at exponent 129.
  EXPECT_EQ(c.exponent, 129) << "have " << int{c.exponent} << ", want 129";
  // 1.21 x 2^39 is 665204534804.48, and dropping the .48 leaves the stored value just under 1.21.
  // The tone tests below depend on that shortfall.
  EXPECT_EQ(c.significand, uint64_t{665204534804})
      << "have " << c.significand << ", want 665204534804";
  EXPECT_FALSE(c.negative);
  EXPECT_LT(Real6ToDouble(c), 1.21);
  EXPECT_NEAR(Real6ToDouble(c), 1.2099999999991, 1e-12);

  // Fraction 665204534804 - 2^39 = 0x1AE147AE14, least significant byte first.
  const std::array<uint8_t, 6> want = {0x81, 0x14, 0xAE, 0x47, 0xE1, 0x1A};
  // The first byte is the exponent, 129 = 0x81. The leading bit 2^39 is implied and not stored;
  // its place, the top bit of the last byte, carries the sign, which is clear here.
  EXPECT_EQ(Real6Bytes(c), want);
}

TEST(Real6Test, NearestGivesTheClosestSignificand) {
  // The exponent is 129 plus the power of two that brings the value into 1 up to 2: 9 is 1.125 x
  // 2^3, giving 132, and 1/10 is 1.6 x 2^-4, giving 125.
  struct Case {
    const char* name;
    int64_t num, den;
    int exponent;
    uint64_t significand;
    bool negative;
  };
  // The significands are round(2^39 x value / 2^(exponent - 129)), worked by
  // hand; 1/10 and 11/10 round up.
  const Case cases[] = {
      {"11/10", 11, 10, 129, 604731395277, false},
      {"9/1", 9, 1, 132, 618475290624, false},
      {"1/10", 1, 10, 125, 879609302221, false},
      {"-1/10", -1, 10, 125, 879609302221, true},
      {"1/-10", 1, -10, 125, 879609302221, true},
      {"-3/-4", -3, -4, 128, 824633720832, false},
      {"1/1", 1, 1, 129, kTwo39, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Real6 r = Real6Nearest(c.num, c.den);
    EXPECT_EQ(r.exponent, c.exponent) << "have " << int{r.exponent} << ", want " << c.exponent;
    EXPECT_EQ(r.significand, c.significand) << "have " << r.significand << ", want " << c.significand;
    EXPECT_EQ(r.negative, c.negative);
  }
}

TEST(Real6Test, NearestBreaksAnExactHalfToEven) {
  // 2^40 + 1 and 2^40 + 3 need 41 bits: the dropped bit is exactly a half.
  const int64_t two40 = int64_t{1} << 40;
  // Halved, this is 2^39 + 0.5, between an even and an odd significand, so it goes down. The next
  // value is 2^39 + 1.5 and goes up to the even 2^39 + 2. Rounding every half up would pass only
  // the second check.
  const Real6 down = Real6Nearest(two40 + 1, 1);
  EXPECT_EQ(down.significand, kTwo39) << "have " << down.significand;
  const Real6 up = Real6Nearest(two40 + 3, 1);
  EXPECT_EQ(up.significand, kTwo39 + 2) << "have " << up.significand;
}

TEST(Real6Test, NearestWithZeroIsZero) {
  EXPECT_EQ(Real6Nearest(0, 7).exponent, 0);
  EXPECT_EQ(Real6Nearest(7, 0).exponent, 0);
  // The quotient is 2^63, one more than int64_t can hold, so the magnitudes have to be taken as
  // unsigned. The exponent is 129 + 63 = 192.
  EXPECT_EQ(Real6Nearest(std::numeric_limits<int64_t>::min(), -1).exponent, 192);
}

TEST(Real6Test, FromIntIsExactForFortyBits) {
  const int64_t values[] = {1, -1, 255, -255, 1000, (int64_t{1} << 39) - 1, (int64_t{1} << 40) - 1};
  for (const int64_t n : values) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Real6Round(Real6FromInt(n)), n);
  }
  EXPECT_EQ(Real6FromInt(0).exponent, 0);
  // Past 40 bits the low bits are cut toward zero.
  const int64_t big = (int64_t{1} << 41) + 3;
  // The value needs 42 bits, so the lowest two, which hold the 3, are lost. Rounding to nearest
  // would give 2^41 + 4 instead.
  EXPECT_EQ(Real6Round(Real6FromInt(big)), int64_t{1} << 41);
  EXPECT_EQ(Real6Round(Real6FromInt(-big)), -(int64_t{1} << 41));
}

TEST(Real6Test, ProductIsTruncatedNotRounded) {
  // (1 + 2^-39) x 1.5 = 1.5 + 1.5 x 2^-39: the exact significand is
  // 3 x 2^38 + 1.5, so the cut drops exactly a half; rounding would give +2.
  const Real6 justAboveOne = Real6{129, false, kTwo39 + 1};
  const Real6 p = Real6Mul(justAboveOne, Real6Nearest(3, 2));
  EXPECT_EQ(p.exponent, 129);
  EXPECT_EQ(p.significand, 3 * (kTwo39 / 2) + 1) << "have " << p.significand;

  // Toward zero for a negative product too: the magnitude is cut the same way.
  const Real6 n = Real6Mul(justAboveOne, Real6Nearest(-3, 2));
  EXPECT_TRUE(n.negative);
  // Rounding down as a signed number would make the magnitude larger, + 2 here.
  EXPECT_EQ(n.significand, 3 * (kTwo39 / 2) + 1) << "have " << n.significand;
}

TEST(Real6Test, ProductSignsAndZero) {
  const Real6 three = Real6FromInt(3);
  const Real6 minusFive = Real6FromInt(-5);
  EXPECT_EQ(Real6Round(Real6Mul(three, minusFive)), -15);
  EXPECT_EQ(Real6Round(Real6Mul(minusFive, minusFive)), 25);
  EXPECT_EQ(Real6Mul(Real6{}, minusFive).exponent, 0);
  EXPECT_EQ(Real6Mul(minusFive, Real6{}).exponent, 0);
}

TEST(Real6Test, ExponentLimits) {
  // This is 2^121, so its square would need exponent 371, far over the limit of 255. The square of
  // tiny would need -119, below the smallest exponent, and becomes zero.
  const Real6 huge = Real6{250, false, kTwo39};
  const Real6 tiny = Real6{5, true, kTwo39};
  const Real6 over = Real6Mul(huge, huge);
  EXPECT_EQ(over.exponent, 255) << "overflow saturates";
  EXPECT_EQ(over.significand, (uint64_t{1} << 40) - 1);
  EXPECT_EQ(Real6Mul(tiny, tiny).exponent, 0) << "underflow gives zero";
  // 2^121 does not fit in 64 bits, so Round stops at the end of the int64_t range on the side of
  // the sign.
  EXPECT_EQ(Real6Round(huge), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Real6Round(Real6{250, true, kTwo39}), std::numeric_limits<int64_t>::min());
}

TEST(Real6Test, DivisionRoundsToNearest) {
  // 1/3: 2^41 / 3 = 733007751850.67, so it rounds up.
  const Real6 third = Real6Div(Real6FromInt(1), Real6FromInt(3));
  // 1/3 is 1.333 x 2^-2, which gives 129 - 2 = 127.
  EXPECT_EQ(third.exponent, 127);
  EXPECT_EQ(third.significand, uint64_t{733007751851}) << "have " << third.significand;
  // 1/7 = 0.001001...: 2^42 / 7 = 628292358729.14, so it stays.
  const Real6 seventh = Real6Div(Real6FromInt(1), Real6FromInt(7));
  EXPECT_EQ(seventh.exponent, 126);
  EXPECT_EQ(seventh.significand, uint64_t{628292358729}) << "have " << seventh.significand;
  EXPECT_EQ(Real6Compare(Real6Div(Real6FromInt(-300), Real6FromInt(12)), Real6FromInt(-25)), 0);
  EXPECT_EQ(Real6Div(Real6FromInt(5), Real6{}).exponent, 0) << "division by zero gives zero";
}

TEST(Real6Test, CompareOrdersSignsAndMagnitudes) {
  struct Case {
    const char* name;
    Real6 a, b;
    int want;
  };
  const Case cases[] = {
      {"equal", Real6FromInt(9), Real6Nearest(9, 1), 0},
      {"zero and negative zero", Real6{}, Real6{0, true, 0}, 0},
      {"larger exponent", Real6FromInt(4), Real6FromInt(3), 1},
      {"same exponent", Real6FromInt(6), Real6FromInt(7), -1},
      {"negatives reverse", Real6FromInt(-6), Real6FromInt(-7), 1},
      {"negative below zero", Real6FromInt(-1), Real6{}, -1},
      {"zero below positive", Real6{}, Real6Nearest(1, 10), -1},
      {"sign before magnitude", Real6FromInt(1), Real6FromInt(-100), 1},
  };
  for (const Case& c : cases) {
    const int have = Real6Compare(c.a, c.b);
    // The result must be exactly -1, 0 or 1, not just a number of the right sign.
    EXPECT_EQ(have, c.want) << c.name << ": have " << have << ", want " << c.want;
  }
}

TEST(Real6Test, RoundTakesHalvesAwayFromZero) {
  struct Case {
    int64_t num, den, want;
  };
  // Halves such as 5/2 and 605/10 are exact in binary, so these are true ties. Rounding to even
  // would give 2 and 60 where 3 and 61 are wanted.
  const Case cases[] = {
      {5, 2, 3},     {-5, 2, -3},   {3, 2, 2},   {-3, 2, -2},  {1, 2, 1},
      {-1, 2, -1},   {249, 100, 2}, {251, 100, 3}, {-251, 100, -3}, {1, 4, 0},
      {-1, 5, 0},    {0, 1, 0},     {605, 10, 61}, {-605, 10, -61},
  };
  for (const Case& c : cases) {
    const int64_t have = Real6Round(Real6Nearest(c.num, c.den));
    EXPECT_EQ(have, c.want) << c.num << "/" << c.den << ": have " << have << ", want " << c.want;
  }
}

TEST(Real6Test, DefaultContrastShowsAs121Percent) {
  // The product is a little under 121, so cutting the fraction off instead of rounding would show
  // 120.
  const int64_t have = Real6Round(Real6Mul(Contrast121(), Real6FromInt(100)));
  EXPECT_EQ(have, 121) << "have " << have << ", want 121";
}

TEST(Real6Test, ContrastUpAllowsTwentyTwoSteps) {
  // Each step is allowed while Contrast <= 9.0.
  const Real6 limit = Real6Nearest(9, 1);
  Real6 c = Contrast121();
  int steps = 0;
  double lastFrom = 0, lastTo = 0;
  // The limit is tested before the step, so the last step may pass it: 8.9543 is still allowed and
  // becomes 9.8497. The bound of 100 ends the loop should the contrast stop growing.
  while (Real6Compare(c, limit) <= 0 && steps < 100) {
    lastFrom = Real6ToDouble(c);
    c = Real6Mul(c, Step11());
    lastTo = Real6ToDouble(c);
    ++steps;
  }
  EXPECT_EQ(steps, 22) << "have " << steps << ", want 22";
  EXPECT_NEAR(lastFrom, 8.9543, 1e-4);
  EXPECT_NEAR(lastTo, 9.8497, 1e-4);
  EXPECT_EQ(Real6Round(Real6Mul(c, Real6FromInt(100))), 985);
}

TEST(Real6Test, ContrastDownAllowsTwentySevenSteps) {
  // Each step is allowed while Contrast >= 0.1.
  const Real6 limit = Real6Nearest(1, 10);
  Real6 c = Contrast121();
  int steps = 0;
  double lastFrom = 0, lastTo = 0;
  while (Real6Compare(c, limit) >= 0 && steps < 100) {
    lastFrom = Real6ToDouble(c);
    // A step down divides by 1.1, so its result is rounded to nearest, while a step up multiplies
    // and is cut.
    c = Real6Div(c, Step11());
    lastTo = Real6ToDouble(c);
    ++steps;
  }
  EXPECT_EQ(steps, 27) << "have " << steps << ", want 27";
  EXPECT_NEAR(lastFrom, 0.101526, 1e-6);
  EXPECT_NEAR(lastTo, 0.092296, 1e-6);
  EXPECT_EQ(Real6Round(Real6Mul(c, Real6FromInt(100))), 9);
}

// The contrast keys' refusal rule at its limits: a step up is taken up to
// 9 exactly, a step down down to 0.1 exactly, and refused just past them.
TEST(Real6Test, ContrastStepsAtExactLimitsAreAllowed) {
  struct Case {
    const char* name;
    Real6 contrast;
    bool up, want;
  };
  // 0.1 has no exact form here: 1/10 is stored with significand 879609302221, a hair above a true
  // tenth, and must still be allowed as the limit.
  const Case cases[] = {
      {"up at exactly 9", Real6FromInt(9), true, true},
      {"up just past 9", Real6Nearest(901, 100), true, false},
      {"up from 8.99", Real6Nearest(899, 100), true, true},
      {"down at exactly 0.1", Real6Nearest(1, 10), false, true},
      {"down just below 0.1", Real6Nearest(99, 1000), false, false},
      {"down from 0.11", Real6Nearest(11, 100), false, true},
  };
  for (const Case& c : cases) EXPECT_EQ(ContrastStepAllowed(c.contrast, c.up), c.want) << c.name;
}

TEST(Real6Test, ToneArithmeticMatchesWorkedValues) {
  struct Case {
    int g, brightness;
    Real6 contrast;
    int want;
  };
  const Real6 c121 = Contrast121();
  // At contrast 0.1 neither end reaches the clamp: gray 0 gives -14.4, then 114, and gray 255
  // gives 11.1, then 139.
  const Real6 c01 = Real6Nearest(1, 10);
  // 94 and 194 sit on the halves that the stored 1.21 just misses: exact
  // 1.21 would give 67 and 189.
  const Case cases[] = {
      {0, 144, c121, 0},    {38, 144, c121, 0},    {39, 144, c121, 1},
      {94, 144, c121, 68},  {128, 144, c121, 109}, {143, 144, c121, 127},
      {144, 144, c121, 128}, {145, 144, c121, 129}, {194, 144, c121, 188},
      {248, 144, c121, 254}, {249, 144, c121, 255}, {255, 144, c121, 255},
      {0, 144, c01, 114},   {255, 144, c01, 139},
      {0, 0, c121, 128},    {1, 0, c121, 129},     {104, 0, c121, 254},
      {105, 0, c121, 255},
  };
  for (const Case& c : cases) {
    const int have = ToneOf(c.g, c.brightness, c.contrast);
    EXPECT_EQ(have, c.want) << "gray " << c.g << " brightness " << c.brightness
                            << ": have " << have << ", want " << c.want;
  }
  // Gray 38 reaches 0 without the clamp, as -106 x 1.21 = -128.26 rounds to -128, and gray 249
  // reaches 255 the same way. Grays beyond them need the clamp; gray 0 would give -46.
  for (int g = 0; g <= 38; ++g) EXPECT_EQ(ToneOf(g, 144, c121), 0) << "gray " << g;
  for (int g = 249; g <= 255; ++g) EXPECT_EQ(ToneOf(g, 144, c121), 255) << "gray " << g;
}

TEST(Real6Test, TruncatedProductAtGray194IsJustBelowHalf) {
  // The cut significand is 1039382085631, one unit below the 1039382085632 that 60.5 needs. That
  // single unit turns 61 into 60, and so gray 194 into 188 instead of 189.
  const Real6 p = Real6Mul(Real6FromInt(50), Contrast121());
  EXPECT_LT(Real6ToDouble(p), 60.5);
  EXPECT_NEAR(Real6ToDouble(p), 60.49999999994, 1e-10);
  EXPECT_EQ(Real6Round(p), 60);
  EXPECT_EQ(Real6Round(Real6Mul(Real6FromInt(-50), Contrast121())), -60);
}

TEST(Real6Test, HistogramBarLength) {
  // 500 of 1001: 500 x 600 / 1001 = 299.7.
  const int64_t have = Real6Round(Real6Div(Real6FromInt(500 * 600), Real6FromInt(1001)));
  EXPECT_EQ(have, 300) << "have " << have << ", want 300";
  EXPECT_EQ(Real6Round(Real6Div(Real6FromInt(0), Real6FromInt(1))), 0);
  // 600000 / 1001 is 599.4, which rounds down.
  EXPECT_EQ(Real6Round(Real6Div(Real6FromInt(1000 * 600), Real6FromInt(1001))), 599);
}

TEST(Real6Test, UnnormalisedInputIsReadByValue) {
  // A significand without its leading bit still means significand x 2^(e-168).
  const Real6 three = Real6{168, false, 3};
  // Normalising shifts the 3 left by 38 places and lowers the exponent from 168 to 130, which is
  // the form FromInt gives.
  EXPECT_EQ(Real6Compare(three, Real6FromInt(3)), 0);
  EXPECT_EQ(Real6Round(Real6Mul(three, Real6FromInt(7))), 21);
  // The bytes leave out the leading bit, so the value has to be normalised before they are taken.
  EXPECT_EQ(Real6Bytes(Real6FromInt(3)), Real6Bytes(three));
  // Normalising would need 39 shifts, taking exponent 1 down to -38.
  EXPECT_EQ(Real6Round(Real6{1, false, 1}), 0) << "too small to normalise: zero";
}

TEST(Real6Test, BytesOfNegativeAndZero) {
  // -1.5: exponent 129, fraction 2^38, so only the fraction's top bit and the sign.
  const std::array<uint8_t, 6> want = {0x81, 0, 0, 0, 0, 0xC0};
  // The last byte joins the sign 0x80 and the top fraction bit 0x40.
  EXPECT_EQ(Real6Bytes(Real6Nearest(-3, 2)), want);
  EXPECT_EQ(Real6Bytes(Real6{}), (std::array<uint8_t, 6>{}));
}

TEST(DecimalTextTest, WritesDigitsWithoutPadding) {
  struct Case {
    int64_t n;
    const char* want;
  };
  const Case cases[] = {
      {0, "0"},
      {7, "7"},
      {-7, "-7"},
      {100, "100"},
      {25600, "25600"},
      {-2100, "-2100"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  // The lowest int64_t has no positive counterpart, so its digits cannot come from simply negating
  // it.
  for (const Case& c : cases) {
    const std::string have = DecimalText(c.n);
    EXPECT_EQ(have, c.want) << "have " << have << ", want " << c.want;
  }
}

}  // namespace
