// Reduce and mirror: the R and F commands of the viewer rewrite the picture in
// the store in place, row by row over the rows held, with a progress mark and
// an ESC check after every row. Reduce halves the picture by averaging 2 x 2
// blocks; mirror reverses columns 1 to W - 1 of every row.
#include "tools/reduce_mirror.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"
#include "tools/store_runs.h"

namespace {

// One byte is taken if a key waits; only ESC breaks the work off, any other
// key is dropped.
bool EscapeTyped() {
  if (!KeyWaiting()) return false;
  return GetKey() == KeyEsc;
}

// Result row of source rows y and y + 1 (y odd): W2 result bytes written from
// `out` on. Each result pixel averages the block whose top-left pixel is
// column 2X + 1 of row y.
// Note: two pixels a block may need lie outside the held picture, and the
// row's or picture's own last pixels stand in for them, so the picture keeps
// its look at the right and bottom edge and no read leaves the held rows:
// - for an even W the last block's right column W does not exist (the plain
//   row-major index would be column 0 of the next row); column W - 1 of the
//   same row stands in, i.e. that block averages its left column twice;
// - for an even RowsHeld the last result row needs row RowsHeld, which was
//   never loaded (its last pixel may even lie past the store); row
//   RowsHeld - 1 stands in, i.e. that row's blocks average their top row twice.
// The row goes in stretches of up to 128 results: the stretch's source pixels
// are read, then its results written.
void ReduceRowPair(int32_t y, int32_t width, int32_t rowsHeld, uint32_t& out) {
  constexpr int32_t Stretch = 128;
  const int32_t halfWidth = width / 2;
  const bool lowerHeld = y + 1 < rowsHeld;
  const uint32_t upperRow = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
  const uint32_t lowerRow = upperRow + static_cast<uint32_t>(width);
  uint8_t upper[2 * Stretch], lower[2 * Stretch], result[Stretch];
  for (int32_t x0 = 0; x0 < halfWidth; x0 += Stretch) {
    const int32_t n = std::min(Stretch, halfWidth - x0);
    // Columns 2 x0 + 1 to 2 (x0 + n), the last perhaps the missing column W.
    const uint32_t from = static_cast<uint32_t>(2 * x0 + 1);
    const uint32_t sourceCount = static_cast<uint32_t>(2 * n);
    ReadGrayRun(Store, upperRow + from, upper, sourceCount);
    if (lowerHeld) {
      ReadGrayRun(Store, lowerRow + from, lower, sourceCount);
    } else {
      std::memcpy(lower, upper, sourceCount);
    }
    if (x0 + n == halfWidth && 2 * halfWidth == width) {
      upper[2 * n - 1] = upper[2 * n - 2];
      lower[2 * n - 1] = lower[2 * n - 2];
    }
    for (int32_t k = 0; k < n; ++k) {
      const uint16_t sum = static_cast<uint16_t>(upper[2 * k] + upper[2 * k + 1] + lower[2 * k] +
                                                 lower[2 * k + 1]);
      result[k] = static_cast<uint8_t>(sum >> 2);
    }
    // Every result byte lies before all source pixels still to be read, so
    // writing after the reads of its stretch never spoils a pixel before its
    // last use.
    WriteGrayRun(Store, out, result, static_cast<uint32_t>(n));
    out += static_cast<uint32_t>(n);
  }
}

// The n grays of from in reverse order into to, eight at a time as one
// byte-swapped word (a byte-by-byte reversal cost as much as the rest of the
// mirror together).
void Reversed(const uint8_t* from, uint8_t* to, int32_t n) {
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    uint64_t word;
    std::memcpy(&word, from + n - k - 8, sizeof word);
    word = __builtin_bswap64(word);
    std::memcpy(to + k, &word, sizeof word);
  }
  for (; k < n; ++k) to[k] = from[n - 1 - k];
}

// Columns x and W - x trade places for x = 1 .. W / 2, in stretches of up to
// 256 pairs read from both ends and written back reversed.
void MirrorRow(int32_t y, int32_t width) {
  constexpr int32_t Stretch = 256;
  const uint32_t row = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
  const int32_t pairs = width / 2;
  uint8_t leftGrays[Stretch], rightGrays[Stretch], newLeft[Stretch], newRight[Stretch];
  for (int32_t x0 = 1; x0 <= pairs; x0 += Stretch) {
    const int32_t n = std::min(Stretch, pairs - x0 + 1);
    const uint32_t count = static_cast<uint32_t>(n);
    // Left columns x0 .. x0 + n - 1; their partners W - x0 - n + 1 .. W - x0.
    const uint32_t leftFrom = row + static_cast<uint32_t>(x0);
    const uint32_t rightFrom = row + static_cast<uint32_t>(width - x0 - n + 1);
    ReadGrayRun(Store, leftFrom, leftGrays, count);
    ReadGrayRun(Store, rightFrom, rightGrays, count);
    Reversed(rightGrays, newLeft, n);
    Reversed(leftGrays, newRight, n);
    // For an even W the middle column is its own partner and gets its own
    // gray back either way.
    WriteGrayRun(Store, leftFrom, newLeft, count);
    WriteGrayRun(Store, rightFrom, newRight, count);
  }
}

}  // namespace

bool ReducePicture() {
  View.ColOffset = 0;
  View.RowOffset = 0;
  StartProgressBar("Reducing to 50% x 50%:");
  const int32_t width = View.PicWidth;
  const int32_t rowsHeld = View.RowsHeld;
  uint32_t out = 0;  // PixelIndex of the next result byte: Y * W2 + X
  for (int32_t y = 0; y < rowsHeld; ++y) {
    if (y % 2 == 1) ReduceRowPair(y, width, rowsHeld, out);
    MarkProgress(y, rowsHeld);
    if (EscapeTyped()) return false;
  }
  // Division truncates toward zero, so RowsHeld -1 becomes 0.
  View.PicWidth /= 2;
  View.PicHeight /= 2;
  View.RowsHeld /= 2;
  BuildToneTable();
  return true;
}

bool MirrorPicture() {
  StartProgressBar("Horizontal Flip:");
  const int32_t width = View.PicWidth;
  const int32_t rowsHeld = View.RowsHeld;
  for (int32_t y = 0; y < rowsHeld; ++y) {
    MirrorRow(y, width);
    MarkProgress(y, rowsHeld);
    if (EscapeTyped()) return false;
  }
  BuildToneTable();
  return true;
}
