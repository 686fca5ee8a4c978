// Viewport scrolling and magnification: single steps of 8 picture columns or
// rows that move the picture area already on the screen, jumps to the edges,
// and cells made larger or smaller. Each ends where the main loop goes on.
#pragma once

#include <cstdint>

#include "shell/view_state.h"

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
