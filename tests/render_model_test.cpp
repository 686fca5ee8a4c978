// A second, independent model of viewing, written from the design of the
// redraw alone: store sizing, per-picture defaults and centring, tone table,
// threshold matrices, the SPARSE rule, the drawing limits and every band. The
// real viewer runs headless on the same picture and keys, and page 1 above the
// status line must match the model bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "picture_diff.h"
#include "render/real6.h"
#include "test_support.h"

namespace {

constexpr int ScreenWidth = 720;
constexpr int ScreenHeight = 348;

// The values are the positions of the letters in "SNDHOTLP" in ModelKey and are compared with the
// viewer's DisplayMode number, so the order must not change.
enum ModelMode { Sparse, Normal, Dither, Halftone, OldHt, RandomHt, Slanted, Pictogram };

// A picture as the test writes it into a GIF file.
struct ModelPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<GifRgb> palette;
};

using Matrix = std::array<std::array<int32_t, 16>, 16>;  // [column i][row j]

// The whole state the redraw depends on, the graphics page included. Pixels
// whose content the model cannot know (the glyphs of the hint text and of the
// status line) are marked unknown until something paints over them.
struct ViewModel {
  int32_t picWidth = 0, picHeight = 0, rowsHeld = 0, colorCount = 0;
  std::vector<uint8_t> store;  // rows 0 .. rowsHeld, the last one never written

  int32_t cellWidth = 3, cellHeight = 2;
  int displayMode = Halftone;
  int brightness = 144;
  Real6 contrast;
  bool inverse = false;
  int32_t colOffset = 0, rowOffset = 0;
  bool statusShown = true;
  int32_t statusTop = 338;
  // Both are worked out in ModelStatusLine, so it has to run after a change of cell size, offset
  // or status line and before ModelBand.
  int32_t lastBand = 0, rightLimit = 0;
  bool matricesStale = true;
  // Dots in a cell plus one, 3 x 2 + 1 = 7 at the start. ModelRedraw renews it, and the cell size
  // keys redraw at once, so it fits the cell when the T key builds matrices on its own.
  int32_t cellLevels = 7;

  std::array<uint8_t, 256> tone{};
  Matrix oldHt{}, halftone{}, randomHt{}, slanted{};
  // Carried through the whole run and never reseeded. One draw too many or too few shifts all
  // later dither dots and shuffles, which is why the final state is compared as well.
  uint32_t randomState = 0;
  // Lives on from band to band and from redraw to redraw, so a second redraw in Pictogram mode can
  // differ from the first in its first cell.
  int edgeRef = 0;  // Note: the viewer starts it at 0 when the program starts
  int beeps = 0;

  std::vector<uint8_t> lit = std::vector<uint8_t>(ScreenWidth * ScreenHeight, 0);
  std::vector<uint8_t> known = std::vector<uint8_t>(ScreenWidth * ScreenHeight, 1);
};

// The 32-bit state wraps by unsigned arithmetic and moves on even when n is 0. The result comes
// from the upper 16 bits: from state 0 the first call gives 0, the second has state 134775814,
// upper half 2056, and so 1 for n = 3.
uint16_t ModelRandomBelow(ViewModel& m, uint16_t n) {
  m.randomState = m.randomState * 134775813u + 1u;
  return n == 0 ? 0 : static_cast<uint16_t>((m.randomState >> 16) % n);
}

// Dots off the page are dropped here, so callers may draw cells that stick out past x 719 or below
// row 347 without clipping them first.
void Paint(ViewModel& m, int x, int y, bool on) {
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return;
  m.lit[y * ScreenWidth + x] = on ? 1 : 0;
  m.known[y * ScreenWidth + x] = 1;
}

void Fill(ViewModel& m, int x1, int y1, int x2, int y2, bool on) {
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) Paint(m, x, y, on);
}

void Outline(ViewModel& m, int x1, int y1, int x2, int y2) {
  for (int x = x1; x <= x2; ++x) Paint(m, x, y1, true), Paint(m, x, y2, true);
  for (int y = y1; y <= y2; ++y) Paint(m, x1, y, true), Paint(m, x2, y, true);
}

