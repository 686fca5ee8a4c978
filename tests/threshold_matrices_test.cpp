// Tests of the threshold matrices: the worked 3 x 2 and 4 x 4 cells, the
// narrow and the largest cells, the RANDOM-HT shuffle against a model of its
// own with a copy of the generator, its progress marks, and what a build
// leaves alone (a fresh matrix set, the corner outside the cell).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/platform.h"
#include "render/random_below.h"
#include "render/threshold_matrices.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using Rows = std::vector<std::vector<int>>;  // rows j from the top, columns i from the left

Rows Corner(const ThresholdMatrix& m, int w, int h) {
  Rows rows(h, std::vector<int>(w));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) rows[j][i] = m.At(i, j);
  return rows;
}

std::string Text(const Rows& rows) {
  std::string s;
  for (const auto& row : rows) {
    s += s.empty() ? "" : " | ";
    for (size_t i = 0; i < row.size(); ++i) s += (i ? " " : "") + std::to_string(row[i]);
  }
  return s;
}

void ExpectCorner(const ThresholdMatrix& m, const Rows& want, const std::string& name) {
  const Rows have = Corner(m, static_cast<int>(want[0].size()), static_cast<int>(want.size()));
  EXPECT_EQ(have, want) << name << ": have " << Text(have) << ", want " << Text(want);
}

// The generator as the design states it, kept apart from RandomBelow.
struct ModelGenerator {
  uint32_t state;
  int Below(int n) {
    state = state * 134775813u + 1u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
  }
};

// The shuffle on a plain copy: CellLevels^2 + 20 swaps of two drawn entries.
Rows ModelShuffle(Rows rows, ModelGenerator& gen) {
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  const int levels = w * h + 1;
  for (int s = 1; s <= levels * levels + 20; ++s) {
    const int a = gen.Below(w), b = gen.Below(h), c = gen.Below(w), d = gen.Below(h);
    std::swap(rows[b][a], rows[d][c]);
  }
  return rows;
}

std::vector<int> LitInRow(int page, int y, int fromX, int toX) {
  std::vector<int> xs;
  for (int x = fromX; x <= toX; ++x)
    if (PixelLit(page, x, y)) xs.push_back(x);
  return xs;
}

bool PageDark(int page) {
  for (int y = 0; y < ScreenHeight; ++y)
    if (!LitInRow(page, y, 0, ScreenWidth - 1).empty()) return false;
  return true;
}

class ThresholdMatricesTest : public ViewerTest {
 protected:
  ThresholdMatricesTest() : ViewerTest({.traceText = true, .graphics = true}) {}

  static void Build(int32_t w, int32_t h, uint8_t mode) {
    View.CellWidth = w;
    View.CellHeight = h;
    View.CellLevels = static_cast<int16_t>(w * h + 1);
    View.DisplayMode = mode;
    View.MatricesStale = true;
    BuildMatrices();
  }
};

TEST_F(ThresholdMatricesTest, WorkedCells) {
  struct Case {
    const char* name;
    int w, h;
    const ThresholdMatrix& matrix;
    Rows want;
  };
  const Case cases[] = {
      {"3 x 2 OLD-HT", 3, 2, Matrices.OldHtMatrix, {{1, 43, 86}, {129, 171, 214}}},
      {"3 x 2 HALFTONE", 3, 2, Matrices.HalftoneMatrix, {{129, 43, 214}, {1, 171, 86}}},
      {"3 x 2 SLANTED", 3, 2, Matrices.SlantedMatrix, {{1, 171, 214}, {86, 43, 129}}},
      {"4 x 4 OLD-HT", 4, 4, Matrices.OldHtMatrix,
       {{1, 17, 33, 49}, {65, 81, 97, 113}, {129, 145, 161, 177}, {193, 209, 225, 241}}},
      {"4 x 4 HALFTONE", 4, 4, Matrices.HalftoneMatrix,
       {{193, 17, 225, 49}, {129, 81, 161, 113}, {65, 145, 97, 177}, {1, 209, 33, 241}}},
      {"4 x 4 SLANTED", 4, 4, Matrices.SlantedMatrix,
       {{1, 81, 209, 193}, {145, 17, 65, 129}, {177, 49, 161, 33}, {225, 113, 241, 97}}},
      // One column: HALFTONE turns it upside down, the middle of an odd one
      // staying where it is.
      {"1 x 3 OLD-HT", 1, 3, Matrices.OldHtMatrix, {{1}, {86}, {171}}},
      {"1 x 3 HALFTONE", 1, 3, Matrices.HalftoneMatrix, {{171}, {86}, {1}}},
      {"1 x 4 HALFTONE", 1, 4, Matrices.HalftoneMatrix, {{193}, {129}, {65}, {1}}},
      {"1 x 1 OLD-HT", 1, 1, Matrices.OldHtMatrix, {{1}}},
      {"1 x 1 HALFTONE", 1, 1, Matrices.HalftoneMatrix, {{1}}},
      {"1 x 1 SLANTED", 1, 1, Matrices.SlantedMatrix, {{1}}},
      {"1 x 1 RANDOM-HT", 1, 1, Matrices.RandomHtMatrix, {{1}}},
  };
  for (const Case& c : cases) {
    ResetMatrices();
    Build(c.w, c.h, Halftone);
    EXPECT_FALSE(View.MatricesStale) << c.name;
    ExpectCorner(c.matrix, c.want, c.name);
  }
}

