// Tests of the one pseudo-random generator: its state sequence from 0, the
// bound n, that n = 0 still moves the sequence on, and jumps of many steps.

#include <gtest/gtest.h>

#include <cstdint>

#include "render/random_below.h"

namespace {

class RandomBelowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRandom(); }
};

TEST_F(RandomBelowTest, StatesRunFromZero) {
  // Worked by hand: s := s x 134775813 + 1 mod 2^32.
  const uint32_t want[] = {1u, 134775814u, 3698175007u, 870078620u, 1172187917u};
  for (const uint32_t state : want) {
    RandomBelow(100);
    EXPECT_EQ(Random.RandomState, state) << "have " << Random.RandomState << ", want " << state;
  }
}

TEST_F(RandomBelowTest, ReturnsHighHalfModuloBound) {
  // The high halves of the first five states: 0, 2056, 56429, 13276, 17886.
  struct Case {
    uint16_t n;
    uint16_t want;
  };
  const Case cases[] = {{7, 0}, {1000, 56}, {65535, 56429}, {256, 13276 % 256}, {13276, 17886 - 13276}};
  for (const Case& c : cases) {
    const uint16_t have = RandomBelow(c.n);
    EXPECT_EQ(have, c.want) << "n " << c.n << ": have " << have << ", want " << c.want;
  }
}

TEST_F(RandomBelowTest, ZeroBoundGivesZeroAndAdvances) {
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(Random.RandomState, 1u);
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(Random.RandomState, 134775814u);
}

TEST_F(RandomBelowTest, BoundOneAlwaysZero) {
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(RandomBelow(1), 0) << "call " << i;
}

TEST_F(RandomBelowTest, StaysBelowBound) {
  for (int i = 0; i < 5000; ++i) ASSERT_LT(RandomBelow(37), 37) << "call " << i;
}

TEST_F(RandomBelowTest, ResetStartsTheSequenceAgain) {
  const uint16_t first = RandomBelow(65535);
  RandomBelow(65535);
  ResetRandom();
  EXPECT_EQ(Random.RandomState, 0u);
  EXPECT_EQ(RandomBelow(65535), first);
}

TEST_F(RandomBelowTest, JumpEqualsThatManySteps) {
  // Counts around the powers of two, where the squaring changes its path.
  const uint32_t counts[] = {0, 1, 2, 3, 7, 8, 9, 255, 256, 257, 511, 512, 1000, 65537};
  for (const uint32_t steps : counts) {
    Random.RandomState = 0xDEADBEEFu;
    for (uint32_t i = 0; i < steps; ++i) RandomBelow(0);
    const uint32_t have = Jumped(RandomJumpOf(steps), 0xDEADBEEFu);
    EXPECT_EQ(have, Random.RandomState) << steps << " steps: have " << have << ", want "
                                        << Random.RandomState;
  }
}

TEST_F(RandomBelowTest, JumpsCompose) {
  // Far beyond what can be stepped: a jump of a + b is a jump of a, then b.
  const uint32_t a = 3000000017u, b = 1234567891u;
  const uint32_t have = Jumped(RandomJumpOf(a + b), 42u);
  const uint32_t want = Jumped(RandomJumpOf(b), Jumped(RandomJumpOf(a), 42u));
  EXPECT_EQ(have, want);
  // The period is 2^32: a jump of 2^32 - 1 is one step back.
  EXPECT_EQ(Jumped(RandomJumpOf(1), Jumped(RandomJumpOf(UINT32_MAX), 42u)), 42u);
}

}  // namespace
