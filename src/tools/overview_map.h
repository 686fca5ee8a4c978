// The overview map: a thumbnail of the whole picture with a frame that marks
// the viewport, moved and resized with the scroll and magnification keys.
#pragma once

#include <cstdint>

struct OverviewMapState {
  bool MapActive = false;
  uint8_t MapScaleX = 1, MapScaleY = 1;  // thumbnail divisors, never 0
};

extern OverviewMapState Map;

void ResetOverviewMap();
// Runs the map until the user leaves it; the caller then redraws from the top.
void ShowOverviewMap();
