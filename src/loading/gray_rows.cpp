// The row sink of the other formats: gray rows from a reader, reduced by
// block averages where the picture was too large for the store, turned
// upright where the file's orientation says so, written into the store's
// pages, drawn into the live preview on page 0, marked on the progress bar
// by the bytes read, with the keyboard looked at once per reduced row.
#include "loading/gray_rows.h"

#include <algorithm>
#include <cstring>

#include "loading/decode_bounds.h"
#include "loading/exif_orientation.h"
#include "loading/loading_screen.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "shell/view_state.h"

GrayRowsState GrayRows;

namespace {

// Rows of the store this picture can have written: those held, of the
// picture's own.
uint32_t StorableRows() {
  const int32_t rows = std::min(View.RowsHeld, View.PicHeight);
  return rows > 0 ? static_cast<uint32_t>(rows) : 0;
}

// The progress bar's mark at the bytes read, both numbers brought into 31
// bits together.
void MarkBytesRead(const GrayRowsState& g) {
  uint64_t done = g.BytesRead, total = OtherPicture.FileBytes;
  while (total > 0x7FFFFFFF) {
    done >>= 1;
    total >>= 1;
  }
  MarkProgress(static_cast<int32_t>(std::min(done, total)), static_cast<int32_t>(total));
}

// The progress mark and the look at the keyboard that follow every reduced
// row, held or not.
void AfterRow(GrayRowsState& g) {
  MarkBytesRead(g);
  // Note: after ESC nothing more is stored or shown, so the readers stop
  // decoding at once (the GIF decoder goes on to its next clear code).
  if (LookForEsc()) g.Stopped = true;
}

// Store row y from its grays (PicWidth of them): stored and shown when it is
// held.
void StoreRow(uint32_t y, const uint8_t* grays, bool again) {
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  if (y < StorableRows()) {
    WriteGrayRun(y * width, grays, width);
    DrawPreviewRow(static_cast<int32_t>(y), grays, width, again);
  }
}

// Store column x from its grays, top first (PicHeight of them): the pixels
// of the rows held stored and shown.
// Note: a quarter-turned picture stopped early (ESC, a file cut short) has
// every store row partly filled. RowsHeld stays the upright picture's, and
// the columns that never came stay black, as the rows that never came do
// for a picture as stored: the user sees what arrived where it belongs and
// can scroll over the whole picture, rather than a store cut to no rows.
void StoreColumn(uint32_t x, const uint8_t* grays, bool again) {
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  const uint32_t rows = std::min(StorableRows(), static_cast<uint32_t>(std::max(View.PicHeight, 0)));
  for (uint32_t y = 0; y < rows; ++y) WriteGray(y * width + x, grays[y]);
  DrawPreviewColumn(static_cast<int32_t>(x), grays, rows, again);
}

// Reduced row r (RowWidth grays, as the file has it) where it belongs in the
// store: the row or column its first pixel turns to, the grays reversed
// where its last pixel comes first there.
void PlaceReducedRow(GrayRowsState& g, uint32_t r, const uint8_t* grays, bool again) {
  const uint8_t o = g.Orientation;
  if (o == OrientationNormal) {
    StoreRow(r, grays, again);
    AfterRow(g);
    return;
  }
  uint32_t x = 0, y = 0;
  UprightPoint(o, g.RowWidth, g.RowCount, 0, r, x, y);
  const bool transposes = OrientationTransposes(o);
  const uint8_t* line = grays;
  if ((transposes ? y : x) != 0) {
    std::reverse_copy(grays, grays + g.RowWidth, g.Line.begin());
    line = g.Line.data();
  }
  if (transposes) {
    StoreColumn(x, line, again);
  } else {
    StoreRow(y, line, again);
  }
  AfterRow(g);
}

// The block row summed so far, averaged (the mean rounded down, as reduce
// takes it) and placed as reduced row r.
// Note: blocks start at the picture's first row and column as the file
// stores them (reduce starts its blocks at column 1), and the blocks at the
// right and bottom edges average the pixels they have, so every pixel of
// the file counts.
void StoreBlockRow(GrayRowsState& g, uint32_t r) {
  const uint32_t k = g.Factor;
  for (uint32_t x = 0; x < g.RowWidth; ++x) {
    const uint32_t columns = std::min(k, g.SourceWidth - x * k);
    g.Row[x] = static_cast<uint8_t>(g.Sums[x] / (uint64_t{columns} * g.BlockRows));
  }
  std::fill(g.Sums.begin(), g.Sums.end(), uint64_t{0});
  g.BlockRows = 0;
  PlaceReducedRow(g, r, g.Row.data(), g.Pass > 0);
}

}  // namespace

void ResetGrayRows() {
  GrayRows = GrayRowsState{};
}

