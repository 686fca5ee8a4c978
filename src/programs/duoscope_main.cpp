// duoscope: the viewer in a desktop window, or in the terminal where there
// is no display (or with --terminal). The command line is read first (usage
// errors end with 2 before any screen is taken); then the first screen of
// the list that can be used is taken, the viewer runs in the folder PATH
// names (or the current one) and its exit status is the program's: 0 after
// the goodbye line, 1 after a fatal stop.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/options.h"
#include "host/preferences.h"
#include "host/printable.h"
#include "host/standard_streams.h"
#include "host/switches.h"
#include "platform/screen.h"
#include "platform/host_paths.h"
#include "platform/platform.h"
#include "shell/main_loop.h"

#ifdef DUOSCOPE_HAS_WINDOW
#include "screens/window/window_screen.h"
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
#include "screens/terminal/terminal_screen.h"
#endif

namespace {

// The screens duoscope can show the viewer on, in the order they are tried
// where none suits the machine better. Another screen is one entry here.
const Screen* const Screens[] = {
#ifdef DUOSCOPE_HAS_WINDOW
    &WindowScreen,
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
    &TerminalScreen,
#endif
};

int UsageError(const std::string& message) {
  WriteMessage("duoscope", message);
  return 2;
}

// The screens to try, best first: the one asked for alone; otherwise those
// that suit the machine (a display set, a terminal at hand), then the rest.
std::vector<const Screen*> ScreensToTry(const std::string& asked) {
  std::vector<const Screen*> order;
  for (const Screen* screen : Screens)
    if (asked.empty() ? screen->Suits() : asked == screen->name) order.push_back(screen);
  if (asked.empty())
    for (const Screen* screen : Screens)
      if (!screen->Suits()) order.push_back(screen);
  return order;
}

// Takes the first screen that can be used; false with every reason when
// none can.
bool TakeScreen(const std::string& asked, std::string& reason) {
  const std::vector<const Screen*> order = ScreensToTry(asked);
  if (order.empty()) reason = "cannot use the " + asked + ": this duoscope is built without it";
  for (const Screen* screen : order) {
    std::string why;
    if (screen->Open(why)) {
      UseScreen(screen);
      return true;
    }
    reason += (reason.empty() ? "" : "; ") + why;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A descriptor 0 to 2 closed at the start is opened on /dev/null, so
  // that no file opened later (a screenshot, a picture) takes its place.
  OpenClosedStandardStreams();
  std::string message;
  std::vector<std::string> preferenceMessages;
  if (!CommandLineSkipsPreferences(argc, argv))
    ReadPreferences(PreferencesPath(), Screens, Options, preferenceMessages);
  switch (ParseCommandLine(argc, argv, Screens, Options, message)) {
    case CommandLineResult::Help:
      std::fputs(UsageText(Screens).c_str(), stdout);
      return 0;
    case CommandLineResult::Version: {
      std::string versions = VersionText();
      for (const Screen* screen : Screens) {
        const std::string library = screen->LibraryVersion();
        if (!library.empty()) versions += library + "\n";
      }
      std::fputs(versions.c_str(), stdout);
      return 0;
    }
    case CommandLineResult::Error:
      return UsageError(message);
    case CommandLineResult::Run:
      break;
  }
  StartPath start;
  if (!ResolveStartPath(Options, start, message)) return UsageError(message);
  // Note: the folder started in is where the picker begins without a PATH
  // and where screenshots go, however deep it lies; where the host cannot
  // tell it (a folder above it unreadable, or it was removed), that is said
  // plainly instead of starting somewhere else.
  if (!HostWorkingFolder(Options.startFolder)) {
    if (!start.given) {
      message = "cannot tell the current folder: ";
      message += std::strerror(errno);
      return UsageError(message);
    }
    Options.startFolder = ".";
  }

  std::string reason;
  if (!TakeScreen(Options.screen, reason)) {
    // Note: a preference that asks for one screen ends the program where
    // that screen cannot be had (a desktop launcher has no terminal); the
    // line that asked is named, with the option that chooses only the
    // graphics.
    if (!Options.screenAskedBy.empty()) {
      reason += " (asked for by " + Options.screenAskedBy;
      if (Options.screen == "terminal")
        reason += "; \"terminal-graphics KIND\" there chooses the terminal's graphics without always using it";
      reason += ")";
    }
    WriteMessage("duoscope", reason);
    return 1;
  }
  const Screen& screen = CurrentScreen();
  ResetAllState();
  SetSwitches(Options.switches);
  if (!ApplyStartPath(start, message)) {
    screen.Close();
    return UsageError(message);
  }
  const ProgramStopped stop = RunDuoscope();
  if (stop.exitCode == ExitFatal) {
    // A GIF89a file is named to the user with the option that opens it (the
    // screen keeps the system's own message).
    std::string report = stop.message;
    if (StopReport.refusedGif89a) report += "\nthe file is GIF89a: duoscope --gif89a opens it";
    if (!StopReport.refusedFormat.empty())
      report += "\nthe file is " + StopReport.refusedFormat + ": duoscope --all-formats opens it";
    // A file of another format that could not be decoded: the format and
    // the library's own reason.
    DecodeFailureNote note;
    if (LastDecodeFailure(note)) report += "\n" + note.format + ": " + note.reason;
    screen.ReportFatalStop(report);
  }
  screen.Close();
  // What the preferences file was told, again where it is seen now.
  for (const std::string& line : preferenceMessages) WriteMessage("duoscope", line);
  return stop.exitCode;
}
