// The terminal's screen: text cells sent where they changed, the graphics
// page through libchafa, the title, and the request to enlarge a terminal
// too small for the text screen. Sequences libchafa's terminal database
// knows (cursor moves, attributes reset, clearing) come from it.
#include "screens/terminal/terminal_display.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/page_texts.h"
#include "host/screen_frame.h"
#include "platform/cp437.h"
#include "platform/platform.h"
#include "screens/terminal/terminal_colours.h"
#include "screens/terminal/terminal_encoders.h"
#include "screens/terminal/terminal_passthrough.h"
#include "screens/terminal/terminal_texts.h"

namespace {


// A row of symbols as its cells: one code point each.
std::vector<char32_t> CodePointsOf(const std::string& row) {
  std::vector<char32_t> cells;
  for (size_t i = 0; i < row.size();) {
    const auto lead = static_cast<uint8_t>(row[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; k < length && i + k < row.size(); ++k) c = c << 6 | (static_cast<uint8_t>(row[i + k]) & 0x3F);
    cells.push_back(c);
    i += length;
  }
  return cells;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

TerminalDisplay::TerminalDisplay(TerminalSession& session, const TerminalAbilities& abilities, Phosphor phosphor)
    : session_(session),
      abilities_(abilities),
      phosphor_(phosphor),
      termInfo_(chafa_term_db_get_fallback_info(chafa_term_db_get_default())) {
  // Note: frames are written to a description of the terminal of their own,
  // which does not wait: a slow link holds the frame, never the keys. The
  // descriptor the shell shares stays as it was.
  const char* name = ttyname(session.OutFd());
  writeFd_ = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  ownWriteFd_ = writeFd_ >= 0;
  if (!ownWriteFd_) writeFd_ = session.OutFd();
}

TerminalDisplay::~TerminalDisplay() {
  chafa_term_info_unref(termInfo_);
  if (ownWriteFd_) close(writeFd_);
}

void TerminalDisplay::MoveTo(std::string& out, int row, int column) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  const gchar* end = chafa_term_info_emit_cursor_to_pos(termInfo_, seq, static_cast<guint>(column), static_cast<guint>(row));
  out.append(seq, static_cast<size_t>(end - seq));
}

void TerminalDisplay::ResetAttributes(std::string& out) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  out.append(seq, static_cast<size_t>(chafa_term_info_emit_reset_attributes(termInfo_, seq) - seq));
}

void TerminalDisplay::Clear(std::string& out) const {
  gchar seq[CHAFA_TERM_SEQ_LENGTH_MAX];
  out.append(seq, static_cast<size_t>(chafa_term_info_emit_clear(termInfo_, seq) - seq));
}

std::string TerminalDisplay::Colours(uint8_t attribute) const {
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
      // The nearest of the phosphor's hue for the text, of those of the
      // eight that every terminal takes as a background for the
      // background; text and background differ where the PC's did.
      const int b = Nearest16(palette.colours[bg], phosphor_, true);
      const int f = Nearest16(palette.colours[fg], phosphor_, false, fg == bg ? -1 : b);
      out += ";" + std::to_string(f < 8 ? 30 + f : 90 + f - 8) + ";" + std::to_string(40 + b);
      break;
    }
  }
  out += 'm';
  return out;
}

void TerminalDisplay::DrawTitle(const ShownScreen& shown, std::string& out) {
  const std::string* title = presented_.TitleDue(shown);
  if (title == nullptr) return;
  out += "\x1b]2;";
  for (char c : *title)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  out += '\a';
}

void TerminalDisplay::DrawTooSmall(const TerminalSize& size, std::string& out) {
  if (shown_ == Shown::TooSmall) return;
  shown_ = Shown::TooSmall;
  LeavePage(out);
  ResetAttributes(out);
  Clear(out);
  MoveTo(out, 0, 0);
  std::string line = "Please make the terminal at least 80 x 25 (now " + std::to_string(size.columns) + " x " +
                     std::to_string(size.rows) + ").";
  if (static_cast<int>(line.size()) > size.columns) line.resize(static_cast<size_t>(std::max(size.columns, 0)));
  out += line;
}

void TerminalDisplay::DrawText(const ShownScreen& shown, bool whole, std::string& out) {
  constexpr size_t CellCount = static_cast<size_t>(TextRows) * TextColumns;
  const bool everyCell = whole || cells_.size() != 2 * CellCount;
  if (everyCell) {
    LeavePage(out);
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
      AppendCp437AsUtf8(out, c);
      expect = col + 1;
    }
  }
  if (haveAttribute) ResetAttributes(out);
}