// Writes the known flags directly and not through Paint, so it has to clip the rectangle itself.
void Forget(ViewModel& m, int x1, int y1, int x2, int y2) {
  for (int y = std::max(y1, 0); y <= std::min(y2, ScreenHeight - 1); ++y)
    for (int x = std::max(x1, 0); x <= std::min(x2, ScreenWidth - 1); ++x)
      m.known[y * ScreenWidth + x] = 0;
}

void ModelToneTable(ViewModel& m) {
  for (int g = 0; g < 256; ++g) {
    // With brightness 144 and contrast 1.21, gray 39 gives -105 x 1.21 = -127.05, rounded to -127,
    // and so tone 1. Gray 38 gives exactly 0, and from gray 249 on the sum is cut to 255.
    const int64_t v = Real6Round(Real6Mul(Real6FromInt(g - m.brightness), m.contrast)) + 128;
    m.tone[g] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
  }
  // Mirrors the table instead of negating the tones: at the defaults gray 128 takes the tone of
  // gray 127, which is 107, and not 255 - 109 = 146. The loop stops at 128 because going on would
  // swap every pair back.
  if (m.inverse)
    for (int g = 0; g < 128; ++g) std::swap(m.tone[g], m.tone[255 - g]);
}

void ModelMatrices(ViewModel& m) {
  // Returning early also draws no random numbers, so a plain redraw keeps the last shuffle and the
  // generator's place.
  if (!m.matricesStale) return;
  const int w = m.cellWidth, h = m.cellHeight, n = m.cellLevels - 1;
  // For 3 x 2 cells n is 6 and the levels are 1, 43, 86, 129, 171 and 214. The lowest is 1, so
  // tone 0 lights nothing; at 16 x 16 the highest is 256, above any tone, so one dot stays dark
  // even at 255.
  auto level = [n](int k) { return k * 256 / n + 1; };
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j) m.oldHt[i][j] = level(j * w + i);
  m.halftone = m.oldHt;
  // Turns every second column upside down, starting with column 0: 1 43 86 over 129 171 214
  // becomes 129 43 214 over 1 171 86. With an odd height the middle row is swapped with itself,
  // which does no harm.
  for (int i = 0; i < w; i += 2)
    for (int j = 0; j <= (h - 1) / 2; ++j) std::swap(m.halftone[i][j], m.halftone[i][h - 1 - j]);
  m.randomHt = m.halftone;
  // Only this mode draws numbers for the shuffle; in the others randomHt stays a plain copy of
  // halftone. A 3 x 2 cell takes 7 x 7 + 20 = 69 swaps of four draws each.
  if (m.displayMode == RandomHt) {
    const int32_t swaps = m.cellLevels * m.cellLevels + 20;
    for (int32_t s = 1; s <= swaps; ++s) {
      // The draws must come in the order column, row, column, row. Separate initialisers fix that
      // order, while calls placed side by side as function arguments would not.
      const int a = ModelRandomBelow(m, w), b = ModelRandomBelow(m, h);
      const int c = ModelRandomBelow(m, w), d = ModelRandomBelow(m, h);
      std::swap(m.randomHt[a][b], m.randomHt[c][d]);
    }
  }
  m.matricesStale = false;
  // Zero marks a free place, which works because the levels start at 1. Without this reset the
  // walk below would find no free place when the matrices are rebuilt.
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j) m.slanted[i][j] = 0;
  int walkCol = 0, walkRow = 0;
  for (int i = 0; i < w; ++i) {
    for (int j = 0; j < h; ++j) {
      // Looks for a free place to the left, then from the right end of the next row. There are as
      // many levels as places, so the search ends.
      while (m.slanted[walkCol][walkRow] != 0) {
        if (walkCol == 0) {
          walkCol = w - 1;
          walkRow = (walkRow + 1) % h;
        } else {
          --walkCol;
        }
      }
      m.slanted[walkCol][walkRow] = level(j * w + i);
      // In a 3 x 2 cell level 1 goes to (0,0), and the jump leads to (2,1) for 129. The next jump
      // returns to (0,0), which is taken, as is (2,1), so 43 lands on (1,1).
      walkCol = (w - walkCol + 2) % w;
      walkRow = (h - walkRow + 1) % h;
    }
  }
}

