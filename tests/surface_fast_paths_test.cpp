// The surface's quick ways against their plain forms, on both pages over
// scrambled content, off every edge of the screen and of a viewport, with
// clipping on and off: PutLightPixels (the live preview's row of dots at
// once) against PutPixel for each gray of 128 or more, straight lines (the
// progress marks, the preview's frame) against PutPixel along them, and
// bars of whole rows (each band's clearing) against the fill pixel by pixel.
// Also which rows the band renderer may draw into itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "screens/headless/headless_screen.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"

namespace {

// Grays on both sides of 128, irregular, so a bit put one place off shows.
std::vector<uint8_t> Grays(uint32_t count, uint32_t seed) {
  std::vector<uint8_t> grays(count);
  for (uint8_t& g : grays) {
    seed = seed * 1103515245u + 12345u;
    const uint8_t pick = static_cast<uint8_t>(seed >> 24);
    g = pick < 100 ? 127 : pick < 200 ? 128 : pick;
  }
  return grays;
}

// Both pages of irregular, mostly dark content, so a bit set in the wrong
// place or a byte cleared shows.
std::vector<uint8_t> Scrambled() {
  std::vector<uint8_t> bytes(sizeof Surface.pages);
  uint32_t seed = 12345;
  for (uint8_t& b : bytes) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>((seed >> 24) & (seed >> 16));
  }
  return bytes;
}

std::vector<uint8_t> Pages() {
  const uint8_t* bytes = &Surface.pages[0][0][0];
  return std::vector<uint8_t>(bytes, bytes + sizeof Surface.pages);
}

// Empty when the pages are the same, else the first byte that differs.
std::string FirstDifference(const std::vector<uint8_t>& have, const std::vector<uint8_t>& want) {
  for (size_t i = 0; i < have.size(); ++i)
    if (have[i] != want[i])
      return "page " + std::to_string(i / (ScreenHeight * PageRowBytes)) + ", row " +
             std::to_string(i / PageRowBytes % ScreenHeight) + ", byte " + std::to_string(i % PageRowBytes) +
             ": have " + std::to_string(have[i]) + ", want " + std::to_string(want[i]);
  return {};
}

struct PreviewRun {
  const char* name;
  int page;
  ViewSettings view;
  int y;
  std::vector<int> xs;
  std::vector<uint32_t> counts;
};

TEST(LivePreviewTest, PutLightPixelsLightsWhatPutPixelWould) {
  ResetHeadlessScreen({}, ".", false, false);
  const ViewSettings screen{};
  const ViewSettings box{101, 40, 333, 200, true};
  const ViewSettings boxUnclipped{101, 40, 333, 200, false};
  // Every offset within a screen byte, near both edges and off them.
  std::vector<int> xs = {-20, -9, -8, -1};
  for (int x = 0; x < 17; ++x) xs.push_back(x);
  for (int x : {199, 700, 711, 712, 713, 719, 720, 5000}) xs.push_back(x);
  const std::vector<uint32_t> counts = {1, 7, 8, 9, 16, 17, 320, 719, 721, 2000};
  const PreviewRun runs[] = {
      {"whole screen, page 0", 0, screen, 17, xs, counts},
      {"whole screen, page 1, last row", 1, screen, 347, xs, counts},
      {"clipped to a viewport", 0, box, 5, xs, counts},
      {"a viewport, clipping off", 1, boxUnclipped, 300, xs, counts},
      {"above and below the screen", 0, screen, -1, {0, 3}, {720}},
      {"below the screen", 0, screen, 348, {0, 3}, {720}},
  };
  const std::vector<uint8_t> scrambled = Scrambled();
  InitGraph();
  for (const PreviewRun& run : runs) {
    for (int x : run.xs) {
      for (uint32_t count : run.counts) {
        SCOPED_TRACE(std::string(run.name) + ", x " + std::to_string(x) + ", count " + std::to_string(count));
        const std::vector<uint8_t> grays = Grays(count, static_cast<uint32_t>(x * 977 + count));
        SetActivePage(static_cast<int16_t>(run.page));
        SetViewPort(run.view.left, run.view.top, run.view.right, run.view.bottom, run.view.clip);
        std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
        for (uint32_t i = 0; i < count; ++i)
          if (grays[i] & 0x80) PutPixel(x + static_cast<int>(i), run.y, 1);
        const std::vector<uint8_t> want = Pages();
        std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
        PutLightPixels(run.y, x, grays.data(), count);
        ASSERT_EQ(FirstDifference(Pages(), want), "");
      }
    }
  }
}

