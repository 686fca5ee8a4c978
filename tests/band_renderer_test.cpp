// Tests of the band renderer: the dot rule of every display mode on tiny
// pictures at 1 x 1, 3 x 2 and 4 x 4 cells (worked out by hand), where the
// cells of a band start and stop, DITHER against a model of the generator of
// its own, PICTOGRAM's look one row down, and the bands outside the picture.
#include "render/band_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loading/picture_store.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"
#include "render/random_below.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using Grays = std::vector<std::vector<int>>;  // picture rows, top first

class BandRendererTest : public ViewerTest {
 protected:
  BandRendererTest() : ViewerTest({.graphics = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    // Identity tones, so a gray level in a picture below is its tone.
    for (int g = 0; g < 256; ++g) Tone.ToneTable[g] = static_cast<uint8_t>(g);
  }
};

// The view of the case with the picture of these rows in the store (its
// width and height theirs). The store holds whole pages, so more rows fit
// than the picture has; the case's rowsHeld (default: the rows given) says
// how many of them count as held.
void MakePicture(const Grays& rows, ViewCase view) {
  view.picWidth = static_cast<int32_t>(rows[0].size());
  view.picHeight = static_cast<int32_t>(rows.size());
  if (view.rowsHeld == RowsAsSized) view.rowsHeld = view.picHeight;
  SetUpView(view, [&rows](int64_t x, int64_t y) {
    return static_cast<uint8_t>(y < static_cast<int64_t>(rows.size()) ? rows[y][x] : 0);
  });
}

// A picture of one gray level.
Grays Flat(int width, int height, int gray) {
  return Grays(static_cast<size_t>(height), std::vector<int>(static_cast<size_t>(width), gray));
}

// A whole redraw as the redraw cycle does it, without the keyboard.
void DrawAllBands() {
  RefreshStatusLine();
  for (View.Band = 0; View.Band <= View.LastBand; ++View.Band) DrawBand();
}

int LitCount(int page, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) count += PixelLit(page, x, y) ? 1 : 0;
  return count;
}

// Fills the matrix corner for a cell: 1 x 1 at 128; the 3 x 2 and 4 x 4
// entries are all different and not symmetric, so a swap of i and j shows.
void FillWorkedMatrix(ThresholdMatrix& m, int32_t w, int32_t h) {
  if (w == 1 && h == 1) {
    m.At(0, 0) = 128;
  } else if (w == 3 && h == 2) {
    const uint16_t columns[3][2] = {{1, 200}, {50, 100}, {150, 255}};  // [i][j]
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 2; ++j) m.At(i, j) = columns[i][j];
  } else {
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) m.At(i, j) = static_cast<uint16_t>(1 + 16 * (4 * j + i));
  }
}

ThresholdMatrix* MatrixOf(uint8_t mode) {
  switch (mode) {
    case Halftone: return &Matrices.HalftoneMatrix;
    case OldHt: return &Matrices.OldHtMatrix;
    case RandomHt: return &Matrices.RandomHtMatrix;
    case Slanted: return &Matrices.SlantedMatrix;
    default: return nullptr;
  }
}

// Every matrix lights every sub-pixel of a tone of 1 and up, except that of
// the mode drawn, which holds the worked entries: a mode that reads another
// mode's matrix lights too much.
void SetMatricesFor(uint8_t mode, int32_t w, int32_t h) {
  for (ThresholdMatrix* m : {&Matrices.HalftoneMatrix, &Matrices.OldHtMatrix,
                             &Matrices.RandomHtMatrix, &Matrices.SlantedMatrix}) {
    for (uint16_t& e : m->entries) e = 1;
  }
  if (ThresholdMatrix* m = MatrixOf(mode)) FillWorkedMatrix(*m, w, h);
}

