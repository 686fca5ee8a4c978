// The shared view record and the other state the viewer shell owns for the
// whole run: the chosen file, the screen-save buffer and the continuation
// points through which every command hands control back to the main loop.
#pragma once

#include <cstdint>
#include <string>

#include "render/real6.h"

enum DisplayModes : uint8_t {
  Sparse = 0,
  Normal = 1,
  Dither = 2,
  Halftone = 3,
  OldHt = 4,
  RandomHt = 5,
  Slanted = 6,
  Pictogram = 7,
};

struct ViewState {
  int32_t PicWidth = 0;       // picture width (reader; halved by reduce)
  int32_t PicHeight = 0;      // picture height (reader; halved by reduce)
  int32_t RowsHeld = 0;       // rows in the picture store, -1 and up
  uint16_t ColorCount = 2;    // 2..256, from the screen descriptor
  int32_t CellWidth = 3;      // screen pixels per picture column, 1..16
  int32_t CellHeight = 2;     // screen rows per picture row, 1..16
  uint8_t DisplayMode = Halftone;
  int16_t Brightness = 144;   // 0..248, the gray that maps to tone 128
  Real6 Contrast = Real6Nearest(121, 100);
  bool Inverse = false;
  int16_t ColOffset = 0;      // first picture column shown
  int16_t RowOffset = 0;      // picture row shown in band 0
  bool StatusShown = true;    // kept from picture to picture
  int16_t StatusTop = 338;    // 348 while the status line is hidden
  int16_t StatusBottom = 347; // 357 while hidden
  int16_t LastBand = 0;       // last band a redraw draws
  int16_t RightLimit = 0;     // x limit of a band's cell loop
  int16_t Band = -1;          // last band drawn
  bool Drawing = false;       // the redraw cycle has bands to draw
  int16_t CellLevels = 7;     // CellWidth * CellHeight + 1
  bool MatricesStale = true;  // threshold matrices need a rebuild
  int16_t VisualPage = 0;     // page shown, also the page drawn on
};

extern ViewState View;

constexpr uint32_t SaveBufferSize = 32001;

struct ShellState {
  std::string FileName;           // chosen path; empty means quit
  std::string ShortName;          // bare lower-case file name
  uint8_t* SaveBuffer = nullptr;  // one saved screen rectangle at a time
};

extern ShellState Shell;

// Where a command hands control back to the main loop.
enum class Continuation {
  BackToPicker,
  ClearAndRedraw,
  RedrawFromTop,
  ResumeDrawing,
  ReadNextKey,
};

void ResetViewState();  // power-on values of View and Shell
void FlipPage();
