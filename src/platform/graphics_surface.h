// The software graphics surface: two in-memory pages of 720 x 348 one-bit
// pixels and the drawing state of the graphics kernel. Screens and snapshots
// read the pages directly; the system draws through platform.h, and the band
// renderer through the row operations below.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int PageRowBytes = ScreenWidth / 8;  // 90 bytes a row, bit 7 leftmost

struct SurfaceState {
  uint8_t pages[2][ScreenHeight][PageRowBytes]{};  // colour 1 = bit set
  bool graphicsMode = false;     // the shown screen is a graphics page
  bool graphicsEverOn = false;   // InitGraph has run at least once
  int16_t activePage = 0;        // page drawn on
  int16_t visualPage = 0;        // page shown
  int16_t colour = 1;            // SetColor: lines, outlines, text
  int16_t fillPattern = SolidFill;
  int16_t fillColour = 1;
  int curX = 0, curY = 0;        // current position of MoveTo/LineTo
  ViewSettings view{};
};

extern SurfaceState Surface;

void ResetSurface();
bool PixelLit(int page, int x, int y);  // false outside the screen
// Lights pixel (x, y) of the active page for each x in 0..widthPx - 1 whose
// bit is set in bits (x = 0 in bit 7 of bits[0]), as PutPixel(x, y, 1) would
// one by one: through the viewport, points outside it or the screen dropped.
void LightPixelRow(int y, const uint8_t* bits, int widthPx);
// Rows y .. y + count - 1 of the active page (PageRowBytes bytes each), for
// drawing that lights pixels there itself, as LightPixelRow would: false
// unless drawing lands on the screen as it is (the viewport at the screen's
// corner, clipping to no less than the screen, as while viewing); rows off
// the screen are null.
bool DirectPageRows(int y, int count, uint8_t** rows);