// 127 just below the light tone, 128 at it; 255 and 0 the ends.
const Grays LightPicture = {{127, 128}, {255, 0}};
// Tones between the worked matrix entries, and both ends.
const Grays ThresholdPicture = {{100, 0}, {255, 180}};
// Row 0 is white and never looked at; rows 1 and 2 are what bands 0 and 1
// compare, with steps of exactly 20 (no dot) and 21 (a dot). Row 2 is the
// spare row after the two held rows.
const Grays PictogramPicture = {{255, 255, 255}, {0, 20, 41}, {62, 41, 41}};

TEST_F(BandRendererTest, DotRulesOfTheModesAtThreeCellSizes) {
  struct Case {
    std::string name;
    uint8_t mode;
    int32_t w, h;
    const Grays* picture;
    std::vector<std::string> want;  // from the top-left of the screen
  };
  std::vector<Case> cases = {
      {"SPARSE 1x1", Sparse, 1, 1, &LightPicture, {".#.", "#..", "..."}},
      {"SPARSE 3x2", Sparse, 3, 2, &LightPicture,
       {".....#...", ".........", "..#......", ".........", "........."}},
      {"SPARSE 4x4", Sparse, 4, 4, &LightPicture,
       {".......#....", "............", "............", "............", "...#........",
        "............", "............", "............", "............"}},
      {"NORMAL 1x1", Normal, 1, 1, &LightPicture, {".#.", "#..", "..."}},
      {"NORMAL 3x2", Normal, 3, 2, &LightPicture,
       {".....###.", ".....###.", "..###....", "..###....", "........."}},
      {"NORMAL 4x4", Normal, 4, 4, &LightPicture,
       {".......####.", ".......####.", ".......####.", ".......####.", "...####.....",
        "...####.....", "...####.....", "...####.....", "............"}},
      {"PICTOGRAM 1x1", Pictogram, 1, 1, &PictogramPicture, {"..#.", "##..", "...."}},
      {"PICTOGRAM 3x2", Pictogram, 3, 2, &PictogramPicture,
       {"........#.", "..........", "..#..#....", "..........", ".........."}},
      {"PICTOGRAM 4x4", Pictogram, 4, 4, &PictogramPicture,
       {"...........#.", ".............", ".............", ".............", "...#...#.....",
        ".............", ".............", ".............", "............."}},
  };
  // The four threshold modes share the worked matrices and so the pictures.
  for (uint8_t mode : {Halftone, OldHt, RandomHt, Slanted}) {
    const std::string name = ModeName(mode);
    cases.push_back({name + " 1x1", mode, 1, 1, &ThresholdPicture, {"...", "##.", "..."}});
    cases.push_back({name + " 3x2", mode, 3, 2, &ThresholdPicture,
                     {"..##.....", "...#.....", "..######.", "..###.#..", "........."}});
    cases.push_back({name + " 4x4", mode, 4, 4, &ThresholdPicture,
                     {"...####.....", "...###......", "............", "............",
                      "...########.", "...########.", "...########.", "...####.....",
                      "............"}});
  }

  for (const Case& c : cases) {
    const std::string& name = c.name;
    SCOPED_TRACE(name);
    SetUp();
    MakePicture(*c.picture, {.rowsHeld = 2, .cellWidth = c.w, .cellHeight = c.h, .mode = c.mode});
    SetMatricesFor(c.mode, c.w, c.h);
    DrawAllBands();
    EXPECT_TRUE(PageMatches(0, 0, 0, c.want, name));
    // Nothing lit anywhere else in the picture area.
    const int wantLit = LitCount(0, 0, 0, static_cast<int>(c.want[0].size()) - 1,
                                 static_cast<int>(c.want.size()) - 1);
    EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 337), wantLit) << name;
    if (c.mode == Pictogram) {
      EXPECT_EQ(Renderer.EdgeRef, 41) << name << ": the last below-tone is kept";
    }
  }
}

// The generator as the design states it, apart from RandomBelow.
struct ModelGenerator {
  uint32_t state = 0;
  uint32_t Below(uint32_t n) {
    state = state * 134775813u + 1u;
    return n == 0 ? 0 : (state >> 16) % n;
  }
};

