// Making the terminal picture. The frame is scaled here to the picture's
// pixels so that the terminal has nothing to resample; the sharp look's one
// smooth step is brought back to three shades, since every further shade
// costs bytes in every protocol and shows as moire in the halftones.
#include "screens/terminal/terminal_picture.h"

#include <algorithm>
#include <numeric>

#include "screens/terminal/terminal_encoders.h"
#include "screens/terminal/terminal_limits.h"

namespace {

constexpr int FallbackCellWidth = 8, FallbackCellHeight = 16;
// Note: a terminal that does not say how large a sixel graphic it takes is
// given at most xterm's default, 1000 x 1000; larger ones it drops whole.
constexpr int UnsaidSixelLimit = 1000;
// Pixel bands of kitty and iTerm2 pictures: about this many pixel rows.
constexpr int PngBandPixels = 48;

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// The page rows an image row range [y0, y1) shows, widened by one row on
// each side for the smooth step.
void PageRowsOf(const TerminalPicture& p, int y0, int y1, int& first, int& last) {
  const FrameFit& fit = p.fit;
  const int top = std::max(y0 - fit.y, 0), bottom = std::min(y1 - fit.y, fit.height);
  if (bottom <= top) {
    first = 1;
    last = 0;  // none
    return;
  }
  const int frameFirst = static_cast<int>(static_cast<int64_t>(top) * FrameHeight / fit.height) - 1;
  const int frameLast = static_cast<int>((static_cast<int64_t>(bottom) * FrameHeight + fit.height - 1) / fit.height);
  first = std::clamp(frameFirst - FramePageTop, 0, ScreenHeight - 1);
  last = std::clamp(frameLast - FramePageTop, 0, ScreenHeight - 1);
}

// A band's pixel rows as its image paints them: sixel draws six rows at a
// time, so a band paints on to the next multiple of six, into the top of
// the band below, with what that band shows now.
int PaintRows(const TerminalPicture& p, int band) {
  const int rows = p.bandRows[static_cast<size_t>(band)] * p.cellHeight;
  return p.kind == GraphicsKind::Sixel ? CeilDiv(rows, 6) * 6 : rows;
}

// The bands: a few cell rows each (for sixel those whose paint to a
// multiple of six spills least), and a band of their own for the cell rows
// of the status line at the page's foot, so that a mode key, which changes
// only those, sends little. With wholeLastBand (sixel), the last band
// begins as much higher as it takes to be a whole number of six-row strips
// and paints nothing below the picture; false where the picture has too
// few rows for that.
bool CutIntoBands(TerminalPicture& p, bool wholeLastBand) {
  int rowsPerBand = std::max(1, PngBandPixels / p.cellHeight);
  if (p.kind == GraphicsKind::Sixel) {
    int bestExtra = 6;
    for (int k = 1; k <= 3; ++k) {
      const int extra = (6 - k * p.cellHeight % 6) % 6;
      if (extra * rowsPerBand < bestExtra * k || k == 1) rowsPerBand = k, bestExtra = extra;
    }
  }
  // The cell row where the status line's rows (the page's last ten) begin.
  const int statusY = p.fit.y + static_cast<int>(static_cast<int64_t>(FramePageTop + ScreenHeight - 10) *
                                                 p.fit.height / FrameHeight);
  const int statusRow = std::clamp(statusY / p.cellHeight, 0, p.cellsDown);
  std::vector<int> tops, counts;
  for (int top = 0; top < p.cellsDown;) {
    int rows = std::min(rowsPerBand, p.cellsDown - top);
    if (top < statusRow && top + rows > statusRow) rows = statusRow - top;
    tops.push_back(top);
    counts.push_back(rows);
    top += rows;
  }
  if (wholeLastBand) {
    const int strips = 6 / std::gcd(p.cellHeight, 6);  // cell rows to a whole number of strips
    const int rows = CeilDiv(counts.back(), strips) * strips;
    if (rows > p.cellsDown) return false;
    const int top = p.cellsDown - rows;
    while (!tops.empty() && tops.back() >= top) tops.pop_back(), counts.pop_back();
    if (!tops.empty()) counts.back() = top - tops.back();
    tops.push_back(top);
    counts.push_back(rows);
  }
  p.bandTop = std::move(tops);
  p.bandRows = std::move(counts);
  p.bands = static_cast<int>(p.bandTop.size());
  p.bandFirstRow.clear();
  p.bandLastRow.clear();
  for (int b = 0; b < p.bands; ++b) {
    int first = 0, last = 0;
    const int y0 = p.bandTop[static_cast<size_t>(b)] * p.cellHeight;
    PageRowsOf(p, y0, std::min(y0 + PaintRows(p, b), p.imageHeight), first, last);
    p.bandFirstRow.push_back(first);
    p.bandLastRow.push_back(last);
  }
  return true;
}

// The frame `length` pixels long, wanted from pixel `start` of the
// terminal, on whole cells: the first cell, the frame's offset in it and
// the cells it spans, at most maxCells (the frame then moves back by less
// than a cell so that it ends with its last one).
void PlaceAlong(int start, int length, int cell, int maxCells, int& first, int& offset, int& cells) {
  start = std::max(start, 0);
  first = start / cell;
  offset = start - first * cell;
  cells = CeilDiv(offset + length, cell);
  if (cells > maxCells) {
    cells = maxCells;
    offset = std::max(cells * cell - length, 0);
  }
}

// The picture on frameRows of the usableRows that it may paint on.
void LayPixelPicture(TerminalPicture& p, int columns, int rows, int usableRows, int frameRows,
                     const TerminalAbilities& abilities) {
  int limitWidth = abilities.maxGraphicsWidth, limitHeight = abilities.maxGraphicsHeight;
  if (p.kind == GraphicsKind::Sixel && (limitWidth <= 0 || limitHeight <= 0))
    limitWidth = limitHeight = UnsaidSixelLimit;
  const int cw = p.cellWidth, ch = p.cellHeight;
  // The picture's whole cells stay within the largest graphic the terminal
  // takes.
  int width = columns * cw, height = frameRows * ch;
  if (limitWidth > 0) width = std::min(width, std::max(limitWidth / cw, 1) * cw);
  if (limitHeight > 0) height = std::min(height, std::max(limitHeight / ch, 1) * ch);
  // Whatever the terminal says, no picture is larger than a screen can be.
  width = std::min(width, TerminalPixelsMax / cw * cw);
  height = std::min(height, TerminalPixelsMax / ch * ch);
  p.fit = FitFrame(width, height);
  // Note: the frame is centred on the terminal's pixels, not on whole
  // cells: the picture's first cell and the frame's offset in it come from
  // where the centred frame begins, so that the black around it is the
  // same on both sides to a pixel (but for the rows kept free below).
  const int x0 = (columns * cw - p.fit.width) / 2;
  const int y0 = std::min((rows * ch - p.fit.height) / 2, frameRows * ch - p.fit.height);
  PlaceAlong(x0, p.fit.width, cw, width / cw, p.left, p.fit.x, p.cellsAcross);
  PlaceAlong(y0, p.fit.height, ch, height / ch, p.top, p.fit.y, p.cellsDown);
  p.imageWidth = p.cellsAcross * cw;
  p.imageHeight = p.cellsDown * ch;
  p.pixels.assign(static_cast<size_t>(p.imageWidth) * p.imageHeight, 0xff000000u);
  // Room below the picture for the last band's paint to the next multiple
  // of six (sixel): black.
  p.indices.assign(static_cast<size_t>(p.imageWidth) * (p.imageHeight + 6), 0);
  CutIntoBands(p, false);
  if (p.kind != GraphicsKind::Sixel) return;
  // Note: a terminal that scrolls after a sixel image reaching its last row
  // (foot, mlterm) would lose the page's top row; the last band's paint,
  // to the next multiple of six, ends above the rows kept free. Where it
  // would reach them, the last band is made whole strips that end with the
  // picture; where the picture is too small for that, it moves up, or is
  // laid out again on fewer rows.
  const auto rowsOver = [&] {
    const int last = p.bands - 1;
    const int touched = CeilDiv(p.bandTop[static_cast<size_t>(last)] * ch + PaintRows(p, last), ch);
    return p.top + touched - usableRows;
  };
  if (rowsOver() <= 0) return;
  if (CutIntoBands(p, true) && rowsOver() <= 0) return;
  CutIntoBands(p, false);
  const int over = rowsOver();
  if (p.top >= over) {
    p.top -= over;
  } else if (frameRows > 1) {
    LayPixelPicture(p, columns, rows, usableRows, frameRows - 1, abilities);
  }
}

void LaySymbolPicture(TerminalPicture& p, int columns, int rows, const TerminalAbilities& abilities) {
  const int cw = p.cellWidth, ch = p.cellHeight;
  const int usableRows = std::max(rows - 1, 1);
  // Note: libchafa draws the symbols from pixels of the cells' size, so the
  // picture's cells stay within what a screen's pixels can be.
  const int across = std::min(columns, TerminalPixelsMax / cw), down = std::min(usableRows, TerminalPixelsMax / ch);
  // Cells of cw x ch pixels hold the 1440 x 1050 shape of the screen.
  p.cellsAcross = across;
  p.cellsDown = static_cast<int>(p.cellsAcross * static_cast<double>(cw) * FrameShownHeight /
                                     (FrameShownWidth * static_cast<double>(ch)) +
                                 0.5);
  if (p.cellsDown > down) {
    p.cellsDown = down;
    p.cellsAcross = std::min(
        across, static_cast<int>(p.cellsDown * static_cast<double>(ch) * FrameShownWidth / (FrameShownHeight * cw) + 0.5));
  }
  p.cellsAcross = std::max(p.cellsAcross, 1);
  p.cellsDown = std::max(p.cellsDown, 1);
  p.left = (columns - p.cellsAcross) / 2;
  p.top = (usableRows - p.cellsDown) / 2;
  p.imageWidth = FrameWidth;
  p.imageHeight = FrameHeight;
  p.fit = FrameFit{};
  p.fit.width = FrameWidth;
  p.fit.height = FrameHeight;
  p.bands = p.cellsDown;
  p.pixels.assign(static_cast<size_t>(FrameWidth) * FrameHeight, 0xff000000u);
  for (int b = 0; b < p.bands; ++b) {
    p.bandTop.push_back(b);
    p.bandRows.push_back(1);
    int first = 0, last = 0;
    PageRowsOf(p, b * FrameHeight / p.cellsDown, (b + 1) * FrameHeight / p.cellsDown + 1, first, last);
    p.bandFirstRow.push_back(first);
    p.bandLastRow.push_back(last);
  }
  // Note: the symbols are drawn in the phosphor's full glow on black, the
  // two colours of the page's dots, so that no colour changes from cell to
  // cell: a page of symbols costs a few bytes a cell. A cell holds many
  // dots; their shade is given back by libchafa's ordered dither over the
  // symbols' own pixels, the way the halftones give it.
  p.config = chafa_canvas_config_new();
  chafa_canvas_config_set_cell_geometry(p.config, cw, ch);
  chafa_canvas_config_set_geometry(p.config, p.cellsAcross, p.cellsDown);
  chafa_canvas_config_set_dither_mode(p.config, CHAFA_DITHER_MODE_ORDERED);
  chafa_canvas_config_set_dither_grain_size(p.config, 4, 4);
  chafa_canvas_config_set_preprocessing_enabled(p.config, FALSE);
  chafa_canvas_config_set_pixel_mode(p.config, CHAFA_PIXEL_MODE_SYMBOLS);
  chafa_canvas_config_set_canvas_mode(p.config, CHAFA_CANVAS_MODE_FGBG);
  const Rgb lit = p.shades[PictureShades - 1];
  chafa_canvas_config_set_fg_color(p.config, uint32_t{lit.r} << 16 | uint32_t{lit.g} << 8 | lit.b);
  chafa_canvas_config_set_bg_color(p.config, 0);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(abilities.symbolTags));
  chafa_canvas_config_set_symbol_map(p.config, symbols);
  chafa_symbol_map_unref(symbols);
  p.canvas = chafa_canvas_new(p.config);
}

}  // namespace

