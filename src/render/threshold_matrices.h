// The threshold matrices of the four halftone modes: the same levels for the
// current cell size, placed differently in the cell. Drawing compares a
// pixel's tone with one entry per sub-pixel.
#pragma once

#include <cstdint>

constexpr int MatrixSide = 16;

// Entry (i, j) of a cell, column i and row j, at position i * 16 + j.
struct ThresholdMatrix {
  uint16_t entries[MatrixSide * MatrixSide]{};  // levels 1..256; 0 = free while filling
  uint16_t At(int i, int j) const { return entries[i * MatrixSide + j]; }
  uint16_t& At(int i, int j) { return entries[i * MatrixSide + j]; }
};

struct MatricesState {
  ThresholdMatrix OldHtMatrix, HalftoneMatrix, RandomHtMatrix, SlantedMatrix;
};

extern MatricesState Matrices;

void ResetMatrices();
// level(k) = (k * 256) div N + 1 for a cell of N sub-pixels.
uint16_t CellLevel(int32_t k, int32_t n);
// Returns at once unless View.MatricesStale; rebuilds for View.CellWidth,
// View.CellHeight and View.CellLevels, and clears View.MatricesStale.
void BuildMatrices();
