// Reduce and mirror: the R and F commands of the viewer rewrite the picture in
// the store in place, row by row over the rows held, with a progress mark and
// an ESC check after every row. Reduce halves the picture by averaging 2 x 2
// blocks; mirror reverses columns 1 to W - 1 of every row.
#include "tools/reduce_mirror.h"

#include <cstdint>

#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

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
// A stand-in reuses the value already read, so each source pixel is still
// read once.
void ReduceRowPair(int32_t y, int32_t width, int32_t rowsHeld, uint32_t& out) {
  const int32_t halfWidth = width / 2;
  const bool lowerHeld = y + 1 < rowsHeld;
  const uint32_t upperRow = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
  const uint32_t lowerRow = upperRow + static_cast<uint32_t>(width);
  for (int32_t x = 0; x < halfWidth; ++x) {
    const uint32_t left = static_cast<uint32_t>(2 * x + 1);
    const bool rightHeld = 2 * x + 2 < width;
    const uint16_t upperLeft = ReadGray(upperRow + left);
    const uint16_t upperRight = rightHeld ? ReadGray(upperRow + left + 1) : upperLeft;
    uint16_t lowerLeft = upperLeft;
    uint16_t lowerRight = upperRight;
    if (lowerHeld) {
      lowerLeft = ReadGray(lowerRow + left);
      lowerRight = rightHeld ? ReadGray(lowerRow + left + 1) : lowerLeft;
    }
    const uint16_t sum = static_cast<uint16_t>(upperLeft + upperRight + lowerLeft + lowerRight);
    // Every result byte lies before all source pixels still to be read, so
    // writing in increasing order never spoils a pixel before its last use.
    WriteGray(out, static_cast<uint8_t>(sum >> 2));
    ++out;
  }
}

void MirrorRow(int32_t y, int32_t width) {
  const uint32_t row = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
  for (int32_t x = 1; x <= width / 2; ++x) {
    const uint32_t leftIndex = row + static_cast<uint32_t>(x);
    const uint32_t rightIndex = row + static_cast<uint32_t>(width - x);
    const uint8_t leftGray = ReadGray(leftIndex);
    WriteGray(leftIndex, ReadGray(rightIndex));
    WriteGray(rightIndex, leftGray);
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