void ModelStatusLine(ViewModel& m) {
  if (m.statusShown) {
    m.statusTop = 338;
    Fill(m, 0, 338, 719, 347, false);
    Forget(m, 1, 340, 719, 347);  // the text
  } else {
    m.statusTop = 348;
  }
  // With the line shown and cells 2 high this is 339 / 2 - 1 = 168, so the bands end at row 337.
  // At heights 1 and 3 the last band touches row 338 itself, the first row of the status line.
  m.lastBand = std::min(m.rowsHeld - 1, (m.statusTop + 1) / m.cellHeight - 1);
  m.rightLimit = std::min(m.cellWidth * (m.picWidth - m.colOffset) - 1, 719);
}

void ModelBand(ViewModel& m, int band) {
  const int w = m.cellWidth, h = m.cellHeight;
  const int bandY = band * h;
  size_t pixel = static_cast<size_t>(m.picWidth) * (m.rowOffset + band) + m.colOffset;
  Fill(m, 0, bandY, 719, bandY + h - 1, false);
  // lastBand takes no account of rowOffset, so a view that starts further down can run past the
  // held rows. Such bands are only cleared.
  if (m.rowOffset + band >= m.rowsHeld) return;
  // x starts at -1 and grows before the cell is drawn, so the first cell of width 3 begins at x 2
  // and the columns left of it stay dark. For 200 pixels rightLimit is 599, and the last cell
  // begins exactly there.
  for (int x = -1; x < m.rightLimit; ++pixel) {
    x += w;
    const int t = m.tone[m.store.at(pixel)];
    const Matrix* matrix = nullptr;
    switch (m.displayMode) {
      case Sparse:
        if (t >= 128) Paint(m, x, bandY, true);
        break;
      case Normal:
        if (t >= 128) Fill(m, x, bandY, x + w - 1, bandY + h - 1, true);
        break;
      case Dither:
        // Every dot takes a number, lit or not, column by column, also for dots off the page. The
        // number lies in 0 to 265 - t, so from tone 133 on every dot is lit, while at tone 0 only
        // a drawn 0 lights one.
        for (int i = 0; i < w; ++i)
          for (int j = 0; j < h; ++j)
            if (t >= ModelRandomBelow(m, static_cast<uint16_t>(266 - t))) Paint(m, x + i, bandY + j, true);
        break;
      case Halftone: matrix = &m.halftone; break;
      case OldHt: matrix = &m.oldHt; break;
      case RandomHt: matrix = &m.randomHt; break;
      case Slanted: matrix = &m.slanted; break;
      case Pictogram: {
        // Compares neighbours in the row below the cell's own. For the last held row this reads
        // the spare row at the end of the store, which is all zeros.
        const int below = m.tone[m.store.at(pixel + m.picWidth)];
        if (std::abs(m.edgeRef - below) > 20) Paint(m, x, bandY, true);
        m.edgeRef = below;
        break;
      }
    }
    // A dot is lit when its level is not above the tone: in a 3 x 2 cell tone 128 lights the
    // levels 1, 43 and 86, half of the cell.
    if (matrix != nullptr)
      for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
          if ((*matrix)[i][j] <= t) Paint(m, x + i, bandY + j, true);
  }
}

// A complete redraw from the top, no key arriving in between.
void ModelRedraw(ViewModel& m) {
  const bool sparseRule = m.displayMode == Normal || m.displayMode == Halftone ||
                          m.displayMode == OldHt || m.displayMode == RandomHt ||
                          m.displayMode == Slanted;
  // The mode itself is overwritten, so larger cells later do not bring the old one back. Dither
  // and Pictogram are exempt and stay as they are at 1 x 1.
  if (m.cellWidth == 1 && m.cellHeight == 1 && sparseRule) m.displayMode = Sparse;
  // Has to precede ModelMatrices, which derives its levels from this count. The status line in
  // turn comes before the bands, because it sets their limits.
  m.cellLevels = m.cellHeight * m.cellWidth + 1;
  ModelMatrices(m);
  ModelStatusLine(m);
  for (int band = 0; band <= m.lastBand; ++band) ModelBand(m, band);
}

void ModelClearAndRedraw(ViewModel& m) {
  // Needed when the cells shrink: 179 held rows at height 1 fill only rows 0 to 178, and the old
  // picture would stay visible below them. SPACE redraws without this clearing.
  Fill(m, 0, 0, 719, m.statusTop, false);
  ModelRedraw(m);
}

