// The terminal's screen: text cells sent where they changed, the graphics
// page through libchafa, the title, and the request to enlarge a terminal
// too small for the text screen. Sequences libchafa's terminal database
// knows (cursor moves, attributes reset, clearing) come from it.
#include "screens/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/screen_frame.h"
#include "platform/cp437.h"
#include "platform/platform.h"

namespace {

// The xterm colour cube's index nearest to a colour.
int Nearest256(const Rgb& c) {
  auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  static constexpr int Steps[6] = {0, 95, 135, 175, 215, 255};
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cubeError = std::abs(Steps[r] - c.r) + std::abs(Steps[g] - c.g) + std::abs(Steps[b] - c.b);
  const int gray = (c.r + c.g + c.b) / 3;
  const int grayStep = std::clamp((gray - 8 + 5) / 10, 0, 23);
  const int grayValue = 8 + 10 * grayStep;
  const int grayError = std::abs(grayValue - c.r) + std::abs(grayValue - c.g) + std::abs(grayValue - c.b);
  return grayError < cubeError ? 232 + grayStep : cube;
}

}  // namespace

TerminalScreen::TerminalScreen(TerminalSession& session, const TerminalAbilities& abilities, Phosphor phosphor)
    : session_(session),
      abilities_(abilities),
      phosphor_(phosphor),
      termInfo_(chafa_term_db_get_fallback_info(chafa_term_db_get_default())) {}

TerminalScreen::~TerminalScreen() { chafa_term_info_unref(termInfo_); }

void TerminalScreen::MoveTo(std::string& out, int row, int column) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  const gchar* end = chafa_term_info_emit_cursor_to_pos(termInfo_, seq, static_cast<guint>(column), static_cast<guint>(row));
  out.append(seq, static_cast<size_t>(end - seq));
}

void TerminalScreen::ResetAttributes(std::string& out) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  out.append(seq, static_cast<size_t>(chafa_term_info_emit_reset_attributes(termInfo_, seq) - seq));
}

void TerminalScreen::Clear(std::string& out) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  out.append(seq, static_cast<size_t>(chafa_term_info_emit_clear(termInfo_, seq) - seq));
}

void TerminalScreen::ShowNotice(const std::string& notice) {
  notice_ = notice;
  titleVersion_ = 0;
}

std::string TerminalScreen::Colours(uint8_t attribute) const {
  const FramePalette palette = PaletteFor(phosphor_);
  const uint8_t fg = attribute & 15, bg = (attribute >> 4) & 7;
  std::string out = "\x1b[0";
  switch (abilities_.colours) {
    case ColourDepth::Direct: {
      const Rgb f = palette.colours[fg], b = palette.colours[bg];
      out += ";38;2;" + std::to_string(f.r) + ";" + std::to_string(f.g) + ";" + std::to_string(f.b);
      out += ";48;2;" + std::to_string(b.r) + ";" + std::to_string(b.g) + ";" + std::to_string(b.b);
      break;
    }
    case ColourDepth::Indexed256:
      out += ";38;5;" + std::to_string(Nearest256(palette.colours[fg]));
      out += ";48;5;" + std::to_string(Nearest256(palette.colours[bg]));
      break;
    case ColourDepth::Indexed16: {
      // The phosphor's hue among the eight colours, bright for the bright
      // text colours, dark gray for dark gray.
      const int hue = phosphor_ == Phosphor::Amber ? 3 : phosphor_ == Phosphor::Green ? 2 : 7;
      const int fgCode = fg == 0 ? 30 : fg == 8 ? 90 : fg > 8 ? 90 + hue : 30 + hue;
      out += ";" + std::to_string(fgCode) + ";" + std::to_string(bg == 0 ? 40 : 40 + hue);
      break;
    }
  }
  out += 'm';
  return out;
}

void TerminalScreen::DrawTitle(const ShownScreen& shown, std::string& out) {
  if (titleVersion_ == shown.titleVersion) return;
  titleVersion_ = shown.titleVersion;
  out += "\x1b]2;";
  for (char c : notice_.empty() ? shown.title : notice_)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  out += '\a';
}

void TerminalScreen::DrawTooSmall(const TerminalSize& size, std::string& out) {
  if (shown_ == Shown::TooSmall) return;
  shown_ = Shown::TooSmall;
  if (abilities_.graphics == GraphicsKind::Kitty) out += "\x1b_Ga=d\x1b\\";
  ResetAttributes(out);
  Clear(out);
  MoveTo(out, 0, 0);
  std::string line = "Please make the terminal at least 80 x 25 (now " + std::to_string(size.columns) + " x " +
                     std::to_string(size.rows) + ").";
  if (static_cast<int>(line.size()) > size.columns) line.resize(static_cast<size_t>(std::max(size.columns, 0)));
  out += line;
}

