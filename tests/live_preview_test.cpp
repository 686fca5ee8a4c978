// PutLightPixels, the live preview's row of dots at once, against its plain
// form: PutPixel for each gray of 128 or more, one by one. Runs start at
// every offset within a screen byte, run off either edge of the screen and of
// a viewport, with clipping on and off, on both pages over scrambled content.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/headless_backend.h"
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

struct PreviewRun {
  const char* name;
  int page;
  ViewSettings view;
  int y;
  std::vector<int> xs;
  std::vector<uint32_t> counts;
};

TEST(LivePreviewTest, PutLightPixelsLightsWhatPutPixelWould) {
  ResetHeadlessBackend({}, ".", false, false);
  const ViewSettings screen{};
  const ViewSettings box{101, 40, 333, 200, true};
  const ViewSettings boxUnclipped{101, 40, 333, 200, false};
  std::vector<int> xs;
  for (int x = -20; x < 24; ++x) xs.push_back(x);
  for (int x : {100, 199, 200, 201, 640, 700, 711, 712, 713, 719, 720, 5000}) xs.push_back(x);
  const std::vector<uint32_t> counts = {1, 2, 7, 8, 9, 15, 16, 17, 63, 320, 719, 720, 721, 2000};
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
        uint8_t want[sizeof Surface.pages];
        std::memcpy(want, Surface.pages, sizeof want);

        std::memcpy(Surface.pages, scrambled.data(), scrambled.size());
        PutLightPixels(run.y, x, grays.data(), count);
        const uint8_t* have = &Surface.pages[0][0][0];
        size_t first = sizeof want;
        for (size_t i = 0; i < sizeof want && first == sizeof want; ++i)
          if (have[i] != want[i]) first = i;
        ASSERT_EQ(first, sizeof want) << "first differing byte: page " << first / (ScreenHeight * PageRowBytes)
                                      << ", row " << first / PageRowBytes % ScreenHeight << ", byte "
                                      << first % PageRowBytes << ": have " << int(have[first]) << ", want "
                                      << int(want[first]);
      }
    }
  }
}

}  // namespace
