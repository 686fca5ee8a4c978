// The tools benchmark: the picture tools on a 640 x 480 photo-like gray
// picture put straight into the store, on the in-memory screen. A single
// scroll step (the picture area moved through SaveBuffer) beside a full
// redraw of the same area in HALFTONE at 3 x 2, beside clearing it and beside
// a memset of the page, the floor the times are set against; the
// histogram (G) in counted pixels per second; reduce (R) and mirror (F) in
// held pixels per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gray_photo.h"
#include "median_reporter.h"
#include "page_floor.h"
#include "loading/picture_store.h"
#include "platform/screen.h"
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
#include "tools/histogram.h"
#include "tools/reduce_mirror.h"
#include "tools/scrolling.h"

// The benchmark's own screen: the histogram waits for a key to bring the
// picture back, and gets a space at once; reduce and mirror look for keys
// and find none. Nothing sounds.
const bool QuietInUse = UseQuietScreen(' ');

namespace {

bool PictureHeld(benchmark::State& state) {
  if (View.RowsHeld >= PictureHeight - 1) return true;
  state.SkipWithError("the store does not hold the picture");
  return false;
}

// Bands 0 to LastBand, with the redraw cycle's keyboard look after each.
void RedrawPictureArea() {
  for (View.Band = 0; View.Band <= View.LastBand; ++View.Band) {
    DrawBand();
    benchmark::DoNotOptimize(KeyWaiting());
  }
}

// The full redraw the step saves.
void RedrawHalftone(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  if (!PictureHeld(state)) return;
  for (auto _ : state) {
    RedrawPictureArea();
    benchmark::ClobberMemory();
  }
  CountPixels(state, AreaPixels());
}

// The Down key on a drawn picture: the step command whole, with its status
// line refresh. The offset and the band go back before each step, so every
// step is allowed and moves the same area.
void ScrollStep(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  if (!PictureHeld(state)) return;
  RedrawPictureArea();
  const int16_t lastBand = View.LastBand;
  for (auto _ : state) {
    View.RowOffset = 0;
    View.Band = lastBand;
    if (StepDown() != Continuation::ResumeDrawing || View.RowOffset != 8) {
      state.SkipWithError("the step down was refused");
      break;
    }
    benchmark::ClobberMemory();
  }
  CountPixels(state, AreaPixels());
}

// The clearing of the picture area, as in the redraw benchmark.
void Clear(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  for (auto _ : state) {
    SetFillStyle(SolidFill, 0);
    Bar(0, 0, ScreenWidth - 1, View.StatusTop);
    benchmark::ClobberMemory();
  }
  CountPixels(state, AreaPixels());
}

// The step's moving alone: GetImage, PutImage and the Bar of the strip it
// uncovers, as the step down does them.
void ScrollMove(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  if (!PictureHeld(state)) return;
  RedrawPictureArea();
  const int stripRows = 8 * View.CellHeight;
  for (auto _ : state) {
    GetImage(0, stripRows, ScreenWidth - 1, View.StatusTop - 1, Shell.SaveBuffer, SaveBufferSize);
    PutImage(0, 0, Shell.SaveBuffer, SaveBufferSize);
    SetFillStyle(SolidFill, 0);
    Bar(0, View.StatusTop - stripRows, ScreenWidth - 1, View.StatusTop - 1);
    benchmark::ClobberMemory();
  }
  CountPixels(state, AreaPixels());
}

// G: the whole command (flip, progress bar, chart, count, suggestions, key,
// flip back), rated by the pixels it counts, one per cell shown.
void HistogramOfViewport(benchmark::State& state, int32_t cellWidth, int32_t cellHeight) {
  SetUpView(Halftone, cellWidth, cellHeight);
  if (!PictureHeld(state)) return;
  for (auto _ : state) {
    ShowHistogram();
    benchmark::DoNotOptimize(Histogram.PixelTotal);
  }
  CountPixels(state, Histogram.PixelTotal - 1.0);
}

// R: the picture held (640 x 479) halved in place; the store is filled
// again between reductions, outside the timing.
void Reduce(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  if (!PictureHeld(state)) return;
  const double heldPixels = static_cast<double>(View.PicWidth) * View.RowsHeld;
  for (auto _ : state) {
    state.PauseTiming();
    FillStore();
    state.ResumeTiming();
    if (!ReducePicture()) {
      state.SkipWithError("the reduction was broken off");
      break;
    }
    benchmark::ClobberMemory();
  }
  CountPixels(state, heldPixels);
}

// F: mirrored twice gives the picture back, so the store needs no refill.
void Mirror(benchmark::State& state) {
  SetUpView(Halftone, 3, 2);
  if (!PictureHeld(state)) return;
  const double heldPixels = static_cast<double>(View.PicWidth) * View.RowsHeld;
  for (auto _ : state) {
    if (!MirrorPicture()) {
      state.SkipWithError("the mirroring was broken off");
      break;
    }
    benchmark::ClobberMemory();
  }
  CountPixels(state, heldPixels);
}

struct TableRow {
  const char* name;  // the benchmark's
  const char* what;  // the table's
  const char* unit;  // what the rate counts
};

constexpr TableRow TableRows[] = {
    {FloorName, "Memset of the page (the floor)", "screen px"},
    {"clear", "Clear of the picture area (Bar)", "screen px"},
    {"redraw/HALFTONE/3x2", "Redraw, HALFTONE 3 x 2", "screen px"},
    {"scroll/step", "Scroll step (Down, with status line)", "screen px"},
    {"scroll/move", "Scroll move only (GetImage, PutImage, Bar)", "screen px"},
    {"histogram/1x1", "Histogram (G), 1 x 1 cells", "counted px"},
    {"histogram/3x2", "Histogram (G), 3 x 2 cells", "counted px"},
    {"reduce", "Reduce (R)", "held px"},
    {"mirror", "Mirror (F)", "held px"},
};

void PrintTable(const MedianReporter& reporter) {
  const auto floor = reporter.timings.find(FloorName);
  const double floorSeconds = floor == reporter.timings.end() ? 0 : floor->second.seconds;
  std::printf("\n| Operation | Time us | / floor | Pixels | Mpx/s | Counted as |\n|---|---:|---:|---:|---:|---|\n");
  for (const TableRow& row : TableRows) {
    const auto it = reporter.timings.find(row.name);
    if (it == reporter.timings.end()) continue;
    const Timing& t = it->second;
    std::printf("| %s | %.2f | %.1f | %.0f | %.1f | %s |\n", row.what, t.seconds * 1e6,
                floorSeconds > 0 ? t.seconds / floorSeconds : 0.0, t.pixels, t.rate / 1e6, row.unit);
  }
  const auto redraw = reporter.timings.find("redraw/HALFTONE/3x2");
  const auto step = reporter.timings.find("scroll/step");
  if (redraw != reporter.timings.end() && step != reporter.timings.end() && step->second.seconds > 0)
    std::printf("\nRedraw / scroll step: %.1f (the step saves %.0f%% of a HALFTONE 3 x 2 redraw)\n",
                redraw->second.seconds / step->second.seconds,
                100 * (1 - step->second.seconds / redraw->second.seconds));
  if (step != reporter.timings.end() && floorSeconds > 0)
    std::printf("Scroll step / floor: %.2f\n", step->second.seconds / floorSeconds);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Photo = MakeGrayPhoto();
  benchmark::RegisterBenchmark(FloorName, MemsetPage)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("clear", Clear)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("redraw/HALFTONE/3x2", RedrawHalftone)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("scroll/step", ScrollStep)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("scroll/move", ScrollMove)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("histogram/1x1", HistogramOfViewport, 1, 1)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("histogram/3x2", HistogramOfViewport, 3, 2)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("reduce", Reduce)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("mirror", Mirror)->Unit(benchmark::kMicrosecond);
  RunBenchmarksWithTable(PrintTable);
  return 0;
}