TerminalPicture::~TerminalPicture() {
  if (canvas != nullptr) chafa_canvas_unref(canvas);
  if (config != nullptr) chafa_canvas_config_unref(config);
}

std::unique_ptr<TerminalPicture> MakeTerminalPicture(int columns, int rows, const TerminalAbilities& abilities,
                                                     Phosphor phosphor) {
  auto picture = std::make_unique<TerminalPicture>();
  TerminalPicture& p = *picture;
  p.kind = abilities.graphics;
  p.cellWidth = abilities.cellWidth > 0 ? abilities.cellWidth : FallbackCellWidth;
  p.cellHeight = abilities.cellHeight > 0 ? abilities.cellHeight : FallbackCellHeight;
  const Rgb full = PaletteFor(phosphor).colours[FrameLit];
  for (int q = 0; q < PictureShades; ++q) {
    const int steps = PictureShades - 1;
    p.shades[q] = {static_cast<uint8_t>(full.r * q / steps), static_cast<uint8_t>(full.g * q / steps),
                   static_cast<uint8_t>(full.b * q / steps)};
  }
  if (p.kind == GraphicsKind::Symbols) {
    LaySymbolPicture(p, columns, rows, abilities);
  } else {
    // Note: a kitty picture leaves the cursor where it was and may stand
    // on the last row; after a sixel or iTerm2 picture the terminal moves
    // the cursor below it, which on the last row scrolls the screen.
    const int usableRows = p.kind == GraphicsKind::Kitty ? rows : std::max(rows - 1, 1);
    LayPixelPicture(p, columns, rows, usableRows, usableRows, abilities);
  }
  return picture;
}

