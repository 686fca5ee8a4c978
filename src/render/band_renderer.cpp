// The band renderer: clears the strip of one band and draws its cells from one
// picture row, each cell's lit sub-pixels chosen by the display mode from the
// pixel's tone. The redraw cycle calls DrawBand band after band; it reads the
// view, the picture store, the tone table and the threshold matrices.
#include "render/band_renderer.h"

#include <algorithm>
#include <cstdint>

#include "loading/picture_store.h"
#include "platform/platform.h"
#include "render/random_below.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

BandRendererState Renderer;

// Note: EdgeRef starts at 0 here, at program start, and is never set back
// otherwise: the first PICTOGRAM cell of a redraw, or after a switch to
// PICTOGRAM while drawing, compares with whatever the last PICTOGRAM cell
// left, or with black.
void ResetBandRenderer() { Renderer = BandRendererState{}; }

namespace {

constexpr int16_t Lit = 1;
constexpr int16_t Black = 0;
constexpr uint8_t LightTone = 128;  // SPARSE and NORMAL light a cell from here
constexpr uint16_t DitherSpan = 266;
constexpr int EdgeStep = 20;        // PICTOGRAM marks a change of more than this

// The cell loop of one band, everything it reads taken once at the band's
// start so that the per-pixel work is a table look-up and a comparison. Each
// mode's loop takes it by value and hands it back, so its fields stay in
// registers across the PutPixel calls.
struct CellLoop {
  int16_t x = -1;             // CellX: left edge of the current cell
  int16_t y = 0;              // BandY
  int16_t rightLimit = 0;
  int32_t width = 1, height = 1;
  uint32_t index = 0;         // PixelIndex of the current cell
  uint8_t tone = 0;
  const uint8_t* tones = nullptr;
};

// A step of the loop: advance to the next cell and read its tone.
inline void NextCell(CellLoop& c) {
  c.x = static_cast<int16_t>(c.x + c.width);
  c.tone = c.tones[ReadGray(c.index)];
}

CellLoop SparseCells(CellLoop c) {
  for (; c.x < c.rightLimit; ++c.index) {
    NextCell(c);
    if (c.tone >= LightTone) PutPixel(c.x, c.y, Lit);
  }
  return c;
}

CellLoop NormalCells(CellLoop c) {
  const int right = c.width - 1, bottom = c.y + c.height - 1;
  for (; c.x < c.rightLimit; ++c.index) {
    NextCell(c);
    if (c.tone >= LightTone) {
      // The fill colour stays lit until the next band's clearing.
      SetFillStyle(SolidFill, Lit);
      Bar(c.x, c.y, c.x + right, bottom);
    }
  }
  return c;
}

CellLoop DitherCells(CellLoop c) {
  for (; c.x < c.rightLimit; ++c.index) {
    NextCell(c);
    // One draw per sub-pixel, columns outer and rows inner: the order fixes
    // which sub-pixel gets which number of the never-reseeded sequence.
    const uint16_t span = static_cast<uint16_t>(DitherSpan - c.tone);
    for (int32_t i = 0; i < c.width; ++i) {
      for (int32_t j = 0; j < c.height; ++j) {
        if (c.tone >= RandomBelow(span)) PutPixel(c.x + i, c.y + j, Lit);
      }
    }
  }
  return c;
}

CellLoop ThresholdCells(CellLoop c, const ThresholdMatrix& m) {
  for (; c.x < c.rightLimit; ++c.index) {
    NextCell(c);
    const uint16_t t = c.tone;
    for (int32_t i = 0; i < c.width; ++i) {
      const uint16_t* column = &m.entries[i * MatrixSide];  // entries (i, 0..15)
      const int px = c.x + i;
      for (int32_t j = 0; j < c.height; ++j) {
        if (column[j] <= t) PutPixel(px, c.y + j, Lit);
      }
    }
  }
  return c;
}

CellLoop PictogramCells(CellLoop c, uint32_t rowLength, uint8_t& edgeRef) {
  uint8_t previous = edgeRef;
  for (; c.x < c.rightLimit; ++c.index) {
    NextCell(c);
    // Note: the pixel one row down of the last held row lies in the spare row
    // the store keeps after the held rows; where that row runs past the last
    // page, or the index passes 2^32 (it wraps, as the 32-bit index does),
    // ReadGray gives 0, so such a cell compares with black.
    const uint8_t below = c.tones[ReadGray(c.index + rowLength)];
    const int step = int{previous} - int{below};
    if (step > EdgeStep || step < -EdgeStep) PutPixel(c.x, c.y, Lit);
    previous = below;
  }
  edgeRef = previous;
  return c;
}

// Note: a mode number outside 0..7 draws no dots, but its cells are still
// walked and read, as every mode reads its tones.
CellLoop BlankCells(CellLoop c) {
  for (; c.x < c.rightLimit; ++c.index) NextCell(c);
  return c;
}

bool CellSizeDrawable(int32_t side) { return side >= 1 && side <= MatrixSide; }

}  // namespace

