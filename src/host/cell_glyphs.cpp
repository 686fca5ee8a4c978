// The window's 9 x 14 character cells. Printable ASCII comes from the
// project's 8 x 8 font, stretched to the taller cell; the code page 437 line
// and block characters are drawn as shapes so that lines join across cells.
#include "host/cell_glyphs.h"

#include "platform/font8x8.h"

namespace {

// Cell row (0..13) to font row, or -1 for a blank row. Capitals stand on font
// rows 0..6 and descenders on row 7.
// Note: 8 rows must fill 14; rows 1, 4, 5 and 7 are doubled because the
// font's horizontal strokes (tops, bars, baselines) seldom fall on them, so
// strokes stay one row thin while the upright ones grow; one blank row above
// and below keeps lines of text apart.
constexpr int CellRowToFontRow[CellHeightPx] = {-1, 0, 1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 7, -1};

// Where the single lines run and how far the rails of a double line stand
// from them.
constexpr int MidX = 4;
constexpr int MidY = 6;
constexpr int Rail = 1;

void SetPixel(CellGlyph& g, int x, int y) {
  if (x < 0 || x >= CellWidthPx || y < 0 || y >= CellHeightPx) return;
  g.rows[y] = static_cast<uint16_t>(g.rows[y] | (1u << (CellWidthPx - 1 - x)));
}

void HLine(CellGlyph& g, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) SetPixel(g, x, y);
}

void VLine(CellGlyph& g, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) SetPixel(g, x, y);
}

// The arms of a line character: 0 none, 1 single, 2 double.
struct Arms {
  uint8_t up, down, left, right;
};

// Code page 437 bytes 179..218, the single and double line characters.
constexpr Arms LineArms[40] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0},  // 179 180 181 182
    {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0},  // 183 184 185 186
    {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},  // 187 188 189 190
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1},  // 191 192 193 194
    {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // 195 196 197 198
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},  // 199 200 201 202
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},  // 203 204 205 206
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1},  // 207 208 209 210
    {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},  // 211 212 213 214
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 215 216 217 218
};

// Where a single arm starts when it meets a double line across it: through
// the crossing when the opposite arm is there too, at the near rail when the
// double line runs on past both sides, else at the far rail (a corner).
int SingleArmStart(bool opposite, bool acrossBothSides, int mid, int towards) {
  if (opposite) return mid;
  if (acrossBothSides) return mid + towards * Rail;
  return mid - towards * Rail;
}

// Horizontal arms; `towards` is +1 for the right arm, -1 for the left one.
void DrawHorizontalArm(CellGlyph& g, const Arms& a, int weight, int towards) {
  const int edge = towards > 0 ? CellWidthPx - 1 : 0;
  const int vertical = a.up > a.down ? a.up : a.down;
  const bool opposite = towards > 0 ? a.left != 0 : a.right != 0;
  auto run = [&](int y, int from) {
    if (towards > 0) HLine(g, y, from, edge); else HLine(g, y, edge, from);
  };
  if (weight == 1) {
    const int from = vertical == 2 ? SingleArmStart(opposite, a.up && a.down, MidX, towards) : MidX;
    run(MidY, from);
    return;
  }
  if (vertical < 2) {
    run(MidY - Rail, MidX);
    run(MidY + Rail, MidX);
    return;
  }
  // Double meets double: a rail turns the corner where no arm leaves on its
  // side, and stops at the crossing rail where one does.
  run(MidY - Rail, a.up ? MidX + towards * Rail : MidX - towards * Rail);
  run(MidY + Rail, a.down ? MidX + towards * Rail : MidX - towards * Rail);
}

