// Viewing one picture: the start of viewing (tone table, clear, hint box,
// clipping off) and the loop over the continuation points, with the redraw
// cycle that draws band after band and polls the keyboard after each.
#pragma once

#include "shell/view_state.h"

// The SPARSE rule of a redraw from the top: at 1 x 1 cells the modes that
// need a cell of several dots show single dots instead.
uint8_t ModeAfterSparseRule(uint8_t mode, int32_t cellWidth, int32_t cellHeight);

// From the first redraw until a command leaves the picture.
void ViewPicture();
