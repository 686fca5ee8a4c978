// Tests of the loading screen and the progress bar: where the preview frame
// lies, the page shown, the caption and labels of the bar, where each mark
// falls, and that nothing shows while the status line is hidden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/loading_screen.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "picture_diff.h"
#include "test_support.h"

namespace {

// The lit x of one screen row of page 0.
std::vector<int> LitInRow(int y) {
  std::vector<int> xs;
  for (int x = 0; x < ScreenWidth; ++x)
    if (PixelLit(0, x, y)) xs.push_back(x);
  return xs;
}

bool PageDark(int page) {
  for (int y = 0; y < ScreenHeight; ++y)
    for (int x = 0; x < ScreenWidth; ++x)
      if (PixelLit(page, x, y)) return false;
  return true;
}

class LoadingScreenTest : public ViewerTest {
 protected:
  LoadingScreenTest() : ViewerTest({.traceText = true, .graphics = true}) {}
};

TEST_F(LoadingScreenTest, PreviewFrameSitsCentredAndIsCutByTheScreen) {
  struct Case {
    int32_t width, rowsHeld;
    int16_t wantLeft;
  };
  const Case cases[] = {
      {320, 10, 199}, {717, 5, 1}, {718, 5, 0}, {719, 5, 0}, {1000, 20, 0},
      {0, 10, 359},   {320, 400, 199}, {320, -1, 199}, {320, 0, 199},
  };
  for (const Case& c : cases) {
    const std::string name =
        "width " + std::to_string(c.width) + ", rows held " + std::to_string(c.rowsHeld);
    SCOPED_TRACE(name);
    ResetAllState();
    // The status line hidden: only the frame shows.
    SetUpView({.picWidth = c.width, .rowsHeld = c.rowsHeld, .statusShown = false});
    ShowLoadingScreen();
    EXPECT_EQ(LoadingScreen.PreviewLeft, c.wantLeft)
        << "have PreviewLeft " << LoadingScreen.PreviewLeft << ", want " << c.wantLeft;

    // The frame: left and top sides on the first column and row, the right
    // side one pixel beyond the last column, the bottom side on row RowsHeld.
    const int left = c.wantLeft, right = c.wantLeft + c.width;
    const int top = std::min(0, c.rowsHeld), bottom = std::max(0, c.rowsHeld);
    Picture want(ScreenWidth, ScreenHeight);
    for (int x = left; x <= right && x < ScreenWidth; ++x) {
      want.Set(x, 0, true);
      if (c.rowsHeld >= 0 && c.rowsHeld < ScreenHeight) want.Set(x, c.rowsHeld, true);
    }
    for (int y = std::max(top, 0); y <= bottom && y < ScreenHeight; ++y) {
      want.Set(left, y, true);
      if (right < ScreenWidth) want.Set(right, y, true);
    }
    EXPECT_TRUE(PicturesMatch(CapturePage(0), want, name));
  }
}

TEST_F(LoadingScreenTest, GraphicsStartOnPageZero) {
  View.VisualPage = 0;
  Surface.pages[1][5][5] = 0xFF;  // InitGraph clears both pages
  ShowLoadingScreen();
  EXPECT_TRUE(Surface.graphicsMode);
  EXPECT_EQ(View.VisualPage, 0);
  EXPECT_EQ(Surface.visualPage, 0);
  EXPECT_EQ(Surface.activePage, 0);
  EXPECT_EQ(Surface.colour, 1);
  EXPECT_TRUE(PageDark(1));
}

TEST_F(LoadingScreenTest, CaptionIsReadingAndTheShortName) {
  Shell.ShortName = "cat.gif";
  View.PicWidth = 10;
  View.RowsHeld = 3;
  ShowLoadingScreen();
  EXPECT_EQ(Headless.transcript,
            "text 1 340 Reading:cat.gif\n"
            "text 240 340 0%\n"
            "text 670 340 100%\n");
}

TEST_F(LoadingScreenTest, ProgressBarClearsTheStatusAreaAndDrawsBarAndLabels) {
  SetFillStyle(SolidFill, 1);
  Bar(0, 330, 719, 347);  // everything lit before
  StartProgressBar("");
  // Rows 338 and 339 are cleared and stay dark; row 337 is outside the area.
  EXPECT_EQ(LitInRow(337).size(), size_t(ScreenWidth));
  EXPECT_TRUE(LitInRow(338).empty());
  EXPECT_TRUE(LitInRow(339).empty());
  // Row 340: the bar's top side from 260 to 660, and the labels' top rows.
  std::vector<int> barTop;
  for (int x = 260; x <= 660; ++x) barTop.push_back(x);
  std::vector<int> row340 = LitInRow(340);
  std::vector<int> outside;
  for (int x : row340)
    if (x < 260 || x > 660) outside.push_back(x);
  for (int x : outside) EXPECT_TRUE((x >= 240 && x < 256) || (x >= 670 && x < 702)) << "x " << x;
  for (int x : barTop) EXPECT_TRUE(PixelLit(0, x, 340)) << "bar top at x " << x;
  // Inside the bar nothing but its sides until a mark comes.
  for (int y = 341; y <= 346; ++y)
    for (int x = 256; x < 670; ++x)
      EXPECT_EQ(PixelLit(0, x, y), x == 260 || x == 660) << "(" << x << ", " << y << ")";
  for (int x = 260; x <= 660; ++x) EXPECT_TRUE(PixelLit(0, x, 347)) << "bar bottom at x " << x;
  // The labels are the font's glyphs: drawn again on a clear page they match.
  const Picture labels = CapturePage(0, 240, 340, 480, 8);
  InitGraph();
  OutTextXY(240, 340, "0%");
  OutTextXY(670, 340, "100%");
  Rectangle(260, 340, 660, 347);
  EXPECT_TRUE(PicturesMatch(labels, CapturePage(0, 240, 340, 480, 8)));
}

// Mark positions: done x 400 div total + 260, the low 16 bits as the x.
TEST_F(LoadingScreenTest, MarksFallWhereTheWorkDoneSays) {
  struct Case {
    const char* name;
    int32_t done, total;
    std::vector<int> wantXs;  // lit x in a row the mark crosses
  };
  const Case cases[] = {
      {"nothing done", 0, 10, {260}},
      {"all done", 10, 10, {660}},
      {"a third, truncated", 1, 3, {393}},
      {"before the start", -1, 10, {220}},
      {"total 0 draws nothing", 5, 0, {}},
      {"32-bit overflow of done x 400", 5368710, 1, {612}},
      {"x beyond the screen", 200, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    MarkProgress(c.done, c.total);
    EXPECT_EQ(LitInRow(340), c.wantXs);
    EXPECT_EQ(LitInRow(347), c.wantXs) << "8 pixels: rows 340 to 347";
    EXPECT_TRUE(LitInRow(339).empty());
  }
}

TEST_F(LoadingScreenTest, TenRowsGiveTenSeparateMarks) {
  for (int32_t row = 1; row <= 10; ++row) MarkProgress(row, 10);
  const std::vector<int> want = {300, 340, 380, 420, 460, 500, 540, 580, 620, 660};
  for (int y = 340; y <= 347; ++y) EXPECT_EQ(LitInRow(y), want) << "row " << y;
}

TEST_F(LoadingScreenTest, HiddenStatusLineShowsNothingOfTheBar) {
  View.StatusTop = 348;
  View.StatusBottom = 357;
  StartProgressBar("Reading:cat.gif");
  for (int32_t row = 0; row <= 10; ++row) MarkProgress(row, 10);
  EXPECT_TRUE(PageDark(0));
}

TEST_F(LoadingScreenTest, WholeProgramCaptionNamesThePickedFile) {
  TempFolder folder, out;
  // A 1 x 1 GIF of two colours: clear 4, pixel 1, end 5 at width 3.
  const std::string gif = {
      'G', 'I', 'F', '8', '7', 'a', 1, 0, 1, 0, char(0x80), 0, 0,  // header, screen
      0, 0, 0, char(255), char(255), char(255),                    // black, white
      0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0,                             // image 1 x 1
      2, 3, char(0x4C), 0x01, 0, 0, 0x3B};                         // codes, end
  folder.Write("cat.gif", gif);
  ScriptRunOptions options;
  options.trace = true;
  const ScriptRun run = RunScript("DOWN ENTER", folder.path, out.path, options);
  EXPECT_TRUE(run.result.endOfScript) << run.result.transcript;
  const std::vector<std::string> lines = run.Transcript();
  ASSERT_GE(lines.size(), 3u) << run.result.transcript;
  EXPECT_EQ(lines[0], "text 1 340 Reading:cat.gif");
  EXPECT_EQ(lines[1], "text 240 340 0%");
  EXPECT_EQ(lines[2], "text 670 340 100%");
}

}  // namespace
