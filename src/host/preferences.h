// The preferences file of `duoscope`: one long option a line without its
// dashes, a value after a space ("phosphor green", "terminal sixel" for
// --terminal=sixel), "#" starting a comment. Read before the command line,
// which wins over it; `--no-config` leaves it unread, and the headless
// runner never reads it, so that scripted runs are the same on every
// machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.h"
#include "host/options.h"

// $XDG_CONFIG_HOME/duoscope/duoscope.conf, or ~/.config/duoscope/duoscope.conf
// where XDG_CONFIG_HOME is unset (or not an absolute path); "" when neither
// can be named.
std::string PreferencesPath();

// The preferences in text put into options; each line that is none gives
// one complaint ("line N: reason") and is left out. A line that asks for a
// screen is named in options.screenAskedBy ("line N: LINE").
void ApplyPreferences(std::string_view text, ScreenList screens, HostOptions& options,
                      std::vector<std::string>& complaints);

// The file read and applied; a file that is not there is no preferences.
// Each complaint is one line naming the file and the line, written on
// stderr now and kept in messages, to be said again once the screen is
// given back (the terminal's full-screen display hides what came before).
void ReadPreferences(const std::string& path, ScreenList screens, HostOptions& options,
                     std::vector<std::string>& messages);
