// The window's scaling of the monitor's frame: where the frame goes at each
// output size, and the painted pixels of the fast paths against a plain
// per-pixel form of both looks, written from their description.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "host/frame_scaler.h"

namespace {

std::string FitText(const FrameFit& f) {
  char text[160];
  std::snprintf(text, sizeof text, "%s at (%d, %d) %d x %d, multiples %d x %d", f.exact ? "exact" : "sharp", f.x, f.y,
                f.width, f.height, f.across, f.down);
  return text;
}

TEST(FitFrame, WhereTheFrameGoes) {
  struct Case {
    int outWidth, outHeight;
    FrameFit want;
  };
  const Case cases[] = {
      {1440, 1050, {true, 0, 0, 1440, 1050, 2, 3}},      // the default window, no border
      {1600, 1200, {true, 80, 75, 1440, 1050, 2, 3}},    // a border all round
      {1920, 1200, {true, 240, 75, 1440, 1050, 2, 3}},   // full screen: 1440 x 1050 fits
      {2880, 2100, {true, 0, 0, 2880, 2100, 4, 6}},      // twice as large
      {3000, 2099, {true, 780, 524, 1440, 1050, 2, 3}},  // 2100 rows would not fit
      {1439, 1050, {false, 0, 0, 1439, 1049, 1, 2}},     // one column short: sharp
      {1440, 1049, {false, 0, 0, 1439, 1049, 1, 2}},     // one row short: sharp
      {1000, 700, {false, 20, 0, 960, 700, 1, 2}},       // height decides
      {1366, 768, {false, 156, 0, 1053, 768, 1, 2}},     // a laptop screen
      {720, 1000, {false, 0, 237, 720, 525, 1, 1}},      // width decides
      {3000, 40, {false, 1472, 0, 55, 40, 1, 1}},        // very wide
      {40, 3000, {false, 0, 1485, 40, 29, 1, 1}},        // very tall
      {1, 1, {false, 0, 0, 1, 1, 1, 1}},                 // one pixel still shows the frame
      {0, 0, {}},
      {-5, 100, {}},
      {100, 0, {}},
      {INT_MAX, INT_MAX, {true, 63, 290805123, 2147483520, 1565873400, 2982616, 4473924}},
      {INT_MAX, 1000, {false, 1073741138, 0, 1371, 1000, 1, 2}},
  };
  for (const Case& c : cases) {
    const FrameFit have = FitFrame(c.outWidth, c.outHeight);
    EXPECT_EQ(have, c.want) << c.outWidth << " x " << c.outHeight << ": have " << FitText(have) << ", want "
                            << FitText(c.want);
  }
}

// Over a sweep of sizes: the rectangle lies inside and centred; the exact
// look takes the largest multiple and is used exactly when 1440 x 1050
// fits; the sharp look fills the output in one direction and keeps the
// aspect 1440 : 1050 to within the rounding of the other side.
TEST(FitFrame, EverySizeKeepsItsRules) {
  for (int w = 1; w <= 3100; w += 37) {
    for (int h = 1; h <= 2300; h += 29) {
      const FrameFit f = FitFrame(w, h);
      SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ": " + FitText(f));
      ASSERT_EQ(f.x, (w - f.width) / 2);
      ASSERT_EQ(f.y, (h - f.height) / 2);
      ASSERT_TRUE(f.width >= 1 && f.width <= w && f.height >= 1 && f.height <= h);
      ASSERT_EQ(f.exact, w >= 1440 && h >= 1050);
      if (f.exact) {
        const int k = f.across / 2;
        ASSERT_TRUE(f.across == 2 * k && f.down == 3 * k && f.width == 1440 * k && f.height == 1050 * k);
        ASSERT_TRUE(1440 * (k + 1) > w || 1050 * (k + 1) > h) << "a larger multiple fits";
      } else {
        ASSERT_TRUE(f.width == w || f.height == h);
        ASSERT_LE(std::abs(int64_t{f.width} * 1050 - int64_t{f.height} * 1440), 720);
        ASSERT_EQ(f.across, std::max(1, f.width / 720));
        ASSERT_EQ(f.down, std::max(1, f.height / 350));
      }
    }
  }
}

