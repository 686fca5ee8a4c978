// The overview map: its divisors, frame corners and keys as tables, then the
// map run in-process on a store filled by hand: the thumbnail dot for dot,
// the frame as the script's snapshots see it while the map waits, the screen
// under the frame put back exactly, and pictures far too large for 8-bit
// divisors and 16-bit positions.
#include "tools/overview_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "loading/picture_store.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "screens/headless/headless_runner.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

constexpr int PictureAreaRows = 338;  // rows above the status line

// Gray levels around the map's threshold of 100 (lit above it), laid out
// with no period of 2 across or down, so a dot taken from the wrong pixel or
// placed at the wrong spot shows.
uint8_t TestGray(int64_t c, int64_t r) {
  static const uint8_t levels[5] = {100, 101, 0, 255, 100};
  return levels[(c + 2 * r) % 5];
}

void DrawRect(Picture& picture, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      const bool edge = x == x1 || x == x2 || y == y1 || y == y2;
      if (edge && x < picture.width && y < picture.height) picture.Set(x, y, true);
    }
  }
}

// The picture area of a snapshot page, above the status line.
Picture PictureArea(const Picture& page) { return Crop(page, 0, 0, page.width, PictureAreaRows); }

// The 320 x 199 thumbnail at divisors 1 and 2: the outline (0, 0)-(640, 199)
// and a dot at (2c, r) for every light pixel of every even row.
Picture Thumbnail320x199() {
  Picture want(ScreenWidth, PictureAreaRows);
  DrawRect(want, 0, 0, 640, 199);
  for (int r = 0; r < 199; r += 2) {
    for (int c = 0; c < 320; ++c) {
      if (TestGray(c, r) > 100) want.Set(2 * c, r, true);
    }
  }
  return want;
}

