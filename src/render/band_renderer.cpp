// The band renderer: clears the strip of one band and draws its cells from one
// picture row, each cell's lit sub-pixels chosen by the display mode from the
// pixel's tone. The redraw cycle calls DrawBand band after band; it reads the
// view, the picture store, the tone table and the threshold matrices, and
// draws in the vector form (band_vector.cpp) or in the portable one here,
// which builds the band's rows from lit patterns per tone.
#include "render/band_renderer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "loading/picture_store.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"
#include "render/band_cells.h"
#include "render/band_vector.h"
#include "render/dither_rule.h"
#include "render/random_below.h"
#include "render/render_path.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

BandRendererState Renderer;

namespace {

constexpr int16_t Lit = 1;
constexpr int16_t Black = 0;
// The lit pattern of every cell row at every tone, for the thresholds of one
// cell size: bit (width - 1 - i) of rows[j][t] is sub-pixel (i, j), lit when
// its threshold is at most t. Built from the band's thresholds whenever they
// differ from those it holds, so a redraw builds it once.
struct CellPatternsState {
  int32_t width = 0, height = 0;  // 0: nothing built yet
  ThresholdMatrix thresholds;     // built from its width x height corner
  uint16_t rows[MatrixSide][256]{};
  bool rowLights[MatrixSide]{};    // some tone lights a sub-pixel of row j
  bool sameAsAbove[MatrixSide]{};  // row j's patterns are row j - 1's
};

CellPatternsState Patterns;

// The whole matrix is compared, one block of memory: a change outside the
// corner only costs a rebuild.
bool PatternsBuiltFor(const CellPatternsState& p, const ThresholdMatrix& m, int32_t w,
                      int32_t h) {
  return p.width == w && p.height == h &&
         std::memcmp(p.thresholds.entries, m.entries, sizeof m.entries) == 0;
}

void BuildPatterns(CellPatternsState& p, const ThresholdMatrix& m, int32_t w, int32_t h) {
  p.width = w;
  p.height = h;
  p.thresholds = m;
  for (int j = 0; j < h; ++j) std::fill(std::begin(p.rows[j]), std::end(p.rows[j]), 0);
  // Each sub-pixel first lights at its threshold and stays lit above it.
  for (int i = 0; i < w; ++i) {
    for (int j = 0; j < h; ++j) {
      const uint16_t e = m.At(i, j);
      if (e <= 255) p.rows[j][e] |= static_cast<uint16_t>(1u << (w - 1 - i));
    }
  }
  for (int j = 0; j < h; ++j) {
    uint16_t* row = p.rows[j];
    for (int t = 1; t < 256; ++t) row[t] |= row[t - 1];
    p.rowLights[j] = row[255] != 0;
    p.sameAsAbove[j] = j > 0 && std::equal(row, row + 256, p.rows[j - 1]);
  }
}

void StoreBigEndian(uint8_t* at, uint32_t bits) {
  if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap32(bits);
  std::memcpy(at, &bits, sizeof bits);
}

// Bits appended to a row, width at a time, written out 32 at a time.
struct RowWriter {
  uint64_t pending = 0;  // the last `count` bits are still to be written
  int32_t count = 0;
  uint8_t* at = nullptr;
};

inline void Append(RowWriter& r, uint32_t bits, int32_t width) {
  r.pending = (r.pending << width) | bits;
  r.count += width;
  if (r.count >= 32) {
    r.count -= 32;
    StoreBigEndian(r.at, static_cast<uint32_t>(r.pending >> r.count));
    r.at += 4;
  }
}

inline void Finish(RowWriter& r) {
  if (r.count > 0) StoreBigEndian(r.at, static_cast<uint32_t>(r.pending << (32 - r.count)));
}

// The row starts with the dark pixels left of the first cell.
RowWriter StartRow(uint8_t* row, int32_t width) {
  RowWriter r;
  r.at = row;
  r.count = width - 1;
  return r;
}

// One row of the cells' patterns: at CellWidth 1 each tone is compared with
// the row's one threshold, eight cells to a byte.
void PatternRow(const BandCells& b, const uint8_t* tones, int j, uint8_t* row) {
  const CellPatternsState& p = Patterns;
  if (b.width == 1) {
    // The compare runs over whole bytes of cells and packs by multiplying:
    // each 0 or 1 lands on its own bit of the top byte, nothing carries.
    const uint8_t threshold = static_cast<uint8_t>(p.thresholds.At(0, j));  // rowLights: <= 255
    uint8_t lit[MaxShownCells + 8];
    const int32_t bytes = (b.shown + 7) / 8;
    for (int32_t k = 0; k < bytes * 8; ++k) lit[k] = tones[k] >= threshold;
    for (int32_t q = 0; q < bytes; ++q) {
      uint64_t word;
      std::memcpy(&word, lit + 8 * q, sizeof word);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      row[q] = static_cast<uint8_t>((word * 0x8040201008040201u) >> 56);
    }
    return;
  }
  // Two cells to an append: 32 bits at most.
  const uint16_t* patterns = p.rows[j];
  const int32_t w = b.width;
  RowWriter r = StartRow(row, w);
  int32_t k = 0;
  for (; k + 1 < b.shown; k += 2) {
    Append(r, (uint32_t{patterns[tones[k]]} << w) | patterns[tones[k + 1]], 2 * w);
  }
  if (k < b.shown) Append(r, patterns[tones[k]], w);
  Finish(r);
}

// Every row of the band from the shown cells' tones and the cell patterns.
void DrawPatternRows(const BandCells& b, const uint8_t* tones) {
  const CellPatternsState& p = Patterns;
  uint8_t row[RowBytes];
  for (int j = 0; j < b.height; ++j) {
    if (!p.rowLights[j]) continue;
    if (!p.sameAsAbove[j]) PatternRow(b, tones, j, row);
    LightPixelRow(b.y + j, row, PixelsOf(b));
  }
}

// The shown cells' tones, padded with zeros to whole bytes of CellWidth-1
// cells (the pad lies past PixelsOf and is never drawn).
struct CellTones {
  uint8_t tones[MaxShownCells + 8];
};

void ReadShownTones(const BandCells& b, const uint8_t* toneTable, CellTones& cells) {
  ReadTones(b.index, b.shown, toneTable, cells.tones);
  std::fill(cells.tones + b.shown, cells.tones + b.shown + 8, 0);
}

void DrawThresholdCells(const BandCells& b, const ThresholdMatrix& m, const CellTones& cells) {
  if (!PatternsBuiltFor(Patterns, m, b.width, b.height)) {
    BuildPatterns(Patterns, m, b.width, b.height);
  }
  DrawPatternRows(b, cells.tones);
}

// Whether a cell past the screen's edge is light: NORMAL sets the fill
// colour for those too.
bool HiddenCellLight(const BandCells& b, const uint8_t* toneTable) {
  for (int32_t k = b.shown; k < b.count; ++k)
    if (toneTable[ReadGray(b.index + static_cast<uint32_t>(k))] >= LightTone) return true;
  return false;
}

// The below-tone of each cell against the one before it (EdgeRef for the
// first), drawn as SPARSE draws light cells.
void DrawPictogramCells(const BandCells& b, uint32_t rowLength, const uint8_t* toneTable,
                        uint8_t& edgeRef) {
  // Note: the pixel one row down of the last held row lies in the spare row
  // the store keeps after the held rows; where that row runs past the last
  // page, or the index passes 2^32 (it wraps, as the 32-bit index does),
  // ReadTones gives 0, so such a cell compares with black.
  uint8_t below[MaxShownCells + 1];  // cell k's below-tone at k + 1, EdgeRef at 0
  below[0] = edgeRef;
  ReadTones(b.index + rowLength, b.shown, toneTable, below + 1);
  CellTones marks;
  // Bytes throughout, so that the loop runs many cells at once.
  for (int32_t k = 0; k < b.shown; ++k) {
    const uint8_t high = std::max(below[k], below[k + 1]), low = std::min(below[k], below[k + 1]);
    marks.tones[k] = static_cast<uint8_t>(high - low) > EdgeStep ? EdgeMark : 0;
  }
  std::fill(marks.tones + b.shown, marks.tones + b.shown + 8, 0);
  DrawThresholdCells(b, SparseThresholds, marks);
  if (b.count > 0) {
    const uint32_t last = b.index + static_cast<uint32_t>(b.count - 1) + rowLength;
    edgeRef = toneTable[ReadGray(last)];
  }
}

// The generator's state after n steps from a base, for n = 0 .. 512: every
// sub-pixel of a cell computed from the cell's base, none waiting on another.
constexpr int JumpSteps = 2 * MatrixSide * MatrixSide;
constexpr std::array<RandomJump, JumpSteps + 1> MakeJumps() {
  std::array<RandomJump, JumpSteps + 1> jumps{};
  for (int n = 1; n <= JumpSteps; ++n) {
    jumps[n] = {jumps[n - 1].Multiplier * RandomMultiplier,
                jumps[n - 1].Increment * RandomMultiplier + RandomIncrement};
  }
  return jumps;
}
constexpr std::array<RandomJump, JumpSteps + 1> Jumps = MakeJumps();

// Where the generator stands in a band: `used` steps on from base.
struct DitherStream {
  uint32_t base = 0;
  int32_t used = 0;
};

uint32_t StateOf(const DitherStream& s) { return Jumped(Jumps[s.used], s.base); }

// Eight cells of a pixel each from the state before the first.
uint8_t DitherEight(const uint8_t* tones, uint32_t base) {
  bool allLit = true;
  for (int i = 0; i < 8; ++i) allLit &= tones[i] >= DitherAlwaysLitTone;
  if (allLit) return 0xFF;
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) {
    const bool lit = DitherLit(DitherRules[tones[i]], Jumped(Jumps[i + 1], base));
    bits |= unsigned{lit} << (7 - i);
  }
  return static_cast<uint8_t>(bits);
}

