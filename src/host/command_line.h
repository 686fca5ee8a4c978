// The command line of `duoscope`: options and an optional PATH, parsed once
// in main into one plain struct that the backends read. The system itself
// keeps its fixed defaults; only --gif89a reaches it, as a host setting.
#pragma once

#include <string>

#include "host/phosphor.h"

// Which screen the viewer runs on.
enum class DisplayChoice { Automatic, Window, Terminal };
// How the terminal shows the graphics page.
enum class TerminalGraphics { Automatic, Sixel, Kitty, Symbols };

struct DuoscopeOptions {
  bool gif89a = false;                 // --gif89a
  Phosphor phosphor = Phosphor::Amber; // --phosphor white|amber|green
  DisplayChoice display = DisplayChoice::Automatic;              // --window, --terminal
  TerminalGraphics terminalGraphics = TerminalGraphics::Automatic;  // --terminal=KIND
  bool hasPath = false;                // a PATH was given (an empty one too)
  std::string path;                    // PATH as given
};

enum class CommandLineResult {
  Run,      // options are set: start the viewer
  Help,     // print UsageText() and end with 0
  Version,  // print VersionText() and end with 0
  Error,    // print the message and end with 2
};

CommandLineResult ParseCommandLine(int argc, const char* const* argv, DuoscopeOptions& options,
                                   std::string& message);

std::string UsageText();    // --help: usage, options, where the keys are told
std::string VersionText();  // --version: "duoscope 1.31" and the build

// Makes PATH where the viewer starts: a folder is the picker's first folder;
// a file makes its folder the first and is chosen there at once. False with
// a one-line message when PATH does not exist (an empty PATH names nothing).
bool ApplyStartPath(const std::string& path, std::string& message);
// The one-line message for a PATH that names nothing.
std::string NoSuchPath(const std::string& path);
