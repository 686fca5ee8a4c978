// The made-up gray photograph the redraw and tools benchmarks draw: soft
// light, a few round shaded objects and grain, the same on every run, so
// every display mode meets every tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
