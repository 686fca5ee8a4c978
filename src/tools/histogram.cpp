// The histogram of the viewport (key G): counts the stored gray levels of the
// cells on screen, draws the chart with its scales, cumulative curve and bars
// on the other page, finds the main range and writes the suggested brightness
// and contrast in the status area, then waits for a key and flips back.
#include "tools/histogram.h"

#include <cstdint>
#include <string>

#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/platform.h"
#include "render/decimal_text.h"
#include "render/real6.h"
#include "shell/view_state.h"
#include "tools/store_runs.h"

HistogramState Histogram;

namespace {

// Chart geometry: the frame, level v on row v + 40, percent p at 60 + 6p.
constexpr int ChartLeft = 60, ChartTop = 40, ChartRight = 660, ChartBottom = 295;
constexpr int ChartWidth = ChartRight - ChartLeft;  // 600 pixels for 100 %

void DrawScales() {
  Rectangle(ChartLeft, ChartTop, ChartRight, ChartBottom);
  for (int p = 10; p <= 100; p += 10) {
    const int x = ChartLeft + 6 * p;
    Line(x, ChartBottom, x, ChartBottom + 4);
    OutTextXY(53 + 6 * p, ChartBottom + 6, DecimalText(p));
  }
  for (int v = 32; v <= 224; v += 32) {
    // The grid starts 4 pixels left of the frame; the label ends at x = 53.
    Line(ChartLeft - 4, v + ChartTop, ChartRight, v + ChartTop);
    const std::string label = DecimalText(v);
    OutTextXY(54 - 8 * static_cast<int>(label.size()), v + ChartTop - 3, label);
  }
}

// Adds the grays of count pixels from pixelIndex on to the bins, a page at a
// time; a page not held counts its pixels as black, as ReadGray reads them.
// Eight sets of bins take turns, so that a run of one gray does not wait on
// its own count; they are added up at the end. Eight grays are read before
// any of their counts is written, which the compiler could not otherwise
// reorder (a count might be one of the grays, as far as it knows).
void CountRun(const PictureStoreState& store, uint32_t pixelIndex, uint32_t count,
              uint32_t (&bins)[8][256]) {
  while (count > 0) {
    uint32_t length = 0;
    const uint8_t* grays = HeldRun(store, pixelIndex, count, length);
    if (grays == nullptr) {
      bins[0][0] += length;
    } else {
      uint32_t i = 0;
      for (; i + 8 <= length; i += 8) {
        const uint8_t g0 = grays[i], g1 = grays[i + 1], g2 = grays[i + 2], g3 = grays[i + 3];
        const uint8_t g4 = grays[i + 4], g5 = grays[i + 5], g6 = grays[i + 6], g7 = grays[i + 7];
        ++bins[0][g0];
        ++bins[1][g1];
        ++bins[2][g2];
        ++bins[3][g3];
        ++bins[4][g4];
        ++bins[5][g5];
        ++bins[6][g6];
        ++bins[7][g7];
      }
      for (; i < length; ++i) ++bins[0][grays[i]];
    }
    pixelIndex += length;  // 32-bit, as the store's index
    count -= length;
  }
}

// One pixel per cell shown, for the rows whose whole band lies above the
// status area; the progress bar marks every row held.
void CountViewport(HistogramState& h, const ViewState& v, PictureStoreState& store) {
  h = HistogramState{};
  uint32_t bins[8][256] = {};
  for (int32_t y = 0; y < v.RowsHeld; ++y) {
    MarkProgress(y, v.RowsHeld);
    // Note: a CellHeight below 1 (never set by the keys) has no bands, so no
    // row is counted; otherwise every row would pass the band test and the
    // count could outgrow 32 bits.
    if (v.CellHeight < 1) continue;
    const int64_t bandTop = int64_t{y} * v.CellHeight;
    if (bandTop > int64_t{v.StatusTop} - v.CellHeight) continue;
    if (int64_t{v.RowOffset} + y >= v.RowsHeld) continue;
    // The index is 32-bit, as in the store; a row outside it reads 0.
    const uint32_t first = static_cast<uint32_t>(
        (int64_t{v.RowOffset} + y) * v.PicWidth + v.ColOffset);
    // The cells x = step - 1, 2 step - 1, ... while x is left of RightLimit,
    // and always the first: one pixel each, at consecutive indices.
    // Note: the cell loop steps by at least 1, so a CellWidth below 1 (never
    // set by the keys) still ends at RightLimit instead of looping for ever.
    const int64_t step = v.CellWidth >= 1 ? v.CellWidth : 1;
    const int64_t reach = int64_t{v.RightLimit} + 1;
    const uint32_t cells = static_cast<uint32_t>(reach <= step ? 1 : (reach + step - 1) / step);
    CountRun(store, first, cells, bins);
    store.PixelIndex = first + cells;
    h.PixelTotal += static_cast<int32_t>(cells);
  }
  for (int g = 0; g < 256; ++g) {
    uint32_t sum = 0;
    for (const auto& set : bins) sum += set[g];
    h.HistogramBins[g] = static_cast<int32_t>(sum);
  }
}

// The main range from the cumulative shares (black left out) and the
// cumulative curve (black included), in one pass over the levels.
void FindRangeAndDrawCurve(HistogramState& h) {
  MoveTo(ChartLeft, ChartTop);
  int64_t cum = 0;
  h.RangeLow = h.RangeMid = h.RangeHigh = 0;
  const int64_t black = h.HistogramBins[0];
  // At least 1: PixelTotal is one more than all the bins together.
  const int64_t divisor = int64_t{h.PixelTotal} - black;
  for (int32_t t = 0; t < 256; ++t) {
    cum += h.HistogramBins[t];
    const int32_t pct = static_cast<int32_t>((cum - black) * 100 / divisor);
    if (pct >= 0 && pct <= 8) {
      h.RangeLow = h.RangeMid = h.RangeHigh = t;
    } else if (pct >= 9 && pct <= 50) {
      h.RangeMid = h.RangeHigh = t;
    } else if (pct >= 51 && pct <= 90) {
      h.RangeHigh = t;
    }
    if (t % 8 == 7) {
      LineTo(ChartLeft + static_cast<int>(cum * ChartWidth / h.PixelTotal), t + ChartTop);
    }
  }
}

// One hatched bar per 8 levels, its length in 6-byte reals.
void DrawBars(const HistogramState& h) {
  const Real6 total = Real6FromInt(h.PixelTotal);
  int64_t cum = 0;
  for (int t = 0; t < 256; ++t) {
    cum += h.HistogramBins[t];
    if (t % 8 != 7) continue;
    const int length =
        static_cast<int>(Real6Round(Real6Div(Real6FromInt(cum * ChartWidth), total)));
    SetFillStyle(LightSlashFill, 1);
    Bar(ChartLeft, t + 33, ChartLeft + length, t + 41);
    Rectangle(ChartLeft, t + 33, ChartLeft + length, t + 41);
    cum = 0;
  }
}

void SuggestSettings(HistogramState& h) {
  if (h.RangeHigh == h.RangeLow) {
    if (h.RangeLow > 0) {
      --h.RangeLow;
    } else {
      ++h.RangeHigh;
    }
  }
  // The shares never fall as the level grows, so RangeHigh is now above
  // RangeLow and the width is 1..255: the contrast is 100..25600.
  const int32_t width = h.RangeHigh - h.RangeLow;
  const int32_t contrast = width > 0 ? 25600 / width : 25600;
  h.SuggestedContrast = static_cast<int16_t>(contrast);
  h.SuggestedBrightness = static_cast<int16_t>(128 - ((h.RangeMid - 128) * 100) / contrast);
}

std::string SuggestionText(const HistogramState& h) {
  return "Main range [" + DecimalText(h.RangeLow) + ".." + DecimalText(h.RangeHigh) +
         "] ==> Suggested brightness:" + DecimalText(h.SuggestedBrightness) +
         "  Suggested contrast:" + DecimalText(h.SuggestedContrast) + "%";
}

}  // namespace

void ResetHistogram() { Histogram = HistogramState{}; }

void ShowHistogram() {
  HistogramState& h = Histogram;
  const ViewState& v = View;
  FlipPage();
  StartProgressBar("Histogram of viewport:");
  SetFillStyle(SolidFill, 0);
  Bar(0, 0, ScreenWidth - 1, v.StatusTop);
  DrawScales();
  CountViewport(h, v, Store);
  // The fill style is still solid black: the progress bar goes.
  Bar(0, v.StatusTop, ScreenWidth - 1, v.StatusBottom);
  FindRangeAndDrawCurve(h);
  DrawBars(h);
  SuggestSettings(h);
  OutTextXY(10, v.StatusTop + 2, SuggestionText(h));
  WaitForAnyKey();
  FlipPage();
}
