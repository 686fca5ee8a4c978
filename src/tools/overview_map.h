// The overview map: a thumbnail of the whole picture with a frame that marks
// the viewport, moved and resized with the scroll and magnification keys.
#pragma once

#include <cstdint>

#include "shell/view_state.h"

struct OverviewMapState {
  bool MapActive = false;
  uint8_t MapScaleX = 1, MapScaleY = 1;  // thumbnail divisors, never 0
  // The divisors the map works with, at full width (MapScale* hold them up
  // to 255); set when the map starts, never 0.
  int32_t DivisorX = 1, DivisorY = 1;
};

extern OverviewMapState Map;

void ResetOverviewMap();
// Runs the map until the user leaves it; the caller then redraws from the top.
void ShowOverviewMap();

// The smallest divisor that puts the doubled positions 0..extent-1 inside
// spanPx screen pixels; 1 for an empty extent or span.
int32_t MapDivisor(int32_t extent, int32_t spanPx);

// The viewport frame in thumbnail coordinates, held inside the screen.
struct MapFrameCorners {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
MapFrameCorners MapFrame(const ViewState& view, int32_t divisorX, int32_t divisorY);

// What a key of the frame loop asks for after it has acted on the view.
enum class MapKeyAction { Stay, Leave, Help };
// One key of the frame loop: an ordinary key (upper-cased here) or, with
// extended, a scan code as read. Moves or resizes the viewport within the
// limits of the single steps, silently.
MapKeyAction ApplyMapKey(ViewState& view, uint8_t key, bool extended);
