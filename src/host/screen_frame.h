// What the monitor shows, as the PC colour (0..15) of every pixel: the text
// screen as 80 x 25 cells of 9 x 14 pixels, or the shown graphics page
// standing in the same 720 x 350 frame with one black row above and below.
// The window, the terminal and the PNG export all start from this frame and
// colour it with the phosphor.
#pragma once

#include <cstdint>

#include "host/cell_glyphs.h"
#include "host/phosphor.h"
#include "host/shown_screen.h"
#include "platform/platform.h"

constexpr int FrameWidth = TextColumns * CellWidthPx;  // 720
constexpr int FrameHeight = TextRows * CellHeightPx;   // 350
constexpr int FramePageTop = (FrameHeight - ScreenHeight) / 2;
constexpr uint8_t FrameDark = 0;  // a dark page pixel: black
constexpr uint8_t FrameLit = 15;  // a lit page pixel: white, the full glow

struct ScreenFrame {
  uint8_t colours[FrameHeight][FrameWidth]{};
};

// The text screen's cells painted with their glyphs in their attributes'
// colours.
void ComposeTextFrame(const ShownScreen& shown, ScreenFrame& frame);
// The shown graphics page: lit pixels FrameLit, dark ones and the two spare
// rows FrameDark.
void ComposePageFrame(const ShownScreen& shown, ScreenFrame& frame);
// Whichever the latch holds (graphics mode or text mode).
void ComposeShownFrame(const ShownScreen& shown, ScreenFrame& frame);

// The frame rows that changed in the latch after version `since`: the first
// and the last (the rows between may have stayed); false when none did.
bool FrameRowsChanged(const ShownScreen& shown, uint32_t since, int& first, int& last);

// The phosphor's colour for each PC colour of the frame.
struct FramePalette {
  Rgb colours[16];
};
FramePalette PaletteFor(Phosphor phosphor);

// Where the three colour bytes and the opaque alpha go in a 32-bit pixel.
struct PixelLayout {
  int redShift = 0, greenShift = 8, blueShift = 16;
  uint32_t alphaMask = 0xff000000u;  // 0: no alpha channel
};
// The sixteen frame colours of the palette as pixels of that layout.
void PaletteWords(const FramePalette& palette, const PixelLayout& layout, uint32_t words[16]);