void RenderPage(TerminalPicture& p, const ShownScreen& shown) {
  // The page's frame has only its two colours: dark and the full glow.
  FramePalette palette;
  for (Rgb& colour : palette.colours) colour = p.shades[0];
  palette.colours[FrameLit] = p.shades[PictureShades - 1];
  uint32_t colours[16];
  PaletteWords(palette, PixelLayout{}, colours);
  ComposePageFrame(shown, p.frame);
  if (p.kind == GraphicsKind::Symbols) {
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x)
        p.pixels[static_cast<size_t>(y) * FrameWidth + x] = colours[p.frame.colours[y][x] & 15];
    chafa_canvas_draw_all_pixels(p.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(p.pixels.data()), FrameWidth, FrameHeight,
                                 FrameWidth * 4);
    return;
  }
  ScaleFrame(p.frame, colours, p.fit, p.pixels.data(), p.imageWidth, p.imageWidth, p.imageHeight);
  // Each pixel to the nearest of the shades, by its brightest channel.
  const Rgb& full = p.shades[PictureShades - 1];
  const int top = std::max({int{full.r}, int{full.g}, int{full.b}, 1});
  for (size_t i = 0; i < p.pixels.size(); ++i) {  // the rows below stay black
    const uint32_t px = p.pixels[i];
    const int level = std::max({int(px & 255), int((px >> 8) & 255), int((px >> 16) & 255)});
    p.indices[i] = static_cast<uint8_t>((level * (PictureShades - 1) + top / 2) / top);
  }
}