void TerminalDisplay::ChangeAbilities(const TerminalAbilities& abilities) {
  std::string out;
  LeavePage(out);
  // Behind a frame on its way out, so that it never lands inside one.
  if (Busy()) {
    outbox_ += out;
  } else if (!out.empty()) {
    WriteAll(session_.OutFd(), out);
  }
  abilities_ = abilities;
  picture_.reset();
  shown_ = Shown::Nothing;
  presented_.ForceWhole();
}

// A picture's sequence as the terminal is to get it; inside tmux through
// its passthrough, with the cursor put where the picture goes in the
// terminal tmux runs in. Note: tmux passes the sequence on at once, before
// it has drawn what came before it, and wherever its own cursor stands.
std::string TerminalDisplay::Passed(const std::string& image, int row, int column) const {
  if (!abilities_.insideTmux) return image;
  std::string at;
  MoveTo(at, abilities_.paneTop + row, abilities_.paneLeft + column);
  return TmuxPassthrough(at + image);
}

// Why the pictures are symbols, on the screen's first line, over whatever
// stands there.
void TerminalDisplay::DrawNotice(std::string& out) {
  if (abilities_.notice.empty() || shown_ == Shown::TooSmall) return;
  MoveTo(out, 0, 0);
  out += Colours(0x0F);
  out.append(abilities_.notice, 0, static_cast<size_t>(std::max(size_.columns, 0)));
  ResetAttributes(out);
}

void TerminalDisplay::LeavePage(std::string& out) {
  if (shown_ == Shown::Page && abilities_.graphics == GraphicsKind::Kitty) out += Passed(KittyDeleteAll(), 0, 0);
}

void TerminalDisplay::DrawPage(const ShownScreen& shown, const PresentedScreen::Due& due, std::string& out) {
  TerminalPicture& picture = *picture_;
  const bool everyBand = due.whole;
  if (!everyBand && due.since == shown.version && textsVersion_ == shown.version) return;
  if (everyBand) {
    LeavePage(out);
    // Around the picture the screen is the phosphor's black, whatever the
    // terminal's own background.
    out += Colours(0);
    Clear(out);
    ResetAttributes(out);
    bandVersion_.assign(static_cast<size_t>(picture.bands), 0);
    sentCells_.clear();
  }
  if (renderedVersion_ != shown.version || everyBand) {
    RenderPage(picture, shown);
    renderedVersion_ = shown.version;
  }
  const size_t before = out.size();
  if (picture.kind == GraphicsKind::Symbols) {
    DrawSymbolRows(shown, everyBand, out);
  } else {
    for (int band = 0; band < picture.bands; ++band) {
      const bool sent = bandVersion_[static_cast<size_t>(band)] != 0;
      if (!everyBand && sent && !BandChanged(picture, shown, band, bandVersion_[static_cast<size_t>(band)])) continue;
      const int row = picture.top + picture.bandTop[static_cast<size_t>(band)];
      MoveTo(out, row, picture.left);
      out += Passed(BandImage(picture, band), row, picture.left);
      bandVersion_[static_cast<size_t>(band)] = shown.version;
    }
  }
  lastPictureBytes_ = out.size() - before;
  shown_ = Shown::Page;
}

