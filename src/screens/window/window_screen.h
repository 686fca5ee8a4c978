// The window screen of `duoscope`: the PC's screen in an SDL window and the
// host's keyboard as the PC's. Only the program's list of screens names it.
#pragma once

#include "platform/screen.h"

extern const Screen WindowScreen;