// Vertical arms; `towards` is +1 for the down arm, -1 for the up one.
void DrawVerticalArm(CellGlyph& g, const Arms& a, int weight, int towards) {
  const int edge = towards > 0 ? CellHeightPx - 1 : 0;
  const int horizontal = a.left > a.right ? a.left : a.right;
  const bool opposite = towards > 0 ? a.up != 0 : a.down != 0;
  auto run = [&](int x, int from) {
    if (towards > 0) VLine(g, x, from, edge); else VLine(g, x, edge, from);
  };
  if (weight == 1) {
    const int from =
        horizontal == 2 ? SingleArmStart(opposite, a.left && a.right, MidY, towards) : MidY;
    run(MidX, from);
    return;
  }
  if (horizontal < 2) {
    run(MidX - Rail, MidY);
    run(MidX + Rail, MidY);
    return;
  }
  run(MidX - Rail, a.left ? MidY + towards * Rail : MidY - towards * Rail);
  run(MidX + Rail, a.right ? MidY + towards * Rail : MidY - towards * Rail);
}

CellGlyph LineGlyph(const Arms& a) {
  CellGlyph g;
  if (a.right) DrawHorizontalArm(g, a, a.right, +1);
  if (a.left) DrawHorizontalArm(g, a, a.left, -1);
  if (a.down) DrawVerticalArm(g, a, a.down, +1);
  if (a.up) DrawVerticalArm(g, a, a.up, -1);
  return g;
}

CellGlyph FontGlyph(uint8_t c) {
  CellGlyph g;
  const uint8_t* rows = Font8x8[c - FontFirstChar];
  for (int y = 0; y < CellHeightPx; ++y) {
    const int fontRow = CellRowToFontRow[y];
    // Font column 0 goes to cell column 1: the glyphs are 7 wide, so one
    // blank column stays on each side.
    if (fontRow >= 0) g.rows[y] = rows[fontRow];
  }
  return g;
}

// Shades, blocks and anything else outside printable ASCII.
CellGlyph OtherGlyph(uint8_t c) {
  CellGlyph g;
  for (int y = 0; y < CellHeightPx; ++y) {
    for (int x = 0; x < CellWidthPx; ++x) {
      bool lit = false;
      switch (c) {
        case 176: lit = (x % 2 == 0) && (y % 2 == 0) && ((x + y) % 4 == 0); break;
        case 177: lit = (x + y) % 2 == 0; break;
        case 178: lit = !((x % 2 == 0) && (y % 2 == 0) && ((x + y) % 4 == 0)); break;
        case 219: lit = true; break;
        case 220: lit = y >= CellHeightPx / 2; break;
        case 221: lit = x < 5; break;
        case 222: lit = x >= 5; break;
        case 223: lit = y < CellHeightPx / 2; break;
        case 0: case 255: break;  // shown as blanks, like the PC
        default:
          // Note: the rest of code page 437 has no glyph of this project's
          // own; a small box shows that a character is there.
          lit = x >= 2 && x <= 6 && y >= 4 && y <= 9;
          break;
      }
      if (lit) SetPixel(g, x, y);
    }
  }
  return g;
}

struct GlyphTable {
  CellGlyph glyphs[256];
  GlyphTable() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<uint8_t>(c);
      if (b >= FontFirstChar && b <= FontLastChar) {
        glyphs[c] = FontGlyph(b);
      } else if (b >= 179 && b <= 218) {
        glyphs[c] = LineGlyph(LineArms[b - 179]);
      } else {
        glyphs[c] = OtherGlyph(b);
      }
    }
  }
};

}  // namespace

const CellGlyph& GlyphForByte(uint8_t c) {
  static const GlyphTable table;
  return table.glyphs[c];
}

uint8_t TextColourLevel(uint8_t colour) {
  // Note: a monochrome monitor shows the PC colours as brightness only; the
  // levels follow each colour's luminance, with light gray (7) as normal
  // text, white (15) brighter still and dark gray (8) dark enough to read on
  // a light gray bar (attribute 120).
  static constexpr uint8_t Levels[16] = {0,   70,  120, 140, 100, 110, 130, 190,
                                         64,  150, 210, 220, 170, 180, 240, 255};
  return Levels[colour & 15];
}
