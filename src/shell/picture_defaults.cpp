// Per-picture defaults. Only the status line's visibility (and with it
// StatusTop) carries over from the previous picture.
#include "shell/picture_defaults.h"

// Note: offsets are 16-bit. A picture so large that its centre lies beyond
// 32767 starts at 32760, the last grid step that fits; that is still inside
// the picture, which is all the viewport needs.
constexpr int32_t LargestGridOffset = 32760;

int16_t CentredOffset(int32_t cellSize, int32_t extent, int32_t room) {
  int32_t d = cellSize * extent - room;
  if (d < 0) d = 0;
  int32_t c = d / (2 * cellSize);
  c -= c % 8;
  if (c > LargestGridOffset) c = LargestGridOffset;
  return static_cast<int16_t>(c);
}

void SetPictureDefaults(ViewState& view) {
  if (view.ColorCount == 2) {
    view.CellWidth = 1;
    view.CellHeight = 1;
  } else {
    view.CellWidth = 3;
    view.CellHeight = 2;
  }
  view.Brightness = 144;
  view.Contrast = Real6Nearest(121, 100);
  view.DisplayMode = Halftone;
  view.Inverse = false;
  view.ColOffset = CentredOffset(view.CellWidth, view.PicWidth, 719);
  view.RowOffset = CentredOffset(view.CellHeight, view.RowsHeld, view.StatusTop);
}