// Distinct in all four bytes, with 0x00 and 0xFF bytes, so that a swapped
// lane, a carry between bytes or a wrong colour index shows. The border
// colour is not black, so that it is told apart from an unpainted pixel.
constexpr uint32_t Palette[16] = {
    0x10203040, 0xFFFFFFFF, 0x00000000, 0xFF00FF00, 0x00FF00FF, 0x80808080, 0x7F7F7F7F, 0x01FE02FD,
    0xC0FFEE11, 0x0BADF00D, 0xFACE0FF0, 0x13579BDF, 0xEDCBA987, 0x55AA55AA, 0xA55AA55A, 0x3C3C3CC3,
};

// Every pixel drawn at random: nearly every neighbour differs, the worst
// case for the smooth step.
ScreenFrame RandomFrame() {
  ScreenFrame frame;
  uint32_t s = 2463534242u;
  for (auto& row : frame.colours) {
    for (uint8_t& c : row) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      c = static_cast<uint8_t>(s >> 28);
    }
  }
  return frame;
}

// Text-like: 9 x 14 cells of one colour each, so that runs of equal pixels
// and of equal rows (which the fast paths copy) meet cell edges.
ScreenFrame CellFrame() {
  ScreenFrame frame;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) frame.colours[y][x] = static_cast<uint8_t>((x / 9 * 7 + y / 14 * 3) % 16);
  return frame;
}

// The cells with a dot of another colour in the first or last columns of
// some rows: rows equal but for one pixel at an end, which a copy of an
// equal row must not take for equal.
ScreenFrame DotFrame() {
  ScreenFrame frame = CellFrame();
  for (int y = 1; y < FrameHeight; y += 2) {
    const int x = y % 4 == 1 ? FrameWidth - 1 - y % 3 : y % 3;
    frame.colours[y][x] ^= 8;
  }
  return frame;
}

// One step of the smooth look in one direction, as described: the output
// pixel o of outSize samples the enlarged frame of size enlarged at
// (o + 1/2) * enlarged / outSize - 1/2, clamped to its ends; first is the
// pixel at or left of it, weight the distance to it in 256ths, rounded to
// nearest (a whole 256/256 is the next pixel).
struct Sample {
  int first = 0, second = 0, weight = 0;
};
Sample SampleAt(int o, int enlarged, int outSize) {
  const int64_t num = (2 * int64_t{o} + 1) * enlarged - outSize;
  const int64_t den = 2 * int64_t{outSize};
  Sample s;
  if (num > 0) {
    s.first = static_cast<int>(num / den);
    s.weight = static_cast<int>((num % den * 256 + den / 2) / den);
    if (s.weight == 256) ++s.first, s.weight = 0;
  }
  if (s.first >= enlarged - 1) {
    s.first = enlarged - 1;
    s.weight = 0;
  }
  s.second = std::min(s.first + 1, enlarged - 1);
  return s;
}

// Byte by byte, b weighing weight/256, rounded to nearest.
uint32_t Mix(uint32_t a, uint32_t b, int weight) {
  uint32_t mixed = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t x = (a >> shift) & 255, y = (b >> shift) & 255;
    mixed |= ((x * (256 - weight) + y * weight + 128) >> 8) << shift;
  }
  return mixed;
}

// The plain form: the border, then in the rectangle each frame pixel
// repeated across x down times (exact), or the frame enlarged by
// nearest neighbour into an image of its own and every output pixel mixed
// from its four neighbours there, across first, then down (sharp).
std::vector<uint32_t> ModelPaint(const ScreenFrame& frame, const FrameFit& fit, int width, int height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height, Palette[FrameDark]);
  auto at = [&](int x, int y) -> uint32_t& { return out[static_cast<size_t>(y) * width + x]; };
  if (fit.exact) {
    for (int y = 0; y < fit.height; ++y)
      for (int x = 0; x < fit.width; ++x)
        at(fit.x + x, fit.y + y) = Palette[frame.colours[y / fit.down][x / fit.across]];
    return out;
  }
  const int ew = FrameWidth * fit.across, eh = FrameHeight * fit.down;
  std::vector<uint32_t> enlarged(static_cast<size_t>(ew) * eh);
  for (int y = 0; y < eh; ++y)
    for (int x = 0; x < ew; ++x)
      enlarged[static_cast<size_t>(y) * ew + x] = Palette[frame.colours[y / fit.down][x / fit.across]];
  auto e = [&](int x, int y) { return enlarged[static_cast<size_t>(y) * ew + x]; };
  std::vector<Sample> across(static_cast<size_t>(fit.width));
  for (int x = 0; x < fit.width; ++x) across[static_cast<size_t>(x)] = SampleAt(x, ew, fit.width);
  for (int y = 0; y < fit.height; ++y) {
    const Sample sy = SampleAt(y, eh, fit.height);
    for (int x = 0; x < fit.width; ++x) {
      const Sample& sx = across[static_cast<size_t>(x)];
      const uint32_t upper = Mix(e(sx.first, sy.first), e(sx.second, sy.first), sx.weight);
      const uint32_t lower = Mix(e(sx.first, sy.second), e(sx.second, sy.second), sx.weight);
      at(fit.x + x, fit.y + y) = Mix(upper, lower, sy.weight);
    }
  }
  return out;
}