class OverviewMapTest : public ViewerTest {
 protected:
  OverviewMapTest() : ViewerTest({.graphics = true, .saveBuffer = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    // The display tone is the gray level itself.
    for (int i = 0; i < 256; ++i) Tone.ToneTable[i] = static_cast<uint8_t>(i);
    Shell.ShortName = "pic.gif";
    View.MatricesStale = false;
  }

  // The steps the headless screen plays while the map waits for a key.
  void Script(const std::string& text) {
    ResetHeadlessScreen(ScriptSteps(text), out_.path, /*echo=*/false, /*trace=*/false);
  }

  // A picture of width x rows held rows, each pixel's gray from gray(c, r),
  // seen at cells of 3 x 2 from the top-left corner.
  static void StorePicture(int32_t width, int32_t rows, const GrayAt& gray) {
    SetUpView({.picWidth = width, .picHeight = rows + 1},  // the store holds one row less than fits
              [&](int64_t c, int64_t r) { return r < rows ? gray(c, r) : uint8_t{0}; });
    ASSERT_GE(View.RowsHeld, rows);
    View.RowsHeld = rows;
  }

  static int Beeps() { return ::Beeps(Headless.transcript); }

  TempFolder out_;
};

TEST(MapDivisorTest, SmallestDivisorThatKeepsTheDotsOnScreen) {
  const struct {
    int32_t extent, span, want;
  } cases[] = {
      {320, 720, 1},    {199, 339, 2},     {2000, 720, 6},   {1000, 339, 6},
      {720, 720, 2},    {339, 339, 2},     {360, 720, 1},    {361, 720, 2},
      {1, 720, 1},      {0, 720, 1},       {-1, 339, 1},     {100, 0, 1},
      {65535, 720, 183}, {524287, 339, 3094}, {524287, 349, 3005},
  };
  for (const auto& c : cases) {
    const int32_t have = MapDivisor(c.extent, c.span);
    EXPECT_EQ(have, c.want) << c.extent << " over " << c.span << ": have " << have << ", want " << c.want;
    if (c.extent > 0 && c.span > 0) {
      EXPECT_LT(2 * (int64_t{c.extent} - 1) / have, c.span) << "the last dot lies on screen";
    }
  }
}

TEST(MapFrameTest, CornersInThumbnailCoordinates) {
  const struct {
    const char* name;
    ViewCase view;  // of it MapFrame reads the cells, offsets and status line
    int32_t divX, divY;
    MapFrameCorners want;
  } cases[] = {
      // (2 x 239) div 1 = 478, (2 x 169) div 2 = 169.
      {"320 x 199, cells 3 x 2", {320, 199, 3, 2, 0, 0, true}, 1, 2, {0, 0, 478, 169}},
      {"after one Right", {320, 199, 3, 2, 8, 0, true}, 1, 2, {16, 0, 494, 169}},
      {"2000 x 1000 at 600, 300", {2000, 1000, 1, 1, 600, 300, true}, 6, 6, {200, 100, 439, 212}},
      // Both far corners past the screen are held at 719 and StatusTop.
      {"clamped", {0, 0, 1, 1, 0, 0, true}, 1, 1, {0, 0, 719, 338}},
      {"clamped, line hidden", {0, 0, 1, 1, 0, 0, false}, 1, 1, {0, 0, 719, 348}},
      // Offsets near 32767 double past 16 bits.
      {"large offsets", {0, 0, 1, 1, 32000, 32000, true}, 183, 3094, {349, 20, 357, 20}},
  };
  for (const auto& c : cases) {
    const MapFrameCorners have = MapFrame(MakeView(c.view), c.divX, c.divY);
    EXPECT_TRUE(have.x1 == c.want.x1 && have.y1 == c.want.y1 && have.x2 == c.want.x2 &&
                have.y2 == c.want.y2)
        << c.name << ": have (" << have.x1 << ", " << have.y1 << ")-(" << have.x2 << ", " << have.y2
        << "), want (" << c.want.x1 << ", " << c.want.y1 << ")-(" << c.want.x2 << ", " << c.want.y2
        << ")";
  }
}

TEST(MapKeyTest, KeysMoveAndResizeSilentlyWithinTheLimits) {
  const struct {
    const char* name;
    uint8_t key;
    bool extended;
    ViewCase view;  // width, rows held, cells, offsets
    MapKeyAction want;
    int32_t wantCellW, wantCellH;
    int16_t wantCol, wantRow;
  } cases[] = {
      {"SPACE", KeySpace, false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Leave, 3, 2, 16, 16},
      {"ENTER", KeyEnter, false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Leave, 3, 2, 16, 16},
      {"ESC", KeyEsc, false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Leave, 3, 2, 16, 16},
      {"q", 'q', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Leave, 3, 2, 16, 16},
      {"?", '?', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Help, 3, 2, 16, 16},
      {"8", '8', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 1, 16, 16},
      {"8 at 1", '8', false, {2000, 1000, 3, 1, 16, 16}, MapKeyAction::Stay, 3, 1, 16, 16},
      {"2 at 16", '2', false, {2000, 1000, 3, 16, 16, 16}, MapKeyAction::Stay, 3, 16, 16, 16},
      {"4", '4', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 2, 2, 16, 16},
      {"4 at 1", '4', false, {2000, 1000, 1, 2, 16, 16}, MapKeyAction::Stay, 1, 2, 16, 16},
      {"6", '6', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 4, 2, 16, 16},
      {"6 at 16", '6', false, {2000, 1000, 16, 2, 16, 16}, MapKeyAction::Stay, 16, 2, 16, 16},
      {"Left", ScanLeft, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 8, 16},
      {"Left at 5", ScanLeft, true, {2000, 1000, 3, 2, 5, 16}, MapKeyAction::Stay, 3, 2, 5, 16},
      {"Right", ScanRight, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 24, 16},
      // (720 - 8) x 1 = 712 <= 719.
      {"Right at its limit", ScanRight, true, {720, 1000, 1, 2, 8, 16}, MapKeyAction::Stay, 1, 2, 8, 16},
      {"Up", ScanUp, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 8},
      {"Up at 7", ScanUp, true, {2000, 1000, 3, 2, 16, 7}, MapKeyAction::Stay, 3, 2, 16, 7},
      {"Down", ScanDown, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 24},
      // (345 - 8) x 1 = 337 <= 338.
      {"Down at its limit", ScanDown, true, {2000, 345, 3, 1, 16, 8}, MapKeyAction::Stay, 3, 1, 16, 8},
      {"Home", ScanHome, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 0, 0},
      {"PgUp", ScanPgUp, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 0},
      {"PgDn", ScanPgDn, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 831},
      {"End", ScanEnd, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 1760, 831},
      // Scan codes are taken as read: Alt+F1 is not Up here, and the
      // ordinary key 'H' (0x48, Up's scan code) is no key of the map.
      {"Alt+F1", 0x68, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 16},
      {"H", 'H', false, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 16},
      {"F1", ScanF1, true, {2000, 1000, 3, 2, 16, 16}, MapKeyAction::Stay, 3, 2, 16, 16},
  };
  for (const auto& c : cases) {
    ViewState view = MakeView(c.view);
    SCOPED_TRACE(c.name);
    const MapKeyAction have = ApplyMapKey(view, c.key, c.extended);
    EXPECT_EQ(have, c.want) << "action: have " << int(have) << ", want " << int(c.want);
    EXPECT_EQ(view.CellWidth, c.wantCellW);
    EXPECT_EQ(view.CellHeight, c.wantCellH);
    EXPECT_EQ(view.ColOffset, c.wantCol);
    EXPECT_EQ(view.RowOffset, c.wantRow);
  }
}

TEST_F(OverviewMapTest, ThumbnailOf320x199) {
  StorePicture(320, 199, TestGray);
  // A lit screen shows what the map clears first.
  SetFillStyle(SolidFill, 1);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  View.Drawing = true;
  PushKey(KeyEsc);

  ShowOverviewMap();
  EXPECT_EQ(Map.MapScaleX, 1);
  EXPECT_EQ(Map.MapScaleY, 2);
  EXPECT_FALSE(Map.MapActive);
  EXPECT_FALSE(View.Drawing);
  EXPECT_TRUE(View.MatricesStale) << "leaving marks the matrices stale";
  EXPECT_EQ(Beeps(), 0);
  EXPECT_TRUE(Keyboard.queue.empty());
  // The frame's PutImage left the thumbnail as it was drawn.
  EXPECT_TRUE(PageMatches(0, 0, 0, Thumbnail320x199(), "thumbnail"));
  EXPECT_TRUE(PageMatches(0, 0, PictureAreaRows + 1, Picture(ScreenWidth, 1), "status line cleared"))
      << "row 339 holds no text";
}

TEST_F(OverviewMapTest, FrameMovesWithRightAndTheSavedAreaComesBack) {
  StorePicture(320, 199, TestGray);
  Script("@pages a RIGHT @pages b ESC");
  ShowOverviewMap();
  EXPECT_EQ(View.ColOffset, 8);

  const Picture thumbnail = Thumbnail320x199();
  Picture wantA = thumbnail, wantB = thumbnail;
  DrawRect(wantA, 0, 0, 478, 169);
  DrawRect(wantB, 16, 0, 494, 169);
  const auto a = ReadPbmFile(out_.File("a.0.pbm"));
  const auto b = ReadPbmFile(out_.File("b.0.pbm"));
  ASSERT_TRUE(a && b) << "both snapshots written";
  EXPECT_TRUE(PicturesMatch(PictureArea(*a), wantA, "frame at 0"));
  EXPECT_TRUE(PicturesMatch(PictureArea(*b), wantB, "frame after Right"));
  EXPECT_TRUE(PageMatches(0, 0, 0, thumbnail, "after leaving"));
}

TEST_F(OverviewMapTest, MagnificationKeysWidenTheFrame) {
  // 4 twice at CellWidth 3: the frame grows from 239 to 359 to 719 columns.
  StorePicture(320, 199, TestGray);
  Script("4 @pages a 4 @pages b ESC");
  ShowOverviewMap();
  EXPECT_EQ(View.CellWidth, 1);
  EXPECT_TRUE(View.MatricesStale);
  Picture wantA = Thumbnail320x199(), wantB = Thumbnail320x199();
  DrawRect(wantA, 0, 0, 718, 169);  // (2 x 359) div 1
  DrawRect(wantB, 0, 0, 719, 169);  // 1438, held at 719
  const auto a = ReadPbmFile(out_.File("a.0.pbm"));
  const auto b = ReadPbmFile(out_.File("b.0.pbm"));
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(PicturesMatch(PictureArea(*a), wantA, "cells 2"));
  EXPECT_TRUE(PicturesMatch(PictureArea(*b), wantB, "cells 1"));
}

TEST_F(OverviewMapTest, KeysAtTheirLimitsDoNothingAndRingNoBell) {
  // 40 x 20 at 16 x 16 cells: 640 <= 719 and 320 <= 338 hold Right and Down.
  StorePicture(40, 20, TestGray);
  View.CellWidth = 16;
  View.CellHeight = 16;
  for (uint8_t key : {'6', '2', 'x', '5'}) PushKey(key);
  for (uint8_t scan : {ScanLeft, ScanRight, ScanUp, ScanDown, uint8_t{0x68}, uint8_t{0x70}}) {
    PushExtendedKey(scan);
  }
  PushKey(KeyEnter);
  ShowOverviewMap();
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(View.CellWidth, 16);
  EXPECT_EQ(View.CellHeight, 16);
  EXPECT_EQ(View.ColOffset, 0);
  EXPECT_EQ(View.RowOffset, 0);
  EXPECT_FALSE(Map.MapActive);
  EXPECT_TRUE(Keyboard.queue.empty()) << "ENTER left the map";
}

TEST_F(OverviewMapTest, NoPictureNoMap) {
  const struct {
    const char* name;
    int32_t width, rows;
  } cases[] = {{"no width", 0, 10}, {"no rows", 10, 0}, {"rows -1", 10, -1}};
  for (const auto& c : cases) {
    SetUp();
    SCOPED_TRACE(c.name);
    View.PicWidth = c.width;
    View.RowsHeld = c.rows;
    View.Drawing = true;
    SetFillStyle(SolidFill, 1);
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    const Picture before = CapturePage(0);
    PushKey(KeyEsc);
    ShowOverviewMap();
    EXPECT_FALSE(Map.MapActive);
    EXPECT_TRUE(View.Drawing);
    EXPECT_FALSE(View.MatricesStale);
    EXPECT_EQ(Keyboard.queue.size(), 1u) << "no key was read";
    EXPECT_TRUE(PicturesMatch(CapturePage(0), before, c.name));
  }
}

TEST_F(OverviewMapTest, VeryWidePictureStaysOnScreen) {
  // 65535 x 7, all light: divisor 183 across, and 2 x 65534 passes 16 bits.
  StorePicture(65535, 7, [](int64_t, int64_t) { return uint8_t{255}; });
  PushKey(KeyEsc);
  ShowOverviewMap();
  EXPECT_EQ(Map.MapScaleX, 183);
  EXPECT_EQ(Map.MapScaleY, 1);
  // Columns 0, 183, ..., 65514 go to x = 0, 2, ..., 716, where the outline's
  // right edge also lies ((2 x 65535) div 183); its bottom is at 14.
  const Picture page = CapturePage(0);
  EXPECT_TRUE(page.At(714, 2)) << "a dot column";
  EXPECT_FALSE(page.At(715, 2));
  EXPECT_TRUE(page.At(716, 2)) << "the last dot column and the outline";
  for (int y = 0; y < PictureAreaRows; ++y) {
    for (int x = 717; x < ScreenWidth; ++x) ASSERT_FALSE(page.At(x, y)) << "(" << x << ", " << y << ")";
  }
  for (int y = 15; y < PictureAreaRows; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) ASSERT_FALSE(page.At(x, y)) << "(" << x << ", " << y << ")";
  }
}