// Loading with ample memory, the per-picture defaults and the first redraw.
ViewModel ModelView(const ModelPicture& p) {
  ViewModel m;
  m.picWidth = p.width;
  m.picHeight = p.height;
  m.colorCount = static_cast<int32_t>(PadPalette(p.palette).size());
  // Memory is counted in pages of 256 bytes. For 200 x 180 that is 36001 >> 8 = 140, plus 1, so
  // 36096 bytes, which hold 180 rows; one is kept spare and rowsHeld is 179.
  const int32_t pages = ((p.height * p.width + 1) >> 8) + 1;
  m.rowsHeld = pages * 256 / p.width - 1;
  m.store.assign(static_cast<size_t>(m.rowsHeld + 1) * p.width, 0);
  for (int32_t row = 0; row < std::min(m.rowsHeld, p.height); ++row)
    for (int32_t col = 0; col < p.width; ++col) {
      const GifRgb c = p.palette[p.indices[static_cast<size_t>(row) * p.width + col]];
      m.store[static_cast<size_t>(row) * p.width + col] = static_cast<uint8_t>((c.r + c.g + c.b) / 3);
    }

  m.cellWidth = m.colorCount == 2 ? 1 : 3;
  m.cellHeight = m.colorCount == 2 ? 1 : 2;
  m.contrast = Real6Nearest(166301133701LL, int64_t{1} << 37);
  // Centres the picture, rounded down to a multiple of 8. A width of 800 at cell width 1 is 81
  // over 719, half of that is 40, and colOffset is 40; 359 rows are 21 over 338, half is 10, and
  // rowOffset is 8.
  int32_t d = std::max(m.cellWidth * m.picWidth - 719, 0);
  const int32_t c = d / (2 * m.cellWidth);
  m.colOffset = c - c % 8;
  d = std::max(m.cellHeight * m.rowsHeld - m.statusTop, 0);
  const int32_t r = d / (2 * m.cellHeight);
  m.rowOffset = r - r % 8;
  ModelToneTable(m);

  Fill(m, 0, 0, 719, m.statusTop, false);
  Outline(m, 250, 200, 428, 216);
  Outline(m, 252, 202, 426, 214);
  Forget(m, 256, 204, 256 + 21 * 8 - 1, 211);  // "Press "?" for help..."
  m.matricesStale = true;
  ModelRedraw(m);
  return m;
}

