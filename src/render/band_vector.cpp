// The vector form of the band renderer. Per band: the tone table's fold and
// the thresholds of every pixel position are made again only when the tone
// table, the matrix or the cell size differ from what they were made from;
// the cells' values (grays, or tones where the table neither rises nor
// falls) are taken where they lie in the store, or read a page at a time,
// and handed to the SSE2, AVX2 or AVX-512 kernels, which write the band's
// rows straight into the page (through LightPixelRow where a viewport lies
// between).
#include "render/band_vector.h"

#include <algorithm>
#include <cstring>

#include "loading/picture_store.h"
#include "platform/graphics_surface.h"
#include "platform/reset_in_place.h"
#include "render/random_below.h"
#include "render/render_path.h"
#include "render/tone_fold.h"
#include "render/vector_kernels.h"

namespace {

// What the cells' values are: grays where the tone table rises, grays
// compared as 255 - gray where it falls, tones where it does neither (and
// for PICTOGRAM's marks, which are tones).
enum class ValueSpace : uint8_t { None, Grays, FallingGrays, Tones };

struct BandVectorState {
  uint8_t foldedTable[256]{};  // the tone table `fold` was made from
  ToneFold fold;
  uint32_t foldCount = 0;      // folds made so far; 0: none
  // What `thresholds` was made from.
  int32_t width = 0, height = 0;
  ValueSpace space = ValueSpace::None;
  uint32_t madeFromFold = 0;
  ThresholdMatrix matrix;
  LaneThresholds thresholds;
  uint8_t rows[MatrixSide]{};     // the rows compared, top first
  int rowCount = 0;
  int8_t drawnAs[MatrixSide]{};   // the compared row whose bits row j draws; -1: none lit
  uint8_t runs[MatrixSide]{};     // for a compared row j, the rows from j on that draw it
  StretchPlan plan;               // for `width`
};

BandVectorState Lanes;

// Every byte read, none branched on: the tables are the same nearly always,
// and this runs for every band.
bool SameTable(const uint8_t* a, const uint8_t* b) {
  uint64_t differ = 0;
  for (int i = 0; i < 256; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    differ |= x ^ y;
  }
  return differ == 0;
}

const ToneFold& FoldOf(BandVectorState& s, const uint8_t* toneTable) {
  if (s.foldCount == 0 || !SameTable(s.foldedTable, toneTable)) {
    std::memcpy(s.foldedTable, toneTable, sizeof s.foldedTable);
    s.fold = FoldToneTable(toneTable);
    ++s.foldCount;
  }
  return s.fold;
}

ValueSpace SpaceOf(ToneOrder order) {
  switch (order) {
    case ToneOrder::Rising: return ValueSpace::Grays;
    case ToneOrder::Falling: return ValueSpace::FallingGrays;
    case ToneOrder::Neither: break;
  }
  return ValueSpace::Tones;
}

// Entries up to the corner's last, in one block: a change outside the corner
// only costs making the thresholds again. A few are compared in place.
bool SameCorner(const ThresholdMatrix& a, const ThresholdMatrix& b, int32_t w, int32_t h) {
  const int entries = (w - 1) * MatrixSide + h;
  if (entries > 8) return std::memcmp(a.entries, b.entries, sizeof a.entries[0] * static_cast<size_t>(entries)) == 0;
  for (int e = 0; e < entries; ++e)
    if (a.entries[e] != b.entries[e]) return false;
  return true;
}

void MakeStretchPlan(StretchPlan& plan, int32_t w) {
  plan.width = w;
  auto cellOf = [w](int32_t x) { return x < w - 1 ? 0 : (x + 1) / w - 1; };
  for (int32_t c = 0; c < LaneChunks; ++c) {
    plan.base[c] = static_cast<uint16_t>(cellOf(16 * c));
    for (int p = 0; p < 16; ++p)
      plan.pick[c][p] = static_cast<uint8_t>(cellOf(16 * c + (p ^ 7)) - plan.base[c]);
  }
}

// Every position's threshold: the fold's least value for the entry of the
// pixel's sub-pixel; pixels left of the first cell are never lit.
void MakeThresholds(BandVectorState& s, const ThresholdMatrix& m, int32_t w, int32_t h,
                    const uint16_t* least) {
  LaneThresholds& t = s.thresholds;
  s.rowCount = 0;
  for (int j = 0; j < h; ++j) {
    std::memset(t.allow[j], 0, sizeof t.allow[j]);
    for (int32_t x = 0, i = 1 % w; x < LanePixels; ++x, i = i + 1 == w ? 0 : i + 1) {
      // i: the sub-pixel column of pixel x, (x + 1) mod w
      const uint16_t threshold = x < w - 1 ? NeverLit : least[FoldLevelOf(m.At(i, j))];
      t.biased[j][x ^ 7] = static_cast<uint8_t>(threshold ^ 0x80);
      if (threshold < NeverLit) t.allow[j][x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    const bool lights = std::any_of(std::begin(t.allow[j]), std::end(t.allow[j]),
                                    [](uint8_t bits) { return bits != 0; });
    // The pixels left of the first cell lie in the first 64.
    t.allLitFrom64[j] = std::all_of(std::begin(t.allow[j]) + 8, std::end(t.allow[j]),
                                    [](uint8_t bits) { return bits == 0xFF; });
    // The row above is drawn with the bits of `above`, which row j may share.
    const int above = j > 0 ? s.drawnAs[j - 1] : -1;
    const bool sameAsAbove = above >= 0 &&
                             std::memcmp(t.biased[j], t.biased[above], LanePixels) == 0 &&
                             std::memcmp(t.allow[j], t.allow[above], sizeof t.allow[j]) == 0;
    if (!lights) {
      s.drawnAs[j] = -1;
    } else if (sameAsAbove) {
      s.drawnAs[j] = static_cast<int8_t>(above);
      ++s.runs[above];
    } else {
      s.drawnAs[j] = static_cast<int8_t>(j);
      s.runs[j] = 1;
      s.rows[s.rowCount++] = static_cast<uint8_t>(j);
    }
  }
  s.width = w;
  s.height = h;
  s.matrix = m;
  if (s.plan.width != w) MakeStretchPlan(s.plan, w);
}

void PrepareThresholds(BandVectorState& s, const ThresholdMatrix& m, int32_t w, int32_t h,
                       ValueSpace space) {
  const bool sameFold = space == ValueSpace::Tones || s.madeFromFold == s.foldCount;
  if (s.width == w && s.height == h && s.space == space && sameFold && SameCorner(s.matrix, m, w, h))
    return;
  // Tones are compared with the levels themselves: the fold of a table that
  // maps every tone to itself.
  ToneFold tones;
  for (int level = 0; level < FoldLevels; ++level) tones.least[level] = static_cast<uint16_t>(level);
  MakeThresholds(s, m, w, h, space == ValueSpace::Tones ? tones.least : s.fold.least);
  s.space = space;
  s.madeFromFold = s.foldCount;
}

void LookUpTones(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t* tones) {
#if defined(__x86_64__)
  switch (RenderPaths.Chosen) {
    case RenderPath::Avx512: LookUpTonesAvx512(grays, count, toneTable, tones); return;
    case RenderPath::Avx2: LookUpTonesAvx2(grays, count, toneTable, tones); return;
    default: break;
  }
#endif
  LookUpEachTone(grays, count, toneTable, tones);
}

// The grays of count pixels from index on, readable to ValueReach past
// them: where they lie in the store, when the pages they and the reach take
// are held and lie one after another; else copied into `copy` (ValueBytes
// long), zeros after them.
const uint8_t* GraysOf(uint32_t index, int32_t count, uint8_t* copy) {
  const uint64_t end = uint64_t{index} + static_cast<uint64_t>(count) + ValueReach;
  if (end <= uint64_t{UINT32_MAX} && static_cast<int64_t>(end >> 8) <= Store.LastPage) {
    const uint32_t first = index >> 8, last = static_cast<uint32_t>(end >> 8);
    bool together = true;
    for (uint32_t page = first; page <= last && together; ++page)
      together = Store.PageTable[page] != nullptr &&
                 (page == first || Store.PageTable[page] == Store.PageTable[page - 1] + PageSize);
    if (together) return Store.PageTable[first] + (index & 255);
  }
  ReadGrays(index, count, copy);
  std::memset(copy + count, 0, ValueReach);
  return copy;
}

// The tones of count pixels from index on into values (ValueBytes long),
// ValueReach zeros after them.
void ReadToneValues(uint32_t index, int32_t count, const uint8_t* toneTable, uint8_t* values) {
  alignas(64) uint8_t copy[ValueBytes];
  LookUpTones(GraysOf(index, count, copy), count, toneTable, values);
  std::memset(values + count, 0, ValueReach);
}

uint8_t BiasOf(ValueSpace space) { return space == ValueSpace::FallingGrays ? 0x7F : 0x80; }

// The rows of the band from the shown cells' values. True when a row of
// pixels drawn has a lit pixel; with everyRow, every row with a lit
// sub-pixel is worked out, on the screen or not.
bool LightByLanes(const BandCells& b, const ThresholdMatrix& m, ValueSpace space,
                  const uint8_t* values, bool everyRow = false) {
  BandVectorState& s = Lanes;
  if (b.shown == 0) return false;
  PrepareThresholds(s, m, b.width, b.height, space);
  // Rows go straight into the page where drawing lands on the screen as it
  // is; else into cleared rows of their own, lit through LightPixelRow.
  // Note: the band's strip has just been cleared (DrawBand's Bar), so the
  // kernels write the lit bits instead of ORing them: ORing would read back
  // what the clearing has only just written, and wait for it.
  uint8_t own[MatrixSide][RowBytes];
  uint8_t* rowOf[MatrixSide];  // where band row j's bits go
  const bool direct = DirectPageRows(b.y, b.height, rowOf);
  // A compared row none of whose rows lies on the screen is still worked
  // out when asked for.
  bool unseen = false;
  for (int r = 0; direct && everyRow && r < s.rowCount; ++r) {
    const int j = s.rows[r];
    unseen = unseen || std::all_of(rowOf + j, rowOf + j + s.runs[j], [](uint8_t* row) { return row == nullptr; });
  }
  const bool ownRows = !direct || unseen;
  for (int j = 0; j < b.height; ++j) {
    if (ownRows) {
      std::memset(own[j], 0, sizeof own[j]);
      rowOf[j] = own[j];
    }
    if (s.drawnAs[j] < 0) rowOf[j] = nullptr;
  }
  LaneBand band;
  band.values = values;
  band.bias = BiasOf(space);
  band.pixels = PixelsOf(b);
  band.rowCount = s.rowCount;
  band.rows = s.rows;
  band.runs = s.runs;
  band.rowOf = rowOf;
  band.wantLit = everyRow;
  bool lit = false;
#if defined(__x86_64__)
  switch (RenderPaths.Chosen) {
    case RenderPath::Avx512: lit = LightRowsAvx512(band, s.plan, s.thresholds); break;
    case RenderPath::Avx2: lit = LightRowsAvx2(band, s.plan, s.thresholds); break;
    default: lit = LightRowsSse2(band, s.plan, s.thresholds); break;
  }
#endif
  if (ownRows)
    for (int j = 0; j < b.height; ++j)
      if (rowOf[j] != nullptr) LightPixelRow(b.y + j, rowOf[j], band.pixels);
  return lit;
}

}  // namespace

void ResetBandVectors() { ResetInPlace(Lanes); }

void DrawLaneThresholdCells(const BandCells& b, const ThresholdMatrix& m, const uint8_t* toneTable,
                            bool* anyLight) {
  const ValueSpace space = SpaceOf(FoldOf(Lanes, toneTable).order);
  alignas(64) uint8_t values[ValueBytes];
  const uint8_t* from = values;
  if (space == ValueSpace::Tones) {
    ReadToneValues(b.index, b.shown, toneTable, values);
  } else {
    from = GraysOf(b.index, b.shown, values);
  }
  // NORMAL lights every sub-pixel of a light cell, so a lit bit anywhere
  // tells of a light cell.
  const bool lit = LightByLanes(b, m, space, from, anyLight != nullptr);
  if (anyLight != nullptr) *anyLight = lit;
}

void DrawLanePictogramCells(const BandCells& b, uint32_t rowLength, const uint8_t* toneTable,
                            uint8_t& edgeRef) {
  // The tones of the row below, each marked against the one before it.
  alignas(64) uint8_t marks[ValueBytes];
#if defined(__x86_64__)
  alignas(64) uint8_t copy[ValueBytes];
  const uint8_t* grays = GraysOf(b.index + rowLength, b.shown, copy);
  if (RenderPaths.Chosen == RenderPath::Avx512) {
    MarkEdgesAvx512(grays, b.shown, toneTable, edgeRef, marks);
  } else if (RenderPaths.Chosen == RenderPath::Avx2) {
    MarkEdgesAvx2(grays, b.shown, toneTable, edgeRef, marks);
  } else {
    alignas(64) uint8_t below[ValueBytes];
    LookUpTones(grays, b.shown, toneTable, below);
    std::memset(below + b.shown, 0, ValueReach);
    MarkEdgesSse2(below, b.shown, edgeRef, marks);
  }
#endif
  std::memset(marks + b.shown, 0, ValueReach);
  LightByLanes(b, SparseThresholds, ValueSpace::Tones, marks);
  if (b.count > 0) {
    const uint32_t last = b.index + static_cast<uint32_t>(b.count - 1) + rowLength;
    edgeRef = toneTable[ReadGray(last)];
  }
}

// Note: with SSE2 alone the division of four sub-pixels at a time is no
// quicker than the portable form's multiply per sub-pixel, which it keeps.
bool LaneDitherRuns() {
  return RenderPaths.Chosen == RenderPath::Avx2 || RenderPaths.Chosen == RenderPath::Avx512;
}

void DrawLaneDitherPixels(const BandCells& b, const uint8_t* toneTable) {
  const uint32_t start = Random.RandomState;
  alignas(64) uint8_t tones[ValueBytes];
  ReadToneValues(b.index, b.shown, toneTable, tones);
  uint8_t row[RowBytes];
#if defined(__x86_64__)
  DitherPixelsAvx2(tones, b.shown, start, row);
#endif
  if (b.shown > 0) LightPixelRow(b.y, row, PixelsOf(b));
  // Cells past the screen's edge draw nothing but take their steps.
  Random.RandomState = Jumped(RandomJumpOf(static_cast<uint32_t>(b.count)), start);
}
