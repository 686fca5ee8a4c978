// The band renderer's per-pixel work in SSE2, AVX2 and AVX-512: a band's
// rows lit by comparing each pixel's cell value with its sub-pixel's
// threshold, 16, 32 or 64 pixels at once; tones looked up 32 or 64 at once;
// DITHER's sub-pixels decided 8 at once. Only band_vector.cpp calls these,
// on x86-64 builds.
#pragma once

#include <cstdint>

#include "render/band_cells.h"
#include "render/threshold_matrices.h"

// The pixels of a band row in whole vectors: 12 x 64 = 768 >= 720.
constexpr int LanePixels = 768;
constexpr int LaneChunks = LanePixels / 16;
// The kernels read cell values up to ValueReach past the last shown cell
// (what they read there lands only past the band's drawn pixels); a copy of
// the values is ValueBytes long.
constexpr int ValueReach = 64;
constexpr int ValueBytes = MaxShownCells + ValueReach + 16;

// Position p of 16-position chunk c stands for pixel 16 c + (p ^ 7): eight
// positions compared give one screen byte, its leftmost pixel in bit 7.
// A pixel's cell is (x + 1) div width - 1; the pixels left of the first cell
// take cell 0 and are never lit.
struct StretchPlan {
  int32_t width = 0;                 // 0: not made yet
  uint16_t base[LaneChunks]{};       // the first cell a chunk reads
  uint8_t pick[LaneChunks][16]{};    // each position's cell, counted from base
};

// The thresholds of one cell size, matrix and fold, position by position.
struct LaneThresholds {
  // Threshold XOR 0x80, so that a signed compare orders as unsigned.
  alignas(64) uint8_t biased[MatrixSide][LanePixels]{};
  // Screen order: pixel x may be lit when bit 7 - x % 8 of byte x div 8 is set.
  alignas(64) uint8_t allow[MatrixSide][LanePixels / 8]{};
  // Every pixel from x = 64 on may be lit: allow need not be read there.
  bool allLitFrom64[MatrixSide]{};
};

// One band: a value per cell, readable to ValueReach past the shown cells,
// each XORed with bias as it is compared (0x80; 0x7F compares 255 - value);
// the cell rows to compare and the cleared rows of pixels each one's lit
// bits are written into (bits past `pixels` stay as they are). A compared
// row j shows on band rows j .. j + runs[j] - 1.
struct LaneBand {
  const uint8_t* values = nullptr;
  uint8_t bias = 0x80;
  int32_t pixels = 0;  // lit from x = 0 up to here (at most ScreenWidth)
  int rowCount = 0;
  const uint8_t* rows = nullptr;  // [rowCount]: the cell rows compared
  const uint8_t* runs = nullptr;  // [MatrixSide]
  uint8_t* const* rowOf = nullptr;  // for each band row, its row of pixels, or null
  bool wantLit = false;  // whether the kernel is to tell if a bit written is lit
};

// The kernels of the wider instruction sets are compiled for them (their
// files say so again for the code inside them), and called only where the
// processor has them.
#if defined(__x86_64__)
#define DUOSCOPE_AVX2 __attribute__((target("avx2,bmi")))
#define DUOSCOPE_AVX512 __attribute__((target("avx2,bmi,avx512f,avx512bw,avx512vbmi")))
#else
#define DUOSCOPE_AVX2
#define DUOSCOPE_AVX512
#endif

// With band.wantLit, true when a bit written is lit.
bool LightRowsSse2(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t);
DUOSCOPE_AVX2 bool LightRowsAvx2(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t);
DUOSCOPE_AVX512 bool LightRowsAvx512(const LaneBand& band, const StretchPlan& plan, const LaneThresholds& t);

// tones[i] = toneTable[grays[i]] for i < count rounded up to 32 (AVX2) or
// 64 (AVX-512); both buffers that long.
DUOSCOPE_AVX2 void LookUpTonesAvx2(const uint8_t* grays, int32_t count, const uint8_t* toneTable,
                     uint8_t* tones);
DUOSCOPE_AVX512 void LookUpTonesAvx512(const uint8_t* grays, int32_t count, const uint8_t* toneTable,
                       uint8_t* tones);

// PICTOGRAM's marks: marks[k] = 255 where tones[k] differs by more than 20
// from the tone before it (edgeRef before tones[0]), else 0, for k < count
// rounded up to 16; both buffers that long. The AVX2 and
// AVX-512 forms look the tones of grays up as they go, for k < count
// rounded up to 32 or 64.
void MarkEdgesSse2(const uint8_t* tones, int32_t count, uint8_t edgeRef, uint8_t* marks);
DUOSCOPE_AVX2 void MarkEdgesAvx2(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t edgeRef,
                   uint8_t* marks);
DUOSCOPE_AVX512 void MarkEdgesAvx512(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t edgeRef,
                     uint8_t* marks);

// DITHER at one pixel a cell: cell k (tone tones[k]) takes the generator's
// state after k + 1 steps from state and is lit when tone >= (state >> 16)
// mod (266 - tone). Writes (cells + 7) div 8 bytes of row, cell 0 in bit 7;
// tones is read in whole eights.
DUOSCOPE_AVX2 void DitherPixelsAvx2(const uint8_t* tones, int32_t cells, uint32_t state, uint8_t* row);
