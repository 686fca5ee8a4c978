// The overview map: entered from the command dispatch on M, it clears the
// screen, draws a dotted thumbnail of the held rows once, then moves a frame
// over it with the scroll and magnification keys until the user leaves; the
// dispatch then redraws the picture from the top at the chosen place.
#include "tools/overview_map.h"

#include <algorithm>
#include <cstdint>

#include "loading/picture_store.h"
#include "platform/ascii_case.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "render/status_line.h"
#include "render/tone_curve.h"
#include "tools/help_overlay.h"
#include "tools/scrolling.h"

OverviewMapState Map;

namespace {

constexpr int LastColumn = ScreenWidth - 1;
constexpr uint8_t LightTone = 100;  // a dot is set above this display tone

// Note: the divisors are 8-bit in the map's record, but a picture with more
// than about 43 000 held rows needs a larger one. The map divides by the
// full-width value, so every dot still lands inside rows 0..StatusTop, and
// the record keeps min(255, value) for whoever shows it.
uint8_t RecordedScale(int32_t divisor) {
  return static_cast<uint8_t>(std::clamp<int32_t>(divisor, 1, 255));
}

// Note: positions are worked out at full width, not in 16 bits, so offsets
// and sizes beyond 16383 place the thumbnail and the frame correctly.
int64_t Thumb(int64_t position, int32_t divisor) { return 2 * position / divisor; }

void DrawThumbnail(const ViewState& view, const OverviewMapState& map) {
  SetColor(1);
  Rectangle(0, 0, static_cast<int>(Thumb(view.PicWidth, map.DivisorX)),
            static_cast<int>(Thumb(view.RowsHeld, map.DivisorY)));
  // Only rows and columns that are multiples of the divisors are tested; the
  // keyboard is not looked at until the thumbnail is complete.
  for (int64_t r = 0; r < view.RowsHeld; r += map.DivisorY) {
    const int y = static_cast<int>(Thumb(r, map.DivisorY));
    for (int64_t c = 0; c < view.PicWidth; c += map.DivisorX) {
      const uint32_t index = static_cast<uint32_t>(r * view.PicWidth + c);
      if (Tone.ToneTable[ReadGray(index)] > LightTone) {
        PutPixel(static_cast<int>(Thumb(c, map.DivisorX)), y, 1);
      }
    }
  }
}

// One cell side changed by one within 1..16; at the limit nothing happens.
void ResizeSilently(int32_t& side, int delta) {
  if (CellSideChangeAllowed(side, delta)) side += delta;
}

MapKeyAction ApplyScanCode(ViewState& view, uint8_t scanCode) {
  switch (scanCode) {
    case ScanLeft:
      if (StepLeftAllowed(view)) view.ColOffset = SteppedOffset(view.ColOffset, -1);
      break;
    case ScanRight:
      if (StepRightAllowed(view)) view.ColOffset = SteppedOffset(view.ColOffset, +1);
      break;
    case ScanUp:
      if (StepUpAllowed(view)) view.RowOffset = SteppedOffset(view.RowOffset, -1);
      break;
    case ScanDown:
      if (StepDownAllowed(view)) view.RowOffset = SteppedOffset(view.RowOffset, +1);
      break;
    case ScanHome:
      view.ColOffset = 0;
      view.RowOffset = 0;
      break;
    case ScanPgUp: view.RowOffset = 0; break;
    case ScanPgDn: view.RowOffset = BottomRowOffset(view); break;
    case ScanEnd:
      view.RowOffset = BottomRowOffset(view);
      view.ColOffset = RightColOffset(view);
      break;
    default: break;  // Alt+F1 (0x68) among them: scan codes are not upper-cased here
  }
  return MapKeyAction::Stay;
}

}  // namespace

void ResetOverviewMap() { Map = OverviewMapState{}; }

int32_t MapDivisor(int32_t extent, int32_t spanPx) {
  if (extent <= 0 || spanPx <= 0) return 1;
  return static_cast<int32_t>(2 * (int64_t{extent} - 1) / spanPx + 1);
}

MapFrameCorners MapFrame(const ViewState& view, int32_t divisorX, int32_t divisorY) {
  const int32_t dx = std::max(divisorX, 1), dy = std::max(divisorY, 1);
  const int64_t cols = LastColumn / CellSide(view.CellWidth);
  const int64_t rows = view.StatusTop / CellSide(view.CellHeight);
  const int64_t x2 = std::min<int64_t>(Thumb(int64_t{view.ColOffset} + cols, dx), LastColumn);
  const int64_t y2 = std::min<int64_t>(Thumb(int64_t{view.RowOffset} + rows, dy), view.StatusTop);
  // Note: the offsets the keys reach always lie inside the picture, so the
  // top-left corner lies inside the thumbnail; it is held at the bottom-right
  // one all the same, so the saved rectangle never reaches off the screen.
  const int64_t x1 = std::min(Thumb(view.ColOffset, dx), x2);
  const int64_t y1 = std::min(Thumb(view.RowOffset, dy), y2);
  return {static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
}

MapKeyAction ApplyMapKey(ViewState& view, uint8_t key, bool extended) {
  if (extended) return ApplyScanCode(view, key);
  switch (UpperAscii(key)) {
    case KeySpace:
    case KeyEnter:
    case KeyEsc:
    case 'Q': return MapKeyAction::Leave;
    case '?': return MapKeyAction::Help;
    case '8': ResizeSilently(view.CellHeight, -1); break;
    case '2': ResizeSilently(view.CellHeight, +1); break;
    case '4': ResizeSilently(view.CellWidth, -1); break;
    case '6': ResizeSilently(view.CellWidth, +1); break;
    default: break;
  }
  return MapKeyAction::Stay;
}

void ShowOverviewMap() {
  if (View.PicWidth <= 0 || View.RowsHeld <= 0) return;
  Map.MapActive = true;
  View.Drawing = false;
  SetFillStyle(SolidFill, 0);
  Bar(0, 0, LastColumn, View.StatusBottom);
  RefreshStatusLine();
  Map.DivisorX = MapDivisor(View.PicWidth, ScreenWidth);
  Map.DivisorY = MapDivisor(View.RowsHeld, int32_t{View.StatusTop} + 1);
  Map.MapScaleX = RecordedScale(Map.DivisorX);
  Map.MapScaleY = RecordedScale(Map.DivisorY);
  DrawThumbnail(View, Map);

  while (Map.MapActive) {
    RefreshStatusLine();
    const MapFrameCorners frame = MapFrame(View, Map.DivisorX, Map.DivisorY);
    GetImage(frame.x1, frame.y1, frame.x2, frame.y2, Shell.SaveBuffer, SaveBufferSize);
    SetColor(1);
    Rectangle(frame.x1, frame.y1, frame.x2, frame.y2);
    WaitUntilKeyWaiting();
    // The frame goes before the key acts: the dots under it are back.
    PutImage(frame.x1, frame.y1, Shell.SaveBuffer, SaveBufferSize);
    const uint8_t key = GetKey();
    const bool extended = key == 0;
    switch (ApplyMapKey(View, extended ? GetKey() : key, extended)) {
      case MapKeyAction::Leave: Map.MapActive = false; break;
      case MapKeyAction::Help: ShowHelp(); break;
      case MapKeyAction::Stay: break;
    }
  }
  // The cell size may have changed.
  View.MatricesStale = true;
}