TEST_F(BandRendererTest, DitherDrawsOneNumberPerSubPixelColumnsOuter) {
  // Tones at both ends and on both sides of 133, where a cell is always lit.
  const Grays picture = {{0, 60, 132}, {133, 255, 20}};
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{4, 4}}) {
    const std::string name = std::to_string(w) + "x" + std::to_string(h);
    SCOPED_TRACE(name);
    SetUp();
    MakePicture(picture, {.cellWidth = w, .cellHeight = h, .mode = Dither});
    Random.RandomState = 12345;  // any point of the sequence
    ModelGenerator model{12345};
    Picture want(4 * w + 1, 2 * h + 1);  // the third cell ends at x = 4w - 2
    for (int band = 0; band < 2; ++band) {
      for (int k = 0; k < 3; ++k) {
        const uint32_t t = static_cast<uint32_t>(picture[band][k]);
        const int x = (k + 1) * w - 1, y = band * h;
        for (int i = 0; i < w; ++i)
          for (int j = 0; j < h; ++j)
            if (t >= model.Below(266 - t)) want.Set(x + i, y + j, true);
      }
    }
    DrawAllBands();
    EXPECT_TRUE(PageMatches(0, 0, 0, want, name));
    EXPECT_EQ(Random.RandomState, model.state) << name << ": one draw per sub-pixel";
  }
}

TEST_F(BandRendererTest, DitherLightsEverySubPixelFromTone133) {
  Grays picture(4, std::vector<int>(240));
  for (size_t y = 0; y < picture.size(); ++y)
    for (size_t x = 0; x < 240; ++x) picture[y][x] = 133 + static_cast<int>((x * 7 + y) % 123);
  MakePicture(picture, {.cellWidth = 3, .cellHeight = 2, .mode = Dither});
  DrawAllBands();
  // 240 cells of 3 from x = 2 reach x = 721: columns 2..719 of rows 0..7.
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 7), 718 * 8);
  EXPECT_EQ(LitCount(0, 0, 0, 1, 7), 0);
}

TEST_F(BandRendererTest, FirstCellLiesAtCellWidthMinusOne) {
  for (int32_t w : {1, 2, 3, 7, 16}) {
    SCOPED_TRACE("CellWidth " + std::to_string(w));
    SetUp();
    MakePicture(Flat(1, 1, 255), {.cellWidth = w, .cellHeight = 1, .mode = Normal});
    DrawAllBands();
    const std::string want = std::string(w - 1, '.') + std::string(w, '#') + "..";
    EXPECT_TRUE(PageMatches(0, 0, 0, {want, std::string(want.size(), '.')}));
  }
}

TEST_F(BandRendererTest, NarrowPictureShowsOneCellPerColumn) {
  MakePicture(Flat(100, 1, 255), {.cellWidth = 3, .cellHeight = 2, .mode = Sparse});
  DrawAllBands();
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 0), 100);
  EXPECT_TRUE(PixelLit(0, 2, 0)) << "first cell at x = 2";
  EXPECT_TRUE(PixelLit(0, 299, 0)) << "100th cell at x = 299";
  EXPECT_EQ(LitCount(0, 0, 0, 1, 0), 0) << "columns 0 and 1 stay black";
  EXPECT_EQ(LitCount(0, 300, 0, ScreenWidth - 1, 0), 0);
}

TEST_F(BandRendererTest, CellWidthSevenGets103CellsTheLastOffScreen) {
  MakePicture(Flat(120, 1, 255), {.cellWidth = 7, .cellHeight = 2, .mode = Sparse});
  DrawAllBands();
  EXPECT_EQ(Renderer.CellX, 720) << "the 103rd cell's x";
  EXPECT_EQ(Store.PixelIndex, 103u) << "cells read";
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 0), 102) << "the 103rd is off screen";
  EXPECT_TRUE(PixelLit(0, 713, 0));
}

