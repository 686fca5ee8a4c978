// Making the terminal picture: the monitor's frame scaled here to whole
// cells for sixel and kitty (so libchafa has nothing to resample and the
// dots stay sharp), or given as it is to libchafa's block symbols.
#include "screens/terminal/terminal_picture.h"

#include <algorithm>

namespace {

constexpr int FallbackCellWidth = 8, FallbackCellHeight = 16;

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

ChafaCanvasMode SymbolCanvasMode(ColourDepth colours) {
  switch (colours) {
    case ColourDepth::Direct: return CHAFA_CANVAS_MODE_TRUECOLOR;
    case ColourDepth::Indexed256: return CHAFA_CANVAS_MODE_INDEXED_240;
    case ColourDepth::Indexed16: break;
  }
  return CHAFA_CANVAS_MODE_INDEXED_16;
}

}  // namespace

TerminalPicture::~TerminalPicture() {
  if (canvas != nullptr) chafa_canvas_unref(canvas);
  if (config != nullptr) chafa_canvas_config_unref(config);
}

std::unique_ptr<TerminalPicture> MakeTerminalPicture(int columns, int terminalRows, const TerminalAbilities& abilities) {
  auto picture = std::make_unique<TerminalPicture>();
  TerminalPicture& p = *picture;
  const int cw = abilities.cellWidth > 0 ? abilities.cellWidth : FallbackCellWidth;
  const int ch = abilities.cellHeight > 0 ? abilities.cellHeight : FallbackCellHeight;
  // Note: the last row stays free, so that no picture reaching the bottom
  // makes the terminal scroll.
  const int rows = terminalRows - 1;
  p.config = chafa_canvas_config_new();
  chafa_canvas_config_set_cell_geometry(p.config, cw, ch);
  chafa_canvas_config_set_dither_mode(p.config, CHAFA_DITHER_MODE_NONE);
  chafa_canvas_config_set_preprocessing_enabled(p.config, FALSE);
  if (abilities.graphics == GraphicsKind::Symbols) {
    // Cells of cw x ch pixels hold the 1440 x 1050 shape of the screen.
    p.cellsAcross = columns;
    p.cellsDown = static_cast<int>(p.cellsAcross * static_cast<double>(cw) * FrameShownHeight /
                                       (FrameShownWidth * static_cast<double>(ch)) +
                                   0.5);
    if (p.cellsDown > rows) {
      p.cellsDown = rows;
      p.cellsAcross = std::min(
          columns, static_cast<int>(p.cellsDown * static_cast<double>(ch) * FrameShownWidth / (FrameShownHeight * cw) + 0.5));
    }
    p.imageWidth = FrameWidth;
    p.imageHeight = FrameHeight;
    chafa_canvas_config_set_pixel_mode(p.config, CHAFA_PIXEL_MODE_SYMBOLS);
    chafa_canvas_config_set_canvas_mode(p.config, SymbolCanvasMode(abilities.colours));
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(abilities.symbolTags));
    chafa_canvas_config_set_symbol_map(p.config, symbols);
    chafa_symbol_map_unref(symbols);
  } else {
    p.fit = FitFrame(columns * cw, rows * ch);
    p.fit.x = p.fit.y = 0;
    p.cellsAcross = std::max(1, (p.fit.width + cw - 1) / cw);
    p.cellsDown = std::max(1, (p.fit.height + ch - 1) / ch);
    p.imageWidth = p.cellsAcross * cw;
    p.imageHeight = p.cellsDown * ch;
    chafa_canvas_config_set_pixel_mode(p.config, abilities.graphics == GraphicsKind::Sixel ? CHAFA_PIXEL_MODE_SIXELS
                                                                                            : CHAFA_PIXEL_MODE_KITTY);
    chafa_canvas_config_set_canvas_mode(p.config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_transparency_threshold(p.config, 0.5f);
  }
  chafa_canvas_config_set_geometry(p.config, p.cellsAcross, p.cellsDown);
  p.left = (columns - p.cellsAcross) / 2;
  p.top = (rows - p.cellsDown) / 2;
  p.pixels.assign(static_cast<size_t>(p.imageWidth) * p.imageHeight, 0xff000000u);
  p.canvas = chafa_canvas_new(p.config);
  return picture;
}

std::string PrintPage(TerminalPicture& picture, const ShownScreen& shown, const TerminalAbilities& abilities,
                      Phosphor phosphor, ChafaTermInfo* termInfo) {
  const FramePalette palette = PaletteFor(phosphor);
  uint32_t colours[16];
  PaletteWords(palette, PixelLayout{}, colours);  // RGBA in memory order
  ComposePageFrame(shown, picture.frame);
  if (abilities.graphics == GraphicsKind::Symbols) {
    for (int y = 0; y < FrameHeight; ++y)
      for (int x = 0; x < FrameWidth; ++x)
        picture.pixels[static_cast<size_t>(y) * FrameWidth + x] = colours[picture.frame.colours[y][x] & 15];
  } else {
    ScaleFrame(picture.frame, colours, picture.fit, picture.pixels.data(), picture.imageWidth, picture.imageWidth,
               picture.imageHeight);
    if (abilities.graphics == GraphicsKind::Sixel) QuantiseForSixel(picture.pixels, palette.colours[FrameLit]);
  }
  chafa_canvas_draw_all_pixels(picture.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(picture.pixels.data()), picture.imageWidth,
                               picture.imageHeight, picture.imageWidth * 4);
  GString* printed = chafa_canvas_print(picture.canvas, termInfo);
  std::string bytes(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return bytes;
}
