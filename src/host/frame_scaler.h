// Placeholder until the scaler lands: nearest pixels into the fitted rectangle.
#pragma once

#include <cstdint>

#include "host/screen_frame.h"

struct FrameFit {
  int x = 0, y = 0, width = 0, height = 0;
};

FrameFit FitFrame(int outWidth, int outHeight);
void ScaleFrame(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                int pitchPixels, int outWidth, int outHeight);