TEST_F(BandRendererTest, NormalLeavesTheFillColourLit) {
  MakePicture({{0, 200}, {0, 0}}, {.cellWidth = 3, .cellHeight = 2, .mode = Normal});
  RefreshStatusLine();
  View.Band = 0;
  DrawBand();
  EXPECT_EQ(Surface.fillPattern, SolidFill);
  EXPECT_EQ(Surface.fillColour, 1) << "after a band with a lit cell";
  View.Band = 1;
  DrawBand();
  EXPECT_EQ(Surface.fillColour, 0) << "after a band without one";
}

TEST_F(BandRendererTest, PictogramStripesLightOnlyFirstCells) {
  // Constant along each row, changing by 200 from row to row.
  Grays picture;
  for (int y = 0; y < 6; ++y) picture.push_back(std::vector<int>(8, y % 2 ? 200 : 0));
  MakePicture(picture, {.cellWidth = 3, .cellHeight = 2, .mode = Pictogram});
  DrawAllBands();
  // Each first cell compares with the last cell of the band above (band 0
  // with the start value 0; band 5 with the spare row, which is black).
  for (int band = 0; band < 6; ++band) {
    EXPECT_TRUE(PixelLit(0, 2, band * 2)) << "band " << band;
  }
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 337), 6);
}

TEST_F(BandRendererTest, PictogramVerticalBoundaryGivesOneDotPerBand) {
  // Columns 0..4 at tone 10, 5..9 at 200; row 4 fills the spare row the same.
  Grays picture;
  for (int y = 0; y < 5; ++y) {
    std::vector<int> row(10, 10);
    for (int x = 5; x < 10; ++x) row[x] = 200;
    picture.push_back(row);
  }
  MakePicture(picture, {.rowsHeld = 4, .cellWidth = 3, .cellHeight = 2, .mode = Pictogram});
  DrawAllBands();
  Picture want(32, 9);
  for (int band = 0; band < 4; ++band) {
    want.Set(17, band * 2, true);  // cell 6 (column 5), right of the boundary
    // From band 1 on the first cell also compares with the band above's last.
    if (band > 0) want.Set(2, band * 2, true);
  }
  EXPECT_TRUE(PageMatches(0, 0, 0, want));
}

TEST_F(BandRendererTest, PictogramLastHeldRowLooksIntoTheSpareRow) {
  // 20 x 11 fits one page: 256 / 20 = 12 rows, the last of them spare;
  // columns 10..19 of the spare row are 100.
  SetUpView({.picWidth = 20, .cellWidth = 1, .cellHeight = 1, .mode = Pictogram, .picHeight = 11},
            [](int64_t x, int64_t y) { return static_cast<uint8_t>(y == 11 && x >= 10 ? 100 : 0); });
  ASSERT_EQ(View.RowsHeld, 11);
  RefreshStatusLine();
  Renderer.EdgeRef = 0;
  View.Band = 10;
  DrawBand();
  EXPECT_TRUE(PageMatches(0, 0, 10, {"..........#........."}, "row 10"));

  // With one more row counted as held, the row below runs off the page:
  // indices 240..255 are in it, 256..259 beyond the last page read 0.
  for (uint32_t i = 240; i < 256; ++i) WriteGray(i, 200);
  View.RowsHeld = 12;
  Renderer.EdgeRef = 0;
  View.Band = 11;
  DrawBand();
  EXPECT_TRUE(PageMatches(0, 0, 11, {"#...............#..."}, "row 11"));
}

TEST_F(BandRendererTest, PictogramEdgeRefCarriesAcrossRedraws) {
  MakePicture({{0, 0}, {50, 50}}, {.rowsHeld = 1, .cellWidth = 3, .cellHeight = 2, .mode = Pictogram});
  DrawAllBands();  // band 0 looks at 50, 50: a dot at the first cell
  EXPECT_TRUE(PageMatches(0, 0, 0, {"..#....."}, "first redraw"));
  EXPECT_EQ(Renderer.EdgeRef, 50);
  DrawAllBands();  // starts from 50: no dot
  EXPECT_TRUE(PageMatches(0, 0, 0, {"........"}, "second redraw"));
}

