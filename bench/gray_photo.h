// The made-up gray photograph the redraw and tools benchmarks draw (soft
// light, a few round shaded objects and grain, the same on every run, so
// every display mode meets every tone) and the view both set up around it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "loading/picture_store.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "render/render_path.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

constexpr int PictureWidth = 640, PictureHeight = 480;

// xorshift32: the same grain on every run.
inline uint32_t NextNoise(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// A made-up photograph in gray, 0..255: soft light over the frame, a few
// round shaded objects and grain, so every mode meets every tone.
inline std::vector<uint8_t> MakeGrayPhoto() {
  std::vector<uint8_t> gray(static_cast<size_t>(PictureWidth) * PictureHeight);
  struct Blob {
    double cx, cy, r, tone;
  };
  static const Blob blobs[] = {{0.3, 0.35, 0.18, 70}, {0.7, 0.6, 0.22, -60}, {0.5, 0.8, 0.1, 90}};
  uint32_t noise = 2463534242u;
  for (int y = 0; y < PictureHeight; ++y) {
    for (int x = 0; x < PictureWidth; ++x) {
      double v = 120 + 55 * std::sin(x * 0.011 + y * 0.006) + 35 * std::cos(y * 0.017 - x * 0.005);
      for (const Blob& b : blobs) {
        const double dx = x / double(PictureWidth) - b.cx, dy = y / double(PictureHeight) - b.cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < b.r) v += b.tone * (1 - d / b.r);
      }
      v += static_cast<double>(NextNoise(noise) % 25) - 12.0;
      gray[static_cast<size_t>(y) * PictureWidth + x] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
    }
  }
  return gray;
}

inline std::vector<uint8_t> Photo;  // MakeGrayPhoto(), made once by main

inline void FillStore() {
  View.PicWidth = PictureWidth;
  View.PicHeight = PictureHeight;
  View.RowsHeld = static_cast<int32_t>(static_cast<uint32_t>(Store.LastPage + 1) * PageSize) / PictureWidth - 1;
  for (int16_t page = 0; page <= Store.LastPage; ++page) {
    const size_t from = static_cast<size_t>(page) * PageSize;
    const size_t n = from < Photo.size() ? std::min<size_t>(PageSize, Photo.size() - from) : 0;
    std::memcpy(Store.PageTable[page], Photo.data() + from, n);
    std::memset(Store.PageTable[page] + n, 0, PageSize - n);
  }
}

// The renderer's form that DUOSCOPE_RENDER_PATH names (portable, sse2, avx2,
// avx512), or the fastest the processor runs; a form it cannot run ends the
// program.
inline void ChooseBenchRenderPath() {
  const char* name = std::getenv("DUOSCOPE_RENDER_PATH");
  if (name == nullptr) return;
  const std::pair<std::string_view, RenderPath> names[] = {{"portable", RenderPath::Portable},
                                                           {"sse2", RenderPath::Sse2},
                                                           {"avx2", RenderPath::Avx2},
                                                           {"avx512", RenderPath::Avx512}};
  for (const auto& [text, path] : names)
    if (text == name && ChooseRenderPath(path)) return;
  std::fprintf(stderr, "DUOSCOPE_RENDER_PATH=%s: not a form this processor runs\n", name);
  std::exit(1);
}

// Everything back to power-on, the picture straight into the store (as if
// loaded, without the file), graphics on with clipping off as while viewing,
// and the view set up as a redraw from the top sets it.
inline void SetUpView(uint8_t mode, int32_t cellWidth, int32_t cellHeight) {
  ResetAllState();
  ChooseBenchRenderPath();
  ResetPool();
  Shell.SaveBuffer = PoolAllocate(SaveBufferSize);
  Shell.ShortName = "photo.gif";
  View.PicWidth = PictureWidth;
  View.PicHeight = PictureHeight;
  View.ColorCount = 256;
  SizePictureStore();
  FillStore();
  InitGraph();
  SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, false);
  View.CellWidth = cellWidth;
  View.CellHeight = cellHeight;
  View.DisplayMode = mode;
  BuildToneTable();
  View.MatricesStale = true;
  View.CellLevels = static_cast<int16_t>(cellWidth * cellHeight + 1);
  BuildMatrices();
  RefreshStatusLine();
}

inline double AreaPixels() { return static_cast<double>(ScreenWidth) * View.StatusTop; }