constexpr uint32_t Untouched = 0xDEADBEEF;
constexpr int PitchSlack = 3;  // pixels past the width in each row, never painted

// ScaleFrame into a buffer a few pixels wider than the output.
std::vector<uint32_t> FastPaint(const ScreenFrame& frame, const FrameFit& fit, int width, int height) {
  const int pitch = width + PitchSlack;
  std::vector<uint32_t> buffer(static_cast<size_t>(pitch) * height, Untouched);
  ScaleFrame(frame, Palette, fit, buffer.data(), pitch, width, height);
  return buffer;
}

// "" when the fast paint equals the model in the output and left the slack
// alone; else where and how it differs first, and how many pixels differ.
std::string Compare(const std::vector<uint32_t>& have, const std::vector<uint32_t>& want, int width, int height) {
  const int pitch = width + PitchSlack;
  int differing = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < pitch; ++x) {
      const uint32_t h = have[static_cast<size_t>(y) * pitch + x];
      const uint32_t w = x < width ? want[static_cast<size_t>(y) * width + x] : Untouched;
      if (h == w) continue;
      if (differing++ == 0) firstX = x, firstY = y;
    }
  }
  if (differing == 0) return "";
  char text[200];
  const size_t i = static_cast<size_t>(firstY) * pitch + firstX;
  const uint32_t w = firstX < width ? want[static_cast<size_t>(firstY) * width + firstX] : Untouched;
  std::snprintf(text, sizeof text, "%d pixels differ, the first at (%d, %d): have %08X, want %08X", differing, firstX,
                firstY, have[i], w);
  return text;
}

// The fast paths equal the plain form bit for bit, over exact multiples,
// sizes just below and above them, tiny, very wide, very tall and odd
// sizes, each in FitFrame's fit; then over fits given by hand, painted as
// given, and fits that do not belong to the output, replaced by FitFrame's.
TEST(ScaleFrame, FastPathsEqualThePlainForm) {
  struct Case {
    const char* name;
    int width, height;
    FrameFit given, painted;
  };
  std::vector<Case> cases;
  const struct {
    const char* name;
    int width, height;
  } sizes[] = {
      {"exact 2 x 3", 1440, 1050},
      {"exact 2 x 3 with border", 1600, 1200},
      {"exact 2 x 3, full screen", 1920, 1200},
      {"exact one pixel over", 1441, 1051},
      {"exact just below 4 x 6", 2879, 2099},
      {"exact 4 x 6", 2880, 2100},
      {"sharp just below 2 x 3", 1439, 1049},
      {"sharp one column short", 1439, 1050},
      {"sharp 1000 x 700", 1000, 700},
      {"sharp odd", 999, 701},
      {"sharp laptop", 1366, 768},
      {"sharp frame size", 720, 350},
      {"sharp just above frame size", 721, 351},
      {"sharp just below frame size", 719, 349},
      {"sharp rows only", 720, 525},
      {"sharp odd narrow", 333, 777},
      {"tiny", 1, 1},
      {"tiny odd", 7, 5},
      {"very wide", 3000, 40},
      {"very tall", 40, 3000},
  };
  for (const auto& s : sizes)
    cases.push_back({s.name, s.width, s.height, FitFrame(s.width, s.height), FitFrame(s.width, s.height)});
  const FrameFit sharpFilling{false, 137, 0, 1646, 1200, 2, 3};
  const FrameFit exactOnce{true, 10, 5, 720, 350, 1, 1};
  const FrameFit exactWide{true, 20, 30, 2160, 700, 3, 2};
  const FrameFit notMultiple{true, 0, 0, 1500, 1050, 2, 3};
  const FrameFit enlargedPast{false, 20, 0, 960, 700, 1, 3};
  cases.push_back({"sharp given, filling the full screen", 1920, 1200, sharpFilling, sharpFilling});
  cases.push_back({"exact given, 1 x 1", 1000, 700, exactOnce, exactOnce});
  cases.push_back({"exact given, 3 x 2", 2200, 800, exactWide, exactWide});
  cases.push_back({"left over from a larger output", 100, 100, FitFrame(2880, 2100), FitFrame(100, 100)});
  cases.push_back({"exact but not a multiple", 1600, 1200, notMultiple, FitFrame(1600, 1200)});
  cases.push_back({"sharp, enlarged past the rectangle", 1000, 700, enlargedPast, FitFrame(1000, 700)});

  const struct {
    const char* name;
    ScreenFrame frame;
  } frames[] = {{"random", RandomFrame()}, {"cells", CellFrame()}, {"dots", DotFrame()}};
  for (const Case& c : cases) {
    for (const auto& f : frames) {
      SCOPED_TRACE(std::string(c.name) + ", " + f.name + " frame, " + FitText(c.painted));
      const std::vector<uint32_t> want = ModelPaint(f.frame, c.painted, c.width, c.height);
      EXPECT_EQ(Compare(FastPaint(f.frame, c.given, c.width, c.height), want, c.width, c.height), "");
    }
  }
}