// The symbols a cell each, with the texts the page still shows put in as
// characters (terminal_texts), over the whole terminal but its last row;
// of each row only the cells from the first to the last that differ from
// what the terminal shows go out.
void TerminalDisplay::DrawSymbolRows(const ShownScreen& shown, bool force, std::string& out) {
  TerminalPicture& picture = *picture_;
  const int rows = std::max(size_.rows - 1, 1), columns = size_.columns;
  const size_t width = static_cast<size_t>(columns);
  // Note: a code point a cell, so that a terminal of a million cells costs
  // a few megabytes here.
  std::vector<char32_t> cells(static_cast<size_t>(rows) * width, U' ');
  const std::vector<std::string> symbols = SymbolRows(picture, termInfo_);
  for (size_t r = 0; r < symbols.size(); ++r) {
    const int row = picture.top + static_cast<int>(r);
    if (row < 0 || row >= rows) continue;
    const std::vector<char32_t> rowCells = CodePointsOf(symbols[r]);
    for (size_t c = 0; c < rowCells.size(); ++c) {
      const int column = picture.left + static_cast<int>(c);
      if (column >= 0 && column < columns) cells[static_cast<size_t>(row) * width + static_cast<size_t>(column)] = rowCells[c];
    }
  }
  TextArea area;
  area.columns = columns;
  area.rows = rows;
  area.pictureLeft = picture.left;
  area.pictureTop = picture.top;
  area.pictureColumns = picture.cellsAcross;
  area.pictureRows = picture.cellsDown;
  // Note: the space between the words shows the text's own dark, not the
  // symbols under it.
  for (const PlacedText& text : PlaceTexts(TextsShown(shown), area))
    for (size_t i = 0; i < text.text.size(); ++i)
      cells[static_cast<size_t>(text.row) * width + static_cast<size_t>(text.column) + i] =
          static_cast<unsigned char>(text.text[i]);
  for (size_t i = 0; i < abilities_.notice.size() && i < width; ++i)
    cells[i] = static_cast<unsigned char>(abilities_.notice[i]);
  if (force || sentCells_.size() != cells.size()) sentCells_.assign(cells.size(), U' ');
  const std::string colours = Colours(0x0F);
  bool coloured = false;
  for (int row = 0; row < rows; ++row) {
    const char32_t* want = cells.data() + static_cast<size_t>(row) * width;
    char32_t* have = sentCells_.data() + static_cast<size_t>(row) * width;
    int first = 0, last = columns - 1;
    while (first < columns && want[first] == have[first]) ++first;
    if (first == columns) continue;
    while (want[last] == have[last]) --last;
    MoveTo(out, row, first);
    if (!coloured) out += colours;
    coloured = true;
    for (int column = first; column <= last; ++column) {
      AppendUtf8(out, want[column]);
      have[column] = want[column];
    }
  }
  if (coloured) ResetAttributes(out);
  textsVersion_ = shown.version;
}

size_t TerminalDisplay::Present(bool force) {
  // Note: while a frame is still on its way out, nothing new is made: the
  // next one, once the terminal has taken this one, shows the state after
  // the last key, and the changes between are merged into it.
  if (Busy()) {
    if (force) presented_.ForceWhole();
    Flush();
    return 0;
  }
  const TerminalSize size = session_.Size();
  const ShownScreen& shown = LatchShownScreen();
  const PresentedScreen::Due due =
      presented_.Next(shown, {size.columns, size.rows, size.pixelWidth, size.pixelHeight}, phosphor_, force);
  if (due.resized) {
    size_ = size;
    picture_.reset();
  }
  std::string out;
  DrawTitle(shown, out);
  if (size_.columns < TextColumns || size_.rows < TextRows) {
    if (due.forced) shown_ = Shown::Nothing;
    DrawTooSmall(size_, out);
  } else if (shown.graphics) {
    if (!picture_) picture_ = MakeTerminalPicture(size_.columns, size_.rows, abilities_, phosphor_);
    DrawPage(shown, due, out);
  } else {
    DrawText(shown, due.whole, out);
    if (!out.empty()) DrawNotice(out);
  }
  if (out.empty()) return 0;
  outbox_ = std::move(out);
  outboxSent_ = 0;
  Flush();
  return outbox_.size();
}

bool TerminalDisplay::Flush() {
  while (outboxSent_ < outbox_.size()) {
    const ssize_t n = write(writeFd_, outbox_.data() + outboxSent_, outbox_.size() - outboxSent_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A terminal that takes no more now (EAGAIN) is waited for by the
      // screen; one that is gone takes nothing more at all.
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) outboxSent_ = outbox_.size();
      break;
    }
    outboxSent_ += static_cast<size_t>(n);
  }
  if (outboxSent_ < outbox_.size()) return false;
  outbox_.clear();
  outboxSent_ = 0;
  return true;
}

void TerminalDisplay::FinishOutput() {
  // What is left of a frame is given up: the session's way out ends any
  // sequence it stopped in.
  outbox_.clear();
  outboxSent_ = 0;
  std::string out;
  LeavePage(out);
  if (!out.empty()) WriteAll(session_.OutFd(), out);
}

void TerminalDisplay::Bell() {
  // Behind a frame on its way out, so that it never lands inside one.
  if (Busy()) {
    outbox_ += '\a';
  } else {
    WriteAll(session_.OutFd(), "\a");
  }
}
