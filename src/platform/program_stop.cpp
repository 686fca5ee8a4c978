// Ending the program: unwinds to main (or the test harness) instead of
// exiting from deep inside, so the whole viewer can run in-process.
#include "platform/platform.h"

void StopProgram(int exitCode, std::string_view message) {
  throw ProgramStopped{exitCode, std::string(message)};
}