// Keeps room in the jump table for `steps` more steps.
void MakeRoom(DitherStream& s, int32_t steps) {
  if (s.used + steps <= JumpSteps) return;
  s.base = StateOf(s);
  s.used = 0;
}

// A cell a pixel: eight cells to a byte of the row, each of the eight states
// computed from the byte's base, so none waits on another; eight cells that
// are all lit whatever the numbers only move the base on. The decisions past
// the last cell fill the byte but lie past PixelsOf.
void DitherPixelCells(const BandCells& b, const uint8_t* tones, uint8_t* row, DitherStream& s) {
  uint32_t base = StateOf(s);
  int32_t k = 0;
  for (; k + 8 < b.shown; k += 8) {
    row[k >> 3] = DitherEight(tones + k, base);
    base = Jumped(Jumps[8], base);
  }
  if (b.shown > 0) {
    row[k >> 3] = DitherEight(tones + k, base);
    s = {base, b.shown - k};  // the state after the last cell
  }
}

// Any other cell: the sub-pixels' bits gathered per cell row, then appended
// to the band's rows. A cell of tone 133 or more is lit whole whatever the
// numbers, so its steps are jumped over at once.
void DitherCells(const BandCells& b, const uint8_t* tones, RowWriter* writers, DitherStream& s) {
  const int32_t w = b.width, h = b.height;
  const uint32_t whole = (1u << w) - 1;
  for (int32_t k = 0; k < b.shown; ++k) {
    MakeRoom(s, w * h);
    const uint8_t t = tones[k];
    if (t >= DitherAlwaysLitTone) {
      s.used += w * h;
      for (int j = 0; j < h; ++j) Append(writers[j], whole, w);
      continue;
    }
    const DitherRule rule = DitherRules[t];
    uint32_t pattern[MatrixSide];
    for (int j = 0; j < h; ++j) pattern[j] = 0;
    for (int32_t i = 0; i < w; ++i) {
      for (int32_t j = 0; j < h; ++j) {
        ++s.used;
        pattern[j] = (pattern[j] << 1) | uint32_t{DitherLit(rule, StateOf(s))};
      }
    }
    for (int j = 0; j < h; ++j) Append(writers[j], pattern[j], w);
  }
}

