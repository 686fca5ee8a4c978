// Which form the band renderer's per-pixel work takes: the portable one on
// any processor, SSE2 on every x86-64, AVX2 where the processor has it, and
// AVX-512 (with its byte instructions, BW and VBMI) where it has that. All
// draw the same pages; the choice is one flag, read with a plain if.
#pragma once

#include <cstdint>

enum class RenderPath : uint8_t { Portable, Sse2, Avx2, Avx512 };

bool RenderPathRuns(RenderPath path);
RenderPath FastestRenderPath();

struct RenderPathState {
  RenderPath Chosen = FastestRenderPath();  // the form drawing takes
};

extern RenderPathState RenderPaths;

void ResetRenderPath();
// Tests draw with each form that runs; one that does not is refused.
bool ChooseRenderPath(RenderPath path);
const char* RenderPathName(RenderPath path);
