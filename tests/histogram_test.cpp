// Tests of the histogram of the viewport: the worked range and suggestion
// cases, the bar lengths and the curve, one count per cell shown and only for
// bands above the status area, the hidden status line, the page flips around
// the chart and the key that ends it.
#include "tools/histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "loading/picture_store.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "render/status_line.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using GrayOf = std::function<uint8_t(int32_t x, int32_t y)>;

class HistogramTest : public ViewerTest {
 protected:
  HistogramTest() : ViewerTest({.traceText = true, .graphics = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    FlipPage();  // viewing happens on page 1
  }

  // The view of the case with a picture of picWidth x rowsHeld rows held,
  // each pixel's gray from gray(x, y); LastBand and RightLimit as the status
  // line sets them.
  static void MakePicture(ViewCase view, const GrayOf& gray) {
    const int32_t rows = view.rowsHeld;
    view.picHeight = rows + 1;  // the store holds one row less than fits
    view.rowsHeld = RowsAsSized;
    SetUpView(view, [&](int64_t x, int64_t y) {
      return y < rows ? gray(static_cast<int32_t>(x), static_cast<int32_t>(y)) : uint8_t{0};
    });
    ASSERT_GE(View.RowsHeld, rows);
    View.PicHeight = rows;
    View.RowsHeld = rows;
    RefreshStatusLine();
  }
  // At cells of 1 x 1 from the top-left corner, the status line shown.
  static void MakePicture(int32_t width, int32_t rows, const GrayOf& gray) {
    MakePicture({width, rows, 1, 1}, gray);
  }

  // Runs the histogram with a key waiting and a fresh transcript.
  static void Show() {
    Headless.transcript.clear();
    PushKey('x');
    ShowHistogram();
  }

  // The texts traced at (x, y), in order.
  static std::vector<std::string> TextsAt(int x, int y) {
    std::vector<std::string> texts;
    for (const TracedText& t : TracedTexts(Headless.transcript)) {
      if (t.x == x && t.y == y) texts.push_back(t.text);
    }
    return texts;
  }
};

// Upper half of the rows one level, lower half another.
GrayOf TwoLevels(uint8_t upper, uint8_t lower, int32_t rows) {
  return [=](int32_t, int32_t y) { return y < rows / 2 ? upper : lower; };
}

TEST_F(HistogramTest, RangesAndSuggestions) {
  struct Case {
    const char* name;
    int32_t width, rows;
    GrayOf gray;
    int16_t rowOffset;
    int32_t wantTotal, wantLow, wantMid, wantHigh, wantContrast, wantBrightness;
    std::string wantText;
  };
  const Case cases[] = {
      // The viewport starts below the held rows.
      {"nothing counted", 100, 10, TwoLevels(77, 77, 10), 16, 1, 254, 255, 255, 25600, 128,
       "Main range [254..255] ==> Suggested brightness:128  Suggested contrast:25600%"},
      {"all black", 100, 10, TwoLevels(0, 0, 10), 0, 1001, 254, 255, 255, 25600, 128,
       "Main range [254..255] ==> Suggested brightness:128  Suggested contrast:25600%"},
      {"500 of 50, 500 of 150", 100, 10, TwoLevels(50, 150, 10), 0, 1001, 49, 149, 149, 256, 120,
       "Main range [49..149] ==> Suggested brightness:120  Suggested contrast:256%"},
      {"100 of 200", 10, 10, TwoLevels(200, 200, 10), 0, 101, 198, 199, 199, 25600, 128,
       "Main range [198..199] ==> Suggested brightness:128  Suggested contrast:25600%"},
      // Every share is above 90 % from level 1 on: only RangeHigh is widened, upwards.
      {"all level 1", 10, 10, TwoLevels(1, 1, 10), 0, 101, 0, 0, 1, 25600, 128,
       "Main range [0..1] ==> Suggested brightness:128  Suggested contrast:25600%"},
      // 128 - (-2900 div 320): truncated toward zero -9 gives 137, a floor would give 138.
      {"500 of 20, 500 of 100", 100, 10, TwoLevels(20, 100, 10), 0, 1001, 19, 99, 99, 320, 137,
       "Main range [19..99] ==> Suggested brightness:137  Suggested contrast:320%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MakePicture({c.width, c.rows, 1, 1, 0, c.rowOffset}, c.gray);
    Show();
    const HistogramState& h = Histogram;
    EXPECT_EQ(h.PixelTotal, c.wantTotal) << "have " << h.PixelTotal << ", want " << c.wantTotal;
    EXPECT_EQ(h.RangeLow, c.wantLow) << "have " << h.RangeLow << ", want " << c.wantLow;
    EXPECT_EQ(h.RangeMid, c.wantMid) << "have " << h.RangeMid << ", want " << c.wantMid;
    EXPECT_EQ(h.RangeHigh, c.wantHigh) << "have " << h.RangeHigh << ", want " << c.wantHigh;
    EXPECT_EQ(h.SuggestedContrast, c.wantContrast);
    EXPECT_EQ(h.SuggestedBrightness, c.wantBrightness);
    EXPECT_EQ(TextsAt(10, 340), std::vector<std::string>{c.wantText});
  }
}

// 500 pixels of level 50 and 500 of level 150: the bars of 48..55 and of
// 144..151 are Round(500 x 600 / 1001) = Round(299.7) = 300 long, the others 0
// (a line on x = 60). Each bar is checked on its middle row, where no grid
// line runs and the curve lies elsewhere.
TEST_F(HistogramTest, BarsAndCurve) {
  MakePicture(100, 10, TwoLevels(50, 150, 10));
  Show();
  for (int k = 0; k < 32; ++k) {
    const int t = 8 * k + 7;
    const int row = t + 37;
    const int want = (k == 6 || k == 18) ? 300 : 0;
    EXPECT_TRUE(PixelLit(0, 60 + want, row)) << "bar of levels " << t - 7 << ".." << t
                                              << ": no right edge at length " << want;
    EXPECT_FALSE(PixelLit(0, 61 + want, row)) << "bar of levels " << t - 7 << ".." << t
                                               << ": longer than " << want;
  }
  // The curve: from (60, 40) down to (60, 87), to (359, 95) (500 x 600 div
  // 1001 = 299), down x = 359, to (659, 191), down x = 659 to row 295; the
  // bars hide it where they cover it.
  EXPECT_TRUE(PixelLit(0, 359, 140));
  EXPECT_TRUE(PixelLit(0, 659, 250));
  EXPECT_FALSE(PixelLit(0, 360, 140));
  // Frame, a grid line starting left of the frame, a percent mark.
  EXPECT_TRUE(PixelLit(0, 60, 40) && PixelLit(0, 660, 295));
  EXPECT_TRUE(PixelLit(0, 56, 72));
  EXPECT_FALSE(PixelLit(0, 55, 72));
  EXPECT_TRUE(PixelLit(0, 120, 299));
  // The progress bar is gone: its "100%" stood at x 670..701, right of the text.
  for (int y = View.StatusTop; y <= View.StatusBottom; ++y) {
    for (int x = 690; x < ScreenWidth; ++x) EXPECT_FALSE(PixelLit(0, x, y)) << x << "," << y;
  }
}

TEST_F(HistogramTest, ScaleLabels) {
  MakePicture(10, 10, TwoLevels(9, 9, 10));
  Show();
  EXPECT_EQ(TextsAt(1, 340), std::vector<std::string>{"Histogram of viewport:"});
  EXPECT_EQ(TextsAt(113, 301), std::vector<std::string>{"10"});
  EXPECT_EQ(TextsAt(653, 301), std::vector<std::string>{"100"});
  EXPECT_EQ(TextsAt(38, 69), std::vector<std::string>{"32"}) << "ends at x = 53";
  EXPECT_EQ(TextsAt(30, 165), std::vector<std::string>{"128"});
  EXPECT_EQ(TextsAt(30, 261), std::vector<std::string>{"224"});
}

// Pixels inside the window of columns and rows that should count are 100,
// all others 7: one count per picture pixel shown and none of level 7.
TEST_F(HistogramTest, CountsOnePixelPerCellAboveTheStatusArea) {
  struct Case {
    const char* name;
    ViewCase view;  // width, rows held, cells, offsets, status line
    int32_t wantCols, wantRows;
  };
  const Case cases[] = {
      // Band 83 covers rows 332..335; band 84 (336..339) reaches row 338.
      {"4 x 4 cells", {200, 100, 4, 4, 0, 0, true}, 180, 84},
      {"4 x 4 cells, rows run out", {200, 50, 4, 4, 8, 8, true}, 180, 42},
      {"4 x 4 cells, picture edge", {200, 100, 4, 4, 190, 0, true}, 10, 84},
      // Band 111 covers 333..335; band 112 touches row 338.
      {"3 x 3 cells", {200, 150, 3, 3, 0, 0, true}, 200, 112},
      {"4 x 4 cells, status hidden", {200, 100, 4, 4, 0, 0, false}, 180, 87},
      {"1 x 1 cells, wide picture", {800, 400, 1, 1, 0, 0, true}, 720, 338},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const int32_t left = c.view.colOffset, top = c.view.rowOffset;
    MakePicture(c.view, [&](int32_t x, int32_t y) -> uint8_t {
      const bool shown = x >= left && x < left + c.wantCols && y >= top && y < top + c.wantRows;
      return shown ? 100 : 7;
    });
    Show();
    const int32_t want = c.wantCols * c.wantRows;
    EXPECT_EQ(Histogram.HistogramBins[100], want)
        << "have " << Histogram.HistogramBins[100] << ", want " << want;
    EXPECT_EQ(Histogram.HistogramBins[7], 0) << "pixels outside the viewport were counted";
    EXPECT_EQ(Histogram.PixelTotal, want + 1);
  }
}

// The count in its plain form, one ReadGray a cell, kept as the model the
// page-at-a-time count is checked against: the bins, the total and where it
// leaves the store's shared index.
struct ModelCount {
  int32_t bins[256]{};
  int32_t total = 1;
  uint32_t pixelIndex = 0;
};

ModelCount CountLikeThePlainLoop(const ViewState& v, uint32_t pixelIndex) {
  ModelCount m;
  m.pixelIndex = pixelIndex;
  for (int32_t y = 0; y < v.RowsHeld; ++y) {
    if (v.CellHeight < 1) continue;
    if (int64_t{y} * v.CellHeight > int64_t{v.StatusTop} - v.CellHeight) continue;
    if (int64_t{v.RowOffset} + y >= v.RowsHeld) continue;
    m.pixelIndex = static_cast<uint32_t>((int64_t{v.RowOffset} + y) * v.PicWidth + v.ColOffset);
    const int32_t step = v.CellWidth >= 1 ? v.CellWidth : 1;
    int32_t x = -1;
    do {
      x += step;
      ++m.total;
      ++m.bins[ReadGray(m.pixelIndex)];
      ++m.pixelIndex;
    } while (x < v.RightLimit);
  }
  return m;
}

// Widths odd, below, at and across the 256-byte pages, every cell width
// 1..16 with a few heights, offsets into the picture and past its right edge
// (reading on into the next rows), stores holding only part of the picture,
// rows held set past the pages or to the edge values, and a store whose
// pages were given back (every read 0). Grays are pseudo-random over the
// whole store, so a pixel counted from the wrong place shows in the bins.
TEST_F(HistogramTest, PageRunsMatchThePixelByPixelModel) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t budget;  // 0: the default
    int32_t rowsHeld;  // or RowsAsSized
    int16_t colOffset, rowOffset;
    bool statusShown, released;
  };
  constexpr int32_t Sized = RowsAsSized;
  const Case cases[] = {
      {"1 wide", 1, 400, 0, Sized, 0, 0, true, false},
      {"3 wide", 3, 400, 0, Sized, 0, 5, true, false},
      {"255 wide", 255, 400, 0, Sized, 17, 3, true, false},
      {"256 wide", 256, 400, 0, Sized, 0, 0, false, false},
      {"257 wide", 257, 400, 0, Sized, 1, 0, true, false},
      {"640 x 480", 640, 480, 0, Sized, 0, 0, true, false},
      {"641 wide, offsets", 641, 480, 0, Sized, 123, 77, false, false},
      {"1000 wide, past the right edge", 1000, 300, 0, Sized, 900, 2, true, false},
      {"partial store", 721, 500, MemoryReserve + 300 * PageSize, Sized, 5, 9, true, false},
      {"rows held past the pages", 333, 500, MemoryReserve + 50 * PageSize, 300, 0, 0, true, false},
      {"rows held 0", 50, 20, 0, 0, 0, 0, true, false},
      {"rows held 1", 50, 20, 0, 1, 0, 0, true, false},
      {"pages given back", 200, 100, 0, Sized, 0, 0, true, true},
  };
  const int32_t heights[] = {1, 2, 3, 7, 16};
  for (const Case& c : cases) {
    for (int32_t cellWidth = 1; cellWidth <= 16; ++cellWidth) {
      const int32_t cellHeight = heights[cellWidth % 5];
      SCOPED_TRACE(::testing::Message()
                   << c.name << ", cells " << cellWidth << " x " << cellHeight);
      SetUp();
      ResetPool(c.budget != 0 ? c.budget : DefaultPoolBudget);
      ViewCase view{c.width, c.rowsHeld, cellWidth, cellHeight, c.colOffset, c.rowOffset, c.statusShown};
      view.picHeight = c.height;
      SetUpView(view, ScrambledGrays(static_cast<uint32_t>(c.width * 7 + cellWidth)));
      if (c.released) ReleasePictureStore();
      RefreshStatusLine();
      Store.PixelIndex = 12345;  // left as it is when no row is counted
      const ModelCount want = CountLikeThePlainLoop(View, Store.PixelIndex);
      Show();
      const HistogramState& h = Histogram;
      EXPECT_EQ(h.PixelTotal, want.total) << "have " << h.PixelTotal << ", want " << want.total;
      EXPECT_EQ(Store.PixelIndex, want.pixelIndex)
          << "have " << Store.PixelIndex << ", want " << want.pixelIndex;
      for (int g = 0; g < 256; ++g)
        ASSERT_EQ(h.HistogramBins[g], want.bins[g])
            << "level " << g << ": have " << h.HistogramBins[g] << ", want " << want.bins[g];
    }
  }
}