// One generator step per sub-pixel, columns outer and rows inner, as
// RandomBelow would be called: the order fixes which sub-pixel gets which
// number of the never-reseeded sequence.
void DrawDitherCells(const BandCells& b, const CellTones& cells) {
  const int32_t w = b.width, h = b.height;
  uint8_t rows[MatrixSide][RowBytes];
  RowWriter writers[MatrixSide];
  DitherStream s{Random.RandomState, 0};
  if (w == 1 && h == 1) {
    DitherPixelCells(b, cells.tones, rows[0], s);
  } else {
    for (int j = 0; j < h; ++j) writers[j] = StartRow(rows[j], w);
    DitherCells(b, cells.tones, writers, s);
    for (int j = 0; j < h; ++j) Finish(writers[j]);
  }
  for (int j = 0; j < h; ++j) LightPixelRow(b.y + j, rows[j], PixelsOf(b));
  // Cells past the screen's edge draw nothing but take their steps.
  const uint32_t hidden = static_cast<uint32_t>(b.count - b.shown) * static_cast<uint32_t>(w * h);
  Random.RandomState = Jumped(RandomJumpOf(hidden), StateOf(s));
}

bool CellSizeDrawable(int32_t side) { return side >= 1 && side <= MatrixSide; }

// The thresholds of the modes that compare each sub-pixel with one: SPARSE,
// NORMAL and the four halftone modes.
const ThresholdMatrix* ThresholdsOf(uint8_t mode) {
  switch (mode) {
    case Sparse: return &SparseThresholds;
    case Normal: return &NormalThresholds;
    case Halftone: return &Matrices.HalftoneMatrix;
    case OldHt: return &Matrices.OldHtMatrix;
    case RandomHt: return &Matrices.RandomHtMatrix;
    case Slanted: return &Matrices.SlantedMatrix;
    default: return nullptr;
  }
}

