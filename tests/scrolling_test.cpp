// Scrolling and magnification: the step limits and jump values as tables on a
// view, the four steps moving the picture area on a real surface page (the
// moved content compared pixel for pixel with the old content shifted), and
// the jumps and cell size keys with their refusals.
#include "tools/scrolling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gif87a_writer.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/platform.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

const char* Name(Continuation c) {
  switch (c) {
    case Continuation::BackToPicker: return "BackToPicker";
    case Continuation::ClearAndRedraw: return "ClearAndRedraw";
    case Continuation::RedrawFromTop: return "RedrawFromTop";
    case Continuation::ResumeDrawing: return "ResumeDrawing";
    case Continuation::ReadNextKey: return "ReadNextKey";
  }
  return "?";
}

int Beeps() { return ::Beeps(Headless.transcript); }

// The four scroll steps, by their keys' names.
enum Step { Right, Left, Down, Up };

Continuation TakeStep(Step step) {
  switch (step) {
    case Right: return StepRight();
    case Left: return StepLeft();
    case Down: return StepDown();
    case Up: return StepUp();
  }
  return Continuation::BackToPicker;
}

// A page full of dots with no period of 8 across or down, so a shift by the
// wrong amount or in the wrong direction cannot match.
bool PatternLit(int x, int y) { return ((x * 7 + y * 13) ^ (x * y)) % 5 == 0; }

void FillPattern() {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      if (PatternLit(x, y)) PutPixel(x, y, 1);
    }
  }
}

class ScrollingTest : public ViewerTest {
 protected:
  ScrollingTest() : ViewerTest({.graphics = true, .saveBuffer = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    Shell.ShortName = "pic.gif";
    SetUpView({.picWidth = 720, .rowsHeld = 479, .cellWidth = 1, .cellHeight = 1, .picHeight = 480});
  }
};

TEST(ScrollLimitsTest, StepsAndJumpValues) {
  // Each row: a view, whether each step is allowed there, and the bottom and
  // right values PgDn and End go to.
  const struct {
    const char* name;
    ViewCase view;  // width, rows held, cells, offsets, status line
    bool right, left, down, up;
    int16_t bottom, rightValue;
  } cases[] = {
      // 720 x 1 = 720 > 719 allows one Right; from 8 on 712 <= 719 refuses.
      {"720 wide at 0", {720, 479, 1, 1, 0, 0, true}, true, false, true, false, 141, 0},
      {"720 wide at 8", {720, 479, 1, 1, 8, 0, true}, false, true, true, false, 141, 0},
      // End at 1000 x 3 gives 760 (720 div 3 = 240), and 240 x 3 = 720 still allows Right.
      {"1000 wide, cells 3, at the end", {1000, 479, 3, 2, 760, 310, true}, true, true, false, true, 310,
       760},
      {"1000 wide, cells 3, past the end", {1000, 479, 3, 2, 768, 310, true}, false, true, false, true,
       310, 760},
      // PgDn: 479 - 338 div 2 = 310, or 479 - 348 div 2 = 305 with the line hidden.
      {"479 rows, cells 2", {640, 479, 3, 2, 0, 0, true}, true, false, true, false, 310, 400},
      {"479 rows, cells 2, line hidden", {640, 479, 3, 2, 0, 0, false}, true, false, true, false, 305, 400},
      // 345 rows at 1 x 1: 345 > 338 allows Down, 337 <= 338 refuses the next.
      {"345 rows at 0", {100, 345, 1, 1, 0, 0, true}, false, false, true, false, 7, 0},
      {"345 rows at 8", {100, 345, 1, 1, 0, 8, true}, false, false, false, true, 7, 0},
      // An offset of 5 (after End) is below 8: Left and Up refuse.
      {"offsets 5 and 7", {2000, 2000, 1, 1, 5, 7, true}, true, false, true, false, 1662, 1280},
      {"small picture", {40, 20, 16, 16, 0, 0, true}, false, false, false, false, 0, 0},
      // The products need more than 16 bits: 30000 x 16.
      {"wide picture, cells 16", {30000, 30000, 16, 16, 0, 0, true}, true, false, true, false, 29979,
       29955},
      // A step that would pass 32767 is refused; the jump values stop there.
      {"65535 wide near the offset limit", {65535, 7, 1, 1, 32752, 0, true}, true, true, false, false, 0,
       32767},
      {"65535 wide at the offset limit", {65535, 7, 1, 1, 32760, 0, true}, false, true, false, false, 0,
       32767},
      {"524287 rows at the offset limit", {1, 524287, 1, 1, 0, 32760, true}, false, false, false, true,
       32767, 0},
  };
  for (const auto& c : cases) {
    const ViewState view = MakeView(c.view);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StepRightAllowed(view), c.right) << "Right: have " << !c.right << ", want " << c.right;
    EXPECT_EQ(StepLeftAllowed(view), c.left) << "Left: have " << !c.left << ", want " << c.left;
    EXPECT_EQ(StepDownAllowed(view), c.down) << "Down: have " << !c.down << ", want " << c.down;
    EXPECT_EQ(StepUpAllowed(view), c.up) << "Up: have " << !c.up << ", want " << c.up;
    EXPECT_EQ(BottomRowOffset(view), c.bottom) << "bottom value";
    EXPECT_EQ(RightColOffset(view), c.rightValue) << "right value";
  }
}

