// Where the terminal's picture stands: centred on the terminal's pixels both
// ways, and no sixel or iTerm2 band painting into the last row, where the
// terminals that scroll after such an image (foot, mlterm) would lose the
// page's top row. Read off the bands as they would be sent.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/phosphor.h"
#include "screens/terminal/terminal_limits.h"
#include "screens/terminal/terminal_picture.h"

namespace {

// The pixel rows a band's image paints: the raster attributes' height of a
// sixel image, the height= of an iTerm2 one, a kitty one's cells.
int PaintedRows(const TerminalPicture& p, int band) {
  const std::string image = BandImage(p, band);
  if (p.kind == GraphicsKind::Kitty) return p.bandRows[static_cast<size_t>(band)] * p.cellHeight;
  if (p.kind == GraphicsKind::Sixel) {
    const size_t at = image.find("\"1;1;");
    int width = 0, height = 0;
    if (at == std::string::npos || std::sscanf(image.c_str() + at, "\"1;1;%d;%d", &width, &height) != 2) return -1;
    return height;
  }
  const size_t at = image.find("height=");
  return at == std::string::npos ? -1 : std::atoi(image.c_str() + at + 7);
}

TEST(TerminalLayoutTest, CentredAndNeverOnTheLastRowWhereThatScrolls) {
  struct Cell {
    int width, height;
  };
  struct Size {
    int columns, rows;
  };
  // Cells of every height modulo six; sizes where the page is held back by
  // the terminal's height, by its width and by the largest graphic.
  const Cell cells[] = {{8, 16}, {9, 20}, {10, 21}, {6, 13}, {7, 15}, {12, 24}, {11, 23}};
  const Size sizes[] = {{80, 25}, {100, 30}, {100, 36}, {132, 50}, {200, 40}, {111, 35}};
  for (const GraphicsKind kind : {GraphicsKind::Sixel, GraphicsKind::ITerm2, GraphicsKind::Kitty}) {
    for (const Cell cell : cells) {
      for (const Size size : sizes) {
        for (const int limit : {0, 1000}) {
          if (kind != GraphicsKind::Sixel && limit != 0) continue;
          const std::string name = std::string(kind == GraphicsKind::Sixel ? "sixel" : kind == GraphicsKind::Kitty ? "kitty" : "iTerm2") +
                                   ", " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
                                   " cells of " + std::to_string(cell.width) + " x " + std::to_string(cell.height) +
                                   (limit ? ", at most 1000 x 1000" : "");
          SCOPED_TRACE(name);
          TerminalAbilities abilities;
          abilities.graphics = kind;
          abilities.cellWidth = cell.width;
          abilities.cellHeight = cell.height;
          abilities.maxGraphicsWidth = abilities.maxGraphicsHeight = limit ? limit : 20000;
          const auto picture = MakeTerminalPicture(size.columns, size.rows, abilities, Phosphor::Amber);
          const TerminalPicture& p = *picture;
          ASSERT_GT(p.bands, 0);
          const int lastRowTop = (size.rows - 1) * cell.height;
          for (int band = 0; band < p.bands; ++band) {
            const int top = (p.top + p.bandTop[static_cast<size_t>(band)]) * cell.height;
            const int painted = PaintedRows(p, band);
            ASSERT_GT(painted, 0);
            if (kind == GraphicsKind::Kitty) {
              EXPECT_LE(top + painted, size.rows * cell.height) << "band " << band << " below the terminal";
            } else {
              EXPECT_LE(top + painted, lastRowTop) << "band " << band << " paints into the last row";
            }
          }
          // Centred to a pixel across; down, in the whole terminal or as
          // near as the free last row allows.
          const int left = p.left * cell.width + p.fit.x, right = size.columns * cell.width - left - p.fit.width;
          const int above = p.top * cell.height + p.fit.y, below = size.rows * cell.height - above - p.fit.height;
          EXPECT_LE(std::abs(left - right), limit ? cell.width : 1) << "left " << left << ", right " << right;
          if (kind == GraphicsKind::Kitty) {
            EXPECT_LE(std::abs(above - below), 1) << "above " << above << ", below " << below;
          } else {
            EXPECT_LE(above, below) << "above " << above << ", below " << below;
            EXPECT_LE(below - above, cell.height + 1) << "above " << above << ", below " << below;
          }
        }
      }
    }
  }
}

// A terminal of a million cells claiming the largest graphic of all: no
// picture is made larger than a screen can be, 8192 pixels either way
// (the symbols' cells counted at their pixels).
TEST(TerminalLayoutTest, NoPictureLargerThanAScreen) {
  for (const GraphicsKind kind : {GraphicsKind::Sixel, GraphicsKind::Kitty, GraphicsKind::ITerm2, GraphicsKind::Symbols}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TerminalAbilities abilities;
    abilities.graphics = kind;
    abilities.cellWidth = 8;
    abilities.cellHeight = 16;
    abilities.maxGraphicsWidth = abilities.maxGraphicsHeight = 16384;
    const auto picture = MakeTerminalPicture(1000, 1000, abilities, Phosphor::Amber);
    if (kind == GraphicsKind::Symbols) {
      EXPECT_LE(picture->cellsAcross * 8, TerminalPixelsMax);
      EXPECT_LE(picture->cellsDown * 16, TerminalPixelsMax);
    } else {
      EXPECT_LE(picture->imageWidth, TerminalPixelsMax);
      EXPECT_LE(picture->imageHeight, TerminalPixelsMax);
    }
  }
}

}  // namespace