bool BandChanged(const TerminalPicture& p, const ShownScreen& shown, int band, uint32_t version) {
  for (int row = p.bandFirstRow[band]; row <= p.bandLastRow[band]; ++row)
    if (shown.pageRowVersion[row] > version) return true;
  return false;
}

std::string BandImage(const TerminalPicture& p, int band) {
  const int y0 = p.bandTop[static_cast<size_t>(band)] * p.cellHeight;
  IndexedBand indexed;
  indexed.indices = p.indices.data() + static_cast<size_t>(y0) * p.imageWidth;
  indexed.width = p.imageWidth;
  indexed.height = std::min(PaintRows(p, band), p.kind == GraphicsKind::Sixel ? p.imageHeight + 6 - y0 : p.imageHeight - y0);
  indexed.stride = p.imageWidth;
  indexed.colours = p.shades;
  indexed.colourCount = PictureShades;
  switch (p.kind) {
    case GraphicsKind::Sixel: return SixelImage(indexed);
    case GraphicsKind::Kitty: return KittyImage(static_cast<uint32_t>(1000 + band), PngImage(indexed));
    case GraphicsKind::ITerm2: return ITerm2Image(PngImage(indexed), indexed.width, indexed.height);
    case GraphicsKind::Symbols: break;
  }
  return {};
}

std::vector<std::string> SymbolRows(const TerminalPicture& p, ChafaTermInfo* termInfo) {
  GString* printed = chafa_canvas_print(p.canvas, termInfo);
  std::vector<std::string> rows;
  const std::string_view all(printed->str, printed->len);
  size_t start = 0;
  while (start <= all.size() && static_cast<int>(rows.size()) < p.cellsDown) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos) end = all.size();
    rows.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  g_string_free(printed, TRUE);
  rows.resize(static_cast<size_t>(p.cellsDown));
  return rows;
}
