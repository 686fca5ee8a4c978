// Tests of the tone curve: the worked table for the default settings with and
// without Inverse, the gray that maps to tone 128, a dark Brightness, a flat
// Contrast, and that Inverse twice gives the table back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/real6.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

// Gray levels from..to (inclusive) all give one tone.
struct ToneRange {
  int from, to;
  int tone;
};

class ToneCurveTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    View.Brightness = 144;
    View.Contrast = Real6Nearest(121, 100);
    View.Inverse = false;
  }

  static void ExpectTones(const std::vector<ToneRange>& ranges, const std::string& name) {
    for (const ToneRange& r : ranges)
      for (int g = r.from; g <= r.to; ++g) {
        const int have = Tone.ToneTable[g];
        EXPECT_EQ(have, r.tone) << name << ", gray " << g << ": have " << have << ", want " << r.tone;
      }
  }
};

TEST_F(ToneCurveTest, WorkedValuesForTheDefaults) {
  // 94 and 194 sit on the halves: only the truncated Real6 product gives 68
  // and 188 (exact arithmetic gives 67 and 189).
  struct Case {
    const char* name;
    bool inverse;
    std::vector<ToneRange> ranges;
  };
  const Case cases[] = {
      {"inverse off",
       false,
       {{0, 38, 0}, {39, 39, 1}, {94, 94, 68}, {128, 128, 109}, {143, 143, 127}, {144, 144, 128},
        {145, 145, 129}, {194, 194, 188}, {248, 248, 254}, {249, 255, 255}}},
      {"inverse on",
       true,
       {{0, 6, 255}, {7, 7, 254}, {61, 61, 188}, {111, 111, 128}, {112, 112, 127}, {161, 161, 68},
        {216, 216, 1}, {217, 255, 0}}},
  };
  for (const Case& c : cases) {
    View.Inverse = c.inverse;
    BuildToneTable();
    ExpectTones(c.ranges, c.name);
  }
}

TEST_F(ToneCurveTest, BrightnessMapsToTone128) {
  for (int b = 0; b <= 255; ++b) {
    View.Brightness = static_cast<int16_t>(b);
    BuildToneTable();
    ASSERT_EQ(Tone.ToneTable[b], 128) << "brightness " << b << ": have " << int{Tone.ToneTable[b]}
                                      << ", want 128";
  }
}

TEST_F(ToneCurveTest, OtherSettings) {
  struct Case {
    const char* name;
    int16_t brightness;
    Real6 contrast;
    std::vector<ToneRange> ranges;
  };
  const Case cases[] = {
      {"brightness 0", 0, Real6Nearest(121, 100), {{0, 0, 128}, {1, 1, 129}, {104, 104, 254}, {105, 255, 255}}},
      // A low contrast flattens the curve: -14.4 and 11.1 round to -14 and 11.
      {"contrast 0.1", 144, Real6Nearest(1, 10), {{0, 0, 114}, {144, 144, 128}, {255, 255, 139}}},
  };
  for (const Case& c : cases) {
    View.Brightness = c.brightness;
    View.Contrast = c.contrast;
    BuildToneTable();
    ExpectTones(c.ranges, c.name);
  }
}

TEST_F(ToneCurveTest, InverseMirrorsAndInverseAgainRestores) {
  BuildToneTable();
  uint8_t plain[256];
  std::copy(Tone.ToneTable, Tone.ToneTable + 256, plain);

  View.Inverse = true;
  BuildToneTable();
  for (int g = 0; g < 256; ++g)
    ASSERT_EQ(Tone.ToneTable[g], plain[255 - g]) << "gray " << g << ": have " << int{Tone.ToneTable[g]}
                                                 << ", want " << int{plain[255 - g]};

  View.Inverse = false;
  BuildToneTable();
  for (int g = 0; g < 256; ++g)
    ASSERT_EQ(Tone.ToneTable[g], plain[g]) << "gray " << g << ": have " << int{Tone.ToneTable[g]}
                                           << ", want " << int{plain[g]};
}

TEST_F(ToneCurveTest, EveryEntryIsRewritten) {
  // The same bytes held palette grays while loading; none of them survive.
  for (int g = 0; g < 256; ++g) Tone.ToneTable[g] = 77;
  BuildToneTable();
  EXPECT_EQ(Tone.ToneTable[0], 0);
  EXPECT_EQ(Tone.ToneTable[255], 255);
  EXPECT_EQ(Tone.ToneTable[144], 128);
}

TEST_F(ToneCurveTest, HugeContrastStaysATwoStepCurve) {
  // Far beyond what the keys allow: the sum is held, never wrapped.
  View.Contrast = Real6FromInt(int64_t{1} << 30);
  BuildToneTable();
  ExpectTones({{0, 143, 0}, {144, 144, 128}, {145, 255, 255}}, "contrast 2^30");
}

}  // namespace