// NORMAL leaves the fill colour lit after a band with a light cell, also one
// past the screen's edge; it stays lit until the next band's clearing.
void LightFillIf(bool light) {
  if (light) SetFillStyle(SolidFill, Lit);
}

// Note: a mode number outside 0..7 draws no dots, but its cells are still
// walked, as every mode reads its tones.
void DrawPortableCells(const BandCells& b, uint8_t mode, const uint8_t* toneTable, uint8_t& edgeRef) {
  CellTones cells;
  if (const ThresholdMatrix* m = ThresholdsOf(mode)) {
    ReadShownTones(b, toneTable, cells);
    DrawThresholdCells(b, *m, cells);
    if (mode == Normal) {
      LightFillIf(std::any_of(cells.tones, cells.tones + b.shown,
                              [](uint8_t t) { return t >= LightTone; }) ||
                  HiddenCellLight(b, toneTable));
    }
  } else if (mode == Dither) {
    ReadShownTones(b, toneTable, cells);
    DrawDitherCells(b, cells);
  } else if (mode == Pictogram) {
    DrawPictogramCells(b, static_cast<uint32_t>(View.PicWidth), toneTable, edgeRef);
  }
}

// The same through the vector form; DITHER's larger cells keep the portable
// form, which steps through each cell's sub-pixels in the generator's order.
void DrawLaneCells(const BandCells& b, uint8_t mode, const uint8_t* toneTable, uint8_t& edgeRef) {
  if (const ThresholdMatrix* m = ThresholdsOf(mode)) {
    bool anyLight = false;
    DrawLaneThresholdCells(b, *m, toneTable, mode == Normal ? &anyLight : nullptr);
    if (mode == Normal) LightFillIf(anyLight || HiddenCellLight(b, toneTable));
  } else if (mode == Dither && b.width == 1 && b.height == 1 && LaneDitherRuns()) {
    DrawLaneDitherPixels(b, toneTable);
  } else if (mode == Pictogram) {
    DrawLanePictogramCells(b, static_cast<uint32_t>(View.PicWidth), toneTable, edgeRef);
  } else {
    DrawPortableCells(b, mode, toneTable, edgeRef);
  }
}

}  // namespace

