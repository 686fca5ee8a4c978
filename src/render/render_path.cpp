// The band renderer's choice of form, from what the processor reports:
// SSE2 is part of every x86-64; AVX2 (with BMI) and AVX-512 (F, BW and VBMI,
// on top of AVX2) are asked for at run time. The answer is the one the C
// library worked out when the program started (it also knows whether the
// system saves the wide registers): asking the processor again costs a
// trap to the hypervisor per question on a virtual machine, a tenth of a
// millisecond of every start.
#include "render/render_path.h"

#include <initializer_list>
#if defined(__x86_64__)
// The header is C: its _Bool is spelt bool for a C++ compiler that lacks it.
#if defined(__clang__)
#define _Bool bool
#endif
#include <sys/platform/x86.h>
#if defined(__clang__)
#undef _Bool
#endif
#endif

RenderPathState RenderPaths;

bool RenderPathRuns(RenderPath path) {
  switch (path) {
    case RenderPath::Portable: return true;
#if defined(__x86_64__)
    case RenderPath::Sse2: return true;
    case RenderPath::Avx2: return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1);
    case RenderPath::Avx512:
      return RenderPathRuns(RenderPath::Avx2) && CPU_FEATURE_ACTIVE(AVX512F) &&
             CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI);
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
