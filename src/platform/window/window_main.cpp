// The window program: opens the window, then runs the viewer in the current
// folder until it stops. No window (no display) is a host failure, reported
// on one line before the viewer starts.
#include <cstdio>
#include <string>

#include "platform/window/window_backend.h"
#include "shell/main_loop.h"

int main() {
  std::string reason;
  if (!OpenWindow(reason)) {
    std::fprintf(stderr, "duoscope: cannot open a window: %s\n", reason.c_str());
    return 1;
  }
  ResetAllState();
  const int exitCode = RunDuoscope().exitCode;
  CloseWindow();
  return exitCode;
}
