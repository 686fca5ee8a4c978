// The cells of one band as both forms of the band renderer see them: where
// the cells lie, how a row of the band is held as bits, and the store read a
// page at a time. Shared by band_renderer.cpp and its vector form.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "render/threshold_matrices.h"

constexpr uint16_t LightTone = 128;  // SPARSE and NORMAL light a cell from here
constexpr int EdgeStep = 20;         // PICTOGRAM marks a change of more than this
constexpr uint8_t EdgeMark = 255;    // a marked PICTOGRAM cell, drawn as SPARSE draws
constexpr uint16_t NeverLit = 256;   // a threshold no tone reaches

// A row of a band as bits from x = 0, bit 7 leftmost: room for the last cell
// to reach 15 pixels past the screen, and for a 4-byte store beyond that.
constexpr int RowBytes = (ScreenWidth + MatrixSide) / 8 + 8;
// Cells that begin on the screen: at most one per column.
constexpr int MaxShownCells = ScreenWidth;

constexpr ThresholdMatrix UniformThresholds(uint16_t topLeft, uint16_t others) {
  ThresholdMatrix m;
  for (uint16_t& e : m.entries) e = others;
  m.entries[0] = topLeft;
  return m;
}

// SPARSE lights a cell's top-left sub-pixel from tone 128, NORMAL all of them.
// PICTOGRAM draws its edge marks as tones 255 and 0 through SPARSE's.
constexpr ThresholdMatrix SparseThresholds = UniformThresholds(LightTone, NeverLit);
constexpr ThresholdMatrix NormalThresholds = UniformThresholds(LightTone, LightTone);

// The cells of one band, as the cell loop walks them: cell k (from 0) lies at
// x = (k + 1) * width - 1 and shows pixel index + k.
struct BandCells {
  int16_t y = 0;  // BandY
  int32_t width = 1, height = 1;
  uint32_t index = 0;  // PixelIndex of the first cell
  int32_t count = 0;   // cells walked
  int32_t shown = 0;   // the first cells, those that begin on the screen
};

// Pixels from x = 0 to the right edge of the last shown cell, at most the
// screen's width.
int PixelsOf(const BandCells& b);

// Grays of count pixels from index on, a page of the store at a time.
// Note: the rule is ReadGray's, whole runs at once: a page past LastPage, or
// one the store does not hold, reads 0; the 32-bit index wraps.
void ReadGrays(uint32_t index, int32_t count, uint8_t* out);
// Their tones through the tone table.
void ReadTones(uint32_t index, int32_t count, const uint8_t* toneTable, uint8_t* out);
// out[i] = toneTable[grays[i]] for i < count, one look-up each (out may be
// grays itself).
void LookUpEachTone(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t* out);
