// The band renderer's choice of form, from what the processor reports:
// SSE2 is part of every x86-64; AVX2 (with BMI) and AVX-512 (F, BW and VBMI,
// on top of AVX2) are asked for at run time.
#include "render/render_path.h"

#include <initializer_list>

RenderPathState RenderPaths;

bool RenderPathRuns(RenderPath path) {
  // Note: the processor is asked before main too (the state's initial
  // value), where the compiler's own set-up may not have run yet.
#if defined(__x86_64__)
  __builtin_cpu_init();
#endif
  switch (path) {
    case RenderPath::Portable: return true;
#if defined(__x86_64__)
    case RenderPath::Sse2: return true;
    case RenderPath::Avx2: return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
    case RenderPath::Avx512:
      return RenderPathRuns(RenderPath::Avx2) && __builtin_cpu_supports("avx512f") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
#endif
    default: return false;
  }
}

RenderPath FastestRenderPath() {
  RenderPath fastest = RenderPath::Portable;
  for (RenderPath path : {RenderPath::Sse2, RenderPath::Avx2, RenderPath::Avx512})
    if (RenderPathRuns(path)) fastest = path;
  return fastest;
}

void ResetRenderPath() { RenderPaths = RenderPathState{}; }

bool ChooseRenderPath(RenderPath path) {
  if (!RenderPathRuns(path)) return false;
  RenderPaths.Chosen = path;
  return true;
}

const char* RenderPathName(RenderPath path) {
  switch (path) {
    case RenderPath::Portable: return "portable";
    case RenderPath::Sse2: return "SSE2";
    case RenderPath::Avx2: return "AVX2";
    case RenderPath::Avx512: return "AVX-512";
  }
  return "?";
}