// The plain form is a real smooth step: every byte within 2 of a bilinear
// resampling in floating point of the enlarged frame (the weights are
// rounded to 256ths and each of the two steps rounds once).
TEST(ScaleFrame, ThePlainFormIsBilinear) {
  const ScreenFrame frame = RandomFrame();
  for (const auto& size : {std::pair{1000, 700}, std::pair{333, 777}, std::pair{1439, 1049}}) {
    const FrameFit fit = FitFrame(size.first, size.second);
    SCOPED_TRACE(FitText(fit));
    const std::vector<uint32_t> model = ModelPaint(frame, fit, size.first, size.second);
    const int ew = FrameWidth * fit.across, eh = FrameHeight * fit.down;
    auto byteAt = [&](int x, int y, int shift) {
      x = std::clamp(x, 0, ew - 1);
      y = std::clamp(y, 0, eh - 1);
      return static_cast<double>((Palette[frame.colours[y / fit.down][x / fit.across]] >> shift) & 255);
    };
    int worst = 0;
    for (int y = 0; y < fit.height; ++y) {
      const double sy = std::clamp((y + 0.5) * eh / fit.height - 0.5, 0.0, eh - 1.0);
      const int y0 = static_cast<int>(sy);
      for (int x = 0; x < fit.width; ++x) {
        const double sx = std::clamp((x + 0.5) * ew / fit.width - 0.5, 0.0, ew - 1.0);
        const int x0 = static_cast<int>(sx);
        const double fx = sx - x0, fy = sy - y0;
        const uint32_t have = model[static_cast<size_t>(fit.y + y) * size.first + fit.x + x];
        for (int shift = 0; shift < 32; shift += 8) {
          const double want = (byteAt(x0, y0, shift) * (1 - fx) + byteAt(x0 + 1, y0, shift) * fx) * (1 - fy) +
                              (byteAt(x0, y0 + 1, shift) * (1 - fx) + byteAt(x0 + 1, y0 + 1, shift) * fx) * fy;
          worst = std::max(worst, static_cast<int>(std::ceil(std::abs(((have >> shift) & 255) - want))));
        }
      }
    }
    EXPECT_LE(worst, 2) << "have a byte off by " << worst;
  }
}