// The step and cell-side rules the scroll keys and the overview map share:
// 1 and 16 are the ends of a side, and a side below 1 (never set by the
// keys) divides as 1.
TEST(ScrollLimitsTest, StepAndCellSideRules) {
  const struct {
    int32_t side;
    int delta;
    bool want;
  } cases[] = {{1, -1, false}, {2, -1, true},  {16, -1, true},
               {1, +1, true},  {15, +1, true}, {16, +1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(CellSideChangeAllowed(c.side, c.delta), c.want)
        << "side " << c.side << ", delta " << c.delta << ": have " << !c.want << ", want " << c.want;
  }
  EXPECT_EQ(CellSide(0), 1);
  EXPECT_EQ(CellSide(-3), 1);
  EXPECT_EQ(CellSide(7), 7);
  EXPECT_EQ(SteppedOffset(40, +1), 48);
  EXPECT_EQ(SteppedOffset(40, -1), 32);
}

TEST_F(ScrollingTest, StepsMoveThePictureAreaAndClearTheStrip) {
  // Cell sizes differ across and down, so a strip of 8 x CellWidth and one of
  // 8 x CellHeight are told apart.
  const struct {
    const char* name;
    Step step;
    int32_t cellW, cellH;
    int16_t col, row;
    int dx, dy;  // how far the content moves on the screen
    int16_t band;  // Band after the step, from 3
  } cases[] = {
      {"Right", Right, 2, 3, 0, 0, -16, 0, 3},
      {"Left", Left, 2, 3, 16, 0, 16, 0, 3},
      {"Down", Down, 2, 3, 0, 0, 0, -24, -5},
      {"Up", Up, 3, 1, 0, 16, 0, 8, 11},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    SetUpView({2000, 2000, c.cellW, c.cellH, c.col, c.row});
    View.Band = 3;
    View.Drawing = true;
    FillPattern();
    const Picture before = CapturePage(0);

    const Continuation next = TakeStep(c.step);
    EXPECT_EQ(next, Continuation::ResumeDrawing) << "have " << Name(next);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_EQ(View.ColOffset, c.col - (c.dx < 0 ? -8 : c.dx > 0 ? 8 : 0));
    EXPECT_EQ(View.RowOffset, c.row - (c.dy < 0 ? -8 : c.dy > 0 ? 8 : 0));
    EXPECT_EQ(View.Band, c.band);

    // The picture area, rows 0..StatusTop - 1: the old content shifted, and
    // background where nothing came from inside the area.
    Picture want(ScreenWidth, View.StatusTop);
    for (int y = 0; y < want.height; ++y) {
      for (int x = 0; x < want.width; ++x) {
        const int fromX = x - c.dx, fromY = y - c.dy;
        const bool inside = fromX >= 0 && fromX < ScreenWidth && fromY >= 0 && fromY < View.StatusTop;
        want.Set(x, y, inside && before.At(fromX, fromY));
      }
    }
    EXPECT_TRUE(PageMatches(0, 0, 0, want, c.name));
  }
}

TEST_F(ScrollingTest, RightAtItsLimitIsRefusedAndLeavesThePage) {
  // 720 wide at 1 x 1: one Right is allowed, the second one beeps.
  FillPattern();
  EXPECT_EQ(StepRight(), Continuation::ResumeDrawing);
  EXPECT_EQ(View.ColOffset, 8);
  EXPECT_TRUE(PageMatches(0, 712, 0, Picture(8, 338), "right strip empty"));
  const Picture before = CapturePage(0);

  const Continuation next = StepRight();
  EXPECT_EQ(next, Continuation::ResumeDrawing) << "have " << Name(next);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(View.ColOffset, 8);
  EXPECT_TRUE(PicturesMatch(CapturePage(0), before, "refused"));
}

TEST_F(ScrollingTest, RefusedStepsChangeNothing) {
  const struct {
    const char* name;
    Step step;
    int16_t col, row;
  } cases[] = {
      {"Left at 5", Left, 5, 0},
      {"Up at 7", Up, 0, 7},
      {"Down at the bottom", Down, 0, 141},  // 479 - 141 = 338, not above 338
      {"Right past 32767", Right, 32760, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    SetUpView({65535, 479, 1, 1, c.col, c.row});
    View.Band = 3;
    FillPattern();
    const Picture before = CapturePage(0);
    const Continuation next = TakeStep(c.step);
    EXPECT_EQ(next, Continuation::ResumeDrawing) << "have " << Name(next);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_EQ(View.ColOffset, c.col);
    EXPECT_EQ(View.RowOffset, c.row);
    EXPECT_EQ(View.Band, 3);
    EXPECT_TRUE(PicturesMatch(CapturePage(0), before, c.name));
  }
}

TEST_F(ScrollingTest, DownAtTheLastAllowedStep) {
  // 345 rows at 1 x 1: Down gives 8, a redraw then draws bands 0..338.
  View.RowsHeld = 345;
  EXPECT_EQ(StepDown(), Continuation::ResumeDrawing);
  EXPECT_EQ(View.RowOffset, 8);
  EXPECT_EQ(View.LastBand, 338) << "the status refresh after the step";
  EXPECT_EQ(StepDown(), Continuation::ResumeDrawing);
  EXPECT_EQ(View.RowOffset, 8);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(ScrollingTest, Jumps) {
  enum Jump { Home, Top, Bottom, End };
  const struct {
    const char* name;
    Jump jump;
    ViewCase view;  // width, rows held, cells, offsets, status line
    int16_t wantCol, wantRow;
    Continuation want;
  } cases[] = {
      {"Home from 5, 16", Home, {1000, 479, 3, 2, 5, 16, true}, 0, 0, Continuation::ClearAndRedraw},
      {"Home at 0, 0", Home, {1000, 479, 3, 2, 0, 0, true}, 0, 0, Continuation::ResumeDrawing},
      {"Home from 5, 0", Home, {1000, 479, 3, 2, 5, 0, true}, 0, 0, Continuation::ClearAndRedraw},
      {"PgUp from 16", Top, {1000, 479, 3, 2, 5, 16, true}, 5, 0, Continuation::ClearAndRedraw},
      {"PgUp at 0", Top, {1000, 479, 3, 2, 5, 0, true}, 5, 0, Continuation::ResumeDrawing},
      {"PgDn", Bottom, {1000, 479, 3, 2, 5, 0, true}, 5, 310, Continuation::ClearAndRedraw},
      {"PgDn, line hidden", Bottom, {1000, 479, 3, 2, 5, 0, false}, 5, 305, Continuation::ClearAndRedraw},
      {"PgDn already there", Bottom, {1000, 479, 3, 2, 5, 310, true}, 5, 310,
       Continuation::ClearAndRedraw},
      {"PgDn, short picture", Bottom, {1000, 100, 3, 2, 5, 8, true}, 5, 0, Continuation::ClearAndRedraw},
      {"End", End, {1000, 479, 3, 2, 0, 0, true}, 760, 310, Continuation::ClearAndRedraw},
      {"End, small picture", End, {100, 100, 3, 2, 0, 0, true}, 0, 0, Continuation::ClearAndRedraw},
      {"End, beyond 32767", End, {65535, 7, 1, 1, 0, 0, true}, 32767, 0, Continuation::ClearAndRedraw},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    SetUpView(c.view);
    Continuation next = Continuation::BackToPicker;
    switch (c.jump) {
      case Home: next = JumpHome(); break;
      case Top: next = JumpTop(); break;
      case Bottom: next = JumpBottom(); break;
      case End: next = JumpEnd(); break;
    }
    EXPECT_EQ(next, c.want) << "have " << Name(next) << ", want " << Name(c.want);
    EXPECT_EQ(View.ColOffset, c.wantCol);
    EXPECT_EQ(View.RowOffset, c.wantRow);
    EXPECT_EQ(Beeps(), 0) << "jumps never beep";
  }
}

TEST_F(ScrollingTest, EndThenRightIsStillAllowedOnce) {
  View.PicWidth = 1000;
  View.CellWidth = 3;
  View.CellHeight = 2;
  EXPECT_EQ(JumpEnd(), Continuation::ClearAndRedraw);
  EXPECT_EQ(View.ColOffset, 760);
  EXPECT_EQ(StepRight(), Continuation::ResumeDrawing);
  EXPECT_EQ(View.ColOffset, 768);
  EXPECT_EQ(Beeps(), 0);
  StepRight();
  EXPECT_EQ(View.ColOffset, 768);
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(ScrollingTest, CellSizeKeys) {
  const struct {
    const char* name;
    bool height;
    int delta;
    int32_t from, to;
    bool refused;
  } cases[] = {
      {"2 at 16", true, +1, 16, 16, true},   {"8 at 1", true, -1, 1, 1, true},
      {"6 at 16", false, +1, 16, 16, true},  {"4 at 1", false, -1, 1, 1, true},
      {"2 at 15", true, +1, 15, 16, false},  {"8 at 2", true, -1, 2, 1, false},
      {"6 at 3", false, +1, 3, 4, false},    {"4 at 3", false, -1, 3, 2, false},
  };
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    View.ColOffset = 200;
    View.RowOffset = 48;
    View.CellWidth = c.height ? 5 : c.from;
    View.CellHeight = c.height ? c.from : 5;
    View.MatricesStale = false;
    const Continuation next = c.height ? ChangeCellHeight(c.delta) : ChangeCellWidth(c.delta);
    const Continuation want = c.refused ? Continuation::ResumeDrawing : Continuation::ClearAndRedraw;
    EXPECT_EQ(next, want) << "have " << Name(next) << ", want " << Name(want);
    EXPECT_EQ(c.height ? View.CellHeight : View.CellWidth, c.to);
    EXPECT_EQ(c.height ? View.CellWidth : View.CellHeight, 5) << "the other side is kept";
    EXPECT_EQ(Beeps(), c.refused ? 1 : 0);
    EXPECT_EQ(View.MatricesStale, !c.refused);
    EXPECT_EQ(View.ColOffset, 200) << "offsets are kept";
    EXPECT_EQ(View.RowOffset, 48);
  }
}

// The whole viewer, headless: a 1000 x 100 picture of 16 grays, opened with
// cells of 3 x 2, is scrolled through the command keys.
TEST(ScrollingViewerTest, EndThenRightTwiceInTheViewer) {
  TempFolder folder, out;
  const GifPicture picture = GrayGif(1000, 100, 16, [](int x, int y) { return (x + y) / 3 % 16; });
  ASSERT_TRUE(WriteGif87aFile(folder.File("pic.gif"), picture));
  const ScriptRun run = RunScript("DOWN ENTER END @state a RIGHT @state b @snap b RIGHT @state c ESC ESC",
                                  folder.path, out.path);
  const auto a = ParseStateFile(run.Read("a.state"));
  const auto b = ParseStateFile(run.Read("b.state"));
  const auto c = ParseStateFile(run.Read("c.state"));
  EXPECT_EQ(a.at("ColOffset"), "760");
  EXPECT_EQ(a.at("RowOffset"), "0") << "100 rows fit: the bottom value is negative";
  EXPECT_EQ(b.at("ColOffset"), "768");
  EXPECT_EQ(c.at("ColOffset"), "768");
  EXPECT_EQ(run.Beeps(), 1) << "only the second Right";
  // The drawing had finished: the 24 columns uncovered by the step stay empty.
  std::string why;
  const auto page = ParsePbm(run.Read("b.pbm"), &why);
  ASSERT_TRUE(page) << "b.pbm: " << why;
  EXPECT_TRUE(PicturesMatch(Crop(*page, 696, 0, 24, 200), Picture(24, 200), "uncovered strip"));
  int lit = 0;
  for (int x = 0; x < 696; ++x) lit += page->At(x, 100);
  EXPECT_GT(lit, 0) << "the moved picture";
}

}  // namespace
