// Viewport scrolling and magnification: single steps of 8 picture columns or
// rows that move the picture area already on the screen, jumps to the edges,
// and cells made larger or smaller. Each ends where the main loop goes on.
#pragma once

#include <cstdint>

#include "shell/view_state.h"

// A single step moves the viewport by 8 picture columns or rows; the keys
// keep a cell side within 1..16 screen pixels.
constexpr int32_t StepCells = 8;
constexpr int32_t SmallestCell = 1, LargestCell = 16;

// The offset one step on (direction +1) or back (-1); whether the step is
// allowed is the caller's test.
int16_t SteppedOffset(int16_t offset, int direction);
// A cell side as the limits divide by.
int32_t CellSide(int32_t side);
// Whether a cell side may change by delta (-1 or +1) and stay within 1..16.
bool CellSideChangeAllowed(int32_t side, int delta);

// The limits of the single steps, as pure decisions on a view.
bool StepRightAllowed(const ViewState& view);
bool StepLeftAllowed(const ViewState& view);
bool StepDownAllowed(const ViewState& view);
bool StepUpAllowed(const ViewState& view);
// The values PgDn and End jump to.
int16_t BottomRowOffset(const ViewState& view);
int16_t RightColOffset(const ViewState& view);

Continuation StepRight();
Continuation StepLeft();
Continuation StepDown();
Continuation StepUp();
Continuation JumpHome();
Continuation JumpTop();
Continuation JumpBottom();
Continuation JumpEnd();
// delta is -1 or +1; refused with the bell at 1 and at 16.
Continuation ChangeCellHeight(int delta);
Continuation ChangeCellWidth(int delta);
