// Placeholder until the scaler lands.
#include "host/frame_scaler.h"

#include <algorithm>

FrameFit FitFrame(int outWidth, int outHeight) {
  FrameFit fit;
  if (outWidth <= 0 || outHeight <= 0) return fit;
  const double scale = std::min(outWidth / 1440.0, outHeight / 1050.0);
  fit.width = std::max(1, static_cast<int>(1440 * scale));
  fit.height = std::max(1, static_cast<int>(1050 * scale));
  fit.x = (outWidth - fit.width) / 2;
  fit.y = (outHeight - fit.height) / 2;
  return fit;
}

void ScaleFrame(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                int pitchPixels, int outWidth, int outHeight) {
  for (int y = 0; y < outHeight; ++y) {
    for (int x = 0; x < outWidth; ++x) {
      uint32_t value = palette[FrameDark];
      if (x >= fit.x && x < fit.x + fit.width && y >= fit.y && y < fit.y + fit.height) {
        const int fx = (x - fit.x) * FrameWidth / fit.width;
        const int fy = (y - fit.y) * FrameHeight / fit.height;
        value = palette[frame.colours[fy][fx] & 15];
      }
      out[static_cast<size_t>(y) * pitchPixels + x] = value;
    }
  }
}
