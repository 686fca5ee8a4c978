// The band renderer's vector form (SSE2 or AVX2, as RenderPaths chooses):
// the threshold modes compare every pixel's stored gray with its sub-pixel's
// threshold folded through the tone table, a vector of pixels at a time;
// PICTOGRAM looks its tones up and draws its marks the same way; DITHER at
// one pixel a cell decides a vector of sub-pixels at a time (with AVX2).
#pragma once

#include <cstdint>

#include "render/band_cells.h"
#include "render/threshold_matrices.h"

void ResetBandVectors();

// The lit sub-pixels of the shown cells, ORed into the band's rows; with
// anyLight (for NORMAL's thresholds), whether a shown cell is lit.
void DrawLaneThresholdCells(const BandCells& b, const ThresholdMatrix& m, const uint8_t* toneTable,
                            bool* anyLight = nullptr);
// The edge marks of the shown cells; EdgeRef as the portable form leaves it.
void DrawLanePictogramCells(const BandCells& b, uint32_t rowLength, const uint8_t* toneTable,
                            uint8_t& edgeRef);
// DITHER for 1 x 1 cells where AVX2 runs (AVX-512 brings it along), the
// generator moved on by every cell walked.
bool LaneDitherRuns();
void DrawLaneDitherPixels(const BandCells& b, const uint8_t* toneTable);
