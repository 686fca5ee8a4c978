// The tone table shared by loading (palette grays) and viewing (tone curve).
#include "render/tone_curve.h"

ToneCurveState Tone;

void ResetToneCurve() { Tone = ToneCurveState{}; }