void ModelKey(ViewModel& m, const std::string& key) {
  auto refuse = [&m] { ++m.beeps; };
  // A refused step beeps and changes nothing. An accepted one redraws at once, unlike the mode,
  // tone and status keys, whose effect on the picture waits for the next redraw.
  auto cellKey = [&](int32_t& size, int step) {
    if (size + step < 1 || size + step > 16) return refuse();
    size += step;
    m.matricesStale = true;
    ModelClearAndRedraw(m);
  };
  if (key == "SPACE") return ModelRedraw(m);
  if (key == "2") return cellKey(m.cellHeight, +1);
  if (key == "8") return cellKey(m.cellHeight, -1);
  if (key == "6") return cellKey(m.cellWidth, +1);
  if (key == "4") return cellKey(m.cellWidth, -1);
  const std::string modes = "SNDHOTLP";
  if (key.size() == 1 && modes.find(key[0]) != std::string::npos) {
    m.displayMode = static_cast<int>(modes.find(key[0]));
    // Each press of T shuffles afresh, even if the mode was on already. The flag is then down, so
    // the next redraw uses this shuffle unless the cell size changes first.
    if (m.displayMode == RandomHt) {
      m.matricesStale = true;
      ModelMatrices(m);
    }
    return ModelStatusLine(m);
  }
  if (key == "I") {
    m.inverse = !m.inverse;
  } else if (key == "-") {
    // The limit is tested before the step: from 144 in steps of 8 the value reaches 248 and is
    // refused there. A larger value makes the picture darker, since it is subtracted from the
    // gray.
    if (m.brightness >= 246) return refuse();
    m.brightness += 8;
  } else if (key == "+") {
    if (m.brightness < 8) return refuse();
    m.brightness -= 8;
  } else if (key == ">") {
    // Contrast may pass 9 by one step, because the old value is tested: 8.95 still grows to about
    // 9.85, and the next press beeps. Downwards 0.1015 still shrinks to about 0.092.
    if (Real6Compare(m.contrast, Real6FromInt(9)) > 0) return refuse();
    m.contrast = Real6Mul(m.contrast, Real6Nearest(11, 10));
  } else if (key == "<") {
    if (Real6Compare(m.contrast, Real6Nearest(1, 10)) < 0) return refuse();
    m.contrast = Real6Div(m.contrast, Real6Nearest(11, 10));
  } else if (key == "/") {
    m.statusShown = !m.statusShown;
    // ModelStatusLine clears these rows only when it shows the line, so hiding it has to clear
    // them here. That also makes the text pixels known again.
    if (!m.statusShown) Fill(m, 0, 338, 719, 347, false);
    return ModelStatusLine(m);
  } else {
    ADD_FAILURE() << "the model has no key " << key;
    return;
  }
  ModelToneTable(m);
  ModelStatusLine(m);
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank closes the last word; runs of blanks give no empty words.
  for (char ch : text + " ") {
    if (ch != ' ') {
      word += ch;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// Distinct neighbouring values everywhere, so a cell drawn one column or row
// off, or with the wrong level order, shows.
ModelPicture Gray16Picture() {
  ModelPicture p{200, 180, {}, GrayPalette(16)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.indices.push_back(static_cast<uint8_t>((x / 13 + y / 9 + (((x ^ y) & 4) ? 5 : 0) + x % 3) % 16));
  return p;
}

// Wider than the screen at 1 x 1, so cells past x 719 and the centring show.
ModelPicture TwoColourPicture() {
  ModelPicture p{800, 360, {}, GrayPalette(2)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.indices.push_back(static_cast<uint8_t>(((x / 7 + y / 5) % 3 == 0) != ((x * y) % 11 == 0)));
  return p;
}

// At 3 x 2 this picture is larger than the page both ways, so it opens at column 24 and row 8 and
// tests centring with cells larger than one dot.
ModelPicture Gray256Picture() {
  ModelPicture p{300, 200, {}, GrayPalette(256)};
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.indices.push_back(static_cast<uint8_t>((x * 5 + y * 3 + x * y / 64) & 255));
  return p;
}

struct ModelCase {
  const char* name;
  ModelPicture (*picture)();
  const char* keys;  // before the final SPACE
};

// The same key string drives the model and the viewer's script, so a new case may use only keys
// that ModelKey knows.
const ModelCase kCases[] = {
    {"gray16 halftone", Gray16Picture, ""},
    {"gray16 old-ht", Gray16Picture, "O"},
    {"gray16 slanted", Gray16Picture, "L"},
    {"gray16 normal", Gray16Picture, "N"},
    {"gray16 sparse 3x2", Gray16Picture, "S"},
    {"gray16 pictogram", Gray16Picture, "P"},
    {"gray16 pictogram twice", Gray16Picture, "P SPACE"},
    {"gray16 dither", Gray16Picture, "D"},
    {"gray16 dither twice", Gray16Picture, "D SPACE"},
    {"gray16 dither cells 1x1", Gray16Picture, "D 8 4 4"},
    {"gray16 dither cells 16x16", Gray16Picture,
     "D 6 6 6 6 6 6 6 6 6 6 6 6 6 2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
    {"gray16 dither cells 5x3 darker", Gray16Picture, "D 6 6 2 - -"},
    {"gray16 random-ht", Gray16Picture, "T"},
    {"gray16 random-ht then dither", Gray16Picture, "T SPACE D"},
    {"gray16 cells 4x3", Gray16Picture, "2 6"},
    {"gray16 cells 4x3 slanted", Gray16Picture, "L 2 6"},
    {"gray16 cells 1x1 sparse rule", Gray16Picture, "8 8 4 4"},
    {"gray16 cells 1x1 pictogram", Gray16Picture, "8 4 4 P"},
    {"gray16 cells 7x4 old-ht", Gray16Picture, "O 6 6 6 6 2 2"},
    {"gray16 cells 3x16", Gray16Picture, "2 2 2 2 2 2 2 2 2 2 2 2 2 2 2"},
    {"gray16 cells 16x16 random-ht", Gray16Picture,
     "6 6 6 6 6 6 6 6 6 6 6 6 6 6 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 T"},
    {"gray16 cells 5x1 random-ht shuffled at redraw", Gray16Picture, "T 6 6 8"},
    {"gray16 brighter, more contrast, inverse", Gray16Picture, "+ + > I"},
    {"gray16 darker, less contrast", Gray16Picture, "- - - < <"},
    {"gray16 contrast to the top", Gray16Picture,
     "> > > > > > > > > > > > > > > > > > > > > > > N"},
    {"gray16 contrast to the bottom", Gray16Picture,
     "< < < < < < < < < < < < < < < < < < < < < < < < < < < < < O"},
    {"gray16 brightness to 0", Gray16Picture, "+ + + + + + + + + + + + + + + + + + + I"},
    {"gray16 brightness to 248", Gray16Picture, "- - - - - - - - - - - - - - L"},
    {"gray16 status hidden", Gray16Picture, "/ 8 H"},
    {"gray16 status hidden pictogram", Gray16Picture, "/ P 2"},
    {"two-colour sparse", TwoColourPicture, ""},
    {"two-colour dither", TwoColourPicture, "D"},
    {"two-colour pictogram", TwoColourPicture, "P SPACE"},
    {"two-colour inverse", TwoColourPicture, "I"},
    {"two-colour sparse kept at 2x2", TwoColourPicture, "N 6 2"},
    {"two-colour halftone at 2x1", TwoColourPicture, "H 6"},
    {"two-colour random-ht 1x1 then 1x2", TwoColourPicture, "T 2"},
    {"gray256 halftone", Gray256Picture, ""},
    {"gray256 old-ht 5x2", Gray256Picture, "O 6 6"},
    {"gray256 slanted 3x3", Gray256Picture, "L 2"},
    {"gray256 pictogram", Gray256Picture, "P"},
    {"gray256 dither 2x2", Gray256Picture, "D 4"},
    {"gray256 normal brighter inverse", Gray256Picture, "N + + I"},
    {"gray256 sparse", Gray256Picture, "S"},
    {"gray256 slanted cells 11x7", Gray256Picture, "L 6 6 6 6 6 6 6 6 2 2 2 2 2"},
    {"gray256 halftone cells 7x1 status hidden", Gray256Picture, "/ 6 6 6 6 8"},
    {"two-colour dither status hidden", TwoColourPicture, "D /"},
    {"gray256 cells 3x1 rows past the held ones", Gray256Picture, "8"},
    {"gray256 cells 3x1 pictogram at the last held row", Gray256Picture, "8 P"},
};

// The page as the model holds it, pixels it cannot know taken from have.
Picture ModelPage(const ViewModel& m, const Picture& have, int rows, int& unknown) {
  Picture want(ScreenWidth, rows);
  unknown = 0;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < ScreenWidth; ++x) {
      const size_t at = static_cast<size_t>(y) * ScreenWidth + x;
      if (m.known[at]) {
        want.Set(x, y, m.lit[at] != 0);
      } else {
        want.Set(x, y, have.At(x, y));
        ++unknown;
      }
    }
  return want;
}

// The model's own matrices and tone table against the worked values of the
// design, so that a disagreement with the viewer points at one of the two.
TEST(RenderModel, ModelMatchesTheWorkedValues) {
  struct MatrixCase {
    int w, h;
    std::vector<int> oldHt, halftone, slanted;  // reading order
  };
  const MatrixCase cases[] = {
      {3, 2, {1, 43, 86, 129, 171, 214}, {129, 43, 214, 1, 171, 86}, {1, 171, 214, 86, 43, 129}},
      {4, 4,
       {1, 17, 33, 49, 65, 81, 97, 113, 129, 145, 161, 177, 193, 209, 225, 241},
       {193, 17, 225, 49, 129, 81, 161, 113, 65, 145, 97, 177, 1, 209, 33, 241},
       {1, 81, 209, 193, 145, 17, 65, 129, 177, 49, 161, 33, 225, 113, 241, 97}},
  };
  for (const MatrixCase& c : cases) {
    ViewModel m;
    m.cellWidth = c.w;
    m.cellHeight = c.h;
    m.cellLevels = c.w * c.h + 1;
    m.matricesStale = true;
    ModelMatrices(m);
    for (int k = 0; k < c.w * c.h; ++k) {
      // The lists run row by row, while the matrices are indexed by column first.
      const int i = k % c.w, j = k / c.w;
      EXPECT_EQ(m.oldHt[i][j], c.oldHt[k]) << c.w << "x" << c.h << " old-ht " << i << "," << j;
      EXPECT_EQ(m.halftone[i][j], c.halftone[k]) << c.w << "x" << c.h << " halftone " << i << "," << j;
      EXPECT_EQ(m.slanted[i][j], c.slanted[k]) << c.w << "x" << c.h << " slanted " << i << "," << j;
    }
  }
  ViewModel m;
  // A fresh ViewModel has brightness 144 but not the opening contrast, which ModelView normally
  // sets, so it is given here.
  m.contrast = Real6Nearest(166301133701LL, int64_t{1} << 37);
  ModelToneTable(m);
  const std::pair<int, int> tones[] = {{0, 0},     {38, 0},    {39, 1},    {94, 68},
                                       {128, 109}, {143, 127}, {144, 128}, {145, 129},
                                       {194, 188}, {248, 254}, {249, 255}, {255, 255}};
  for (auto [gray, tone] : tones) EXPECT_EQ(m.tone[gray], tone) << "gray " << gray;
}

TEST(RenderModel, ViewerPageMatchesTheModel) {
  for (const ModelCase& c : kCases) {
    SCOPED_TRACE(c.name);
    const ModelPicture picture = c.picture();
    ViewModel m = ModelView(picture);
    for (const std::string& key : Words(c.keys)) ModelKey(m, key);
    // Mode and tone keys leave the old picture on the page; this redraw, matched by the SPACE in
    // the script, makes their effect visible.
    ModelKey(m, "SPACE");

    TempFolder folder;
    TempFolder out;
    GifPicture gif;
    gif.width = static_cast<uint16_t>(picture.width);
    gif.height = static_cast<uint16_t>(picture.height);
    gif.pixels = picture.indices;
    gif.palette = picture.palette;
    std::string error;
    ASSERT_TRUE(WriteGif87aFile(folder.File("pic.gif"), gif, &error)) << error;
    const ScriptRun run = RunScript(std::string("DOWN ENTER ") + c.keys +
                                        " SPACE @pages p @state s ESC ESC",
                                    folder.path, out.path);
    ASSERT_TRUE(run.Has("p.1.pbm")) << c.name << ": no page snapshot";

    const int beeps = run.Beeps();
    EXPECT_EQ(beeps, m.beeps) << c.name << ": beeps: have " << beeps << ", want " << m.beeps;

    auto state = ParseStateFile(run.Read("s.state"));
    // Contrast is compared in whole hundredths, 121 for 1.21. RandomState shows a wrong number of
    // draws even where the page happens to agree.
    const std::pair<const char*, int64_t> fields[] = {
        {"DisplayMode", m.displayMode}, {"CellWidth", m.cellWidth},
        {"CellHeight", m.cellHeight},   {"ColOffset", m.colOffset},
        {"RowOffset", m.rowOffset},     {"RowsHeld", m.rowsHeld},
        {"StatusTop", m.statusTop},     {"LastBand", m.lastBand},
        {"RightLimit", m.rightLimit},   {"Brightness", m.brightness},
        {"Contrast", Real6Round(Real6Mul(m.contrast, Real6FromInt(100)))},
        {"RandomState", m.randomState},
    };
    for (auto [field, want] : fields)
      EXPECT_EQ(state[field], std::to_string(want))
          << c.name << ": " << field << ": have " << state[field] << ", want " << want;

    std::string why;
    const std::optional<Picture> page = ParsePbm(run.Read("p.1.pbm"), &why);
    ASSERT_TRUE(page.has_value()) << c.name << ": p.1.pbm: " << why;
    ASSERT_EQ(page->width, ScreenWidth);
    ASSERT_EQ(page->height, ScreenHeight);
    const Picture have = Crop(*page, 0, 0, ScreenWidth, m.statusTop);
    int unknown = 0;
    const Picture want = ModelPage(m, have, m.statusTop, unknown);
    // Unknown pixels are copied from the viewer's page and would match whatever they hold, so the
    // comparison below proves the whole area only when there are none.
    EXPECT_EQ(unknown, 0) << c.name << ": pixels above the status line the model cannot know";
    EXPECT_TRUE(PicturesMatch(have, want, c.name));
  }
}

}  // namespace
