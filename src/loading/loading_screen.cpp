// The loading screen and the progress bar: graphics on page 0 with the
// "Reading:" caption, an empty bar and the frame of the live preview, and the
// marks that loading, random toning, the histogram, reduce and mirror add to
// the bar as their work goes on.
#include "loading/loading_screen.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/key_codes.h"
#include "platform/platform.h"
#include "shell/view_state.h"

LoadingScreenState LoadingScreen;

namespace {

constexpr size_t MaxTextLength = 255;

int ClampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

void ResetLoadingScreen() { LoadingScreen = LoadingScreenState{}; }

void ShowLoadingScreen() {
  InitGraph();
  View.VisualPage = 1;
  FlipPage();  // page 0 shown and drawn on
  SetColor(1);
  StartProgressBar("Reading:" + Shell.ShortName);

  // A picture of 719 pixels or more starts at x = 0 and is cut at the right.
  const int64_t width = View.PicWidth;
  LoadingScreen.PreviewLeft = width < 719 ? static_cast<int16_t>((719 - width) / 2) : 0;

  // The frame's right side lies one pixel right of the last column, its
  // bottom side on row RowsHeld; the surface drops whatever is off screen.
  const int64_t left = LoadingScreen.PreviewLeft;
  Rectangle(static_cast<int>(left), 0, ClampToInt(left + width), View.RowsHeld);
}

void StartProgressBar(std::string_view caption) {
  const int top = View.StatusTop;
  SetFillStyle(SolidFill, 0);
  Bar(0, top, 719, View.StatusBottom);
  // Note: a caption is a text of at most 255 characters; a longer one is cut.
  OutTextXY(1, top + 2, caption.substr(0, MaxTextLength));
  Rectangle(260, top + 2, 660, View.StatusBottom);
  OutTextXY(240, top + 2, "0%");
  OutTextXY(670, top + 2, "100%");
}

void MarkProgress(int32_t done, int32_t total) {
  // Note: a total of 0 (a picture of height 0) has no point on the bar, so
  // no mark is drawn.
  if (total == 0) return;
  // Note: done x 400 would overflow 32 bits for huge done; the quotient is
  // worked out exactly in 64 bits and then taken as the 32-bit result, whose
  // low 16 bits are the screen x, so every call gives a defined mark.
  const int64_t quotient = static_cast<int64_t>(done) * 400 / total;
  const int32_t x32 = static_cast<int32_t>(static_cast<uint32_t>(quotient + 260));
  const int16_t x = static_cast<int16_t>(static_cast<uint16_t>(x32 & 0xFFFF));
  Line(x, View.StatusTop + 2, x, View.StatusTop + 9);
}

bool EscPressedWhileLoading() {
  if (!KeyWaiting() || GetKey() != KeyEsc) return false;
  Beep();
  return true;
}

void DrawPreviewRow(int32_t y, const uint8_t* grays, uint32_t count, bool again) {
  const int32_t left = LoadingScreen.PreviewLeft;
  if (y < 0 || y >= ScreenHeight || count == 0 || left >= ScreenWidth) return;
  // Note: the preview only ever lit dots; a row a later pass gives again is
  // cleared first, so the preview shows the last pass and not every pass
  // laid over each other. Row 0 lies on the frame's top side, lit whatever
  // the picture holds.
  if (again && y > 0) {
    const int64_t right = std::min<int64_t>(int64_t{left} + count - 1, ScreenWidth - 1);
    SetColor(0);
    Line(left, y, static_cast<int>(right), y);
    SetColor(1);
    PutPixel(left, y, 1);  // the frame's left side
  }
  PutLightPixels(y, left, grays, count);
}

void DrawPreviewColumn(int32_t x, const uint8_t* grays, uint32_t count, bool again) {
  const int64_t screenX = int64_t{LoadingScreen.PreviewLeft} + x;
  if (x < 0 || screenX >= ScreenWidth || count == 0) return;
  const int rows = static_cast<int>(std::min<uint32_t>(count, ScreenHeight));
  const int at = static_cast<int>(screenX);
  // Note: as for a row, a column a later pass gives again is cleared first;
  // column 0 lies on the frame's left side and row 0 on its top side, lit
  // whatever the picture holds.
  if (again && x > 0 && rows > 1) {
    SetColor(0);
    Line(at, 1, at, rows - 1);
    SetColor(1);
  }
  for (int y = 0; y < rows; ++y)
    if (grays[y] >= 128) PutPixel(at, y, 1);
}
