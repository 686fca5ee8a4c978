// The standard descriptors as a program needs them at its start: one that
// was closed when the program was started is opened on /dev/null, so that
// no file the program opens later takes its number (a snapshot written
// where the transcript should go, a message in a picture).
#pragma once

struct ClosedStreams {
  bool input = false, output = false, error = false;  // closed at the start
};

// Each of descriptors 0, 1 and 2 that is closed is opened on /dev/null, in
// order; which were closed.
ClosedStreams OpenClosedStandardStreams();
