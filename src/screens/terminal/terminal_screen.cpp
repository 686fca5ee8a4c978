// The terminal's screen: text cells sent where they changed, the graphics
// page through libchafa, the title, and the request to enlarge a terminal
// too small for the text screen.
#include "screens/terminal/terminal_screen.h"

#include <chafa.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "host/frame_scaler.h"
#include "host/screen_frame.h"
#include "host/screen_title.h"
#include "platform/cp437.h"
#include "platform/graphics_surface.h"
#include "platform/text_console.h"

namespace {

constexpr int QueryTimeoutMs = 250;  // how long the terminal may take to answer
constexpr int FallbackCellWidth = 8, FallbackCellHeight = 16;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The answers the query asks for, taken out of what the terminal sent; the
// rest is what the user typed meanwhile.
struct QueryAnswers {
  bool deviceAttributes = false;  // the primary device attributes came
  bool sixel = false;             // ... and list sixel graphics (4)
  bool kitty = false;             // the kitty graphics query was answered OK
  int cellWidth = 0, cellHeight = 0;
};

void TakeAnswers(std::string& input, QueryAnswers& answers, std::string& typed) {
  size_t i = 0;
  while (i < input.size()) {
    const std::string_view rest = std::string_view(input).substr(i);
    if (StartsWith(rest, "\x1b_G")) {
      const size_t end = rest.find("\x1b\\");
      if (end == std::string_view::npos) break;
      if (rest.substr(0, end).find(";OK") != std::string_view::npos) answers.kitty = true;
      i += end + 2;
      continue;
    }
    if (StartsWith(rest, "\x1b[?") || StartsWith(rest, "\x1b[6;")) {
      size_t end = 2;
      while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7e)) ++end;
      if (end >= rest.size()) break;
      const std::string params(rest.substr(2, end - 2));
      if (rest[end] == 'c' && params[0] == '?') {
        answers.deviceAttributes = true;
        size_t at = 1;
        while (at < params.size()) {
          const size_t semicolon = params.find(';', at);
          const std::string field = params.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at);
          if (field == "4") answers.sixel = true;
          if (semicolon == std::string::npos) break;
          at = semicolon + 1;
        }
        i += end + 1;
        continue;
      }
      if (rest[end] == 't' && StartsWith(params, "6;")) {
        const int height = std::atoi(params.c_str() + 2);
        const size_t semicolon = params.find(';', 2);
        const int width = semicolon == std::string::npos ? 0 : std::atoi(params.c_str() + semicolon + 1);
        if (width > 0 && height > 0) {
          answers.cellWidth = width;
          answers.cellHeight = height;
        }
        i += end + 1;
        continue;
      }
    }
    typed += input[i];
    ++i;
  }
  input.erase(0, i);
}

// The symbols a terminal's fonts can be relied on to have: the Linux
// console's font the half blocks; most the quadrants of the block elements
// too; the terminals that draw the block characters themselves also the
// sextants, two by three to a cell.
ChafaSymbolTags SymbolsFor(const char* term) {
  const std::string_view t = term == nullptr ? "" : term;
  int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
  if (t == "linux") return static_cast<ChafaSymbolTags>(tags);
  tags |= CHAFA_SYMBOL_TAG_QUAD;
  if (StartsWith(t, "kitty") || StartsWith(t, "xterm-kitty") || StartsWith(t, "foot") || StartsWith(t, "wezterm") ||
      StartsWith(t, "alacritty") || StartsWith(t, "xterm-ghostty") || StartsWith(t, "contour"))
    tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  return static_cast<ChafaSymbolTags>(tags);
}

ColourDepth ColoursFromEnvironment() {
  const char* colorterm = std::getenv("COLORTERM");
  const std::string_view ct = colorterm == nullptr ? "" : colorterm;
  if (ct == "truecolor" || ct == "24bit") return ColourDepth::Direct;
  const char* term = std::getenv("TERM");
  const std::string_view t = term == nullptr ? "" : term;
  if (t.find("direct") != std::string_view::npos) return ColourDepth::Direct;
  // Note: xterm itself has shown 256 colours for decades whatever its
  // TERM says; the Linux console and other plain terminals get 16.
  if (t.find("256") != std::string_view::npos || t == "xterm" || StartsWith(t, "kitty") || StartsWith(t, "foot") ||
      StartsWith(t, "alacritty") || StartsWith(t, "wezterm"))
    return ColourDepth::Indexed256;
  return ColourDepth::Indexed16;
}

