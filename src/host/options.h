// The host's options: parsed once, in a program's main, into one plain
// struct that the screens read. The system itself keeps its fixed defaults;
// only --gif89a reaches it, as a host setting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/phosphor.h"

// How the terminal shows the graphics page.
enum class TerminalGraphics { Automatic, Sixel, Kitty, ITerm2, Symbols };

// "sixel", "kitty", "iterm2", "symbols"; nothing for any other name.
std::optional<TerminalGraphics> TerminalGraphicsNamed(std::string_view name);

struct HostOptions {
  bool gif89a = false;                                             // --gif89a
  bool allFormats = false;  // --all-formats: PNG, JPEG, WebP, BMP and GIF89a too
  Phosphor phosphor = Phosphor::Amber;                             // --phosphor white|amber|green
  std::string screen;  // --window: "window", --terminal: "terminal"; "": the first that suits
  // Where the preferences file asked for that screen ("FILE line N:
  // LINE"), for the message where it cannot be had; "" when the command
  // line asked, or nothing did.
  std::string screenAskedBy;
  // --terminal=KIND, --terminal-graphics=KIND: the graphics when in a terminal.
  TerminalGraphics terminalGraphics = TerminalGraphics::Automatic;
  bool hasPath = false;                                            // a PATH was given (an empty one too)
  std::string path;                                                // PATH as given
  std::string startFolder = ".";  // the folder the program was started in: screenshots go there
};

extern HostOptions Options;