// The sharp look is crisp: where the rectangle is the enlarged frame in one
// direction, that direction is not smoothed at all, and a frame of one
// colour comes out in that colour alone.
TEST(ScaleFrame, TheSharpLookBlendsOnlyBetweenDifferentPixels) {
  ScreenFrame rows, columns, plain;
  for (int y = 0; y < FrameHeight; ++y) {
    for (int x = 0; x < FrameWidth; ++x) {
      rows.colours[y][x] = static_cast<uint8_t>(y * 5 % 16);
      columns.colours[y][x] = static_cast<uint8_t>(x * 3 % 16);
      plain.colours[y][x] = 11;
    }
  }
  struct Case {
    const char* name;
    const ScreenFrame& frame;
    int width, height;
    uint32_t (*want)(int x, int y);  // in the rectangle
  };
  const Case cases[] = {
      // 960 x 700: the frame's rows doubled, each row one colour
      {"stripes across", rows, 1000, 700, [](int, int y) { return Palette[y / 2 * 5 % 16]; }},
      // 720 x 525: the frame's columns as they are, each column one colour
      {"stripes down", columns, 720, 1000, [](int x, int) { return Palette[x * 3 % 16]; }},
      {"one colour", plain, 999, 701, [](int, int) { return Palette[11]; }},
  };
  for (const Case& c : cases) {
    const FrameFit fit = FitFrame(c.width, c.height);
    SCOPED_TRACE(std::string(c.name) + ": " + FitText(fit));
    const std::vector<uint32_t> have = FastPaint(c.frame, fit, c.width, c.height);
    int differing = 0;
    for (int y = 0; y < fit.height; ++y)
      for (int x = 0; x < fit.width; ++x)
        differing += have[static_cast<size_t>(fit.y + y) * (c.width + PitchSlack) + fit.x + x] != c.want(x, y);
    EXPECT_EQ(differing, 0);
  }
}

// Outputs without pixels, no buffer, a pitch below the width: nothing is
// painted and nothing breaks.
TEST(ScaleFrame, DegenerateOutputsPaintNothing) {
  const ScreenFrame frame = CellFrame();
  std::vector<uint32_t> buffer(64, Untouched);
  const struct { int pitch, width, height; } cases[] = {{8, 0, 0}, {8, -3, 4}, {8, 4, -1}, {3, 4, 4}, {8, 8, 0}};
  for (const auto& c : cases) {
    ScaleFrame(frame, Palette, FitFrame(c.width, c.height), buffer.data(), c.pitch, c.width, c.height);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), Untouched), 64)
        << "pitch " << c.pitch << ", " << c.width << " x " << c.height;
  }
  ScaleFrame(frame, Palette, FitFrame(8, 8), nullptr, 8, 8, 8);
}

}  // namespace

namespace {

// Painting only some frame rows over an earlier painting of another frame
// gives what painting the whole new frame gives, where the two frames
// differ only in those rows: the rows said painted are exactly the ones
// that show them, and nothing else is touched.
TEST(ScaleFrame, RowsPaintedAloneEqualTheWholePainting) {
  const ScreenFrame before = DotFrame();
  struct Case {
    const char* name;
    int width, height, firstRow, lastRow;
  };
  const Case cases[] = {
      {"exact, the status line's rows", 1440, 1050, 339, 348},
      {"exact 2k, one row", 2880, 2100, 100, 100},
      {"exact, the first and the last", 1440, 1050, 0, 349},
      {"sharp, a band in the middle", 1000, 700, 170, 181},
      {"sharp, shrunk", 640, 400, 10, 30},
      {"sharp, the last rows", 1190, 868, 340, 349},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenFrame after = before;
    const ScreenFrame noise = RandomFrame();
    for (int row = c.firstRow; row <= c.lastRow; ++row) std::memcpy(after.colours[row], noise.colours[row], FrameWidth);
    const FrameFit fit = FitFrame(c.width, c.height);
    std::vector<uint32_t> partial = FastPaint(before, fit, c.width, c.height);
    int firstOut = -1, lastOut = -1;
    ASSERT_TRUE(ScaleFrameRows(after, Palette, fit, partial.data(), c.width + PitchSlack, c.width, c.height,
                               c.firstRow, c.lastRow, firstOut, lastOut));
    const std::vector<uint32_t> whole = FastPaint(after, fit, c.width, c.height);
    EXPECT_EQ(partial, whole);
    // The rows said painted: those outside them still hold the painting
    // before, pixel for pixel.
    const std::vector<uint32_t> old = FastPaint(before, fit, c.width, c.height);
    const size_t pitch = static_cast<size_t>(c.width + PitchSlack);
    for (int y = 0; y < c.height; ++y) {
      if (y >= firstOut && y <= lastOut) continue;
      ASSERT_TRUE(std::equal(old.begin() + y * pitch, old.begin() + (y + 1) * pitch, whole.begin() + y * pitch))
          << "row " << y << " changed outside the rows said painted (" << firstOut << ".." << lastOut << ")";
    }
  }
}

}  // namespace
