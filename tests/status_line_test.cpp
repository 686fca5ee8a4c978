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
#include "screens/headless/headless_backend.h"
#include "platform/platform.h"
#include "render/real6.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

namespace {

class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    ResetHeadlessBackend({}, TestOutputDir(), /*echo=*/false, /*trace=*/true);
    InitGraph();
    // photo.gif: 320 x 200, 16 colours, with the viewer's defaults for it.
    Shell.ShortName = "photo.gif";
    View.PicWidth = 320;
    View.PicHeight = 200;
    View.RowsHeld = 199;
    View.ColorCount = 16;
    View.CellWidth = 3;
    View.CellHeight = 2;
    View.ColOffset = 40;
    View.RowOffset = 8;
    View.DisplayMode = Halftone;
    View.Brightness = 144;
    View.Contrast = Real6Nearest(121, 100);
    View.Inverse = false;
    View.StatusShown = true;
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
    bool shown;
    int32_t cellHeight, rowsHeld;
    int16_t want;
  };
  const Case cases[] = {
      {"hidden, 1 high: the band on row 348", false, 1, 400, 348},
      {"shown, 3 high: 339 div 3 - 1", true, 3, 400, 112},
      {"shown, 16 high", true, 16, 400, 20},
      {"shown, 1 high", true, 1, 400, 338},
      {"100 rows held, 2 high", true, 2, 100, 99},
      {"rows far beyond 16 bits", true, 2, 100000, 168},
      {"no row held", true, 2, -1, -2},
      {"height 0 has no bands", true, 0, 400, -1},
  };
  for (const Case& c : cases) {
    SetUp();
    View.StatusShown = c.shown;
    View.CellHeight = c.cellHeight;
    View.RowsHeld = c.rowsHeld;
    RefreshStatusLine();
    EXPECT_EQ(View.LastBand, c.want) << c.name << ": have " << View.LastBand << ", want "
                                     << c.want;
  }
}

TEST_F(StatusLineTest, RightLimit) {
  struct Case {
    const char* name;
    int32_t picWidth, cellWidth;
    int16_t colOffset;
    int16_t want;
  };
  const Case cases[] = {
      {"100 wide at 3: 100 cells, the last at 299", 100, 3, 0, 299},
      {"2400 wide at 14: 33600 is past 16 bits", 2400, 14, 0, 719},
      {"photo.gif from column 40", 320, 3, 40, 719},
      {"240 wide at 3 fills the width", 240, 3, 0, 719},
      {"offset at the picture's end: no cells", 100, 3, 100, -1},
      {"offset past the end", 100, 3, 150, -151},
      {"product past 32 bits", INT32_MAX, 16, 0, 719},
      {"far below 16 bits stays below zero", 0, 16, 32767, INT16_MIN},
  };
  for (const Case& c : cases) {
    SetUp();
    View.PicWidth = c.picWidth;
    View.CellWidth = c.cellWidth;
    View.ColOffset = c.colOffset;
    RefreshStatusLine();
    EXPECT_EQ(View.RightLimit, c.want) << c.name << ": have " << View.RightLimit << ", want "
                                       << c.want;
  }
}

}  // namespace
