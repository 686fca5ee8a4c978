// Tests of the status line: the text of the worked photo.gif example, drawn
// at (1, 340) over a cleared strip, the tone fields, the mode names, the
// hidden line, and the drawing limits LastBand and RightLimit worked out at
// full width before they are stored in 16 bits.
#include "render/status_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/platform.h"
#include "render/real6.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

class StatusLineTest : public ViewerTest {
 protected:
  StatusLineTest() : ViewerTest({.traceText = true, .graphics = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    // photo.gif: 320 x 200, 16 colours, with the viewer's defaults for it.
    Shell.ShortName = "photo.gif";
    SetUpView({.picWidth = 320, .rowsHeld = 199, .cellWidth = 3, .cellHeight = 2, .colOffset = 40,
               .rowOffset = 8, .statusShown = true, .mode = Halftone, .brightness = 144,
               .contrast = Real6Nearest(121, 100), .inverse = false, .picHeight = 200, .colorCount = 16});
  }
};

const std::string PhotoText =
    "photo.gif  320x200,16  300% x 200%  (40,8) HALFTONE  Brightness:111  Contrast:121%  ";

TEST_F(StatusLineTest, PhotoExampleIsDrawnAt1And340) {
  ASSERT_EQ(PhotoText.size(), 84u);
  // Lit rows above and in the status area show what the refresh clears.
  SetFillStyle(SolidFill, 1);
  Bar(0, 330, ScreenWidth - 1, ScreenHeight - 1);
  RefreshStatusLine();
  EXPECT_EQ(View.StatusTop, 338);
  EXPECT_EQ(View.StatusBottom, 347);
  EXPECT_EQ(Headless.transcript, "text 1 340 " + PhotoText + "\n");

  // The strip 338..347 holds the text alone: the same text drawn on a clear
  // page 1 gives the same rows; row 337 above is untouched.
  SetActivePage(1);
  OutTextXY(1, 340, PhotoText);
  SetActivePage(0);
  EXPECT_TRUE(PicturesMatch(CapturePage(0, 0, 338, ScreenWidth, 10),
                            CapturePage(1, 0, 338, ScreenWidth, 10), "status strip"));
  EXPECT_EQ(CapturePage(0, 0, 337, ScreenWidth, 1).pixels,
            std::vector<uint8_t>(ScreenWidth, 1));
}

TEST_F(StatusLineTest, TextFields) {
  struct Case {
    const char* name;
    void (*change)();
    std::string want;
  };
  const Case cases[] = {
      {"inverse", [] { View.Inverse = true; }, PhotoText + "INV"},
      {"brightness 0", [] { View.Brightness = 0; },
       "photo.gif  320x200,16  300% x 200%  (40,8) HALFTONE  Brightness:255  Contrast:121%  "},
      {"brightness 248", [] { View.Brightness = 248; },
       "photo.gif  320x200,16  300% x 200%  (40,8) HALFTONE  Brightness:7  Contrast:121%  "},
      // 1.21 x 1.1 = 1.331: the product rounds to 133.
      {"contrast 1.331", [] { View.Contrast = Real6Mul(View.Contrast, Real6Nearest(11, 10)); },
       "photo.gif  320x200,16  300% x 200%  (40,8) HALFTONE  Brightness:111  Contrast:133%  "},
      {"cells 16 x 1, mode 7, other offsets",
       [] {
         View.CellWidth = 16;
         View.CellHeight = 1;
         View.DisplayMode = Pictogram;
         View.ColOffset = 0;
         View.RowOffset = 152;
       },
       "photo.gif  320x200,16  1600% x 100%  (0,152) PICTOGRAM  Brightness:111  Contrast:121%  "},
  };
  for (const Case& c : cases) {
    SetUp();
    c.change();
    EXPECT_EQ(StatusText(), c.want) << c.name;
  }
}

TEST_F(StatusLineTest, TextIsCutAt255Characters) {
  Shell.ShortName = std::string(300, 'a');
  const std::string text = StatusText();
  EXPECT_EQ(text, std::string(255, 'a'));
}

TEST_F(StatusLineTest, ModeNames) {
  const struct {
    uint8_t mode;
    const char* want;
  } cases[] = {{0, "SPARSE"},    {1, "NORMAL"},  {2, "DITHER"},    {3, "HALFTONE"},
               {4, "OLD-HT"},    {5, "RANDOM-HT"}, {6, "SLANTED"}, {7, "PICTOGRAM"},
               {8, "UNKNOWN"},   {255, "UNKNOWN"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(ModeName(c.mode), c.want) << "mode " << int{c.mode};
  }
}

TEST_F(StatusLineTest, HiddenLineDrawsNothing) {
  View.StatusShown = false;
  SetFillStyle(SolidFill, 1);
  Bar(0, 330, ScreenWidth - 1, ScreenHeight - 1);
  const Picture before = CapturePage(0);
  RefreshStatusLine();
  EXPECT_EQ(View.StatusTop, 348);
  EXPECT_EQ(View.StatusBottom, 357);
  EXPECT_EQ(Headless.transcript, "");
  EXPECT_TRUE(PicturesMatch(CapturePage(0), before));
}

TEST_F(StatusLineTest, LastBand) {
  struct Case {
    const char* name;
    ViewCase view;  // of it LastBand depends on the rows held, the cell height and the line
    int16_t want;
  };
  const Case cases[] = {
      {"hidden, 1 high: the band on row 348", {.rowsHeld = 400, .cellHeight = 1, .statusShown = false}, 348},
      {"shown, 3 high: 339 div 3 - 1", {.rowsHeld = 400, .cellHeight = 3}, 112},
      {"shown, 16 high", {.rowsHeld = 400, .cellHeight = 16}, 20},
      {"shown, 1 high", {.rowsHeld = 400, .cellHeight = 1}, 338},
      {"100 rows held, 2 high", {.rowsHeld = 100, .cellHeight = 2}, 99},
      {"rows far beyond 16 bits", {.rowsHeld = 100000, .cellHeight = 2}, 168},
      {"no row held", {.rowsHeld = -1, .cellHeight = 2}, -2},
      {"height 0 has no bands", {.rowsHeld = 400, .cellHeight = 0}, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    SetUpView(c.view);
    RefreshStatusLine();
    EXPECT_EQ(View.LastBand, c.want) << c.name << ": have " << View.LastBand << ", want "
                                     << c.want;
  }
}

TEST_F(StatusLineTest, RightLimit) {
  struct Case {
    const char* name;
    ViewCase view;  // of it RightLimit depends on the width, the cell width and the column offset
    int16_t want;
  };
  const Case cases[] = {
      {"100 wide at 3: 100 cells, the last at 299", {.picWidth = 100, .cellWidth = 3}, 299},
      {"2400 wide at 14: 33600 is past 16 bits", {.picWidth = 2400, .cellWidth = 14}, 719},
      {"photo.gif from column 40", {.picWidth = 320, .cellWidth = 3, .colOffset = 40}, 719},
      {"240 wide at 3 fills the width", {.picWidth = 240, .cellWidth = 3}, 719},
      {"offset at the picture's end: no cells", {.picWidth = 100, .cellWidth = 3, .colOffset = 100}, -1},
      {"offset past the end", {.picWidth = 100, .cellWidth = 3, .colOffset = 150}, -151},
      {"product past 32 bits", {.picWidth = INT32_MAX, .cellWidth = 16}, 719},
      {"far below 16 bits stays below zero", {.picWidth = 0, .cellWidth = 16, .colOffset = 32767}, INT16_MIN},
  };
  for (const Case& c : cases) {
    SetUp();
    SetUpView(c.view);
    RefreshStatusLine();
    EXPECT_EQ(View.RightLimit, c.want) << c.name << ": have " << View.RightLimit << ", want "
                                       << c.want;
  }
}

}  // namespace