void UprightPoint(uint8_t orientation, uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint32_t& toX,
                  uint32_t& toY) {
  const uint32_t left = width - 1 - x, up = height - 1 - y;
  switch (orientation) {
    case 2: toX = left, toY = y; return;
    case 3: toX = left, toY = up; return;
    case 4: toX = x, toY = up; return;
    case 5: toX = y, toY = x; return;
    case 6: toX = up, toY = x; return;
    case 7: toX = up, toY = left; return;
    case 8: toX = y, toY = left; return;
    default: toX = x, toY = y; return;
  }
}

void StartGrayRows(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t factor, uint8_t orientation) {
  GrayRowsState& g = GrayRows;
  g = GrayRowsState{};
  g.SourceWidth = sourceWidth;
  g.SourceHeight = sourceHeight;
  g.Factor = std::max(factor, 1u);
  g.Orientation = orientation >= 1 && orientation <= 8 ? orientation : OrientationNormal;
  g.RowWidth = ReducedSide(sourceWidth, g.Factor);
  g.RowCount = ReducedSide(sourceHeight, g.Factor);
  g.Row.assign(g.RowWidth, 0);
  if (g.Orientation != OrientationNormal) g.Line.assign(g.RowWidth, 0);
  if (g.Factor > 1) g.Sums.assign(g.RowWidth, 0);
}

bool PutGrayRow(const uint8_t* grays) {
  GrayRowsState& g = GrayRows;
  if (g.Stopped || g.SourceRow >= g.SourceHeight) return !g.Stopped;
  const uint32_t k = g.Factor;
  const uint32_t row = g.SourceRow++;
  if (k == 1) {
    PlaceReducedRow(g, row, grays, g.Pass > 0);
    return !g.Stopped;
  }
  for (uint32_t x = 0, from = 0; x < g.RowWidth; ++x) {
    const uint32_t to = std::min(from + k, g.SourceWidth);
    uint64_t sum = 0;
    for (; from < to; ++from) sum += grays[from];
    g.Sums[x] += sum;
  }
  g.BlockRows += 1;
  if (g.BlockRows == k || g.SourceRow == g.SourceHeight) StoreBlockRow(g, row / k);
  return !g.Stopped;
}

bool PutBlackRow() {
  GrayRowsState& g = GrayRows;
  if (g.Black.size() < g.SourceWidth) g.Black.assign(g.SourceWidth, 0);
  return PutGrayRow(g.Black.data());
}

void FinishGrayRows() {
  GrayRowsState& g = GrayRows;
  // Note: a picture cut short inside a block of rows shows the block as the
  // mean of the rows that came, so nothing decoded is dropped.
  if (!g.Stopped && g.BlockRows > 0) StoreBlockRow(g, (g.SourceRow - 1) / g.Factor);
}

void StartGrayPass() {
  GrayRowsState& g = GrayRows;
  g.Pass += 1;
  g.SourceRow = 0;
  g.BlockRows = 0;
  std::fill(g.Sums.begin(), g.Sums.end(), uint64_t{0});
}

bool PutScatteredRow(uint32_t y, uint32_t x0, uint32_t xStep, const uint8_t* grays, uint32_t count) {
  GrayRowsState& g = GrayRows;
  if (g.Stopped) return false;
  const uint32_t k = g.Factor;
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  const uint32_t storable = StorableRows();
  const uint32_t r = y / k;
  // Sums and counts for the store pixels that can be stored, taken at the
  // first scattered row (the store bounds them: at most its pages' bytes).
  const size_t pixels = size_t{storable} * width;
  if (pixels > 0 && g.Counts.size() != pixels) {
    g.Sums.assign(pixels, 0);
    g.Counts.assign(pixels, 0);
  }
  // Where reduced pixel x of row r is summed; false where it is not stored.
  auto at = [&](uint32_t x, size_t& index) {
    uint32_t toX = x, toY = r;
    if (g.Orientation != OrientationNormal) UprightPoint(g.Orientation, g.RowWidth, g.RowCount, x, r, toX, toY);
    index = size_t{toY} * width + toX;
    return toY < storable;
  };
  size_t index = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t x = (x0 + i * xStep) / k;
    if (x >= g.RowWidth) break;
    if (!at(x, index)) continue;
    g.Sums[index] += grays[i];
    g.Counts[index] += 1;
  }
  // Note: until every pixel of a block has come, the store holds the mean
  // of those that have (black where none has), so the preview grows pass
  // by pass; once all have come it is the block's mean, as a picture that
  // is not interlaced gives.
  for (uint32_t x = 0; x < g.RowWidth; ++x) {
    g.Row[x] = at(x, index) && g.Counts[index] != 0 ? static_cast<uint8_t>(g.Sums[index] / g.Counts[index]) : 0;
  }
  PlaceReducedRow(g, r, g.Row.data(), true);
  return !g.Stopped;
}

void RgbToGray(const uint8_t* rgb, uint32_t count, uint32_t bytesPerPixel, uint8_t* grays) {
  for (uint32_t i = 0; i < count; ++i, rgb += bytesPerPixel) grays[i] = GrayOf(rgb[0], rgb[1], rgb[2]);
}
