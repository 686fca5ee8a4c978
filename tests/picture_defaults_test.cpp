// The per-picture defaults and the centring of the viewport.
#include <gtest/gtest.h>

#include "render/real6.h"
#include "shell/picture_defaults.h"
#include "shell/view_state.h"

namespace {

// Checks the offset that centres a picture in its viewport, then the view settings each new
// picture starts with. The worked figures take cellSize times extent less room, divide by twice
// cellSize and round down to a multiple of 8, with 0 as the floor and 32760 as the ceiling. The
// second test reaches the same figures through SetPictureDefaults.
struct CentringCase {
  const char* name;
  int32_t cellSize, extent, room;
  int16_t want;
};

TEST(PictureDefaultsTest, CentringFollowsTheWorkedFigures) {
  const CentringCase cases[] = {
      {"640 wide at 3", 3, 640, 719, 200},     // 1201 div 6 = 200, on the grid
      {"479 rows at 2", 2, 479, 338, 152},     // 620 div 4 = 155, down to 152
      {"320 wide at 3", 3, 320, 719, 40},      // 241 div 6 = 40
      {"199 rows at 2", 2, 199, 338, 8},       // 60 div 4 = 15, down to 8
      {"240 wide at 3", 3, 240, 719, 0},       // d = 1
      {"narrower", 3, 100, 719, 0},            // d negative
      {"767 rows, status hidden", 2, 767, 348, 296},  // 1186 div 4 = 296
      {"767 rows, status shown", 2, 767, 338, 296},   // 1196 div 4 = 299 -> 296
      {"no rows held", 2, -1, 338, 0},
      {"65535 wide at 1", 1, 65535, 719, 32408},      // fits in 16 bits
      {"524287 rows at 2", 2, 524287, 338, 32760},    // beyond 32767: last grid step
  };
  for (const CentringCase& c : cases) {
    EXPECT_EQ(CentredOffset(c.cellSize, c.extent, c.room), c.want) << c.name;
  }
}

TEST(PictureDefaultsTest, EveryPictureStartsAfreshButKeepsTheStatusLine) {
  ViewState view;
  // The settings below start away from their defaults, so one that is not reset shows up.
  view.ColorCount = 256;
  view.PicWidth = 640;
  view.RowsHeld = 479;
  view.CellWidth = 16;
  view.DisplayMode = Pictogram;
  view.Brightness = 0;
  view.Contrast = Real6FromInt(9);
  view.Inverse = true;
  view.StatusShown = false;
  view.StatusTop = 348;
  SetPictureDefaults(view);
  EXPECT_EQ(view.CellWidth, 3);
  EXPECT_EQ(view.CellHeight, 2);
  EXPECT_EQ(view.DisplayMode, Halftone);
  EXPECT_EQ(view.Brightness, 144);
  EXPECT_EQ(Real6Compare(view.Contrast, Real6Nearest(121, 100)), 0);
  EXPECT_FALSE(view.Inverse);
  EXPECT_EQ(view.ColOffset, 200);
  // 479 rows of height 2 fill 958 lines; less 348 leaves 610, and 610 div 4 is 152, already a
  // multiple of 8.
  EXPECT_EQ(view.RowOffset, 152) << "StatusTop 348: 610 div 4 = 152";
  EXPECT_FALSE(view.StatusShown);

  // Only the colour count changes here, so the smaller cells must come from it.
  view.ColorCount = 2;
  SetPictureDefaults(view);
  EXPECT_EQ(view.CellWidth, 1);
  EXPECT_EQ(view.CellHeight, 1);
}

}  // namespace