TEST_F(BandRendererTest, BandBelowTheHeldRowsIsClearedAndStaysBlack) {
  MakePicture(Flat(4, 3, 255), {.cellWidth = 3, .cellHeight = 2, .mode = Normal});
  RefreshStatusLine();
  SetFillStyle(SolidFill, 1);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  View.Band = 3;  // row 3 of 3 held
  DrawBand();
  EXPECT_EQ(LitCount(0, 0, 6, ScreenWidth - 1, 7), 0) << "the band's strip";
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 5), ScreenWidth * 6) << "above it";
  EXPECT_EQ(LitCount(0, 0, 8, ScreenWidth - 1, 347), ScreenWidth * 340) << "below it";
}

TEST_F(BandRendererTest, RowAboveThePictureStaysBlack) {
  // A row offset above the picture puts row -1 on screen in band 0. Every
  // tone is light, so any cell drawn from whatever the index reaches shows.
  MakePicture(Flat(10, 10, 255), {.cellWidth = 3, .cellHeight = 2, .mode = Sparse});
  for (uint8_t& t : Tone.ToneTable) t = 255;
  RefreshStatusLine();
  View.RowOffset = -1;
  View.Band = 0;
  DrawBand();
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 1), 0);
}

TEST_F(BandRendererTest, NegativeBandDrawsNothingOnScreen) {
  struct Case {
    const char* name;
    int16_t rowOffset, band;
  };
  const Case cases[] = {
      {"held row above the screen", 8, -1},
      {"held row far above the screen", 8, -8},
      {"row above the picture", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MakePicture(Flat(10, 10, 255), {.cellWidth = 3, .cellHeight = 2, .mode = Normal});
    RefreshStatusLine();
    for (int y = 0; y < ScreenHeight; y += 2) PutPixel(5, y, 1);  // something to keep
    const Picture before = CapturePage(0);
    View.RowOffset = c.rowOffset;
    View.Band = c.band;
    DrawBand();
    EXPECT_TRUE(PicturesMatch(CapturePage(0), before, c.name));
  }
}

TEST_F(BandRendererTest, UnknownModeDrawsNoDotsButWalksTheCells) {
  MakePicture(Flat(5, 1, 255), {.cellWidth = 3, .cellHeight = 2, .mode = 8});
  DrawAllBands();
  EXPECT_EQ(LitCount(0, 0, 0, ScreenWidth - 1, 337), 0);
  EXPECT_EQ(Store.PixelIndex, 5u);
}

TEST_F(BandRendererTest, StaleRightLimitReadsOnWithinTheStore) {
  // 4 columns in one page of 255s: 63 rows held, the last is row 62.
  SetUpView({.picWidth = 4, .cellWidth = 1, .cellHeight = 1, .mode = Sparse, .picHeight = 60},
            [](int64_t, int64_t) { return uint8_t{255}; });
  ASSERT_EQ(View.RowsHeld, 63);
  ASSERT_EQ(Store.LastPage, 0);
  View.RightLimit = 719;  // as left by a wider picture
  View.RowOffset = 62;
  View.Band = 0;
  DrawBand();
  // Indices 248..255 are the page's last bytes; from 256 on nothing is held.
  EXPECT_EQ(LitCount(0, 0, 0, 7, 0), 8);
  EXPECT_EQ(LitCount(0, 8, 0, ScreenWidth - 1, 0), 0);
}

TEST_F(BandRendererTest, PixelIndexWrapsAt32Bits) {
  MakePicture(Flat(4, 1, 255), {.cellWidth = 1, .cellHeight = 1, .mode = Sparse});
  View.PicWidth = INT32_MAX;  // row 2 starts at 2^32 - 2
  View.RowsHeld = 3;
  View.RightLimit = 5;
  View.Band = 2;
  DrawBand();
  // Cells at 2^32 - 2 and 2^32 - 1 read nothing held, then 0..3 wrap round.
  EXPECT_TRUE(PageMatches(0, 0, 2, {"..####.."}));
}

}  // namespace
