// The order of the whole program: start-up, one iteration per picture, the
// goodbye line at the end.
#pragma once

// Every subsystem back to its power-on state (tests and the headless runner).
void ResetAllState();
// Runs the viewer until it stops; returns the exit code it stopped with.
int RunDuoscope();