TEST(StraightLineTest, LinesAlongARowOrColumnLightWhatPutPixelWould) {
  ResetHeadlessScreen({}, ".", false, false);
  struct Straight {
    const char* name;
    ViewSettings view;
    int page;
    int16_t colour;
  };
  const Straight settings[] = {
      {"whole screen, page 0", {}, 0, 1},
      {"whole screen, page 1, colour 0", {}, 1, 0},
      {"clipped to a viewport", {101, 40, 333, 200, true}, 0, 1},
      {"a viewport, clipping off", {101, 40, 333, 200, false}, 1, 1},
  };
  // End points on, beside and far off the edges of the screen and of the
  // viewport (232 x 160 from its corner).
  const int spots[] = {-100000, -1, 0, 160, 232, 347, 719, 3000};
  const std::vector<uint8_t> scrambled = Scrambled();
  InitGraph();
  for (const Straight& s : settings) {
    SetActivePage(static_cast<int16_t>(s.page));
    SetViewPort(s.view.left, s.view.top, s.view.right, s.view.bottom, s.view.clip);
    SetColor(s.colour);
    for (int from : spots)
      for (int to : spots)
        for (int across : {-1, 160, 347}) {
          for (bool vertical : {false, true}) {
            SCOPED_TRACE(std::string(s.name) + (vertical ? ", column " : ", row ") + std::to_string(across) +
                         " from " + std::to_string(from) + " to " + std::to_string(to));
            // PutPixel only where the line can reach the screen, so far-off
            // end points cost nothing here either.
            std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
            for (int64_t at = std::max(std::min(from, to), -1000); at <= std::min(std::max(from, to), 1000); ++at)
              if (vertical) {
                PutPixel(across, static_cast<int>(at), s.colour);
              } else {
                PutPixel(static_cast<int>(at), across, s.colour);
              }
            const std::vector<uint8_t> want = Pages();
            std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
            if (vertical) {
              Line(across, from, across, to);
            } else {
              Line(from, across, to, across);
            }
            ASSERT_EQ(FirstDifference(Pages(), want), "");
          }
        }
  }
}

// A bar across whole rows in each fill, pixel by pixel: the pixels of the
// bar inside the clip take the fill's bit, the hatch laid on the screen.
TEST(WholeRowBarTest, FillsWhatThePixelByPixelFillWould) {
  ResetHeadlessScreen({}, ".", false, false);
  struct Fill {
    int16_t pattern, colour;
  };
  const Fill fills[] = {{SolidFill, 0}, {SolidFill, 1}, {LightSlashFill, 1}, {LightSlashFill, 0}, {0, 1}};
  const ViewSettings views[] = {{}, {0, 0, 719, 347, false}, {101, 40, 333, 200, true}, {5, 3, 690, 301, false}};
  const int rowRanges[][2] = {{0, 0}, {17, 18}, {0, 347}, {-5, 3}, {340, 360}, {200, 100}};
  const std::vector<uint8_t> scrambled = Scrambled();
  InitGraph();
  for (const Fill& f : fills)
    for (const ViewSettings& v : views)
      for (const auto& rows : rowRanges) {
        SCOPED_TRACE("fill " + std::to_string(f.pattern) + "/" + std::to_string(f.colour) + ", viewport " +
                     std::to_string(v.left) + "," + std::to_string(v.top) + (v.clip ? " clipped" : "") +
                     ", rows " + std::to_string(rows[0]) + ".." + std::to_string(rows[1]));
        SetActivePage(1);
        SetViewPort(v.left, v.top, v.right, v.bottom, v.clip);
        SetFillStyle(f.pattern, f.colour);
        std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
        const ViewSettings clip = v.clip ? v : ViewSettings{};
        for (int y = std::min(rows[0], rows[1]) + v.top; y <= std::max(rows[0], rows[1]) + v.top; ++y)
          for (int x = v.left; x <= ScreenWidth - 1 + v.left; ++x) {
            if (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom) continue;
            const uint8_t tile = static_cast<uint8_t>(0x01 << (y & 7));
            const bool lit = f.colour != 0 && f.pattern != 0 &&
                             (f.pattern != LightSlashFill || (tile & (0x80 >> (x & 7))) != 0);
            uint8_t& byte = Surface.pages[1][y][x >> 3];
            byte = static_cast<uint8_t>(lit ? byte | (0x80 >> (x & 7)) : byte & ~(0x80 >> (x & 7)));
          }
        const std::vector<uint8_t> want = Pages();
        std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
        Bar(0, rows[0], ScreenWidth - 1, rows[1]);
        ASSERT_EQ(FirstDifference(Pages(), want), "");
      }
}

// The band renderer writes rows itself only where LightPixelRow would land
// on those very rows from x = 0 without clipping anything the screen holds.
TEST(DirectPageRowsTest, OnlyWhereDrawingLandsOnTheScreenAsItIs) {
  ResetHeadlessScreen({}, ".", false, false);
  struct Case {
    const char* name;
    ViewSettings view;
    bool direct;
  };
  const Case cases[] = {
      {"the whole screen, clipped to it", {}, true},
      {"clipping off", {0, 0, 719, 347, false}, true},
      {"clipping off, a smaller viewport at the corner", {0, 0, 300, 200, false}, true},
      {"clipped to a smaller viewport at the corner", {0, 0, 300, 200, true}, false},
      {"a viewport moved right", {8, 0, 719, 347, false}, false},
      {"a viewport moved down", {0, 1, 719, 347, false}, false},
  };
  InitGraph();
  for (const Case& c : cases)
    for (int16_t page : {0, 1}) {
      SetActivePage(page);
      SetViewPort(c.view.left, c.view.top, c.view.right, c.view.bottom, c.view.clip);
      // Rows -2 .. 1 and 346 .. 349: off the screen at both ends.
      for (int y : {-2, 346}) {
        uint8_t* rows[4];
        ASSERT_EQ(DirectPageRows(y, 4, rows), c.direct) << c.name;
        if (!c.direct) continue;
        for (int j = 0; j < 4; ++j) {
          const bool onScreen = y + j >= 0 && y + j < ScreenHeight;
          EXPECT_EQ(rows[j], onScreen ? Surface.pages[page][y + j] : nullptr)
              << c.name << ", page " << page << ", row " << y + j;
        }
      }
    }
}

}  // namespace
