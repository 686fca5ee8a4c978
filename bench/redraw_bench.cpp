// The redraw benchmark: a 640 x 480 photo-like gray picture put straight into
// the store is drawn over the whole picture area, band 0 to LastBand as the
// redraw cycle draws it, on the in-memory screen, in each of the eight display
// modes at three cell sizes. Beside it the clearing of the same area, which
// every redraw pays, and a memset of the page, the floor each figure is set
// against. Rates are screen pixels (720 x StatusTop) per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gray_photo.h"
#include "median_reporter.h"
#include "page_floor.h"
#include "loading/picture_store.h"
#include "platform/screen.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "quiet_screen.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "render/band_renderer.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

// The benchmark's own screen: nothing is typed and nothing sounds. A redraw
// never waits for a key; should it ever, ESC lets it go on.
const bool QuietInUse = UseQuietScreen(KeyEsc);

namespace {

struct CellSize {
  int32_t width, height;
  const char* name;  // "3x2"
};

constexpr CellSize CellSizes[] = {{1, 1, "1x1"}, {3, 2, "3x2"}, {16, 16, "16x16"}};

// Note: the mode is drawn as set, also at 1 x 1 cells, where the viewer's
// redraw would switch NORMAL and the halftone modes to SPARSE: the table then
// shows what each dot rule itself costs at every size.
void SetUpView(uint8_t mode, const CellSize& cell) { ::SetUpView(mode, cell.width, cell.height); }

// Bands 0 to LastBand, with the redraw cycle's keyboard look after each.
void RedrawPictureArea() {
  for (View.Band = 0; View.Band <= View.LastBand; ++View.Band) {
    DrawBand();
    benchmark::DoNotOptimize(KeyWaiting());
  }
}

void Redraw(benchmark::State& state, uint8_t mode, const CellSize* cell) {
  SetUpView(mode, *cell);
  if (View.RowsHeld < PictureHeight - 1) {
    state.SkipWithError("the store does not hold the picture");
    return;
  }
  for (auto _ : state) {
    RedrawPictureArea();
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = benchmark::Counter(AreaPixels(), benchmark::Counter::kIsIterationInvariantRate);
}

// The clearing of the same area: what ClearAndRedraw does first, and what
// every redraw pays, since every band clears its strip.
void Clear(benchmark::State& state) {
  SetUpView(Halftone, CellSizes[1]);
  for (auto _ : state) {
    SetFillStyle(SolidFill, 0);
    Bar(0, 0, ScreenWidth - 1, View.StatusTop);
    benchmark::ClobberMemory();
  }
  state.counters["pixels"] = benchmark::Counter(AreaPixels(), benchmark::Counter::kIsIterationInvariantRate);
}

std::string RedrawName(uint8_t mode, const CellSize& cell) {
  return std::string("redraw/") + ModeName(mode) + "/" + cell.name;
}

void PrintTable(const MedianReporter& reporter) {
  const auto floor = reporter.timings.find(FloorName);
  if (floor == reporter.timings.end() || floor->second.seconds <= 0) return;
  const double floorSeconds = floor->second.seconds;
  std::printf("\nMemset of the page (the floor): %.3f us\n", floorSeconds * 1e6);
  const auto clear = reporter.timings.find("clear");
  if (clear != reporter.timings.end())
    std::printf("Clear of the picture area: %.3f us, %.2f x the floor\n", clear->second.seconds * 1e6,
                clear->second.seconds / floorSeconds);
  std::printf("\n| Mode |");
  for (const CellSize& cell : CellSizes) std::printf(" %s us | %s / floor |", cell.name, cell.name);
  std::printf("\n|---|");
  for (size_t i = 0; i < std::size(CellSizes); ++i) std::printf("---:|---:|");
  std::printf("\n");
  for (uint8_t mode = Sparse; mode <= Pictogram; ++mode) {
    std::printf("| %s |", ModeName(mode));
    for (const CellSize& cell : CellSizes) {
      const auto it = reporter.timings.find(RedrawName(mode, cell));
      if (it == reporter.timings.end()) {
        std::printf(" - | - |");
      } else {
        const double us = it->second.seconds * 1e6;
        std::printf(us < 100 ? " %.1f | %.1f |" : " %.0f | %.1f |", us, it->second.seconds / floorSeconds);
      }
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Photo = MakeGrayPhoto();
  benchmark::RegisterBenchmark(FloorName, MemsetPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("clear", Clear)->Unit(benchmark::kMicrosecond);
  for (uint8_t mode = Sparse; mode <= Pictogram; ++mode)
    for (const CellSize& cell : CellSizes)
      benchmark::RegisterBenchmark(RedrawName(mode, cell).c_str(), Redraw, mode, &cell)
          ->Unit(benchmark::kMicrosecond);
  RunBenchmarksWithTable(PrintTable);
  return 0;
}
