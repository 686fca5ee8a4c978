// The scaling benchmark: the monitor's 720 x 350 frame painted into window
// buffers of several sizes, as the window does each time it presents (up to
// 60 times a second while a picture loads), in the exact look and in the
// sharp look. Beside them the composing of the frame itself from the text
// screen and from the shown page. Rates are output (or frame) pixels a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/screen_frame.h"
#include "host/shown_screen.h"
#include "median_reporter.h"
#include "platform/screen.h"
#include "platform/graphics_surface.h"
#include "platform/keyboard.h"
#include "quiet_screen.h"
#include "platform/text_console.h"

// The benchmark's own screen: the system never runs here; should it wait
// for a key, ESC lets it go on.
const bool QuietInUse = UseQuietScreen(27);

namespace {

// xorshift32: the same dots on every run.
uint32_t NextNoise(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// The shown page full of dots, half of them lit at random, like a photo at
// 1 x 1 cells: nearly every pixel differs from a neighbour, the most work
// for the smooth step. The text screen: every cell a printable character,
// in the normal, bright and inverse attributes the picker uses.
void FillScreens() {
  uint32_t noise = 2463534242u;
  for (auto& row : Surface.pages[0])
    for (uint8_t& bits : row) bits = static_cast<uint8_t>(NextNoise(noise));
  Surface.visualPage = 0;
  for (int row = 0; row < TextRows; ++row) {
    for (int col = 0; col < TextColumns; ++col) {
      Console.chars[row][col] = static_cast<uint8_t>(33 + (row * TextColumns + col) % 94);
      Console.attrs[row][col] = row == 12 ? 0x70 : row % 3 == 0 ? 0x0F : 0x07;
    }
  }
}

// The amber phosphor in ARGB8888, as a window surface takes it.
void WindowPalette(uint32_t palette[16]) {
  const FramePalette phosphor = PaletteFor(Phosphor::Amber);
  for (int c = 0; c < 16; ++c) {
    const Rgb& rgb = phosphor.colours[c];
    palette[c] = 0xFF000000u | uint32_t{rgb.r} << 16 | uint32_t{rgb.g} << 8 | rgb.b;
  }
}

// One presentation's scaling: the page's frame into a whole window buffer,
// the fit worked out once as the window does after a resize.
void Scale(benchmark::State& state, int width, int height, bool exact) {
  ScreenFrame frame;
  Surface.graphicsMode = true;
  ComposePageFrame(LatchShownScreen(), frame);
  uint32_t palette[16];
  WindowPalette(palette);
  const FrameFit fit = FitFrame(width, height);
  if (fit.exact != exact) {
    state.SkipWithError("the output is fitted in the other look");
    return;
  }
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    ScaleFrame(frame, palette, fit, window.data(), width, width, height);
    benchmark::ClobberMemory();
  }
  CountPixels(state, static_cast<double>(width) * height);
}

void Compose(benchmark::State& state, void (*compose)(const ShownScreen&, ScreenFrame&), bool graphics) {
  ScreenFrame frame;
  Surface.graphicsMode = graphics;
  const ShownScreen& shown = LatchShownScreen();
  for (auto _ : state) {
    compose(shown, frame);
    benchmark::ClobberMemory();
  }
  CountPixels(state, FrameWidth * FrameHeight);
}

// The floor of a presentation: a memset of the whole window surface.
void MemsetSurface(benchmark::State& state, int width, int height) {
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    std::memset(window.data(), 0, window.size() * sizeof(uint32_t));
    benchmark::ClobberMemory();
  }
  CountPixels(state, static_cast<double>(width) * height);
}

// What the window does to present a changed page, before the copy to the
// display (timed apart from this): latch the screen, compose the frame and
// scale it into the surface; the whole page, or only the status line's
// rows after a mode key (the rows changed since the window painted last).
void Present(benchmark::State& state, int width, int height, bool statusLineOnly) {
  uint32_t palette[16];
  WindowPalette(palette);
  const FrameFit fit = FitFrame(width, height);
  std::vector<uint32_t> window(static_cast<size_t>(width) * height);
  ScreenFrame frame;
  Surface.graphicsMode = true;
  uint32_t painted = LatchShownScreen().version;
  ScaleFrame(frame, palette, fit, window.data(), width, width, height);
  uint8_t flip = 0;
  for (auto _ : state) {
    // The change: the status line's rows (a mode key), or every row.
    for (int row = statusLineOnly ? ScreenHeight - 10 : 0; row < ScreenHeight; ++row) Surface.pages[0][row][0] ^= 1;
    flip ^= 1;
    const ShownScreen& shown = LatchShownScreen();
    ComposePageFrame(shown, frame);
    int first = 0, last = 0, firstOut = 0, lastOut = 0;
    if (statusLineOnly && FrameRowsChanged(shown, painted, first, last)) {
      ScaleFrameRows(frame, palette, fit, window.data(), width, width, height, first, last, firstOut, lastOut);
    } else {
      ScaleFrame(frame, palette, fit, window.data(), width, width, height);
    }
    painted = shown.version;
    benchmark::ClobberMemory();
  }
  CountPixels(state, static_cast<double>(width) * height);
}

struct Output {
  int width, height;
  bool exact;
};

constexpr Output Outputs[] = {
    {1440, 1050, true},   // the default window
    {1920, 1200, true},   // full screen on a 1920 x 1200 display: 1440 x 1050 fits
    {2880, 2100, true},   // twice as large
    {1440, 1049, false},  // the largest output in the sharp look
    {1000, 700, false},   // a small window
};

std::string ScaleName(const Output& o) {
  return std::string("scale/") + (o.exact ? "exact/" : "sharp/") + std::to_string(o.width) + "x" +
         std::to_string(o.height);
}

void PrintTable(const MedianReporter& reporter) {
  constexpr double FrameBudget = 1.0 / 60;  // seconds between presentations at 60 Hz
  std::printf(
      "\n| Benchmark | Pixels | Time per frame us | M px/s | Share of a 60 Hz frame |\n"
      "|---|---:|---:|---:|---:|\n");
  std::vector<std::string> names;
  for (const Output& o : Outputs) names.push_back(ScaleName(o));
  names.insert(names.end(), {"compose/text", "compose/page", "floor/memset-surface/1440x1050", "present/1440x1050",
                             "present/status-line/1440x1050"});
  for (const std::string& name : names) {
    const auto it = reporter.timings.find(name);
    if (it == reporter.timings.end()) continue;
    const Timing& t = it->second;
    std::printf("| %s | %.0f | %.1f | %.1f | %.1f%% |\n", name.c_str(), t.pixels, t.seconds * 1e6, t.rate / 1e6,
                100 * t.seconds / FrameBudget);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FillScreens();
  for (const Output& o : Outputs) {
    benchmark::RegisterBenchmark(ScaleName(o).c_str(), Scale, o.width, o.height, o.exact)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("compose/text", Compose, ComposeTextFrame, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("compose/page", Compose, ComposePageFrame, true)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("floor/memset-surface/1440x1050", MemsetSurface, 1440, 1050)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("present/1440x1050", Present, 1440, 1050, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("present/status-line/1440x1050", Present, 1440, 1050, true)
      ->Unit(benchmark::kMicrosecond);
  RunBenchmarksWithTable(PrintTable);
  return 0;
}
