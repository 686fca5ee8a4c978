// The monitor's picture fitted into a window of any size, on the CPU: where
// the 720 x 350 frame goes (FitFrame) and the frame painted there in 32-bit
// pixels (ScaleFrame). The window screen calls both whenever it presents;
// they know nothing of SDL, only sizes and pixel buffers.
#pragma once

#include <cstdint>

#include "host/screen_frame.h"

// The monitor's pixels are taller than wide: one frame pixel is shown 2
// across and 3 down, so the whole frame at 1440 x 1050.
constexpr int FramePixelAcross = 2;
constexpr int FramePixelDown = 3;
constexpr int FrameShownWidth = FrameWidth * FramePixelAcross;  // 1440
constexpr int FrameShownHeight = FrameHeight * FramePixelDown;  // 1050

// Where the frame goes in an output, and how it is enlarged.
struct FrameFit {
  // Whole multiples: every frame pixel covers exactly across x down output
  // pixels. Otherwise the sharp look.
  bool exact = false;
  // The frame's rectangle in the output, in output pixels; the rest of the
  // output is the black border. 0 x 0 for an output without pixels.
  int x = 0, y = 0;
  int width = 0, height = 0;
  // Exact: output pixels per frame pixel, 2k x 3k. Sharp: the whole multiple
  // of the frame, at least 1 x 1, not larger than the rectangle in either
  // direction, that the frame is first enlarged to (nearest neighbour)
  // before one smooth step to the rectangle. 0 x 0 with the empty rectangle.
  int across = 0, down = 0;

  bool operator==(const FrameFit&) const = default;
};

// The fit for an output of outWidth x outHeight pixels. Exact with the
// largest k >= 1 for which 1440k x 1050k fits, centred. Where even
// 1440 x 1050 does not fit, the sharp look: the largest rectangle of the
// shown frame's aspect (1440 : 1050) that fits, rounded to whole pixels and
// centred. An output of zero or negative size gets the empty rectangle.
FrameFit FitFrame(int outWidth, int outHeight);

// Paints the whole output, pitchPixels 32-bit pixels from one row to the
// next: the border in palette[FrameDark], the frame in the fit's rectangle,
// each frame pixel palette[colour]. The palette's values may be in any
// 8-8-8-8 layout; the smooth step of the sharp look blends each of the four
// bytes on its own, rounding to nearest (a horizontal step, rounded, then a
// vertical one, rounded, with weights in 256ths), and only between two
// different frame pixels, so the sharp look is crisp inside each of them.
// The pixels beyond outWidth in each row are left as they are.
//
// Pure: the same frame, palette, fit and output size always paint the same
// pixels and read nothing else, so a caller that keeps the last frame it
// painted need not paint again while the new frame compares equal to it
// (memcmp) and the palette, the fit and the output are the same.
//
// The fit is normally FitFrame(outWidth, outHeight), but any fit whose
// rectangle lies inside the output is painted as it says (a sharp look
// filling a larger rectangle, say), if an exact one's rectangle is its
// multiples of the frame and a sharp one's multiples are as FrameFit says.
// Note: any other fit, one left over from a larger window for example, is
// replaced by FitFrame(outWidth, outHeight), so that no fit paints outside
// the output. An output without pixels, no buffer, or a pitch below the
// width paints nothing.
void ScaleFrame(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                int pitchPixels, int outWidth, int outHeight);

// Paints only the output rows that show frame rows firstRow..lastRow, as
// ScaleFrame paints them (the border and the other rows are left as they
// are), and says which output rows those were (firstOut..lastOut, -1 for
// none). False, painting nothing, for a fit that does not fit the output:
// the caller then paints the whole frame.
bool ScaleFrameRows(const ScreenFrame& frame, const uint32_t palette[16], const FrameFit& fit, uint32_t* out,
                    int pitchPixels, int outWidth, int outHeight, int firstRow, int lastRow, int& firstOut,
                    int& lastOut);
