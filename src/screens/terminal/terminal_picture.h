// The graphics page as a terminal picture, made for the terminal's size and
// kind of graphics and cut into bands of whole cell rows, so that a change
// sends only the bands it touched. Pixels (sixel, kitty, iTerm2): the
// monitor's frame at the largest whole multiple of 2 x 3 that fits the
// terminal and its largest graphic, or the window's sharp look brought back
// to three phosphor shades, black around it to whole cells, every dot
// painted. Symbols: libchafa's block symbols in the phosphor's colour on
// black, a band a cell row.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/phosphor.h"
#include "host/screen_frame.h"
#include "host/shown_screen.h"
#include "screens/terminal/terminal_probe.h"

// The picture's shades: dark, half and full glow of the phosphor.
constexpr int PictureShades = 3;

struct TerminalPicture {
  GraphicsKind kind = GraphicsKind::Symbols;
  int cellWidth = 0, cellHeight = 0;    // pixels of a character cell
  int cellsAcross = 0, cellsDown = 0;   // the picture, in character cells
  int left = 0, top = 0;                // where it stands, in cells
  int imageWidth = 0, imageHeight = 0;  // its pixels (whole cells)
  FrameFit fit;                         // the frame in those pixels
  int bands = 0;
  std::vector<int> bandTop, bandRows;          // each band's first cell row in the picture, and its rows
  std::vector<int> bandFirstRow, bandLastRow;  // the page rows each band shows
  Rgb shades[PictureShades];
  std::vector<uint32_t> pixels;  // the scaled frame, RGBA (pixel kinds)
  std::vector<uint8_t> indices;  // its shade a pixel (pixel kinds)
  ScreenFrame frame;
  ChafaCanvasConfig* config = nullptr;  // symbols
  ChafaCanvas* canvas = nullptr;

  TerminalPicture() = default;
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;
  ~TerminalPicture();
};

// Where the picture stands in a terminal of columns x rows cells, centred
// on its pixels, with the last row left free where a picture reaching it
// would scroll the screen (sixel, iTerm2, symbols); no sixel band paints
// into that row.
std::unique_ptr<TerminalPicture> MakeTerminalPicture(int columns, int rows, const TerminalAbilities& abilities,
                                                     Phosphor phosphor);

// The shown page drawn into the picture (its pixels, or libchafa's canvas).
void RenderPage(TerminalPicture& picture, const ShownScreen& shown);
// Whether a page row that band shows changed after `version`.
bool BandChanged(const TerminalPicture& picture, const ShownScreen& shown, int band, uint32_t version);
// A band of pixels in the picture's protocol, to be written with the cursor
// at the band's top-left cell.
std::string BandImage(const TerminalPicture& picture, int band);
// The symbols' cell rows as libchafa prints them, a row of code points each.
std::vector<std::string> SymbolRows(const TerminalPicture& picture, ChafaTermInfo* termInfo);