// Whether libchafa's terminal database knows the terminal named by the
// environment to show sixel graphics.
bool DatabaseSaysSixel() {
  ChafaTermDb* db = chafa_term_db_get_default();
  gchar** env = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(db, env);
  g_strfreev(env);
  const bool sixel = info != nullptr && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  if (info != nullptr) chafa_term_info_unref(info);
  return sixel;
}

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

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

void MoveTo(std::string& out, int row, int column) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

// Note: sixel costs about a byte per column, per band of six rows, per
// colour, so the smooth step's many shades would make a page several
// hundred kilobytes. Three shades of the phosphor (dark, half, full) keep
// the picture free of moire at a fraction of that, and dark pixels are left
// transparent over the black the screen is cleared to, so they cost nothing.
constexpr int SixelShades = 3;

void QuantiseForSixel(std::vector<uint32_t>& pixels, const Rgb& full) {
  const int top = std::max({int{full.r}, int{full.g}, int{full.b}, 1});
  uint32_t shades[SixelShades];
  for (int q = 0; q < SixelShades; ++q) {
    const int steps = SixelShades - 1;
    shades[q] = uint32_t(full.r * q / steps) | uint32_t(full.g * q / steps) << 8 | uint32_t(full.b * q / steps) << 16 |
                (q == 0 ? 0u : 0xff000000u);
  }
  for (uint32_t& px : pixels) {
    const int level = std::max({int(px & 255), int((px >> 8) & 255), int((px >> 16) & 255)});
    px = shades[(level * (SixelShades - 1) + top / 2) / top];
  }
}

}  // namespace

// The libchafa canvas of the graphics page, made again when the terminal's
// size changes.
struct TerminalPicture {
  int columns = 0, rows = 0;           // the terminal it was made for
  int cellsAcross = 0, cellsDown = 0;  // the canvas, in character cells
  int left = 0, top = 0;               // where it stands, in cells
  int imageWidth = 0, imageHeight = 0; // the pixels given to libchafa
  FrameFit fit;                        // the frame in those pixels
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  ChafaTermInfo* termInfo = nullptr;
  std::vector<uint32_t> pixels;        // RGBA, one word a pixel
  ScreenFrame frame;

  ~TerminalPicture() {
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    if (config != nullptr) chafa_canvas_config_unref(config);
    if (termInfo != nullptr) chafa_term_info_unref(termInfo);
  }
};

TerminalAbilities FindAbilities(TerminalSession& session, TerminalGraphics wanted, std::string& typed) {
  TerminalAbilities abilities;
  abilities.colours = ColoursFromEnvironment();
  const TerminalSize size = session.Size();
  if (size.pixelWidth > 0 && size.pixelHeight > 0) {
    abilities.cellWidth = size.pixelWidth / size.columns;
    abilities.cellHeight = size.pixelHeight / size.rows;
  }
  const char* term = std::getenv("TERM");
  const std::string_view t = term == nullptr ? "" : term;
  // Note: the Linux console and a dumb terminal answer no queries and would
  // print the kitty query's bytes, so they are not asked.
  const bool ask = !(t.empty() || t == "dumb" || t == "linux" || StartsWith(t, "vt100"));
  QueryAnswers answers;
  if (ask) {
    std::string query;
    if (wanted == TerminalGraphics::Automatic) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    query += "\x1b[16t\x1b[c";
    WriteAll(session.OutFd(), query);
    std::string input;
    int waited = 0;
    while (!answers.deviceAttributes && waited < QueryTimeoutMs) {
      struct pollfd in {session.InFd(), POLLIN, 0};
      const int step = 10;
      if (poll(&in, 1, step) > 0) {
        char buffer[256];
        const ssize_t n = read(session.InFd(), buffer, sizeof buffer);
        if (n <= 0) break;
        input.append(buffer, static_cast<size_t>(n));
        TakeAnswers(input, answers, typed);
      } else {
        waited += step;
      }
    }
    typed += input;
  }
  if (answers.cellWidth > 0) {
    abilities.cellWidth = answers.cellWidth;
    abilities.cellHeight = answers.cellHeight;
  }
  switch (wanted) {
    case TerminalGraphics::Sixel: abilities.graphics = GraphicsKind::Sixel; break;
    case TerminalGraphics::Kitty: abilities.graphics = GraphicsKind::Kitty; break;
    case TerminalGraphics::Symbols: abilities.graphics = GraphicsKind::Symbols; break;
    case TerminalGraphics::Automatic:
      // The terminal's own answer counts first; the database only speaks
      // for a terminal that did not answer at all.
      if (answers.kitty) {
        abilities.graphics = GraphicsKind::Kitty;
      } else if (answers.sixel || (!answers.deviceAttributes && DatabaseSaysSixel())) {
        abilities.graphics = GraphicsKind::Sixel;
      }
      break;
  }
  return abilities;
}

