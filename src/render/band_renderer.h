// The band renderer: one picture row drawn as a band of CellHeight screen
// rows, every pixel a cell whose lit sub-pixels the display mode chooses.
#pragma once

#include <cstdint>

struct BandRendererState {
  int16_t BandY = 0;    // screen row of the band's top
  int16_t CellX = 0;    // screen column of the current cell's left edge
  uint8_t EdgeRef = 0;  // PICTOGRAM: the below-tone of the previous cell
  uint8_t Tone = 0;     // tone of the current cell's pixel
};

extern BandRendererState Renderer;

void ResetBandRenderer();
// Clears band View.Band and draws its cells.
void DrawBand();
