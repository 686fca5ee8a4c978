// The histogram of the viewport: a chart of the gray levels shown, drawn on
// the other page, with the main range and a suggested brightness and contrast.
#pragma once

#include <cstdint>

struct HistogramState {
  int32_t HistogramBins[256]{};
  int32_t PixelTotal = 1;  // one more than the pixels counted
  int32_t RangeLow = 0, RangeMid = 0, RangeHigh = 0;
  int16_t SuggestedContrast = 0;
  int16_t SuggestedBrightness = 0;
};

extern HistogramState Histogram;

void ResetHistogram();
// Flips to the other page, draws the chart, waits for a key and flips back.
void ShowHistogram();
