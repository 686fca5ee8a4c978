// The floor every redraw and tool figure is set against: a memset of one
// 31,320-byte page of the in-memory screen (720 x 348 one-bit pixels), the
// least any drawing that touches the whole page can cost.
#pragma once

#include <benchmark/benchmark.h>

#include <cstring>

#include "median_reporter.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"

inline constexpr const char* FloorName = "floor/memset-page";

inline void MemsetPage(benchmark::State& state) {
  for (auto _ : state) {
    std::memset(Surface.pages[0], 0, sizeof Surface.pages[0]);
    benchmark::ClobberMemory();
  }
  CountPixels(state, double{ScreenWidth} * ScreenHeight);
}
