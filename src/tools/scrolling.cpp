// Viewport scrolling and magnification: the limits of the single steps, the
// values the jumps go to, and the commands that move the picture area on the
// screen through SaveBuffer or change the cell size. The command dispatch
// calls the commands; the overview map uses the limits and the jump values.
#include "tools/scrolling.h"

#include <algorithm>
#include <cstdint>

#include "platform/platform.h"
#include "render/status_line.h"
#include "shell/command_dispatch.h"

namespace {

constexpr int32_t LargestOffset = INT16_MAX;

// Note: the offsets are 16-bit. A step that would take one past 32767 is
// refused like any other step at its limit, so an offset never wraps round
// to a negative value and never leaves the picture.
bool RoomForStep(int16_t offset) { return int32_t{offset} + StepCells <= LargestOffset; }

// Note: Band moves with the screen content and is held at the ends of its
// 16-bit range instead of wrapping; a band that far off is off screen either
// way, so the drawing that follows is the same.
int16_t MovedBand(int16_t band, int32_t delta) {
  return static_cast<int16_t>(std::clamp<int32_t>(int32_t{band} + delta, INT16_MIN, INT16_MAX));
}

// A jump value worked out at full width: negative gives 0, and past the
// reach of a 16-bit offset it stays at 32767.
// Note: 32767 is the furthest an offset reaches; such a jump stops there, so
// the viewport stays inside the picture, short of its edge.
int16_t JumpOffset(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, 0, LargestOffset));
}

void ClearStrip(int x1, int y1, int x2, int y2) {
  SetFillStyle(SolidFill, 0);
  Bar(x1, y1, x2, y2);
}

// Both magnifications: one step within 1..16, offsets kept, matrices stale.
Continuation ChangeCellSide(int32_t& side, int delta) {
  if (!CellSideChangeAllowed(side, delta)) return RefuseKey();
  side += delta < 0 ? -1 : 1;
  View.MatricesStale = true;
  return Continuation::ClearAndRedraw;
}

}  // namespace

int16_t SteppedOffset(int16_t offset, int direction) {
  return static_cast<int16_t>(offset + (direction < 0 ? -StepCells : StepCells));
}

// Note: a cell size outside 1..16 (never set by the keys) counts as 1, so no
// limit divides by zero.
int32_t CellSide(int32_t side) { return side >= SmallestCell ? side : SmallestCell; }

bool CellSideChangeAllowed(int32_t side, int delta) {
  return delta < 0 ? side > SmallestCell : side < LargestCell;
}

bool StepRightAllowed(const ViewState& view) {
  const int64_t widthPx = (int64_t{view.PicWidth} - view.ColOffset) * view.CellWidth;
  return widthPx > ScreenWidth - 1 && RoomForStep(view.ColOffset);
}

bool StepLeftAllowed(const ViewState& view) { return view.ColOffset >= StepCells; }

bool StepDownAllowed(const ViewState& view) {
  const int64_t heightPx = (int64_t{view.RowsHeld} - view.RowOffset) * view.CellHeight;
  return heightPx > view.StatusTop && RoomForStep(view.RowOffset);
}

bool StepUpAllowed(const ViewState& view) { return view.RowOffset >= StepCells; }

int16_t BottomRowOffset(const ViewState& view) {
  return JumpOffset(int64_t{view.RowsHeld} - view.StatusTop / CellSide(view.CellHeight));
}

int16_t RightColOffset(const ViewState& view) {
  return JumpOffset(int64_t{view.PicWidth} - ScreenWidth / CellSide(view.CellWidth));
}

Continuation StepRight() {
  if (!StepRightAllowed(View)) return RefuseKey();
  View.ColOffset = SteppedOffset(View.ColOffset, +1);
  const int stripPx = StepCells * View.CellWidth;
  GetImage(stripPx, 0, ScreenWidth - 1, View.StatusTop - 1, Shell.SaveBuffer, SaveBufferSize);
  PutImage(0, 0, Shell.SaveBuffer, SaveBufferSize);
  ClearStrip(ScreenWidth - stripPx, 0, ScreenWidth - 1, View.StatusTop - 1);
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

Continuation StepLeft() {
  if (!StepLeftAllowed(View)) return RefuseKey();
  View.ColOffset = SteppedOffset(View.ColOffset, -1);
  const int stripPx = StepCells * View.CellWidth;
  GetImage(0, 0, ScreenWidth - 1 - stripPx, View.StatusTop - 1, Shell.SaveBuffer, SaveBufferSize);
  PutImage(stripPx, 0, Shell.SaveBuffer, SaveBufferSize);
  ClearStrip(0, 0, stripPx - 1, View.StatusTop - 1);
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

Continuation StepDown() {
  if (!StepDownAllowed(View)) return RefuseKey();
  View.RowOffset = SteppedOffset(View.RowOffset, +1);
  const int stripRows = StepCells * View.CellHeight;
  GetImage(0, stripRows, ScreenWidth - 1, View.StatusTop - 1, Shell.SaveBuffer, SaveBufferSize);
  PutImage(0, 0, Shell.SaveBuffer, SaveBufferSize);
  ClearStrip(0, View.StatusTop - stripRows, ScreenWidth - 1, View.StatusTop - 1);
  // The bands already drawn moved up with the content.
  View.Band = MovedBand(View.Band, -StepCells);
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

Continuation StepUp() {
  if (!StepUpAllowed(View)) return RefuseKey();
  View.RowOffset = SteppedOffset(View.RowOffset, -1);
  const int stripRows = StepCells * View.CellHeight;
  GetImage(0, 0, ScreenWidth - 1, View.StatusTop - 1 - stripRows, Shell.SaveBuffer, SaveBufferSize);
  PutImage(0, stripRows, Shell.SaveBuffer, SaveBufferSize);
  ClearStrip(0, 0, ScreenWidth - 1, stripRows - 1);
  // The bands already drawn moved down; the strip at the top stays empty.
  View.Band = MovedBand(View.Band, StepCells);
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

Continuation JumpHome() {
  if (View.ColOffset == 0 && View.RowOffset == 0) return Continuation::ResumeDrawing;
  View.ColOffset = 0;
  View.RowOffset = 0;
  return Continuation::ClearAndRedraw;
}

Continuation JumpTop() {
  if (View.RowOffset == 0) return Continuation::ResumeDrawing;
  View.RowOffset = 0;
  return Continuation::ClearAndRedraw;
}

Continuation JumpBottom() {
  View.RowOffset = BottomRowOffset(View);
  return Continuation::ClearAndRedraw;
}

Continuation JumpEnd() {
  View.RowOffset = BottomRowOffset(View);
  View.ColOffset = RightColOffset(View);
  return Continuation::ClearAndRedraw;
}

Continuation ChangeCellHeight(int delta) { return ChangeCellSide(View.CellHeight, delta); }

Continuation ChangeCellWidth(int delta) { return ChangeCellSide(View.CellWidth, delta); }
