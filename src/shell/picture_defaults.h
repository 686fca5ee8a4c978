// The settings every new picture starts with: cell size by colour count, the
// default tone, HALFTONE, and the viewport centred on the 8-pixel grid.
#pragma once

#include <cstdint>

#include "shell/view_state.h"

// The centring of one axis: cells of cellSize screen pixels, extent picture
// pixels, room screen pixels. Rounded down to the grid the scroll keys use.
int16_t CentredOffset(int32_t cellSize, int32_t extent, int32_t room);

void SetPictureDefaults(ViewState& view);
