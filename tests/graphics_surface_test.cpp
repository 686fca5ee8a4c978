// The software graphics surface: fills and hatches, lines, text, saved
// images, pages and the viewport, and above all that nothing drawn off
// screen ever reaches another row or the other page. Also the golden-picture
// comparison that the other tests rely on.
#include "platform/graphics_surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "picture_diff.h"
#include "platform/font8x8.h"
#include "screens/headless/headless_screen.h"
#include "platform/platform.h"
#include "test_support.h"

namespace {

// Runs with graphics mode asked for. Tests that loop over cases call InitGraph at the start of
// each, because it clears both pages and puts fill, colour, viewport and active page back to their
// defaults, so no case sees what the one before it drew or set.
class GraphicsSurfaceTest : public ViewerTest {
 protected:
  // Some tests, such as the slash hatch one, draw at once without calling InitGraph, so they
  // depend on the graphics option passed here.
  GraphicsSurfaceTest() : ViewerTest({.graphics = true}) {}
};

// Counts the lit pixels of one whole page. Tests pair it with checks of single pixels: those show
// that the wanted pixels are lit, and the total shows that nothing else is.
int CountLit(int page) {
  int count = 0;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) count += PixelLit(page, x, y) ? 1 : 0;
  }
  return count;
}

// A whole page whose pixels are lit where want says.
Picture PageWhere(bool (*want)(int x, int y)) {
  // The picture has the full page size, so comparing it with CapturePage also covers the pixels
  // far from the shape under test.
  Picture picture(ScreenWidth, ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) picture.Set(x, y, want(x, y));
  }
  return picture;
}

// Fills a page with irregular content so that a shifted or swapped copy shows.
void ScramblePage(int page, uint32_t seed) {
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int b = 0; b < PageRowBytes; ++b) {
      // The step is unsigned, so it wraps without undefined behaviour, and the same seed gives the
      // same page on every run. The byte is taken from bits 16 to 23 because the low bits of such
      // a generator repeat after a short cycle.
      seed = seed * 1103515245u + 12345u;
      Surface.pages[page][y][b] = static_cast<uint8_t>(seed >> 16);
    }
  }
}

// Model of the hatch in screen coordinates, for x and y of 0 or more. Row 0 is lit at column 7,
// row 1 at column 6 and so on to row 7 at column 0, which makes the stroke lean like a slash.
bool LightSlashAt(int x, int y) { return (x % 8) + (y % 8) == 7; }

// The same 8 x 5 rectangle is given by each of its four corner orders and compared over the whole
// page.
TEST_F(GraphicsSurfaceTest, BarFillsTheSameWhicheverCornerComesFirst) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;
  } cases[] = {
      {"top-left first", 10, 5, 17, 9},
      {"bottom-right first", 17, 9, 10, 5},
      {"top-right first", 17, 5, 10, 9},
      {"bottom-left first", 10, 9, 17, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case draws the same rectangle, so without this clear a bar left by the case before
    // would cover for one that this order fails to draw.
    InitGraph();
    Bar(c.x1, c.y1, c.x2, c.y2);
    EXPECT_TRUE(PicturesMatch(
        CapturePage(0),
        PageWhere([](int x, int y) { return x >= 10 && x <= 17 && y >= 5 && y <= 9; }), c.name));
  }
}

// Checks each column of the bar's two rows, then the total for the page, so a wrong mask shows
// both as a missing pixel and as a spilled one.
TEST_F(GraphicsSurfaceTest, SolidBarCoversExactlyItsColumnsAtEveryByteAlignment) {
  // Spans that start and end inside a byte, on byte edges, within one byte
  // and across the whole row: the byte masks must neither fall short nor
  // spill over.
  struct Case {
    const char* name;
    int left, right;
  } cases[] = {
      {"inside one byte", 2, 4}, {"one whole byte", 8, 15}, {"one pixel", 13, 13},
      {"odd to odd", 3, 700},    {"whole row", 0, 719},     {"last pixel", 719, 719},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    Bar(c.left, 1, c.right, 2);
    for (int x = 0; x < ScreenWidth; ++x) {
      const bool want = x >= c.left && x <= c.right;
      // A failing comparison of two bools means that the value found is the opposite of want, so
      // the message can print !want as what was there.
      ASSERT_EQ(PixelLit(0, x, 1), want) << "x " << x << ": have " << !want << ", want " << want;
      ASSERT_EQ(PixelLit(0, x, 2), want) << "x " << x;
    }
    // The count covers rows 0 and 3 and all the others, which the loop does not look at. For
    // columns 3 to 700 it is 2 * 698 = 1396.
    EXPECT_EQ(CountLit(0), 2 * (c.right - c.left + 1));
  }
}

TEST_F(GraphicsSurfaceTest, LightSlashHatchIsLaidOnTheScreenNotOnTheBar) {
  // A lit square first, so that the hatch's 0 bits must paint black; the bar
  // starts at (3, 5), off the tile grid, and still shows the screen-aligned
  // tile (lit where x mod 8 + y mod 8 = 7).
  Bar(0, 0, 15, 15);
  // Row 5 needs x mod 8 = 2, which gives columns 2 and 10. Column 2 lies left of the bar, so the
  // picture below shows a single hatch pixel there, at column 10.
  SetFillStyle(LightSlashFill, 1);
  Bar(3, 5, 12, 14);
  EXPECT_TRUE(PageMatches(0, 0, 0,
                          {
                              "################",  // 0
                              "################",
                              "################",
                              "################",
                              "################",
                              "###.......#..###",  // 5
                              "###......#...###",
                              "###.....#....###",
                              "###....#.....###",  // 8
                              "###...#......###",
                              "###..#.......###",
                              "###.#.......####",
                              "####.......#.###",
                              "###.......#..###",
                              "###......#...###",  // 14
                              "################",
                          }));
}

