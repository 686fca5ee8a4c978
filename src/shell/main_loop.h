// The order of the whole program: start-up, one iteration per picture, the
// goodbye line at the end.
#pragma once

#include "platform/platform.h"

// Every subsystem back to its power-on state (tests and the headless runner).
void ResetAllState();

// Runs the viewer until it stops; returns how it stopped (the exit code, and
// a fatal stop's message).
ProgramStopped RunDuoscope();
