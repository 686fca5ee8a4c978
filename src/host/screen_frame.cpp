// The monitor's picture, composed from the latched cells or the shown page.
#include "host/screen_frame.h"

#include <algorithm>
#include <cstring>


// Note: the PC's blinking hardware cursor is not shown; the viewer marks its
// choices with attributes, and a cursor left wherever the last text ended
// would only be noise.
void ComposeTextFrame(const ShownScreen& shown, ScreenFrame& frame) {
  for (int row = 0; row < TextRows; ++row) {
    for (int col = 0; col < TextColumns; ++col) {
      const uint8_t attr = shown.attrs[row][col];
      const uint8_t fg = attr & 15;
      const uint8_t bg = (attr >> 4) & 7;
      const CellGlyph& glyph = GlyphForByte(shown.chars[row][col]);
      for (int y = 0; y < CellHeightPx; ++y) {
        uint8_t* out = &frame.colours[row * CellHeightPx + y][col * CellWidthPx];
        const uint16_t mask = glyph.rows[y];
        for (int x = 0; x < CellWidthPx; ++x) out[x] = (mask >> (CellWidthPx - 1 - x)) & 1 ? fg : bg;
      }
    }
  }
}

void ComposePageFrame(const ShownScreen& shown, ScreenFrame& frame) {
  for (int y = 0; y < FramePageTop; ++y) std::memset(frame.colours[y], FrameDark, FrameWidth);
  for (int y = FramePageTop + ScreenHeight; y < FrameHeight; ++y) std::memset(frame.colours[y], FrameDark, FrameWidth);
  // Each page byte becomes its eight frame pixels at once, from a table of
  // the 256 bytes, so the busy dots of a halftone cost no branches.
  static const auto Expanded = [] {
    struct Table {
      uint64_t pixels[256];
    } table{};
    for (int b = 0; b < 256; ++b) {
      uint8_t eight[8];
      for (int i = 0; i < 8; ++i) eight[i] = (b >> (7 - i)) & 1 ? FrameLit : FrameDark;
      std::memcpy(&table.pixels[b], eight, 8);
    }
    return table;
  }();
  for (int row = 0; row < ScreenHeight; ++row) {
    uint8_t* out = frame.colours[FramePageTop + row];
    const uint8_t* bits = shown.page[row];
    for (int i = 0; i < PageRowBytes; ++i) std::memcpy(out + 8 * i, &Expanded.pixels[bits[i]], 8);
  }
}

void ComposeShownFrame(const ShownScreen& shown, ScreenFrame& frame) {
  if (shown.graphics) {
    ComposePageFrame(shown, frame);
  } else {
    ComposeTextFrame(shown, frame);
  }
}

bool FrameRowsChanged(const ShownScreen& shown, uint32_t since, int& first, int& last) {
  first = FrameHeight;
  last = -1;
  if (shown.graphics) {
    for (int row = 0; row < ScreenHeight; ++row) {
      if (shown.pageRowVersion[row] <= since) continue;
      first = std::min(first, FramePageTop + row);
      last = FramePageTop + row;
    }
  } else {
    for (int row = 0; row < TextRows; ++row) {
      if (shown.textRowVersion[row] <= since) continue;
      first = std::min(first, row * CellHeightPx);
      last = row * CellHeightPx + CellHeightPx - 1;
    }
  }
  return last >= 0;
}

void PaletteWords(const FramePalette& palette, const PixelLayout& layout, uint32_t words[16]) {
  for (int c = 0; c < 16; ++c) {
    const Rgb& rgb = palette.colours[c];
    words[c] = uint32_t{rgb.r} << layout.redShift | uint32_t{rgb.g} << layout.greenShift |
               uint32_t{rgb.b} << layout.blueShift | layout.alphaMask;
  }
}

FramePalette PaletteFor(Phosphor phosphor) {
  FramePalette palette;
  for (int c = 0; c < 16; ++c) palette.colours[c] = PhosphorColour(phosphor, TextColourLevel(static_cast<uint8_t>(c)));
  return palette;
}