TEST_F(ThresholdMatricesTest, SixteenBySixteenPlacesLevel256Once) {
  Build(16, 16, Halftone);
  struct Case {
    const char* name;
    const ThresholdMatrix& matrix;
    int i, j;
  };
  const Case cases[] = {
      {"OLD-HT", Matrices.OldHtMatrix, 15, 15},
      {"HALFTONE (column 15 is odd)", Matrices.HalftoneMatrix, 15, 15},
      {"SLANTED", Matrices.SlantedMatrix, 2, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.matrix.At(c.i, c.j), 256) << c.name << ": have " << c.matrix.At(c.i, c.j) << ", want 256";
    // Every level of the cell once: 1 + (k x 256) div 256 = k + 1.
    std::vector<int> levels(c.matrix.entries, c.matrix.entries + 256);
    std::sort(levels.begin(), levels.end());
    for (int k = 0; k < 256; ++k)
      ASSERT_EQ(levels[k], k + 1) << c.name << ", level " << k + 1 << ": have " << levels[k];
  }
}

TEST_F(ThresholdMatricesTest, ShuffleOf3x2MatchesTheModelAndMarksEveryEighthSwap) {
  const uint32_t before = 12345;  // as if earlier drawings had drawn numbers
  Random.RandomState = before;
  Build(3, 2, RandomHt);

  ModelGenerator gen{before};
  const Rows want = ModelShuffle({{129, 43, 214}, {1, 171, 86}}, gen);
  ExpectCorner(Matrices.RandomHtMatrix, want, "3 x 2 RANDOM-HT");
  // 7 x 7 + 20 = 69 swaps of four calls each.
  ModelGenerator calls{before};
  for (int n = 0; n < 4 * 69; ++n) calls.Below(1);
  EXPECT_EQ(Random.RandomState, calls.state) << "have " << Random.RandomState << ", want " << calls.state;
  EXPECT_FALSE(View.MatricesStale);

  EXPECT_EQ(Headless.transcript,
            "text 1 340 Random toning...\n"
            "text 240 340 0%\n"
            "text 670 340 100%\n");
  // Marks after swaps 8, 16, ... 64: x = s x 400 div 69 + 260, rows 340..347.
  std::vector<int> wantXs;
  for (int s = 8; s <= 69; s += 8) wantXs.push_back(s * 400 / 69 + 260);
  ASSERT_EQ(wantXs.size(), 8u);
  const int page = Surface.activePage;
  for (int y = 341; y <= 346; ++y) EXPECT_EQ(LitInRow(page, y, 261, 659), wantXs) << "row " << y;
  for (int x : wantXs) EXPECT_TRUE(PixelLit(page, x, 347)) << "mark bottom at x " << x;
}