TEST_F(OverviewMapTest, VeryTallPictureGetsADivisorAbove255) {
  // 2 x 262143 held rows, all light: the divisor down is 1547, more than the
  // 8-bit record holds; dividing by 255 would put dots down to row 2056.
  StorePicture(2, 262143, [](int64_t, int64_t) { return uint8_t{255}; });
  PushKey(KeyEsc);
  ShowOverviewMap();
  EXPECT_EQ(Map.DivisorY, 1547);
  EXPECT_EQ(Map.MapScaleY, 255);
  EXPECT_EQ(Map.MapScaleX, 1);
  // Rows 0, 1547, ... go to y = 0, 2, ..., 338 at x = 0 and 2; the outline
  // runs at x = 0 and x = 4. Row 338 lies under the status line, which the
  // frame loop redraws.
  const Picture page = CapturePage(0);
  for (int y = 0; y < PictureAreaRows; ++y) {
    EXPECT_EQ(page.At(2, y), y % 2 == 0) << "dot column at y " << y;
    EXPECT_TRUE(page.At(0, y) && page.At(4, y)) << "outline at y " << y;
    for (int x = 5; x < ScreenWidth; ++x) ASSERT_FALSE(page.At(x, y)) << "(" << x << ", " << y << ")";
  }
}

// The whole viewer, headless: M on a 320 x 199 picture of 16 grays, opened at
// cells of 3 x 2 and offsets (40, 8).
TEST(OverviewMapViewerTest, MapMovesTheViewportAndAltF1OnlyActsOutside) {
  TempFolder folder, out;
  const GifPicture picture = GrayGif(320, 199, 16, [](int x, int y) { return (x * 3 + y) % 16; });
  ASSERT_TRUE(WriteGif87aFile(folder.File("pic.gif"), picture));
  // Inside the map Alt+F1 (scan 0x68) does nothing and Right moves the frame
  // only; outside, Alt+F1 is upper-cased to Up.
  const ScriptRun run = RunScript(
      "DOWN ENTER @state a M ext:104 RIGHT @state inside ESC @state b ext:104 @state c ESC ESC",
      folder.path, out.path);
  const auto a = ParseStateFile(run.Read("a.state"));
  const auto inside = ParseStateFile(run.Read("inside.state"));
  const auto b = ParseStateFile(run.Read("b.state"));
  const auto c = ParseStateFile(run.Read("c.state"));
  EXPECT_EQ(a.at("ColOffset"), "40");
  EXPECT_EQ(a.at("RowOffset"), "8");
  EXPECT_EQ(inside.at("Drawing"), "0") << "the map runs with the drawing stopped";
  EXPECT_EQ(inside.at("RowOffset"), "8") << "Alt+F1 did nothing inside the map";
  EXPECT_EQ(inside.at("ColOffset"), "48");
  EXPECT_EQ(b.at("ColOffset"), "48");
  EXPECT_EQ(b.at("RowOffset"), "8");
  EXPECT_EQ(b.at("Drawing"), "0") << "redrawn from the top, to the last band";
  EXPECT_EQ(c.at("RowOffset"), "0") << "Alt+F1 as Up outside the map";
  for (const std::string& line : run.Transcript()) EXPECT_NE(line, "beep");
}

}  // namespace
