// duoscope: the viewer in a desktop window. The command line is read first
// (usage errors end with 2 before any window opens); then the window opens,
// the viewer runs in the folder PATH names (or the current one) and its exit
// status is the program's: 0 after the goodbye line, 1 after a fatal stop.
#include <SDL.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "host/command_line.h"
#include "platform/platform.h"
#include "platform/window/window_backend.h"
#include "shell/main_loop.h"

namespace {

int UsageError(const std::string& message) {
  std::fprintf(stderr, "duoscope: %s\n", message.c_str());
  return 2;
}

std::string StartFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) == nullptr ? "." : buffer;
}

std::string SdlVersion() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
         std::to_string(linked.patch);
}

}  // namespace

int main(int argc, char** argv) {
  DuoscopeOptions options;
  std::string message;
  switch (ParseCommandLine(argc, argv, options, message)) {
    case CommandLineResult::Help:
      std::fputs(UsageText().c_str(), stdout);
      return 0;
    case CommandLineResult::Version:
      std::printf("%s%s\n", VersionText().c_str(), SdlVersion().c_str());
      return 0;
    case CommandLineResult::Error:
      return UsageError(message);
    case CommandLineResult::Run:
      break;
  }
  struct stat st {};
  if (!options.path.empty() && stat(options.path.c_str(), &st) != 0) {
    return UsageError("no such file or folder: " + options.path);
  }

  WindowConfig window;
  window.phosphor = options.phosphor;
  window.screenshotFolder = StartFolder();
  std::string reason;
  if (!OpenWindow(window, reason)) {
    std::fprintf(stderr, "duoscope: cannot open a window: %s\n", reason.c_str());
    return 1;
  }
  ResetAllState();
  Host.acceptGif89a = options.gif89a;
  if (!ApplyStartPath(options.path, message)) {
    CloseWindow();
    return UsageError(message);
  }
  const ProgramStopped stop = RunDuoscope();
  if (stop.exitCode == ExitFatal) {
    std::fprintf(stderr, "duoscope: %s\n", stop.message.c_str());
    std::fflush(stderr);
    LingerUntilKey();
  }
  CloseWindow();
  return stop.exitCode;
}
