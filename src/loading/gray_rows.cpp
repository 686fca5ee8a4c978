// The row sink of the other formats: gray rows from a reader, reduced by
// block averages where the picture was too large for the store, written into
// the store's pages, drawn into the live preview on page 0, marked on the
// progress bar by the bytes read, with the keyboard looked at once per
// store row.
#include "loading/gray_rows.h"

#include <algorithm>
#include <cstring>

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

// Store row y from its grays (PicWidth of them): stored and shown when it is
// held, then the progress mark and the keyboard, held or not.
void PlaceStoreRow(GrayRowsState& g, uint32_t y, const uint8_t* grays, bool again) {
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  if (y < StorableRows()) {
    WriteGrayRun(y * width, grays, width);
    DrawPreviewRow(static_cast<int32_t>(y), grays, width, again);
  }
  MarkBytesRead(g);
  // Note: after ESC nothing more is stored or shown, so the readers stop
  // decoding at once (the GIF decoder goes on to its next clear code).
  if (EscPressedWhileLoading()) g.Stopped = true;
}

// The block row summed so far, averaged (the mean rounded down, as reduce
// takes it) and stored as store row y.
// Note: blocks start at the picture's first row and column (reduce starts
// its blocks at column 1), and the blocks at the right and bottom edges
// average the pixels they have, so every pixel of the file counts.
void StoreBlockRow(GrayRowsState& g, uint32_t y) {
  const uint32_t k = g.Factor;
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  for (uint32_t x = 0; x < width; ++x) {
    const uint32_t columns = std::min(k, g.SourceWidth - x * k);
    g.Row[x] = static_cast<uint8_t>(g.Sums[x] / (uint64_t{columns} * g.BlockRows));
  }
  std::fill(g.Sums.begin(), g.Sums.end(), uint64_t{0});
  g.BlockRows = 0;
  PlaceStoreRow(g, y, g.Row.data(), g.Pass > 0);
}

}  // namespace

void ResetGrayRows() {
  GrayRows = GrayRowsState{};
}

void StartGrayRows(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t factor) {
  GrayRowsState& g = GrayRows;
  g = GrayRowsState{};
  g.SourceWidth = sourceWidth;
  g.SourceHeight = sourceHeight;
  g.Factor = std::max(factor, 1u);
  const uint32_t width = static_cast<uint32_t>(std::max(View.PicWidth, 0));
  g.Row.assign(width, 0);
  if (g.Factor > 1) g.Sums.assign(width, 0);
}

bool PutGrayRow(const uint8_t* grays) {
  GrayRowsState& g = GrayRows;
  if (g.Stopped || g.SourceRow >= g.SourceHeight) return !g.Stopped;
  const uint32_t k = g.Factor;
  const uint32_t row = g.SourceRow++;
  if (k == 1) {
    PlaceStoreRow(g, row, grays, g.Pass > 0);
    return !g.Stopped;
  }
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  for (uint32_t x = 0, from = 0; x < width; ++x) {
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
  const uint32_t storeRow = y / k;
  if (storeRow < StorableRows()) {
    // Sums and counts for the rows that can be stored, taken at the first
    // scattered row (the store bounds them: at most its pages' bytes).
    const size_t pixels = size_t{StorableRows()} * width;
    if (g.Counts.size() != pixels) {
      g.Sums.assign(pixels, 0);
      g.Counts.assign(pixels, 0);
    }
    uint64_t* const sums = g.Sums.data() + size_t{storeRow} * width;
    uint32_t* const counts = g.Counts.data() + size_t{storeRow} * width;
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t x = (x0 + i * xStep) / k;
      if (x >= width) break;
      sums[x] += grays[i];
      counts[x] += 1;
    }
    // Note: until every pixel of a block has come, the store holds the mean
    // of those that have (black where none has), so the preview grows pass
    // by pass; once all have come it is the block's mean, as a picture that
    // is not interlaced gives.
    for (uint32_t x = 0; x < width; ++x) g.Row[x] = counts[x] == 0 ? 0 : static_cast<uint8_t>(sums[x] / counts[x]);
  }
  PlaceStoreRow(g, storeRow, g.Row.data(), true);
  return !g.Stopped;
}

void RgbToGray(const uint8_t* rgb, uint32_t count, uint32_t bytesPerPixel, uint8_t* grays) {
  for (uint32_t i = 0; i < count; ++i, rgb += bytesPerPixel) grays[i] = GrayOf(rgb[0], rgb[1], rgb[2]);
}