void DrawBand() {
  const ViewState& v = View;
  BandRendererState& r = Renderer;

  // Note: a band or cell size far outside the screen wraps in the 16-bit
  // BandY, as the screen coordinate is 16-bit; the surface drops what falls
  // off screen.
  r.BandY = static_cast<int16_t>(int64_t{v.Band} * v.CellHeight);
  const int32_t row = int32_t{v.RowOffset} + v.Band;
  // Unsigned arithmetic: the 32-bit index wraps instead of overflowing.
  uint32_t pixelIndex = static_cast<uint32_t>(v.PicWidth) * static_cast<uint32_t>(row) +
                        static_cast<uint32_t>(int32_t{v.ColOffset});
  Store.PixelIndex = pixelIndex;

  SetFillStyle(SolidFill, Black);
  const int64_t bandBottom = int64_t{r.BandY} + v.CellHeight - 1;
  Bar(0, r.BandY, ScreenWidth - 1,
      static_cast<int>(std::clamp<int64_t>(bandBottom, INT32_MIN, INT32_MAX)));

  // Note: rows above the picture (a negative row after scrolling up past the
  // top) are not held either, so such a band stays black like one below the
  // held rows.
  if (row >= v.RowsHeld || row < 0) return;
  // Note: the keys keep cells at 1..16 pixels a side; any other size (which
  // the 16 x 16 matrices could not serve and a zero width would never leave
  // the loop) gets the cleared strip only.
  if (!CellSizeDrawable(v.CellWidth) || !CellSizeDrawable(v.CellHeight)) return;

  CellLoop c;
  c.x = -1;
  c.y = r.BandY;
  c.rightLimit = v.RightLimit;
  c.width = v.CellWidth;
  c.height = v.CellHeight;
  c.index = pixelIndex;
  c.tone = r.Tone;
  c.tones = Tone.ToneTable;

  // The mode is read once per band: a mode key pressed while drawing takes
  // effect from the next band on.
  switch (v.DisplayMode) {
    case Sparse: c = SparseCells(c); break;
    case Normal: c = NormalCells(c); break;
    case Dither: c = DitherCells(c); break;
    case Halftone: c = ThresholdCells(c, Matrices.HalftoneMatrix); break;
    case OldHt: c = ThresholdCells(c, Matrices.OldHtMatrix); break;
    case RandomHt: c = ThresholdCells(c, Matrices.RandomHtMatrix); break;
    case Slanted: c = ThresholdCells(c, Matrices.SlantedMatrix); break;
    case Pictogram:
      c = PictogramCells(c, static_cast<uint32_t>(v.PicWidth), r.EdgeRef);
      break;
    default: c = BlankCells(c); break;
  }

  r.CellX = c.x;
  r.Tone = c.tone;
  Store.PixelIndex = c.index;
}
