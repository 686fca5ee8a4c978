// The threshold matrices of HALFTONE, OLD-HT, RANDOM-HT and SLANTED, built
// from the cell size at the start of a redraw (or by the RANDOM-HT key) and
// read by the band renderer once per sub-pixel. Only the W x H corner of each
// 16 x 16 table is written; the rest keeps what earlier builds left there.
#include "render/threshold_matrices.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "loading/loading_screen.h"
#include "render/random_below.h"
#include "shell/view_state.h"

MatricesState Matrices;

void ResetMatrices() { Matrices = MatricesState{}; }

uint16_t CellLevel(int32_t k, int32_t n) {
  // Note: a cell has at least one sub-pixel; n below 1 is taken as 1 and the
  // level is held to 16 bits, so any arguments give a defined level.
  const int64_t divisor = std::max<int32_t>(n, 1);
  const int64_t level = int64_t{k} * 256 / divisor + 1;
  return static_cast<uint16_t>(std::clamp<int64_t>(level, 0, UINT16_MAX));
}

namespace {

// The cell the matrices are built for, held inside the 16 x 16 tables.
struct CellShape {
  int w = 1;       // sub-pixel columns, 1..16
  int h = 1;       // sub-pixel rows, 1..16
  int32_t n = 1;   // sub-pixels whose levels are spread over 1..256
  int32_t levels = 2;  // CellLevels as the shuffle counts it, 2..257
};

CellShape ShapeFromView() {
  CellShape shape;
  // Note: the viewer keeps CellWidth and CellHeight in 1..16; any other value
  // is clamped here so that every index stays inside the tables.
  shape.w = static_cast<int>(std::clamp<int32_t>(View.CellWidth, 1, MatrixSide));
  shape.h = static_cast<int>(std::clamp<int32_t>(View.CellHeight, 1, MatrixSide));
  // Note: CellLevels is taken as the redraw set it when it is a possible
  // value (2..257); otherwise it is worked out from the clamped cell, so the
  // levels stay above 0 and the shuffle stays at most 66 069 swaps.
  const int32_t levels = View.CellLevels;
  shape.levels = (levels >= 2 && levels <= MatrixSide * MatrixSide + 1) ? levels : shape.w * shape.h + 1;
  shape.n = shape.levels - 1;
  return shape;
}

void BuildOldHt(ThresholdMatrix& m, const CellShape& c) {
  for (int i = 0; i < c.w; ++i)
    for (int j = 0; j < c.h; ++j) m.At(i, j) = CellLevel(j * c.w + i, c.n);
}

// Every even column upside down; odd columns keep the OLD-HT order.
void FlipEvenColumns(ThresholdMatrix& m, const CellShape& c) {
  for (int i = 0; i < c.w; i += 2)
    for (int j = 0; j <= (c.h - 1) / 2; ++j) std::swap(m.At(i, j), m.At(i, c.h - 1 - j));
}

// CellLevels^2 + 20 swaps of two entries drawn at random, a mark on the
// progress bar every eighth swap.
void ShuffleRandomHt(ThresholdMatrix& m, const CellShape& cell) {
  StartProgressBar("Random toning...");
  const int32_t swaps = cell.levels * cell.levels + 20;
  const uint16_t w = static_cast<uint16_t>(cell.w), h = static_cast<uint16_t>(cell.h);
  for (int32_t s = 1; s <= swaps; ++s) {
    // Four draws in this order: column, row, column, row.
    const int a = RandomBelow(w);
    const int b = RandomBelow(h);
    const int c = RandomBelow(w);
    const int d = RandomBelow(h);
    std::swap(m.At(a, b), m.At(c, d));
    if (s % 8 == 0) MarkProgress(s, swaps);
  }
}

// Levels in the order k = 0, W, 2W, ..., 1, W + 1, ..., each placed where a
// walk that reflects across the cell lands, or at the next free entry to the
// left of it (wrapping to the right end of the next row).
void BuildSlanted(ThresholdMatrix& m, const CellShape& c) {
  for (int i = 0; i < c.w; ++i)
    for (int j = 0; j < c.h; ++j) m.At(i, j) = 0;
  int walkCol = 0, walkRow = 0;
  for (int i = 0; i < c.w; ++i) {
    for (int j = 0; j < c.h; ++j) {
      // A free entry always exists: fewer than W x H levels are placed yet.
      while (m.At(walkCol, walkRow) != 0) {
        if (walkCol == 0) {
          walkCol = c.w - 1;
          walkRow = (walkRow + 1) % c.h;
        } else {
          --walkCol;
        }
      }
      m.At(walkCol, walkRow) = CellLevel(j * c.w + i, c.n);
      walkCol = (c.w - walkCol + 2) % c.w;
      walkRow = (c.h - walkRow + 1) % c.h;
    }
  }
}

}  // namespace

void BuildMatrices() {
  if (!View.MatricesStale) return;
  const CellShape cell = ShapeFromView();
  MatricesState& m = Matrices;

  BuildOldHt(m.OldHtMatrix, cell);
  m.HalftoneMatrix = m.OldHtMatrix;  // all 256 entries, not just the cell
  FlipEvenColumns(m.HalftoneMatrix, cell);
  // Every shuffle starts again from the HALFTONE order.
  m.RandomHtMatrix = m.HalftoneMatrix;
  if (View.DisplayMode == RandomHt) ShuffleRandomHt(m.RandomHtMatrix, cell);
  View.MatricesStale = false;
  BuildSlanted(m.SlantedMatrix, cell);
}