// Note: EdgeRef starts at 0 here, at program start, and is never set back
// otherwise: the first PICTOGRAM cell of a redraw, or after a switch to
// PICTOGRAM while drawing, compares with whatever the last PICTOGRAM cell
// left, or with black.
void ResetBandRenderer() {
  Renderer = BandRendererState{};
  Patterns = CellPatternsState{};
  ResetBandVectors();
  ResetRenderPath();
}

void DrawBand() {
  const ViewState& v = View;
  BandRendererState& r = Renderer;

  // Note: a band or cell size far outside the screen wraps in the 16-bit
  // BandY, as the screen coordinate is 16-bit; the surface drops what falls
  // off screen.
  r.BandY = static_cast<int16_t>(int64_t{v.Band} * v.CellHeight);
  const int32_t row = int32_t{v.RowOffset} + v.Band;
  // Unsigned arithmetic: the 32-bit index wraps instead of overflowing.
  const uint32_t pixelIndex = static_cast<uint32_t>(v.PicWidth) * static_cast<uint32_t>(row) +
                              static_cast<uint32_t>(int32_t{v.ColOffset});
  Store.PixelIndex = pixelIndex;

  SetFillStyle(SolidFill, Black);
  const int64_t bandBottom = int64_t{r.BandY} + v.CellHeight - 1;
  Bar(0, r.BandY, ScreenWidth - 1,
      static_cast<int>(std::clamp<int64_t>(bandBottom, INT32_MIN, INT32_MAX)));

  // Note: rows above the picture (a negative row after scrolling up past the
  // top) are not held either, so such a band stays black like one below the
  // held rows.
  if (row >= v.RowsHeld || row < 0) return;
  // Note: the keys keep cells at 1..16 pixels a side; any other size (which
  // the 16 x 16 matrices could not serve and a zero width would never leave
  // the loop) gets the cleared strip only.
  if (!CellSizeDrawable(v.CellWidth) || !CellSizeDrawable(v.CellHeight)) return;

  // The cell loop steps CellX from -1 by CellWidth while it is below
  // RightLimit, one cell a step.
  // Note: the cells are counted in 32 bits. RefreshStatusLine keeps
  // RightLimit at 719 or less; only one above 32768 - CellWidth would make
  // the 16-bit CellX wrap, and there the band ends with the cell that passes
  // RightLimit instead of starting over at the left.
  BandCells b;
  b.y = r.BandY;
  b.width = v.CellWidth;
  b.height = v.CellHeight;
  b.index = pixelIndex;
  b.count = v.RightLimit < 0 ? 0 : (int32_t{v.RightLimit} + b.width) / b.width;
  b.shown = std::min(b.count, ScreenWidth / b.width);
  const uint8_t* tones = Tone.ToneTable;
  // The mode is read once per band: a mode key pressed while drawing takes
  // effect from the next band on.
  if (RenderPaths.Chosen == RenderPath::Portable) {
    DrawPortableCells(b, v.DisplayMode, tones, r.EdgeRef);
  } else {
    DrawLaneCells(b, v.DisplayMode, tones, r.EdgeRef);
  }

  // Every mode reads the tone of every cell; the last one's is kept.
  if (b.count > 0) {
    r.CellX = static_cast<int16_t>(int64_t{b.count} * b.width - 1);
    r.Tone = tones[ReadGray(pixelIndex + static_cast<uint32_t>(b.count - 1))];
  } else {
    r.CellX = -1;
  }
  Store.PixelIndex = pixelIndex + static_cast<uint32_t>(b.count);
}
