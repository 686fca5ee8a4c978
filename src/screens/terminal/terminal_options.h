// The terminal's own options, named in its screen record and taken by the
// command line and the preferences file: --terminal[=KIND] (always the
// terminal, with that kind of graphics) and --terminal-graphics=KIND (that
// kind whenever the program is in a terminal).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "screens/terminal/terminal_probe.h"

struct TerminalOptionsState {
  std::optional<GraphicsKind> graphics;  // asked for; none: the terminal's own
};
extern TerminalOptionsState TerminalOptions;

extern const ScreenOption TerminalScreenOptions[];
extern const int TerminalScreenOptionCount;

// "sixel", "kitty", "iterm2", "symbols"; nothing for any other name.
std::optional<GraphicsKind> GraphicsKindNamed(std::string_view name);
// One of the terminal's options with its value; false with the reason.
bool TakeTerminalOption(std::string_view name, std::string_view value, bool hasValue, std::string& message);
