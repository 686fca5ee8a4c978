// The command line of `duoscope`: options and an optional PATH, parsed once
// in main into the host's options; PATH made the viewer's starting place.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/options.h"
#include "platform/screen.h"

// The screens a program can show the viewer on, whose options its command
// line and preferences take beside the host's own.
using ScreenList = std::span<const Screen* const>;

enum class CommandLineResult {
  Run,      // options are set: start the viewer
  Help,     // print UsageText() and end with 0
  Version,  // print VersionText() and end with 0
  Error,    // print the message and end with 2
};

CommandLineResult ParseCommandLine(int argc, const char* const* argv, ScreenList screens, HostOptions& options,
                                   std::string& message);

// Whether a screen's option of that name (without its dashes) asks for
// that screen alone.
bool OptionAsksForScreen(std::string_view name, ScreenList screens);
// Whether the command line asks for the preferences file to stay unread
// (--no-config before any "--").
bool CommandLineSkipsPreferences(int argc, const char* const* argv);
// One preference, "name value" as in the file (the long option without its
// dashes); false with the reason when there is no such preference or value.
bool ApplyPreference(std::string_view name, std::string_view value, bool hasValue, ScreenList screens,
                     HostOptions& options, std::string& message);

std::string UsageText(ScreenList screens);  // --help: usage, options (the screens' too), where the keys are told
std::string VersionText();  // --version: "duoscope 1.31" and the build

// Where PATH starts the viewer, found out once before a screen is taken.
struct StartPath {
  bool given = false;
  bool isFile = false;   // a file, opened at once in its folder's picker
  std::string hostPath;  // as given
};
// False with the one-line message when PATH names nothing (an empty PATH
// included).
bool ResolveStartPath(const HostOptions& options, StartPath& start, std::string& message);
// Makes the viewer start there, once its state is reset: a folder is the
// picker's first folder; a file makes its folder the first and is chosen
// there at once. False with the same message when it has gone meanwhile.
bool ApplyStartPath(const StartPath& start, std::string& message);