void TerminalScreen::DrawText(const ShownScreen& shown, bool force, std::string& out) {
  constexpr size_t CellCount = static_cast<size_t>(TextRows) * TextColumns;
  const bool everyCell = shown_ != Shown::Text || force || cells_.size() != 2 * CellCount;
  if (everyCell) {
    if (abilities_.graphics == GraphicsKind::Kitty && shown_ == Shown::Page) out += "\x1b_Ga=d\x1b\\";
    ResetAttributes(out);
    Clear(out);
    cells_.assign(2 * CellCount, 0);
    shown_ = Shown::Text;
  }
  const int left = (size_.columns - TextColumns) / 2;
  const int top = (size_.rows - TextRows) / 2;
  bool haveAttribute = false;
  uint8_t current = 0;
  for (int row = 0; row < TextRows; ++row) {
    int expect = -1;  // the column the cursor stands at, -1 unknown
    for (int col = 0; col < TextColumns; ++col) {
      const size_t at = static_cast<size_t>(row) * TextColumns + col;
      const uint8_t c = shown.chars[row][col], a = shown.attrs[row][col];
      if (!everyCell && cells_[at] == c && cells_[CellCount + at] == a) continue;
      cells_[at] = c;
      cells_[CellCount + at] = a;
      if (expect != col) MoveTo(out, top + row, left + col);
      if (!haveAttribute || current != a) {
        out += Colours(a);
        current = a;
        haveAttribute = true;
      }
      // Note: a control character on the screen (code page 437 draws them
      // as symbols) is sent as its symbol, never as the control itself.
      out += Cp437ToUtf8(c);
      expect = col + 1;
    }
  }
  if (haveAttribute) ResetAttributes(out);
}

void TerminalScreen::DrawPage(const ShownScreen& shown, bool force, std::string& out) {
  if (shown_ == Shown::Page && pageVersion_ == shown.version && !force) return;
  pageVersion_ = shown.version;
  TerminalPicture& picture = *picture_;
  const std::string printed = PrintPage(picture, shown, abilities_, phosphor_, termInfo_);
  // A sixel picture leaves its dark pixels as they are: the screen is
  // cleared to black under each one.
  if (abilities_.graphics == GraphicsKind::Sixel) {
    out += "\x1b[0;48;5;16m";
    Clear(out);
    ResetAttributes(out);
  } else if (shown_ != Shown::Page || force) {
    ResetAttributes(out);
    Clear(out);
  }
  // Note: kitty keeps every picture it was sent; the last one is deleted
  // before the next stands in its place.
  if (abilities_.graphics == GraphicsKind::Kitty) out += "\x1b_Ga=d\x1b\\";
  if (abilities_.graphics == GraphicsKind::Symbols) {
    // libchafa ends each row of symbols with a line feed; every row is put
    // in its place instead, so that the picture stands where it belongs in
    // a raw terminal.
    const std::string_view rows(printed);
    size_t start = 0;
    for (int row = 0; start < rows.size(); ++row) {
      size_t end = rows.find('\n', start);
      if (end == std::string_view::npos) end = rows.size();
      MoveTo(out, picture.top + row, picture.left);
      out.append(rows.substr(start, end - start));
      start = end + 1;
    }
  } else {
    MoveTo(out, picture.top, picture.left);
    out.append(printed);
  }
  if (abilities_.graphics == GraphicsKind::Symbols) ResetAttributes(out);
  lastPictureBytes_ = printed.size();
  shown_ = Shown::Page;
}

size_t TerminalScreen::Present(bool force) {
  const TerminalSize size = session_.Size();
  if (size.columns != size_.columns || size.rows != size_.rows || size.pixelWidth != size_.pixelWidth ||
      size.pixelHeight != size_.pixelHeight) {
    force = true;
    size_ = size;
    picture_.reset();
  }
  const ShownScreen& shown = LatchShownScreen();
  std::string out;
  DrawTitle(shown, out);
  if (size_.columns < TextColumns || size_.rows < TextRows) {
    if (force) shown_ = Shown::Nothing;
    DrawTooSmall(size_, out);
  } else if (shown.graphics) {
    if (!picture_) picture_ = MakeTerminalPicture(size_.columns, size_.rows, abilities_);
    DrawPage(shown, force, out);
  } else {
    DrawText(shown, force, out);
  }
  if (!out.empty()) WriteAll(session_.OutFd(), out);
  return out.size();
}

void TerminalScreen::Bell() { WriteAll(session_.OutFd(), "\a"); }