// Each style is drawn over a page that is already lit, so a fill that skipped its 0 bits instead
// of painting them black would leave lit pixels inside the bar.
TEST_F(GraphicsSurfaceTest, FillStylesPaintZeroBitsBlack) {
  struct Case {
    const char* name;
    int16_t pattern, colour;
    bool (*want)(int x, int y);
  } cases[] = {
      {"solid lit", SolidFill, 1, [](int, int) { return true; }},
      {"solid black", SolidFill, 0, [](int, int) { return false; }},
      {"empty fill", 0, 1, [](int, int) { return false; }},
      {"hatch", LightSlashFill, 1, LightSlashAt},
      {"hatch in black", LightSlashFill, 0, [](int, int) { return false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    // Has to come before SetFillStyle: it uses the solid lit fill that InitGraph restored, and the
    // style set next stays in force for later bars.
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    SetFillStyle(c.pattern, c.colour);
    Bar(100, 100, 139, 131);
    // The window reaches four pixels beyond the bar on every side. The bar starts at x 100 and
    // ends at x 139, both inside a byte, so a mask that is too wide shows as a dark pixel in this
    // margin.
    for (int y = 96; y < 136; ++y) {
      for (int x = 96; x < 144; ++x) {
        const bool inside = x >= 100 && x <= 139 && y >= 100 && y <= 131;
        const bool want = inside ? c.want(x, y) : true;
        ASSERT_EQ(PixelLit(0, x, y), want) << "(" << x << ", " << y << ")";
      }
    }
  }
}

// In a flat row-by-row layout, offset y * 720 + x puts (720, 0) on the first pixel of row 1 and
// (-1, 1) on the last pixel of row 0. The cases try such neighbours, and the whole of both pages
// is checked after each.
TEST_F(GraphicsSurfaceTest, DrawingOffScreenTouchesNoOtherRowOrPage) {
  struct Case {
    const char* name;
    // Draws the shape, usually with coordinates beyond the screen. The far-off line spans
    // 4,000,000,000 columns, more than a 32-bit int can hold, so its length and steps need wider
    // arithmetic.
    void (*draw)();
    // Says which on-screen pixels the clipped shape must light. It is asked about x 0 to 719 and y
    // 0 to 347, so the conditions leave out the screen limits.
    bool (*want)(int x, int y);
  } cases[] = {
      {"pixel right of row 0", [] { PutPixel(720, 0, 1); }, [](int, int) { return false; }},
      {"pixel left of row 1", [] { PutPixel(-1, 1, 1); }, [](int, int) { return false; }},
      {"pixel below the last row", [] { PutPixel(0, 348, 1); }, [](int, int) { return false; }},
      {"pixel above the first row", [] { PutPixel(5, -1, 1); }, [](int, int) { return false; }},
      {"bar reaching x 734 and rows 348..357", [] { Bar(712, 340, 734, 357); },
       [](int x, int y) { return x >= 712 && y >= 340; }},
      {"bar on rows 348..357 only", [] { Bar(0, 348, 719, 357); }, [](int, int) { return false; }},
      {"hatched bar above the screen",
       [] {
         // The bar's first corner has negative coordinates. The tile must still fall where
         // LightSlashAt puts it on the screen, so its phase may not come from the corner of the
         // bar.
         SetFillStyle(LightSlashFill, 1);
         Bar(-20, -9, 30, 3);
       },
       [](int x, int y) { return x <= 30 && y <= 3 && LightSlashAt(x, y); }},
      {"horizontal line past both ends", [] { Line(-5, 3, 725, 3); },
       [](int, int y) { return y == 3; }},
      {"vertical line past both ends", [] { Line(4, -9, 4, 400); },
       [](int x, int) { return x == 4; }},
      {"diagonal from above the corner", [] { Line(-10, -10, 10, 10); },
       [](int x, int y) { return x == y && x <= 10; }},
      {"anti-diagonal through two edges", [] { Line(730, -10, -10, 730); },
       [](int x, int y) { return x + y == 720; }},
      {"far-off end points", [] { Line(-2000000000, 7, 2000000000, 7); },
       [](int, int y) { return y == 7; }},
      {"rectangle past the corner", [] { Rectangle(710, 340, 730, 360); },
       [](int x, int y) { return (x == 710 && y >= 340) || (y == 340 && x >= 710); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    c.draw();
    EXPECT_TRUE(PicturesMatch(CapturePage(0), PageWhere(c.want), c.name));
    // Drawing goes to page 0 after InitGraph, so one lit pixel here means that a write ran off the
    // end of that page.
    EXPECT_EQ(CountLit(1), 0) << "the other page changed";
  }
}

// Each line is drawn from both ends and must give one picture, so the rounding may not depend on
// the direction of travel.
TEST_F(GraphicsSurfaceTest, LinesLightTheSamePixelsInEitherDirection) {
  // Slopes 3/7 and 6/2 so that rounding of every step shows.
  const std::vector<std::string> shallow = {
      "##......",
      "..##....",
      "....##..",
      "......##",
  };
  const std::vector<std::string> steep = {
      ".#...", ".#...", "..#..", "..#..", "..#..", "...#.", "...#.",
  };
  // Row by column is 3x/7 rounded to the nearest: x 1 gives 0.43, row 0; x 2 gives 0.86, row 1; x
  // 4 gives 1.71, row 2. No step falls exactly halfway, so the expected pixels do not hang on a
  // tie rule.
  Line(0, 0, 7, 3);
  EXPECT_TRUE(PageMatches(0, 0, 0, shallow, "shallow"));
  InitGraph();
  Line(7, 3, 0, 0);
  EXPECT_TRUE(PageMatches(0, 0, 0, shallow, "shallow reversed"));
  InitGraph();
  // Here y is the longer axis and x is 1 + y/3 rounded: y 1 gives 1.33, column 1; y 2 gives 1.67,
  // column 2; y 5 gives 2.67, column 3. Every row has exactly one pixel.
  Line(1, 0, 3, 6);
  EXPECT_TRUE(PageMatches(0, 0, 0, steep, "steep"));
  InitGraph();
  Line(3, 6, 1, 0);
  EXPECT_TRUE(PageMatches(0, 0, 0, steep, "steep reversed"));
}

// The position goes from (2, 1) to (6, 1), (6, 4) and (2, 4). Each line starts where the one
// before ended, so a call that failed to move the position would break the open box.
TEST_F(GraphicsSurfaceTest, LinesFromTheCurrentPositionMoveIt) {
  MoveTo(2, 1);
  LineTo(6, 1);
  LineRel(0, 3);
  LineRel(-4, 0);
  EXPECT_EQ(Surface.curX, 2);
  EXPECT_EQ(Surface.curY, 4);
  Rectangle(8, 4, 10, 1);  // corners given bottom-right first
  EXPECT_TRUE(PageMatches(0, 0, 0,
                          {
                              "............",
                              "..#####.###.",
                              "......#.#.#.",
                              "......#.#.#.",
                              "..#####.###.",
                              "............",
                          }));
}

TEST_F(GraphicsSurfaceTest, PutPixelClearsWithColourZero) {
  Bar(0, 0, 7, 0);
  // Bit 3 goes out while the seven others in its byte stay lit, so the write has to change a
  // single bit and not the whole byte.
  PutPixel(3, 0, 0);
  PutPixel(9, 0, 1);
  EXPECT_TRUE(PageMatches(0, 0, 0, {"###.####.#.."}));
}

// Checks the buffer layout first and then the picture after it is put back. The layout is two
// 16-bit words, low byte first, with width - 1 and height - 1, then rows padded to whole bytes
// with the leftmost pixel in the top bit.
TEST_F(GraphicsSurfaceTest, SavedImageRoundTripsItsOnScreenPart) {
  // Rectangles on and off byte edges, partly off every side and the whole
  // screen with the row below it; each is put back elsewhere too (dx, dy),
  // over a lit page, so that copied 0 bits and stray writes both show.
  struct Case {
    const char* name;
    int x1, y1, x2, y2, dx, dy;
  } cases[] = {
      {"byte aligned", 8, 3, 23, 10, 0, 0},
      {"unaligned, 18 wide", 20, 9, 3, 5, 0, 0},
      {"moved by an odd offset", 3, 5, 20, 9, 13, 7},
      {"past the right and bottom", 700, 340, 740, 355, 0, 0},
      {"past the left and top", -5, -3, 10, 4, 0, 0},
      {"moved from off screen", -5, -3, 10, 4, 30, 20},
      {"whole screen and one row more", 0, 0, 719, 348, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    ScramblePage(0, 1234);
    const Picture original = CapturePage(0);
    const uint32_t size = ImageSize(c.x1, c.y1, c.x2, c.y2);
    // The 16 extra bytes keep the value 0xEE as a guard behind the size that GetImage is told.
    std::vector<uint8_t> buffer(size + 16, 0xEE);
    GetImage(c.x1, c.y1, c.x2, c.y2, buffer.data(), size);
    ASSERT_EQ(buffer[size], 0xEE) << "GetImage wrote past its size";

    const int left = std::min(c.x1, c.x2), top = std::min(c.y1, c.y2);
    const int width = std::abs(c.x2 - c.x1) + 1, height = std::abs(c.y2 - c.y1) + 1;
    EXPECT_EQ(buffer[0] | (buffer[1] << 8), width - 1);
    EXPECT_EQ(buffer[2] | (buffer[3] << 8), height - 1);
    // A width of 18 takes 3 bytes a row, which leaves 6 padding bits.
    const int rowBytes = (width + 7) / 8;
    for (int j = 0; j < height; ++j) {
      // Runs over the padding bits too: for i at or beyond width the wanted value is false, so
      // leftover bits in the row's last byte fail the test.
      for (int i = 0; i < rowBytes * 8; ++i) {
        const bool bit = (buffer[4 + j * rowBytes + i / 8] & (0x80 >> (i % 8))) != 0;
        const bool want = i < width && PixelLit(0, left + i, top + j);
        ASSERT_EQ(bit, want) << "saved pixel (" << i << ", " << j << ")";
      }
    }

    // The page is lit only after the saved bits have been compared with it, since PixelLit reads
    // the page as it stands.
    Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    // 0x5A has four bits set. That is why the count for page 1 is expected to be 4 at the end:
    // this byte is unchanged and the rest of the page is still dark.
    Surface.pages[1][0][0] = 0x5A;
    PutImage(left + c.dx, top + c.dy, buffer.data(), size);
    Picture want(ScreenWidth, ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int x = 0; x < ScreenWidth; ++x) {
        // The column and row inside the image of the screen pixel (x, y). In "moved from off
        // screen" the image lands at (25, 17), so x 25 gives i = 0.
        const int i = x - left - c.dx, j = y - top - c.dy;
        const bool inImage = i >= 0 && i < width && j >= 0 && j < height;
        // Pixels saved from off screen come back dark.
        const int fromX = x - c.dx, fromY = y - c.dy;
        // In that same case, x 25 comes from column -5 and must be dark, while x 30 comes from
        // column 0 of the original page. Pixels outside the image keep the lit bar.
        const bool fromScreen =
            fromX >= 0 && fromX < ScreenWidth && fromY >= 0 && fromY < ScreenHeight;
        want.Set(x, y, inImage ? fromScreen && original.At(fromX, fromY) : true);
      }
    }
    EXPECT_TRUE(PicturesMatch(CapturePage(0), want, c.name));
    EXPECT_EQ(Surface.pages[1][0][0], 0x5A) << "the other page changed";
    EXPECT_EQ(CountLit(1), 4);
  }
}

TEST_F(GraphicsSurfaceTest, ImageSizeCountsHeaderAndPaddedRows) {
  // The size is 4 header bytes plus height times the bytes a row: 4 + 349 * 90 = 31414. The
  // corners may come in either order.
  EXPECT_EQ(ImageSize(0, 0, 719, 348), 31414u);
  EXPECT_LE(ImageSize(0, 0, 719, 348), 32001u);
  EXPECT_EQ(ImageSize(719, 348, 0, 0), 31414u);
  // One pixel still takes a whole byte for its row: 4 + 1.
  EXPECT_EQ(ImageSize(5, 5, 5, 5), 5u);
  EXPECT_EQ(ImageSize(0, 0, 8, 1), 8u);  // 9 wide: two bytes a row
}

// Both calls check the size before they touch anything, so a refusal leaves the buffer or the page
// as it was and not half done.
TEST_F(GraphicsSurfaceTest, RefusedImagesStoreAndDrawNothing) {
  ScramblePage(0, 99);
  const Picture before = CapturePage(0);
  // 21 x 11 pixels take 3 bytes a row, so 4 + 11 * 3 = 37 bytes. The buffers below have 36.
  const uint32_t size = ImageSize(10, 10, 30, 20);
  std::vector<uint8_t> small(size - 1, 0xA5);
  GetImage(10, 10, 30, 20, small.data(), small.size());
  EXPECT_EQ(small, std::vector<uint8_t>(size - 1, 0xA5)) << "too small a buffer was written";

  // A header claiming 21 x 11 in a buffer one byte short, and a stub of a
  // header: both refused.
  std::vector<uint8_t> claim(size - 1, 0xFF);
  // The words hold width - 1 and height - 1, so 20 and 10 mean 21 x 11. The data behind them is
  // all ones and would light pixels if it were drawn.
  claim[0] = 20, claim[1] = 0, claim[2] = 10, claim[3] = 0;
  PutImage(0, 0, claim.data(), claim.size());
  PutImage(0, 0, claim.data(), 3);
  // The size of 100 would pass a check of the length alone, so this needs the null test.
  PutImage(0, 0, nullptr, 100);
  EXPECT_TRUE(PicturesMatch(CapturePage(0), before));
}

// The plain forms of GetImage and PutImage, one pixel at a time, kept as the
// model the surface's byte copies are checked against. They draw on s, a
// copy of the surface, with the same size checks, clip and off-screen rules.
bool ModelLit(const SurfaceState& s, int64_t x, int64_t y) {
  // Coordinates are those of the screen, with any viewport offset already added. Off-screen pixels
  // read as dark, which is how they come to be saved as 0 bits.
  if (x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) return false;
  return (s.pages[s.activePage][y][x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Saves from the active page of s. The viewport moves the rectangle, but its clip plays no part:
// pixels outside the viewport that are still on the screen are saved as they are.
void ModelGetImage(const SurfaceState& s, int x1, int y1, int x2, int y2, uint8_t* buffer,
                   size_t bufferSize) {
  // The corners are widened before the subtraction, so corners far apart cannot overflow an int.
  const int64_t width = std::abs(int64_t{x2} - x1) + 1, height = std::abs(int64_t{y2} - y1) + 1;
  const int64_t rowBytes = (width + 7) / 8;
  // The header words store the size less one, so 65535 stands for 65536, the largest side that
  // fits. A refused call returns before the first write.
  if (width > 65536 || height > 65536 || 4 + height * rowBytes > static_cast<int64_t>(bufferSize))
    return;
  const int64_t left = int64_t{std::min(x1, x2)} + s.view.left;
  const int64_t top = int64_t{std::min(y1, y2)} + s.view.top;
  buffer[0] = static_cast<uint8_t>((width - 1) & 0xFF);
  buffer[1] = static_cast<uint8_t>((width - 1) >> 8);
  buffer[2] = static_cast<uint8_t>((height - 1) & 0xFF);
  buffer[3] = static_cast<uint8_t>((height - 1) >> 8);
  for (int64_t j = 0; j < height; ++j) {
    // Goes to the end of the padded row, so that the padding bits are cleared too and the buffer
    // can be compared byte for byte.
    for (int64_t i = 0; i < rowBytes * 8; ++i) {
      uint8_t& byte = buffer[4 + j * rowBytes + i / 8];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (i % 8));
      const bool lit = i < width && ModelLit(s, left + i, top + j);
      byte = static_cast<uint8_t>(lit ? byte | bit : byte & ~bit);
    }
  }
}

// Reads the size from the buffer's own header and copies 0 bits as well as 1 bits, so the image
// replaces what lay under it.
void ModelPutImage(SurfaceState& s, int x, int y, const uint8_t* buffer, size_t bufferSize) {
  if (buffer == nullptr || bufferSize < 4) return;
  const int64_t width = (buffer[0] | (buffer[1] << 8)) + 1;
  const int64_t height = (buffer[2] | (buffer[3] << 8)) + 1;
  const int64_t rowBytes = (width + 7) / 8;
  if (4 + height * rowBytes > static_cast<int64_t>(bufferSize)) return;
  const ViewSettings& v = s.view;
  // With clipping on, the limits are the viewport's edges; with it off, the screen's. The
  // viewport's offset applies in both cases.
  const int64_t clipLeft = v.clip ? v.left : 0, clipRight = v.clip ? v.right : ScreenWidth - 1;
  const int64_t clipTop = v.clip ? v.top : 0, clipBottom = v.clip ? v.bottom : ScreenHeight - 1;
  for (int64_t j = 0; j < height; ++j) {
    for (int64_t i = 0; i < width; ++i) {
      const int64_t sx = int64_t{x} + v.left + i, sy = int64_t{y} + v.top + j;
      // This test has to come before the page is indexed: sx and sy may be negative or past the
      // last row here.
      if (sx < clipLeft || sx > clipRight || sy < clipTop || sy > clipBottom) continue;
      const bool lit = (buffer[4 + j * rowBytes + i / 8] & (0x80 >> (i % 8))) != 0;
      uint8_t& byte = s.pages[s.activePage][sy][sx >> 3];
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (sx & 7));
      byte = static_cast<uint8_t>(lit ? byte | bit : byte & ~bit);
    }
  }
}

// One rectangle saved and put back somewhere on the surface as it stands,
// fast and by the model: the same buffer (and nothing written past its size)
// and the same pages, both of them.
::testing::AssertionResult ImageMatchesModel(int x1, int y1, int x2, int y2, int toX, int toY) {
  const SurfaceState before = Surface;
  const uint32_t size = ImageSize(x1, y1, x2, y2);
  // Both buffers start from the same filler and are 8 bytes longer than the image, so a write past
  // the size shows up as a difference in the comparison below.
  std::vector<uint8_t> have(size + 8, 0xEE), want(size + 8, 0xEE);
  GetImage(x1, y1, x2, y2, have.data(), size);
  ModelGetImage(before, x1, y1, x2, y2, want.data(), size);
  if (have != want) {
    // The search needs no bound: the buffers have equal length and are known to differ, so it
    // stops at a differing byte inside them.
    size_t at = 0;
    while (have[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "GetImage: byte " << at << " is 0x" << std::hex
                                         << int{have[at]} << ", want 0x" << int{want[at]};
  }
  // Starts from the copy taken before GetImage and not from Surface as it is now, so a page
  // changed by the save itself would also be reported.
  SurfaceState model = before;
  PutImage(toX, toY, have.data(), size);
  ModelPutImage(model, toX, toY, want.data(), size);
  // The two pages are compared in one step, and the loops below run only after a mismatch, to name
  // the first byte that differs.
  if (std::memcmp(Surface.pages, model.pages, sizeof model.pages) == 0) {
    return ::testing::AssertionSuccess();
  }
  for (int page = 0; page < 2; ++page) {
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int b = 0; b < PageRowBytes; ++b) {
        if (Surface.pages[page][y][b] == model.pages[page][y][b]) continue;
        return ::testing::AssertionFailure()
               << "PutImage at (" << toX << ", " << toY << "): page " << page << " row " << y
               << " byte " << b << " is 0x" << std::hex << int{Surface.pages[page][y][b]}
               << ", want 0x" << int{model.pages[page][y][b]};
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every left end at bit 0..7 of a byte with every width 1..720, so the right
// end meets every bit too and the widest run past the right edge, on both
// pages in turn; each is put back at a spread of places, partly off every
// side. The pages are scrambled differently so a copy from or to the wrong
// one shows.
TEST_F(GraphicsSurfaceTest, SavedImagesMatchThePixelByPixelModel) {
  // The pages are filled once and not reset between rounds, so each round works on what the
  // earlier ones have put there.
  ScramblePage(0, 7);
  ScramblePage(1, 8);
  uint32_t seed = 99;
  int count = 0;
  for (int bit = 0; bit < 8; ++bit) {
    for (int width = 1; width <= ScreenWidth; ++width) {
      SetActivePage(static_cast<int16_t>(count++ % 2));
      seed = seed * 1103515245u + 12345u;
      // The left end lies between 0 and 31 and keeps bit as its position within the byte: bit 5
      // gives 5, 13, 21 or 29. With a width of 720, each start but 0 runs past the right edge.
      const int left = 8 * static_cast<int>((seed >> 8) % 4) + bit;
      const int top = static_cast<int>((seed >> 12) % 340);
      const int height = 1 + 2 * static_cast<int>((seed >> 20) % 4);  // odd: 1, 3, 5, 7
      // toX runs from -30 to 749 and toY from -6 to 353, so an image may be cut at any side or
      // miss the screen. The remainder is made an int before the subtraction, because an unsigned
      // value would wrap instead of going negative.
      const int toX = static_cast<int>((seed >> 4) % 780) - 30;
      const int toY = static_cast<int>((seed >> 16) % 360) - 6;
      ASSERT_TRUE(ImageMatchesModel(left, top, left + width - 1, top + height - 1, toX, toY))
          << "left " << left << ", width " << width << ", top " << top << ", height " << height;
    }
  }
}

// Rectangles partly or wholly off screen, corners in either order, the whole
// screen, and viewports with and without their clip, at every bit of a byte.
TEST_F(GraphicsSurfaceTest, SavedImagesOffScreenAndInViewportsMatchTheModel) {
  struct Case {
    const char* name;
    // Coordinates as passed to the calls, before the viewport's left and top are added to both the
    // source and the place it is put.
    int x1, y1, x2, y2, toX, toY;
    int viewLeft, viewTop, viewRight, viewBottom;
    bool clip;
  } cases[] = {
      {"off the left", -20, 5, 30, 9, 3, 100, 0, 0, 719, 347, false},
      {"off the left, put off the left", -20, 5, 30, 9, -13, 100, 0, 0, 719, 347, false},
      {"wholly left of the screen", -100, 5, -9, 9, 50, 50, 0, 0, 719, 347, false},
      {"off the right", 690, 5, 760, 11, 5, 200, 0, 0, 719, 347, false},
      {"put past the right", 0, 5, 100, 9, 650, 200, 0, 0, 719, 347, false},
      {"off the top and bottom", 40, -7, 90, 360, 41, -3, 0, 0, 719, 347, false},
      {"corners swapped", 300, 200, 201, 101, 17, 9, 0, 0, 719, 347, false},
      {"whole screen and more", -3, -2, 722, 350, 0, 0, 0, 0, 719, 347, false},
      {"viewport clip", 0, 0, 200, 40, -5, -5, 101, 51, 250, 90, true},
      {"viewport clip, narrow", 0, 0, 60, 9, 2, 3, 203, 7, 209, 20, true},
      {"viewport without clip", -110, -60, 100, 30, 300, 250, 101, 51, 250, 90, false},
      // At shift 0 these are whole screen rows, saved and put back by the
      // viewport's own offsets.
      {"whole rows, viewport clip", 0, 0, 719, 30, -101, -20, 101, 51, 719, 90, true},
      {"whole rows through a viewport", -101, -51, 618, 10, -101, 0, 101, 51, 250, 90, false},
  };
  for (const Case& c : cases) {
    for (int bit = 0; bit < 8; ++bit) {
      SCOPED_TRACE(::testing::Message() << c.name << ", shifted by " << bit);
      InitGraph();
      // The seeds are 3 to 10 for page 0 and 40 to 47 for page 1, so the two pages never start
      // from the same one.
      ScramblePage(0, 3 + bit);
      ScramblePage(1, 40 + bit);
      SetActivePage(static_cast<int16_t>(bit % 2));
      // Has to follow InitGraph, which would set the viewport back to the whole screen.
      SetViewPort(c.viewLeft, c.viewTop, c.viewRight, c.viewBottom, c.clip);
      // The first round moves both ends by bit and keeps the width. The second moves the second
      // corner alone, so the width changes with bit, and steps the target to the left, so source
      // and target meet at other bit offsets.
      EXPECT_TRUE(ImageMatchesModel(c.x1 + bit, c.y1, c.x2 + bit, c.y2, c.toX + bit, c.toY));
      EXPECT_TRUE(ImageMatchesModel(c.x1, c.y1, c.x2 + bit, c.y2, c.toX - bit, c.toY + 1));
    }
  }
}

// A character is drawn whole or not at all. The cell at 712 ends at 719 and fits, the one at 713
// would end at 720 and is left out; a top of 340 ends on row 347, the last one.
TEST_F(GraphicsSurfaceTest, TextSkipsCharactersNotWhollyOnScreen) {
  struct Drawn {
    char ch;
    int x, y;
  };
  struct Case {
    const char* name;
    int x, y;
    const char* text;
    // The cells that must appear, each with its own corner. A skipped cell still takes up its 8
    // columns, so after an "A" at -3 the "B" stands at 5.
    std::vector<Drawn> want;
  } cases[] = {
      {"right edge exactly", 704, 0, "AB", {{'A', 704, 0}, {'B', 712, 0}}},
      {"second cell past the edge", 705, 0, "AB", {{'A', 705, 0}}},
      {"first cell past the edge", 715, 0, "AB", {}},
      {"bottom edge exactly", 0, 340, "gy", {{'g', 0, 340}, {'y', 8, 340}}},
      {"cells past the bottom", 0, 342, "gy", {}},
      {"first cell left of the screen", -3, 9, "AB", {{'B', 5, 9}}},
      {"cells above the screen", 20, -1, "AB", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitGraph();
    OutTextXY(c.x, c.y, c.text);
    Picture want(ScreenWidth, ScreenHeight);
    for (const Drawn& d : c.want) {
      for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
          // The expected pixels come straight from the font table, so the test checks placing and
          // skipping and does not fix the shape of the glyphs.
          if (Font8x8[d.ch - FontFirstChar][r] & (0x80 >> b)) want.Set(d.x + b, d.y + r, true);
        }
      }
    }
    EXPECT_TRUE(PicturesMatch(CapturePage(0), want, c.name));
    EXPECT_EQ(CountLit(1), 0);
  }
}

TEST_F(GraphicsSurfaceTest, TextPaintsOnlyGlyphPixels) {
  // Over a hatch the cell background must stay as it was; 'H' drawn at x 3
  // has its bars at x 3 and 8 and its cross bar on row 3.
  SetFillStyle(LightSlashFill, 1);
  Bar(0, 0, 15, 7);
  // On row 3 the hatch would light columns 4 and 12. Column 4 lies under the cross bar, and column
  // 12 must survive outside the cell.
  OutTextXY(3, 0, "H");
  EXPECT_TRUE(PageMatches(0, 0, 0,
                          {
                              "...#...##......#",
                              "...#..#.#.....#.",
                              "...#.#..#....#..",
                              "...######...#...",
                              "...#....#..#....",
                              "..##....#.#.....",
                              ".#.#....##......",
                              "#.......#.......",
                          }));
}

// The trace holds one line for each call, with the arguments unchanged, even where no character
// fits on the screen or the text is empty.
TEST_F(GraphicsSurfaceTest, TextIsTracedOncePerCallAsGiven) {
  ResetHeadlessScreen({}, TestOutputDir(), /*echo=*/false, /*trace=*/true);
  OutTextXY(715, 342, "AB");
  OutTextXY(-3, 9, "");
  EXPECT_EQ(Headless.transcript, "text 715 342 AB\ntext -3 9 \n");
}

// Text as the pixel model draws it: the cells stop at the first that passes
// the clip's right; a cell wholly inside the clip has its glyph's set bits
// put in the colour one pixel at a time.
void ModelOutTextXY(SurfaceState& m, int x, int y, std::string_view text) {
  // The clip limits are taken the way ModelPutImage takes them: the viewport's edges with clipping
  // on, else the screen's.
  const ViewSettings& v = m.view;
  const int64_t clipLeft = v.clip ? v.left : 0, clipTop = v.clip ? v.top : 0;
  const int64_t clipRight = v.clip ? v.right : ScreenWidth - 1;
  const int64_t clipBottom = v.clip ? v.bottom : ScreenHeight - 1;
  const int64_t top = int64_t{y} + v.top;
  // All cells share one top row, so if its 8 rows do not fit between the limits, nothing of the
  // text is drawn.
  if (top < clipTop || top + 7 > clipBottom) return;
  int64_t cellLeft = int64_t{x} + v.left;
  for (const char ch : text) {
    // Later cells lie farther right, so none of them could fit either. With a viewport of columns
    // 3 to 60 and x 0, the cells start at 3, 11 and so on to 51; the next would end at 66.
    if (cellLeft + 7 > clipRight) break;
    // The cast keeps bytes from 128 up positive where char is signed; without it they would give
    // negative codes.
    const int code = static_cast<uint8_t>(ch);
    // A cell left of the clip or a byte without a glyph draws nothing, but the step of 8 columns
    // below is still made.
    if (cellLeft >= clipLeft && code >= FontFirstChar && code <= FontLastChar) {
      for (int r = 0; r < 8; ++r) {
        for (int b = 0; b < 8; ++b) {
          if ((Font8x8[code - FontFirstChar][r] & (0x80 >> b)) == 0) continue;
          const int64_t px = cellLeft + b;
          uint8_t& cell = m.pages[m.activePage][top + r][px >> 3];
          const auto mask = static_cast<uint8_t>(0x80 >> (px & 7));
          // Clear glyph bits were skipped above, so the background shows through. Colour 0 takes
          // the glyph's pixels out instead of lighting them.
          cell = m.colour != 0 ? static_cast<uint8_t>(cell | mask)
                               : static_cast<uint8_t>(cell & ~mask);
        }
      }
    }
    cellLeft += 8;
  }
}

// Every bit offset at both ends of the screen and of viewports (clipped, not
// clipped, narrow and off the byte grid), lit and dark text over scrambled
// pages, rows at the clip's edges, bytes without glyphs among the glyphs and
// texts longer than the room: the page comes out as the pixel model's.
TEST_F(GraphicsSurfaceTest, TextMatchesThePixelModel) {
  struct View {
    int left, top, right, bottom;
    bool clip;
  } views[] = {
      {0, 0, 719, 347, false}, {100, 50, 199, 99, true}, {100, 50, 199, 99, false},
      {3, 2, 60, 347, true},   {0, 0, 719, 347, true},
  };
  std::string allBytes;
  // Appended one at a time, so that the zero byte becomes part of the string like the others and
  // its length is 256.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  const std::string texts[] = {
      "HALFTONE 3 x 2  ~|{}  gjpqy  0123456789 Pictures: 12 of 34  " + std::string(40, 'W'),
      allBytes,
      "",
  };
  std::vector<int> xs;
  // 27 starts near the left edge, then 30 near the right one. At -17 the first two cells lie
  // wholly off the screen and the third straddles its edge.
  for (int x = -17; x <= 9; ++x) xs.push_back(x);
  for (int x = 690; x <= 719; ++x) xs.push_back(x);
  int round = 0;
  for (const View& view : views) {
    for (const std::string& text : texts) {
      // On the full screen 0 and 340 are the first and last rows where a cell fits, and -1 and 341
      // just miss. A viewport adds its top, so in the one starting at row 2, y 339 already reaches
      // row 348.
      for (const int y : {-1, 0, 5, 339, 340, 341}) {
        for (const int x : xs) {
          ++round;
          InitGraph();
          ScramblePage(0, static_cast<uint32_t>(round));
          ScramblePage(1, static_cast<uint32_t>(round) + 7);
          // The page follows the lowest bit of round and the colour the next one, so four rounds
          // in a row go through all four pairs of page and colour.
          SetActivePage(static_cast<int16_t>(round % 2));
          SetColor(static_cast<int16_t>(round / 2 % 2));
          SetViewPort(view.left, view.top, view.right, view.bottom, view.clip);
          // Copied once page, colour and viewport are set and before the text is drawn, so the
          // model starts from exactly the state that OutTextXY sees.
          SurfaceState model = Surface;
          ModelOutTextXY(model, x, y, text);
          OutTextXY(x, y, text);
          // There are 5 * 3 * 6 * 57 = 5130 rounds, so the pages are compared as a block, and the
          // byte loops run only to report where they differ.
          if (std::memcmp(Surface.pages, model.pages, sizeof model.pages) == 0) continue;
          for (int page = 0; page < 2; ++page) {
            for (int row = 0; row < ScreenHeight; ++row) {
              for (int b = 0; b < PageRowBytes; ++b) {
                ASSERT_EQ(int{Surface.pages[page][row][b]}, int{model.pages[page][row][b]})
                    << "text " << text.size() << " bytes at (" << x << ", " << y
                    << "), viewport " << view.left << " " << view.top << " " << view.right << " "
                    << view.bottom << (view.clip ? " clipped" : "") << ", colour "
                    << Surface.colour << ": page " << page << " row " << row << " byte " << b;
              }
            }
          }
        }
      }
    }
  }
}

// The active page takes the drawing and the visual page is the one shown. Page 1 stays shown and
// full while the two pixels go to page 0.
TEST_F(GraphicsSurfaceTest, PagesAreDrawnAndShownIndependently) {
  SetActivePage(1);
  SetVisualPage(1);
  Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
  SetActivePage(0);
  PutPixel(5, 5, 1);
  SetActivePage(2);  // no such page: still drawing on page 0
  PutPixel(6, 5, 1);
  EXPECT_EQ(Surface.visualPage, 1);
  EXPECT_EQ(CountLit(1), ScreenWidth * ScreenHeight);
  EXPECT_EQ(CountLit(0), 2);
  EXPECT_TRUE(PixelLit(0, 5, 5) && PixelLit(0, 6, 5));
}

// PutPixel serves as the model: one call for each set bit of the row, with the viewport offset and
// clip that it applies itself. Clear bits must leave the page as it is, which the scrambled pages
// make visible.
TEST_F(GraphicsSurfaceTest, LightPixelRowLightsWhatPutPixelWould) {
  struct Case {
    const char* name;
    int16_t page;
    int left, top, right, bottom;
    bool clip;
    // Both are relative to the viewport. In the last case, y 299 plus the viewport's top of 2 is
    // row 301, one below its bottom of 300, so nothing may be lit.
    int y, widthPx;
  };
  const Case cases[] = {
      {"whole row", 0, 0, 0, 719, 347, false, 5, 720},
      {"odd width on page 1", 1, 0, 0, 719, 347, true, 0, 13},
      {"five pixels, one byte", 0, 0, 0, 719, 347, false, 9, 5},
      {"viewport within one byte", 1, 8, 0, 13, 347, true, 20, 720},
      {"wider than the screen", 0, 0, 0, 719, 347, false, 347, 760},
      {"row 348, off screen", 0, 0, 0, 719, 347, false, 348, 720},
      {"row -1, off screen", 1, 0, 0, 719, 347, false, -1, 720},
      {"viewport at an odd column, clipping", 0, 3, 2, 700, 300, true, 7, 720},
      {"viewport at an odd column, not clipping", 1, 5, 10, 600, 200, false, 330, 731},
      {"viewport below the row's end", 0, 9, 0, 30, 347, true, 100, 20},
      {"row below a clipping viewport", 0, 3, 2, 700, 300, true, 299, 720},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ScramblePage(0, 11);
    ScramblePage(1, 12);
    SetViewPort(c.left, c.top, c.right, c.bottom, c.clip);
    SetActivePage(c.page);
    // 96 bytes hold 768 pixels, enough for the widest row tried, 760 pixels or 95 bytes.
    uint8_t bits[96];
    uint32_t seed = 99;
    for (uint8_t& b : bits) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    const SurfaceState before = Surface;
    for (int x = 0; x < c.widthPx; ++x)
      if ((bits[x >> 3] & (0x80 >> (x & 7))) != 0) PutPixel(x, c.y, 1);
    const SurfaceState want = Surface;
    // The whole state goes back, not just the pages, so the fast call starts from the same
    // viewport, page and content as the PutPixel calls did.
    Surface = before;
    LightPixelRow(c.y, bits, c.widthPx);
    const SurfaceState have = Surface;
    for (int page = 0; page < 2; ++page) {
      // CapturePage reads from Surface, so each result is put there in turn before its page is
      // taken.
      Surface = want;
      const Picture wantPage = CapturePage(page);
      Surface = have;
      EXPECT_TRUE(PicturesMatch(CapturePage(page), wantPage, c.name)) << "page " << page;
    }
  }
}

// Every setting is first moved away from its default. The fields are then read back, and fill
// style and colour are checked by drawing with them.
TEST_F(GraphicsSurfaceTest, InitGraphClearsBothPagesAndRestoresDefaults) {
  ScramblePage(0, 1);
  ScramblePage(1, 2);
  SetActivePage(1);
  SetVisualPage(1);
  SetColor(0);
  SetFillStyle(LightSlashFill, 0);
  SetViewPort(10, 10, 20, 20, false);
  MoveTo(3, 4);
  CloseGraph();
  EXPECT_FALSE(Surface.graphicsMode);
  EXPECT_NE(CountLit(1), 0) << "closing must keep the pages";

  InitGraph();
  EXPECT_TRUE(Surface.graphicsMode);
  EXPECT_TRUE(Surface.graphicsEverOn);
  EXPECT_EQ(CountLit(0) + CountLit(1), 0);
  ViewSettings view;
  GetViewSettings(view);
  EXPECT_EQ(view.left, 0);
  EXPECT_EQ(view.top, 0);
  EXPECT_EQ(view.right, ScreenWidth - 1);
  EXPECT_EQ(view.bottom, ScreenHeight - 1);
  EXPECT_TRUE(view.clip);
  EXPECT_EQ(Surface.activePage, 0);
  EXPECT_EQ(Surface.visualPage, 0);
  EXPECT_EQ(Surface.curX, 0);
  EXPECT_EQ(Surface.curY, 0);
  // The fill was a hatch in black and the colour 0 before InitGraph. Two lit pixels from this bar
  // show that the fill is solid and lit again; the text and the line below would leave nothing
  // visible in colour 0.
  Bar(0, 0, 1, 0);  // solid, lit
  PutPixel(2, 0, 1);
  OutTextXY(0, 8, "|");
  Line(0, 20, 3, 20);
  EXPECT_TRUE(PageMatches(0, 0, 0, {"###."}));
  EXPECT_TRUE(PixelLit(0, 2, 8) && PixelLit(0, 3, 20));
  // Called twice, since a second call with graphics already off must do no harm.
  RestoreCrtMode();
  RestoreCrtMode();
  EXPECT_FALSE(Surface.graphicsMode);
}

TEST_F(GraphicsSurfaceTest, ViewportOffsetsAndClipsDrawing) {
  SetViewPort(100, 50, 199, 99, true);
  ViewSettings view;
  GetViewSettings(view);
  EXPECT_EQ(view.left, 100);
  EXPECT_EQ(view.bottom, 99);
  PutPixel(0, 0, 1);      // the viewport's corner: (100, 50)
  PutPixel(100, 0, 1);    // (200, 50): outside the viewport
  Bar(-10, 45, 10, 60);   // clipped to x 100..110, y 95..99
  OutTextXY(96, 0, "A");  // cell 196..203 leaves the viewport: skipped
  EXPECT_TRUE(PixelLit(0, 100, 50));
  // One corner pixel plus the clipped bar, 11 columns by 5 rows: 56. The skipped "A" and the pixel
  // at (200, 50) add nothing.
  EXPECT_EQ(CountLit(0), 1 + 11 * 5);
  EXPECT_TRUE(PixelLit(0, 100, 95) && PixelLit(0, 110, 99));

  // The offset stays the same and only the clip goes, so the pixel at (250, 50), right of the
  // viewport, is now drawn.
  SetViewPort(100, 50, 199, 99, false);
  PutPixel(150, 0, 1);  // (250, 50): only the screen limits now
  PutPixel(700, 0, 1);  // (800, 50): off screen
  EXPECT_TRUE(PixelLit(0, 250, 50));
  EXPECT_EQ(CountLit(0), 2 + 11 * 5);

  // A refused call keeps the last accepted viewport whole. Both calls asked for clipping, so clip
  // still being false shows that no part of them was taken over.
  SetViewPort(10, 10, 5, 20, true);   // empty: refused
  SetViewPort(0, 0, 720, 347, true);  // off screen: refused
  GetViewSettings(view);
  EXPECT_EQ(view.left, 100);
  EXPECT_FALSE(view.clip);
}

}  // namespace

namespace {

// Tests of the picture readers, writers and comparisons themselves. It doesn't ask for graphics
// mode; just the last test draws, with two PutPixel calls.
class PictureDiffTest : public ViewerTest {};

TEST_F(PictureDiffTest, PbmTextAndFilesRoundTrip) {
  // A 10-pixel width leaves a part byte in P4, where padding bugs show.
  const auto plain = ParsePbm("P1\n# a comment\n10 2\n1000000001\n0 1 0 0 0 0 0 0 1 1\n");
  // The first row has its digits run together and the second has them spaced, since plain PBM
  // allows both.
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(PictureRows(*plain), (std::vector<std::string>{"#........#", ".#......##"}));
  // 10 pixels take two bytes a row in P4, with 6 padding bits in the second.
  const auto binary = ParsePbm(BinaryPbm(*plain));
  ASSERT_TRUE(binary.has_value());
  EXPECT_TRUE(PicturesMatch(*binary, *plain));
  EXPECT_TRUE(PicturesMatch(*ParsePbm(PlainPbm(*plain)), *plain));

  const std::string path = TestOutputDir() + "/picture_diff_round_trip.pbm";
  ASSERT_TRUE(WritePbmFile(path, *plain));
  const auto read = ReadPbmFile(path);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(PicturesMatch(*read, *plain));
}

TEST_F(PictureDiffTest, PgmBytesAndFilesRoundTrip) {
  // Grays that are white space and digits as bytes, and both ends, so that
  // data read as text or as part of the header shows.
  const GrayPicture grays{3, 2, {0, 10, 32, '5', 200, 255}};
  // The length is given because the data starts with a zero byte, where a plain C string would
  // end.
  const std::string data("\0\n 5\xc8\xff", 6);
  const std::string bytes = BinaryPgm(grays);
  EXPECT_EQ(bytes, "P5\n3 2\n255\n" + data);
  std::string why;
  EXPECT_EQ(ParsePgm(bytes, &why), grays) << why;
  // Comments and any white space may stand between the header's numbers, but a single white space
  // byte ends the header. The data's own line feed and space, its second and third bytes, must be
  // kept as grays.
  EXPECT_EQ(ParsePgm("P5 # a comment\n3\n2 255\n" + data, &why), grays) << why;

  const std::string path = TestOutputDir() + "/picture_diff_round_trip.pgm";
  ASSERT_TRUE(WritePgmFile(path, grays));
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

// A file that is not exactly one whole picture is refused, with the reason.
TEST_F(PictureDiffTest, ReadersRefuseWithTheReason) {
  struct Case {
    const char* name;
    std::string bytes;
    bool gray;  // read as PGM, else as PBM
    // The whole reason, compared exactly, so a change to a reader's message has to be made here
    // too.
    const char* want;
  };
  const Case cases[] = {
      {"not a bitmap", "P2\n1 1\n0\n", false, "have magic \"P2\", want P1 or P4"},
      {"no height", "P4\n8", false, "no height in the header"},
      {"short plain data", "P1\n3 2\n101\n", false, "have 3 pixels, want 6"},
      {"plain data past the pixels", "P1\n2 1\n10 1\n", false, "have '1' after 2 of 2 pixels"},
      {"short P4", "P4\n9 2\n\x01\x02\x03", false, "have 3 data bytes, want 4"},
      {"P4 with a byte more", "P4\n8 1\n\x01\x02", false, "have 2 data bytes, want 1"},
      {"no white space before the data", "P4\n8 1", false, "no white space after the header"},
      {"a bitmap read as grays", "P4\n8 1\n\x01", true, "have magic \"P4\", want P5"},
      {"16-bit grays", "P5\n1 1\n65535\n" + std::string(2, '\0'), true, "have maxval 65535, want 255"},
      {"grays cut short", "P5\n2 2\n255\n\x01\x02\x03", true, "have 3 data bytes, want 4"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop, so a reason left by one case cannot pass for that of the next.
    std::string why;
    const bool parsed = c.gray ? ParsePgm(c.bytes, &why).has_value() : ParsePbm(c.bytes, &why).has_value();
    EXPECT_FALSE(parsed) << c.name;
    EXPECT_EQ(why, c.want) << c.name << ": have \"" << why << "\", want \"" << c.want << "\"";
  }
}

TEST_F(PictureDiffTest, GoldenTextMismatchNamesTheFirstDifferingLine) {
  if (UpdatingGoldens()) GTEST_SKIP() << "an update run writes goldens instead of comparing";
  const std::string golden = TestOutputDir() + "/picture_diff_golden.txt";
  {
    // The enclosing block closes the stream before the comparison reads the file; while it was
    // still open, the text could be sitting in its buffer.
    std::ofstream out(golden, std::ios::binary | std::ios::trunc);
    out << "a\nb\nc\n";
  }
  EXPECT_TRUE(MatchesGoldenText("a\nb\nc\n", golden));
  const auto result = MatchesGoldenText("a\nB\nc\nd\n", golden, "probe");
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("2 of 4 lines differ, the first is line 2: have \"B\", want \"b\""), std::string::npos)
      << message;
  const std::string dir =
      TestOutputDir() + "/PictureDiffTest.GoldenTextMismatchNamesTheFirstDifferingLine-probe";
  // A mismatch also leaves both texts in a folder named after the test and the "probe" label.
  EXPECT_EQ(ReadFileBytes(dir + "/have.txt"), "a\nB\nc\nd\n");
  EXPECT_EQ(ReadFileBytes(dir + "/want.txt"), "a\nb\nc\n");
  EXPECT_FALSE(MatchesGoldenText("a\nb\nc", golden)) << "a missing last line break differs too";
}

// Two pixels are lit where none are wanted, so the message must name the first of them, the count
// and the box around both: x 5 to 9, y 2 to 3.
TEST_F(PictureDiffTest, MismatchNamesTheFirstDifferenceAndWritesFiles) {
  PutPixel(5, 2, 1);
  PutPixel(9, 3, 1);
  const auto result = PageMatches(0, 0, 0, std::vector<std::string>(6, "............"), "probe");
  ASSERT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("first difference at (5, 2)"), std::string::npos) << message;
  EXPECT_NE(message.find("2 pixels differ, within x 5..9, y 2..3"), std::string::npos) << message;
  // The row of the first difference is printed as have, want and the difference, with an X at each
  // pixel that differs.
  EXPECT_NE(message.find(".....#...... | ............ | .....X......"), std::string::npos)
      << message;
  const std::string dir =
      TestOutputDir() + "/PictureDiffTest.MismatchNamesTheFirstDifferenceAndWritesFiles-probe";
  const auto diff = ReadPbmFile(dir + "/diff.pbm");
  ASSERT_TRUE(diff.has_value());
  // Row 3 of the difference picture holds the second pixel, at x 9, so the file shows all the
  // differences and not just the first.
  EXPECT_EQ(PictureRows(*diff)[3], ".........#..");
  EXPECT_TRUE(ReadPbmFile(dir + "/have.pbm").has_value());
  EXPECT_TRUE(ReadPbmFile(dir + "/want.pbm").has_value());

  // Both pictures have 6 pixels, so comparing the number of pixels would not tell them apart; the
  // sides have to be compared.
  const auto sized = PicturesMatch(Picture(3, 2), Picture(2, 3));
  EXPECT_NE(std::string(sized.message()).find("have 3 x 2, want 2 x 3"), std::string::npos);
}

}  // namespace
