// The terminal screen of `duoscope`: the whole viewer in the terminal it was
// started from. Only the program's list of screens names it.
#pragma once

#include "platform/screen.h"

extern const Screen TerminalScreen;
