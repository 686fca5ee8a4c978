// duoscope: the viewer in a desktop window, or in the terminal where there
// is no display (or with --terminal). The command line is read first (usage
// errors end with 2 before any screen is taken); then the window opens or
// the terminal is taken, the viewer runs in the folder PATH names (or the
// current one) and its exit status is the program's: 0 after the goodbye
// line, 1 after a fatal stop.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/command_line.h"
#include "host/duoscope_backends.h"
#include "host/printable.h"
#include "platform/platform.h"
#include "shell/main_loop.h"

#ifdef DUOSCOPE_HAS_WINDOW
#include <SDL.h>

#include "platform/window/window_backend.h"
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
#include "platform/terminal/terminal_backend.h"
#endif

namespace {

int UsageError(const std::string& message) {
  WriteMessage("duoscope", message);
  return 2;
}


std::string LibraryVersions() {
  std::string versions;
#ifdef DUOSCOPE_HAS_WINDOW
  SDL_version linked;
  SDL_GetVersion(&linked);
  versions += "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
              std::to_string(linked.patch) + "\n";
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
  versions += "libchafa " DUOSCOPE_CHAFA_VERSION "\n";
#endif
  return versions;
}

#ifdef DUOSCOPE_HAS_WINDOW
// " on display :0", naming the display the window was to open on.
std::string DisplayNamed() {
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && *x != '\0') return std::string(" on display ") + x;
  if (const char* w = std::getenv("WAYLAND_DISPLAY"); w != nullptr && *w != '\0')
    return std::string(" on Wayland display ") + w;
  return "";
}
#endif

bool DisplayIsSet() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool StandardStreamsAreATerminal() { return isatty(0) && isatty(1); }

bool TryWindow(const DuoscopeOptions& options, std::string& reason) {
#ifdef DUOSCOPE_HAS_WINDOW
  char folder[PATH_MAX];
  WindowConfig window;
  window.phosphor = options.phosphor;
  window.screenshotFolder = getcwd(folder, sizeof folder) == nullptr ? "." : folder;
  std::string why;
  if (OpenWindow(window, why)) {
    Active = ActiveScreen::Window;
    return true;
  }
  reason += (reason.empty() ? "" : "; ") + ("cannot open a window" + DisplayNamed() + ": " + why);
#else
  (void)options;
  reason += (reason.empty() ? "" : "; ") + std::string("cannot open a window: built without one");
#endif
  return false;
}

bool TryTerminal(const DuoscopeOptions& options, std::string& reason) {
#ifdef DUOSCOPE_HAS_TERMINAL
  TerminalConfig terminal;
  terminal.phosphor = options.phosphor;
  terminal.graphics = options.terminalGraphics;
  std::string why;
  if (OpenTerminal(terminal, why)) {
    Active = ActiveScreen::Terminal;
    return true;
  }
  reason += (reason.empty() ? "" : "; ") + ("cannot use the terminal: " + why);
#else
  (void)options;
  reason += (reason.empty() ? "" : "; ") + std::string("cannot use the terminal: built without it");
#endif
  return false;
}

// Takes a screen: the one asked for; otherwise the terminal when there is
// no display and the program runs in one, else the window, each trying the
// other when it cannot be used. False with the reasons when neither can.
bool TakeScreen(const DuoscopeOptions& options, std::string& reason) {
  const bool preferTerminal = options.display == DisplayChoice::Terminal ||
                              (options.display == DisplayChoice::Automatic && !DisplayIsSet() &&
                               StandardStreamsAreATerminal());
  if (preferTerminal) {
    if (TryTerminal(options, reason)) return true;
    return options.display == DisplayChoice::Automatic && TryWindow(options, reason);
  }
  if (TryWindow(options, reason)) return true;
  return options.display == DisplayChoice::Automatic && TryTerminal(options, reason);
}

void GiveScreenBack() {
  switch (Active) {
#ifdef DUOSCOPE_HAS_WINDOW
    case ActiveScreen::Window: CloseWindow(); break;
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
    case ActiveScreen::Terminal: CloseTerminal(); break;
#endif
    default: break;
  }
}

// The fatal stop's message on stderr, and for a GIF89a file the option that
// opens it (the screen keeps the system's own message).
void SayFatalStop(const ProgramStopped& stop) {
  WriteMessage("duoscope", stop.message);
  if (HostReport.refusedGif89a) WriteMessage("duoscope", "the file is GIF89a: duoscope --gif89a opens it");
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
      std::printf("%s%s", VersionText().c_str(), LibraryVersions().c_str());
      return 0;
    case CommandLineResult::Error:
      return UsageError(message);
    case CommandLineResult::Run:
      break;
  }
  struct stat st {};
  if (options.hasPath && (options.path.empty() || stat(options.path.c_str(), &st) != 0)) {
    return UsageError(NoSuchPath(options.path));
  }

  std::string reason;
  if (!TakeScreen(options, reason)) {
    WriteMessage("duoscope", reason);
    return 1;
  }
  ResetAllState();
  Host.acceptGif89a = options.gif89a;
  if (options.hasPath && !ApplyStartPath(options.path, message)) {
    GiveScreenBack();
    return UsageError(message);
  }
  const ProgramStopped stop = RunDuoscope();
#ifdef DUOSCOPE_HAS_WINDOW
  if (stop.exitCode == ExitFatal && Active == ActiveScreen::Window) {
    SayFatalStop(stop);
    LingerUntilKey();
  }
#endif
  GiveScreenBack();
  // Note: in the terminal the message is written once the terminal is
  // given back, so that it stays on the screen the user returns to.
  if (stop.exitCode == ExitFatal && Active == ActiveScreen::Terminal) SayFatalStop(stop);
  return stop.exitCode;
}
