// The host's options: parsed once, in a program's main, into one plain
// struct. The system itself keeps its fixed defaults; only the PC's
// switches (--gif89a, --all-formats) reach it. Each screen keeps its own
// options (the terminal's kind of graphics) in its own folder.
#pragma once

#include <string>

#include "host/phosphor.h"
#include "platform/platform.h"

struct HostOptions {
  PcSwitches switches;                                             // --gif89a, --all-formats
  Phosphor phosphor = Phosphor::Amber;                             // --phosphor white|amber|green
  std::string screen;  // the screen an option asked for ("window", "terminal"); "": the first that suits
  // Where the preferences file asked for that screen ("FILE line N:
  // LINE"), for the message where it cannot be had; "" when the command
  // line asked, or nothing did.
  std::string screenAskedBy;
  bool hasPath = false;                                            // a PATH was given (an empty one too)
  std::string path;                                                // PATH as given
  std::string startFolder = ".";  // the folder the program was started in: screenshots go there
};

extern HostOptions Options;
