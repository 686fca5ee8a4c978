// The tone table shared by loading (palette grays) and viewing (tone curve).
// BuildToneTable turns Brightness, Contrast and Inverse into the 256 display
// tones that the band renderer and the overview map look up per pixel.
#include "render/tone_curve.h"

#include <algorithm>
#include <cstdint>

#include "render/real6.h"
#include "shell/view_state.h"

ToneCurveState Tone;

void ResetToneCurve() { Tone = ToneCurveState{}; }

namespace {

// Round((g - brightness) x contrast) + 128, the product truncated to 40 bits
// as the original run-time did, then held to 0..255.
uint8_t ToneOf(int g, int16_t brightness, Real6 contrast) {
  const Real6 product = Real6Mul(Real6FromInt(g - int64_t{brightness}), contrast);
  // Note: the keys keep the sum within 16 bits; for any other Contrast the
  // sum is clamped here instead of wrapping, so the table stays a curve.
  const int64_t v = Real6Round(product) + 128;
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

void BuildToneTable() {
  uint8_t* table = Tone.ToneTable;
  for (int g = 0; g < 256; ++g) table[g] = ToneOf(g, View.Brightness, View.Contrast);
  // Inverse mirrors the curve along the gray axis; tones keep their values.
  if (View.Inverse) std::reverse(table, table + 256);
}