TEST_F(ThresholdMatricesTest, ShuffleOnlyPermutesTheCell) {
  // The model's copy of the generator must end where RandomBelow ends, and
  // everything outside the cell stays as HALFTONE has it: with W x 1 and
  // 1 x H cells the swaps keep to the one row or column.
  struct Case {
    int w, h;
  };
  const Case cases[] = {{3, 2}, {7, 1}, {1, 5}, {5, 3}, {1, 1}, {16, 16}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + " x " + std::to_string(c.h);
    SCOPED_TRACE(name);
    ResetMatrices();
    // Leftovers of a larger cell outside the corner make a stray swap show.
    Build(16, 16, Halftone);
    const uint32_t before = Random.RandomState;
    Build(c.w, c.h, RandomHt);

    const ThresholdMatrix& halftone = Matrices.HalftoneMatrix;
    const ThresholdMatrix& random = Matrices.RandomHtMatrix;
    ModelGenerator gen{before};
    ExpectCorner(random, ModelShuffle(Corner(halftone, c.w, c.h), gen), name);
    EXPECT_EQ(Random.RandomState, gen.state) << "have " << Random.RandomState << ", want " << gen.state;

    std::vector<int> haveLevels, wantLevels;
    for (int i = 0; i < MatrixSide; ++i)
      for (int j = 0; j < MatrixSide; ++j) {
        if (i < c.w && j < c.h) {
          haveLevels.push_back(random.At(i, j));
          wantLevels.push_back(halftone.At(i, j));
        } else {
          ASSERT_EQ(random.At(i, j), halftone.At(i, j)) << "outside the cell at (" << i << ", " << j << ")";
        }
      }
    std::sort(haveLevels.begin(), haveLevels.end());
    std::sort(wantLevels.begin(), wantLevels.end());
    EXPECT_EQ(haveLevels, wantLevels) << "the same levels";
  }
}

TEST_F(ThresholdMatricesTest, OtherModesCopyHalftoneWithoutDrawing) {
  const uint8_t modes[] = {Sparse, Normal, Dither, Halftone, OldHt, Slanted, Pictogram};
  for (const uint8_t mode : modes) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Build(4, 4, mode);
    EXPECT_EQ(Corner(Matrices.RandomHtMatrix, 4, 4), Corner(Matrices.HalftoneMatrix, 4, 4));
    EXPECT_EQ(Random.RandomState, 0u) << "no generator calls";
  }
  EXPECT_EQ(Headless.transcript, "");
  EXPECT_TRUE(PageDark(0));
  EXPECT_TRUE(PageDark(1));
}

TEST_F(ThresholdMatricesTest, NotStaleChangesNothing) {
  Build(4, 4, Halftone);
  const MatricesState before = Matrices;
  View.CellWidth = 3;
  View.CellHeight = 2;
  View.CellLevels = 7;
  View.DisplayMode = RandomHt;
  View.MatricesStale = false;
  BuildMatrices();
  for (int n = 0; n < MatrixSide * MatrixSide; ++n) {
    ASSERT_EQ(Matrices.OldHtMatrix.entries[n], before.OldHtMatrix.entries[n]) << "OLD-HT entry " << n;
    ASSERT_EQ(Matrices.HalftoneMatrix.entries[n], before.HalftoneMatrix.entries[n]) << "HALFTONE entry " << n;
    ASSERT_EQ(Matrices.RandomHtMatrix.entries[n], before.RandomHtMatrix.entries[n]) << "RANDOM-HT entry " << n;
    ASSERT_EQ(Matrices.SlantedMatrix.entries[n], before.SlantedMatrix.entries[n]) << "SLANTED entry " << n;
  }
  EXPECT_EQ(Random.RandomState, 0u);
  EXPECT_FALSE(View.MatricesStale);
  EXPECT_TRUE(PageDark(0));
}

TEST_F(ThresholdMatricesTest, ChoosingRandomHtAgainStartsFromHalftone) {
  const Rows halftone = {{129, 43, 214}, {1, 171, 86}};
  ModelGenerator gen{0};
  Build(3, 2, RandomHt);
  ExpectCorner(Matrices.RandomHtMatrix, ModelShuffle(halftone, gen), "first shuffle");

  // Away to HALFTONE: a rebuild there leaves RANDOM-HT in the HALFTONE order.
  Build(3, 2, Halftone);
  ExpectCorner(Matrices.RandomHtMatrix, halftone, "after HALFTONE");

  // Back: a new shuffle of the HALFTONE order with the next numbers.
  Build(3, 2, RandomHt);
  ExpectCorner(Matrices.RandomHtMatrix, ModelShuffle(halftone, gen), "second shuffle");
  EXPECT_EQ(Random.RandomState, gen.state);
}