TEST_F(HistogramTest, StatusHiddenPutsTheTextsBelowTheScreen) {
  MakePicture({100, 10, 1, 1, 0, 0, false}, TwoLevels(50, 150, 10));
  Show();
  EXPECT_EQ(TextsAt(1, 350), std::vector<std::string>{"Histogram of viewport:"});
  EXPECT_EQ(TextsAt(10, 350).size(), 1u);
  EXPECT_TRUE(PixelLit(0, 60, 40) && PixelLit(0, 660, 295)) << "the chart still shows";
  for (int x = 0; x < ScreenWidth; ++x) EXPECT_FALSE(PixelLit(0, x, 347)) << x;
}

// The chart goes on the other page while it waits; after the key the picture
// page is shown again and drawn on, unchanged.
TEST_F(HistogramTest, ChartOnTheOtherPageThenThePictureAgain) {
  MakePicture(100, 10, TwoLevels(50, 150, 10));
  ScramblePage(1, 12345);
  const Picture picture = CapturePage(1);
  TempFolder out;
  ResetHeadlessScreen(ScriptSteps("@snap chart x"), out.path, /*echo=*/false, /*trace=*/false);
  ShowHistogram();

  const std::optional<Picture> shown = ReadPbmFile(out.File("chart.pbm"));
  ASSERT_TRUE(shown.has_value()) << "no snapshot taken while the chart waited";
  EXPECT_TRUE(PicturesMatch(*shown, CapturePage(0), "shown while waiting"));
  EXPECT_TRUE(shown->At(60, 40) && shown->At(660, 295) && !shown->At(61, 41));
  EXPECT_TRUE(PicturesMatch(CapturePage(1), picture, "picture page"));
  EXPECT_EQ(View.VisualPage, 1);
  EXPECT_EQ(Surface.visualPage, 1);
  EXPECT_EQ(Surface.activePage, 1);
}

TEST_F(HistogramTest, ExtendedKeyIsConsumedWhole) {
  MakePicture(10, 10, TwoLevels(9, 9, 10));
  PushExtendedKey(ScanUp);
  PushKey('x');
  ShowHistogram();
  ASSERT_EQ(Keyboard.queue.size(), 1u) << "have " << Keyboard.queue.size() << " bytes left, want 1";
  EXPECT_EQ(Keyboard.queue.front(), 'x');
  EXPECT_EQ(View.VisualPage, 1);
}

}  // namespace
