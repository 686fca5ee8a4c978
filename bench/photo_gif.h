// The photo-like pictures the loading benchmarks read: a made-up colour
// photograph (soft light, round shaded objects, grain) quantised to a grid
// palette with error diffusion, so the code stream is as busy as a scanned
// photo's; written with the project's GIF87a writer, the same on every run.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gif87a_writer.h"

struct BenchPicture {
  std::string name;          // "640x480x256"
  int width = 0, height = 0;
  int levels[3] = {0, 0, 0}; // palette steps of red, green and blue
  std::vector<uint8_t> file; // the GIF87a file
};

// xorshift32: the same pictures on every run.
struct NoiseState {
  uint32_t s = 2463534242u;
};

inline uint32_t NextNoise(NoiseState& noise) {
  noise.s ^= noise.s << 13;
  noise.s ^= noise.s >> 17;
  noise.s ^= noise.s << 5;
  return noise.s;
}

// A colour channel of a made-up photograph, 0..255: soft light over the
// frame, a few round objects with their own shading, and grain.
inline double PhotoChannel(int channel, double x, double y, NoiseState& noise) {
  const double phase = channel * 1.7;
  double v = 120 + 55 * std::sin(x * 0.011 + y * 0.006 + phase) + 35 * std::cos(y * 0.017 - x * 0.005 + phase);
  struct Blob {
    double cx, cy, r, tone;
  };
  static const Blob blobs[] = {{0.3, 0.35, 0.18, 70}, {0.7, 0.6, 0.22, -60}, {0.5, 0.8, 0.1, 90}};
  for (const Blob& b : blobs) {
    const double dx = x / 720.0 - b.cx, dy = y / 700.0 - b.cy;
    const double d = std::sqrt(dx * dx + dy * dy);
    if (d < b.r) v += b.tone * (1 - d / b.r) * (channel == 1 ? 0.6 : 1.0);
  }
  v += static_cast<double>(NextNoise(noise) % 25) - 12.0;
  return std::clamp(v, 0.0, 255.0);
}

// The picture quantised to a grid palette with error diffusion, as photos
// were turned into GIFs: the index stream is busy, like a real one.
inline BenchPicture MakePicture(int width, int height, int redLevels, int greenLevels, int blueLevels) {
  BenchPicture pic;
  pic.width = width;
  pic.height = height;
  pic.levels[0] = redLevels;
  pic.levels[1] = greenLevels;
  pic.levels[2] = blueLevels;
  const int colours = redLevels * greenLevels * blueLevels;
  pic.name = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(colours);

  GifPicture gif;
  gif.width = static_cast<uint16_t>(width);
  gif.height = static_cast<uint16_t>(height);
  for (int r = 0; r < redLevels; ++r)
    for (int g = 0; g < greenLevels; ++g)
      for (int b = 0; b < blueLevels; ++b)
        gif.palette.push_back({static_cast<uint8_t>(r * 255 / (redLevels - 1)),
                               static_cast<uint8_t>(g * 255 / (greenLevels - 1)),
                               static_cast<uint8_t>(b * 255 / (blueLevels - 1))});

  NoiseState noise;
  std::vector<double> error(3 * static_cast<size_t>(width + 2) * 2, 0.0);
  auto err = [&](int row, int x, int c) -> double& {
    return error[(static_cast<size_t>(row & 1) * (width + 2) + x + 1) * 3 + c];
  };
  gif.pixels.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) err(y + 1, x, 0) = err(y + 1, x, 1) = err(y + 1, x, 2) = 0;
    for (int x = 0; x < width; ++x) {
      int index = 0;
      for (int c = 0; c < 3; ++c) {
        const int steps = pic.levels[c] - 1;
        const double want = PhotoChannel(c, x * 720.0 / width, y * 700.0 / height, noise) + err(y, x, c);
        const int level = std::clamp(static_cast<int>(std::lround(want * steps / 255.0)), 0, steps);
        const double e = want - level * 255.0 / steps;
        err(y, x + 1, c) += e * 7 / 16;
        err(y + 1, x - 1, c) += e * 3 / 16;
        err(y + 1, x, c) += e * 5 / 16;
        err(y + 1, x + 1, c) += e * 1 / 16;
        index = index * pic.levels[c] + level;
      }
      gif.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
    }
  }
  std::string problem;
  pic.file = EncodeGif87a(gif, nullptr, &problem);
  if (pic.file.empty()) std::fprintf(stderr, "bench: cannot make %s: %s\n", pic.name.c_str(), problem.c_str());
  return pic;
}