TerminalScreen::TerminalScreen(TerminalSession& session, const TerminalAbilities& abilities, Phosphor phosphor)
    : session_(session), abilities_(abilities), phosphor_(phosphor) {}

TerminalScreen::~TerminalScreen() = default;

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

void TerminalScreen::DrawTitle(std::string& out) {
  if (titleVersion_ == ScreenTitleVersion()) return;
  titleVersion_ = ScreenTitleVersion();
  out += "\x1b]2;";
  for (char c : ScreenTitle())
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  out += '\a';
}

void TerminalScreen::DrawTooSmall(const TerminalSize& size, std::string& out) {
  if (shown_ == Shown::TooSmall) return;
  shown_ = Shown::TooSmall;
  if (abilities_.graphics == GraphicsKind::Kitty) out += "\x1b_Ga=d\x1b\\";
  out += "\x1b[0m\x1b[2J\x1b[1;1H";
  std::string line = "Please make the terminal at least 80 x 25 (now " + std::to_string(size.columns) + " x " +
                     std::to_string(size.rows) + ").";
  if (static_cast<int>(line.size()) > size.columns) line.resize(static_cast<size_t>(std::max(size.columns, 0)));
  out += line;
}

void TerminalScreen::DrawText(bool force, std::string& out) {
  constexpr size_t CellCount = static_cast<size_t>(TextRows) * TextColumns;
  const bool everyCell = shown_ != Shown::Text || force || cells_.size() != 2 * CellCount;
  if (everyCell) {
    if (abilities_.graphics == GraphicsKind::Kitty && shown_ == Shown::Page) out += "\x1b_Ga=d\x1b\\";
    out += "\x1b[0m\x1b[2J";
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
      const uint8_t c = Console.chars[row][col], a = Console.attrs[row][col];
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
  if (haveAttribute) out += "\x1b[0m";
}

void TerminalScreen::DrawPage(bool force, std::string& out) {
  const auto& page = Surface.pages[Surface.visualPage & 1];
  const uint8_t* bits = &page[0][0];
  const size_t pageBytes = sizeof page;
  const bool same = shown_ == Shown::Page && page_.size() == pageBytes && std::memcmp(page_.data(), bits, pageBytes) == 0;
  if (same && !force) return;
  page_.assign(bits, bits + pageBytes);

  TerminalPicture& picture = *picture_;
  FramePalette palette = PaletteFor(phosphor_);
  uint32_t colours[16];
  for (int c = 0; c < 16; ++c) {
    const Rgb& rgb = palette.colours[c];
    colours[c] = uint32_t{rgb.r} | uint32_t{rgb.g} << 8 | uint32_t{rgb.b} << 16 | 0xff000000u;
  }
  ComposePageFrame(picture.frame);
  if (abilities_.graphics == GraphicsKind::Symbols) {
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x)
        picture.pixels[static_cast<size_t>(y) * FrameWidth + x] = colours[picture.frame.colours[y][x] & 15];
  } else {
    ScaleFrame(picture.frame, colours, picture.fit, picture.pixels.data(), picture.imageWidth, picture.imageWidth,
               picture.imageHeight);
    if (abilities_.graphics == GraphicsKind::Sixel) QuantiseForSixel(picture.pixels, palette.colours[FrameLit]);
  }
  chafa_canvas_draw_all_pixels(picture.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(picture.pixels.data()), picture.imageWidth,
                               picture.imageHeight, picture.imageWidth * 4);
  GString* printed = chafa_canvas_print(picture.canvas, picture.termInfo);
  // A sixel picture leaves its dark pixels as they are: the screen is
  // cleared to black under each one.
  if (abilities_.graphics == GraphicsKind::Sixel) {
    out += "\x1b[0;48;5;16m\x1b[2J\x1b[0m";
  } else if (shown_ != Shown::Page || force) {
    out += "\x1b[0m\x1b[2J";
  }
  // Note: kitty keeps every picture it was sent; the last one is deleted
  // before the next stands in its place.
  if (abilities_.graphics == GraphicsKind::Kitty) out += "\x1b_Ga=d\x1b\\";
  if (abilities_.graphics == GraphicsKind::Symbols) {
    // libchafa ends each row of symbols with a line feed; every row is put
    // in its place instead, so that the picture stands where it belongs in
    // a raw terminal.
    const std::string_view rows(printed->str, printed->len);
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
    out.append(printed->str, printed->len);
  }
  if (abilities_.graphics == GraphicsKind::Symbols) out += "\x1b[0m";
  lastPictureBytes_ = printed->len;
  g_string_free(printed, TRUE);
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
  std::string out;
  DrawTitle(out);
  if (size_.columns < TextColumns || size_.rows < TextRows) {
    if (force) shown_ = Shown::Nothing;
    DrawTooSmall(size_, out);
  } else if (Surface.graphicsMode) {
    if (!picture_) {
      picture_ = std::make_unique<TerminalPicture>();
      TerminalPicture& p = *picture_;
      const int cw = abilities_.cellWidth > 0 ? abilities_.cellWidth : FallbackCellWidth;
      const int ch = abilities_.cellHeight > 0 ? abilities_.cellHeight : FallbackCellHeight;
      // Note: the last row stays free, so that no picture reaching the
      // bottom makes the terminal scroll.
      const int rows = size_.rows - 1;
      p.config = chafa_canvas_config_new();
      chafa_canvas_config_set_cell_geometry(p.config, cw, ch);
      chafa_canvas_config_set_dither_mode(p.config, CHAFA_DITHER_MODE_NONE);
      chafa_canvas_config_set_preprocessing_enabled(p.config, FALSE);
      if (abilities_.graphics == GraphicsKind::Symbols) {
        // Cells of cw x ch pixels hold the 1440 x 1050 shape of the screen.
        p.cellsAcross = size_.columns;
        p.cellsDown = static_cast<int>(p.cellsAcross * static_cast<double>(cw) * FrameShownHeight /
                                       (FrameShownWidth * static_cast<double>(ch)) + 0.5);
        if (p.cellsDown > rows) {
          p.cellsDown = rows;
          p.cellsAcross = std::min(size_.columns, static_cast<int>(p.cellsDown * static_cast<double>(ch) *
                                                                   FrameShownWidth / (FrameShownHeight * cw) + 0.5));
        }
        p.imageWidth = FrameWidth;
        p.imageHeight = FrameHeight;
        chafa_canvas_config_set_pixel_mode(p.config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_canvas_mode(p.config, abilities_.colours == ColourDepth::Direct
                                                          ? CHAFA_CANVAS_MODE_TRUECOLOR
                                                          : abilities_.colours == ColourDepth::Indexed256
                                                                ? CHAFA_CANVAS_MODE_INDEXED_240
                                                                : CHAFA_CANVAS_MODE_INDEXED_16);
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(symbols, SymbolsFor(std::getenv("TERM")));
        chafa_canvas_config_set_symbol_map(p.config, symbols);
        chafa_symbol_map_unref(symbols);
      } else {
        // The picture is scaled here, to whole cells, so that libchafa
        // has nothing left to resample: the dots stay sharp.
        p.fit = FitFrame(size_.columns * cw, rows * ch);
        p.fit.x = p.fit.y = 0;
        p.cellsAcross = std::max(1, (p.fit.width + cw - 1) / cw);
        p.cellsDown = std::max(1, (p.fit.height + ch - 1) / ch);
        p.imageWidth = p.cellsAcross * cw;
        p.imageHeight = p.cellsDown * ch;
        chafa_canvas_config_set_pixel_mode(p.config, abilities_.graphics == GraphicsKind::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                                                 : CHAFA_PIXEL_MODE_KITTY);
        chafa_canvas_config_set_canvas_mode(p.config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_transparency_threshold(p.config, 0.5f);
      }
      chafa_canvas_config_set_geometry(p.config, p.cellsAcross, p.cellsDown);
      p.left = (size_.columns - p.cellsAcross) / 2;
      p.top = (rows - p.cellsDown) / 2;
      p.pixels.assign(static_cast<size_t>(p.imageWidth) * p.imageHeight, 0xff000000u);
      p.canvas = chafa_canvas_new(p.config);
      // Every sequence libchafa may need, whatever the terminal's name.
      p.termInfo = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    }
    DrawPage(force, out);
  } else {
    DrawText(force, out);
  }
  if (!out.empty()) WriteAll(session_.OutFd(), out);
  return out.size();
}

void TerminalScreen::Bell() { WriteAll(session_.OutFd(), "\a"); }
