// The continuation points as one loop: every command returns where to go on,
// and this loop acts on it, so no command calls back into the drawing.
#include "shell/redraw_cycle.h"

#include "platform/platform.h"
#include "render/band_renderer.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/command_dispatch.h"

namespace {

void ClearPictureArea() {
  SetFillStyle(SolidFill, 0);
  Bar(0, 0, 719, View.StatusTop);
}

void StartRedraw() {
  View.DisplayMode = ModeAfterSparseRule(View.DisplayMode, View.CellWidth, View.CellHeight);
  View.CellLevels = static_cast<int16_t>(View.CellHeight * View.CellWidth + 1);
  BuildMatrices();
  RefreshStatusLine();
  View.Drawing = true;
  View.Band = -1;
}

// Draws bands until the last one or until a key waits after a band.
Continuation BandLoop() {
  while (View.Band < View.LastBand) {
    View.Band = static_cast<int16_t>(View.Band + 1);
    DrawBand();
    if (KeyWaiting()) return Continuation::ReadNextKey;
  }
  View.Drawing = false;
  return Continuation::ReadNextKey;
}

}  // namespace

uint8_t ModeAfterSparseRule(uint8_t mode, int32_t cellWidth, int32_t cellHeight) {
  if (cellWidth != 1 || cellHeight != 1) return mode;
  switch (mode) {
    case Normal:
    case Halftone:
    case OldHt:
    case RandomHt:
    case Slanted: return Sparse;
    default: return mode;
  }
}

void ViewPicture() {
  BuildToneTable();
  ClearPictureArea();
  Rectangle(250, 200, 428, 216);
  Rectangle(252, 202, 426, 214);
  OutTextXY(256, 204, "Press \"?\" for help...");
  ViewSettings viewport;
  GetViewSettings(viewport);
  SetViewPort(viewport.left, viewport.top, viewport.right, viewport.bottom, false);
  View.MatricesStale = true;

  Continuation next = Continuation::RedrawFromTop;
  for (;;) {
    switch (next) {
      case Continuation::BackToPicker:
        return;
      case Continuation::ClearAndRedraw:
        ClearPictureArea();
        StartRedraw();
        next = BandLoop();
        break;
      case Continuation::RedrawFromTop:
        StartRedraw();
        next = BandLoop();
        break;
      case Continuation::ResumeDrawing:
        next = View.Drawing && !KeyWaiting() ? BandLoop() : Continuation::ReadNextKey;
        break;
      case Continuation::ReadNextKey:
        next = DispatchCommand();
        break;
    }
  }
}
