// The tone curve: 256 entries from stored gray level to display tone while a
// picture is viewed; while one loads, the same bytes map palette index to gray.
#pragma once

#include <cstdint>

struct ToneCurveState {
  uint8_t ToneTable[256]{};
};

extern ToneCurveState Tone;

void ResetToneCurve();

// Rebuilds all 256 entries from View.Brightness, View.Contrast, View.Inverse.
void BuildToneTable();