TEST_F(ThresholdMatricesTest, EntriesOutsideTheCellKeepEarlierBuilds) {
  Build(4, 4, Halftone);
  Build(3, 2, Halftone);
  // Column 3 and rows 2, 3 lie outside a 3 x 2 cell. HALFTONE is a copy of
  // all of OLD-HT, so its (2, 3) is OLD-HT's leftover 225, not its own 33.
  struct Case {
    const char* name;
    const ThresholdMatrix& matrix;
    int i, j;
    int want;
  };
  const Case cases[] = {
      {"OLD-HT (3, 3)", Matrices.OldHtMatrix, 3, 3, 241},
      {"OLD-HT (2, 3)", Matrices.OldHtMatrix, 2, 3, 225},
      {"HALFTONE (2, 3)", Matrices.HalftoneMatrix, 2, 3, 225},
      {"HALFTONE (0, 2)", Matrices.HalftoneMatrix, 0, 2, 129},
      {"RANDOM-HT (2, 3)", Matrices.RandomHtMatrix, 2, 3, 225},
      {"SLANTED (3, 0)", Matrices.SlantedMatrix, 3, 0, 193},
      {"SLANTED (0, 3)", Matrices.SlantedMatrix, 0, 3, 225},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.matrix.At(c.i, c.j), c.want) << c.name << ": have " << c.matrix.At(c.i, c.j) << ", want " << c.want;
  ExpectCorner(Matrices.HalftoneMatrix, {{129, 43, 214}, {1, 171, 86}}, "3 x 2 HALFTONE");
}

TEST_F(ThresholdMatricesTest, CellOutsideTheTablesIsHeldInside) {
  // A width of 0 and a height of 99 build as a 1 x 16 cell; a CellLevels that
  // no cell has is worked out again from the cell.
  View.CellWidth = 0;
  View.CellHeight = 99;
  View.CellLevels = 0;
  View.DisplayMode = Halftone;
  View.MatricesStale = true;
  BuildMatrices();
  const MatricesState odd = Matrices;

  ResetMatrices();
  Build(1, 16, Halftone);
  for (int n = 0; n < MatrixSide * MatrixSide; ++n) {
    ASSERT_EQ(odd.OldHtMatrix.entries[n], Matrices.OldHtMatrix.entries[n]) << "OLD-HT entry " << n;
    ASSERT_EQ(odd.HalftoneMatrix.entries[n], Matrices.HalftoneMatrix.entries[n]) << "HALFTONE entry " << n;
    ASSERT_EQ(odd.SlantedMatrix.entries[n], Matrices.SlantedMatrix.entries[n]) << "SLANTED entry " << n;
  }

  // 40 x -3 shuffles as 16 x 1: 17 x 17 + 20 swaps, not 30000^2.
  ModelGenerator calls{Random.RandomState};
  for (int n = 0; n < 4 * 309; ++n) calls.Below(1);
  View.CellWidth = 40;
  View.CellHeight = -3;
  View.CellLevels = 30000;
  View.DisplayMode = RandomHt;
  View.MatricesStale = true;
  BuildMatrices();
  EXPECT_EQ(Random.RandomState, calls.state);
  EXPECT_FALSE(View.MatricesStale);
}

TEST(CellLevelTest, LevelsOfACell) {
  struct Case {
    int32_t k, n;
    uint16_t want;
  };
  const Case cases[] = {
      {0, 6, 1}, {1, 6, 43}, {5, 6, 214}, {255, 256, 256}, {0, 1, 1}, {15, 16, 241},
      {3, 0, 769},  // no cell has 0 sub-pixels: taken as 1
  };
  for (const Case& c : cases) {
    const uint16_t have = CellLevel(c.k, c.n);
    EXPECT_EQ(have, c.want) << "k " << c.k << ", n " << c.n << ": have " << have << ", want " << c.want;
  }
}

}  // namespace
