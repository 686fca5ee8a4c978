// The tone table folded into thresholds on the stored gray: worked tables of
// each order, and every table the brightness, contrast and Inverse keys can
// reach, each checked at every gray and every level against the table
// itself, so that the threshold modes may compare grays instead of tones.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "render/real6.h"
#include "render/tone_curve.h"
#include "render/tone_fold.h"
#include "shell/command_dispatch.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

namespace {

using Table = std::array<uint8_t, 256>;

// Empty when "tone >= level" and "value >= least[level]" agree at every gray
// and level, else the first gray and level where they do not.
std::string FoldMismatch(const Table& tones, const ToneFold& fold) {
  for (int g = 0; g < 256; ++g)
    for (int level = 0; level < FoldLevels; ++level) {
      const int value = fold.order == ToneOrder::Rising    ? g
                        : fold.order == ToneOrder::Falling ? 255 - g
                                                           : tones[g];
      const bool want = tones[g] >= level, have = value >= fold.least[level];
      if (have != want)
        return "gray " + std::to_string(g) + ", level " + std::to_string(level) + ": have " +
               std::to_string(have) + ", want " + std::to_string(want);
    }
  return "";
}

Table Built(int16_t brightness, Real6 contrast, bool inverse) {
  View.Brightness = brightness;
  View.Contrast = contrast;
  View.Inverse = inverse;
  BuildToneTable();
  Table t;
  std::copy(std::begin(Tone.ToneTable), std::end(Tone.ToneTable), t.begin());
  return t;
}

TEST(ToneFold, WorkedTablesOfEachOrder) {
  ResetAllState();
  Table rising, falling, flat{}, swapped, steps;
  for (int g = 0; g < 256; ++g) {
    rising[g] = static_cast<uint8_t>(g);
    falling[g] = static_cast<uint8_t>(255 - g);
    steps[g] = static_cast<uint8_t>(g < 100 ? 0 : g < 200 ? 128 : 255);
  }
  swapped = rising;
  std::swap(swapped[10], swapped[11]);
  struct Case {
    const char* name;
    Table tones;
    ToneOrder order;
    std::vector<std::pair<int, int>> least;  // (level, least value) pairs to check
  };
  const Case cases[] = {
      {"every tone itself", rising, ToneOrder::Rising, {{0, 0}, {1, 1}, {255, 255}, {256, 256}}},
      // Only level 0 is reached; every other level by no gray.
      {"all black", flat, ToneOrder::Rising, {{0, 0}, {1, 256}, {256, 256}}},
      // As values 255 - gray, the reversed table is the rising one.
      {"reversed", falling, ToneOrder::Falling, {{0, 0}, {1, 1}, {200, 200}, {256, 256}}},
      {"three steps", steps, ToneOrder::Rising, {{1, 100}, {128, 100}, {129, 200}, {255, 200}}},
      // Neither: the levels themselves, compared with looked-up tones.
      {"two tones swapped", swapped, ToneOrder::Neither, {{0, 0}, {11, 11}, {256, 256}}},
      // The defaults: gray 144 is the first to reach 128, 39 the first above
      // black, 249 the first white.
      {"defaults", Built(144, Real6Nearest(121, 100), false), ToneOrder::Rising,
       {{1, 39}, {128, 144}, {129, 145}, {255, 249}}},
      // With Inverse, grays up to 111 reach 128: as 255 - gray, from 144.
      {"defaults, inverse", Built(144, Real6Nearest(121, 100), true), ToneOrder::Falling,
       {{128, 144}, {255, 249}}},
  };
  for (const Case& c : cases) {
    const ToneFold fold = FoldToneTable(c.tones.data());
    EXPECT_EQ(fold.order, c.order) << c.name;
    for (const auto& [level, least] : c.least)
      EXPECT_EQ(fold.least[level], least) << c.name << ", level " << level;
    EXPECT_EQ(FoldMismatch(c.tones, fold), "") << c.name;
  }
}

// Brightness in its steps of 8 from the default, 144 (all of 0..248); every
// Contrast reached within 48 presses of the contrast keys from 1.21, in the
// keys' own Real6 arithmetic and limits (enough to reach either limit and
// come back, so that rounding drift between ups and downs shows); Inverse off
// and on.
TEST(ToneFold, EveryToneTheKeysReachFoldsExactly) {
  ResetAllState();
  const Real6 factor = Real6Nearest(11, 10);
  std::vector<Real6> contrasts{Real6Nearest(121, 100)};
  std::set<std::array<uint8_t, 6>> seen{Real6Bytes(contrasts[0])};
  std::vector<Real6> frontier = contrasts;
  for (int press = 0; press < 48; ++press) {
    std::vector<Real6> next;
    for (const Real6& c : frontier)
      for (bool up : {true, false}) {
        if (!ContrastStepAllowed(c, up)) continue;
        const Real6 stepped = up ? Real6Mul(c, factor) : Real6Div(c, factor);
        if (seen.insert(Real6Bytes(stepped)).second) next.push_back(stepped);
      }
    contrasts.insert(contrasts.end(), next.begin(), next.end());
    frontier = next;
  }
  std::set<Table> tables[2];  // by Inverse
  for (int16_t brightness = 0; brightness <= 248; brightness += 8)
    for (const Real6& c : contrasts)
      for (bool inverse : {false, true}) tables[inverse].insert(Built(brightness, c, inverse));
  for (bool inverse : {false, true}) {
    SCOPED_TRACE(inverse ? "Inverse on" : "Inverse off");
    for (const Table& t : tables[inverse]) {
      const ToneFold fold = FoldToneTable(t.data());
      ASSERT_EQ(fold.order, inverse ? ToneOrder::Falling : ToneOrder::Rising);
      ASSERT_EQ(FoldMismatch(t, fold), "");
    }
  }
  // Every brightness gives tables of its own: the walk reached many.
  EXPECT_GT(tables[0].size(), 32u * 40u);
}

}  // namespace
