// The status line: the text at the bottom of the screen that tells what is
// shown, rebuilt from the view at every call, and the drawing limits LastBand
// and RightLimit that the band renderer keeps within. Called at each redraw
// start and by every command that changes what the line shows.
#include "render/status_line.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "platform/platform.h"
#include "render/decimal_text.h"
#include "render/real6.h"
#include "shell/view_state.h"

namespace {

constexpr int16_t ShownTop = 338, ShownBottom = 347;
constexpr int16_t HiddenTop = 348, HiddenBottom = 357;
constexpr size_t MaxTextLength = 255;
constexpr int64_t LastScreenColumn = ScreenWidth - 1;

const char* const ModeNames[] = {"SPARSE",  "NORMAL",    "DITHER",  "HALFTONE",
                                 "OLD-HT",  "RANDOM-HT", "SLANTED", "PICTOGRAM"};

// A limit worked out at full width, stored in 16 bits.
// Note: a value outside the 16-bit range is held at its end instead of
// wrapping, so a limit that is far below zero stays below zero.
int16_t Narrow(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

}  // namespace

const char* ModeName(uint8_t displayMode) {
  return displayMode < std::size(ModeNames) ? ModeNames[displayMode] : "UNKNOWN";
}

std::string StatusText() {
  const ViewState& v = View;
  std::string text;
  text.reserve(128);
  text += Shell.ShortName;
  text += "  ";
  text += DecimalText(v.PicWidth);
  text += "x";
  text += DecimalText(v.PicHeight);
  text += ",";
  text += DecimalText(v.ColorCount);
  text += "  ";
  text += DecimalText(int64_t{v.CellWidth} * 100);
  text += "% x ";
  text += DecimalText(int64_t{v.CellHeight} * 100);
  text += "%  ";
  text += "(";
  text += DecimalText(v.ColOffset);
  text += ",";
  text += DecimalText(v.RowOffset);
  text += ") ";
  text += ModeName(v.DisplayMode);
  text += "  Brightness:";
  text += DecimalText(255 - int64_t{v.Brightness});
  text += "  Contrast:";
  text += DecimalText(Real6Round(Real6Mul(v.Contrast, Real6FromInt(100))));
  text += "%  ";
  if (v.Inverse) text += "INV";
  // A text holds at most 255 characters; the rest is cut off.
  if (text.size() > MaxTextLength) text.resize(MaxTextLength);
  return text;
}

void RefreshStatusLine() {
  ViewState& v = View;
  if (v.StatusShown) {
    v.StatusTop = ShownTop;
    v.StatusBottom = ShownBottom;
    const std::string text = StatusText();
    SetFillStyle(SolidFill, 0);
    Bar(0, v.StatusTop, ScreenWidth - 1, v.StatusBottom);
    OutTextXY(1, v.StatusTop + 2, text);
  } else {
    // Hidden: the area moves below the last screen row and nothing is drawn;
    // the "/" key clears the old line itself.
    v.StatusTop = HiddenTop;
    v.StatusBottom = HiddenBottom;
  }

  // Both limits at full width: RowsHeld is 32-bit, and the product of a wide
  // picture and a large cell does not fit in 16 bits.
  // Note: a CellHeight below 1 (never set by the keys) has no bands: LastBand
  // is -1 instead of a division by zero.
  const int64_t bandsAbove =
      v.CellHeight >= 1 ? (int64_t{v.StatusTop} + 1) / v.CellHeight - 1 : -1;
  v.LastBand = Narrow(std::min<int64_t>(int64_t{v.RowsHeld} - 1, bandsAbove));
  const int64_t cellsRight =
      int64_t{v.CellWidth} * (int64_t{v.PicWidth} - v.ColOffset) - 1;
  v.RightLimit = Narrow(std::min<int64_t>(cellsRight, LastScreenColumn));
}
