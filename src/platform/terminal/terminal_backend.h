// The terminal backend of `duoscope`: the whole viewer in the terminal it
// was started from. Only the program's main and its backend switch use this.
#pragma once

#include <string>

#include "host/command_line.h"

struct TerminalConfig {
  Phosphor phosphor = Phosphor::Amber;
  TerminalGraphics graphics = TerminalGraphics::Automatic;
  int inFd = 0, outFd = 1;
};

// Takes the terminal; false with the reason when it cannot be used.
bool OpenTerminal(const TerminalConfig& config, std::string& reason);
// Gives the terminal back exactly as it was found.
void CloseTerminal();

// The backend's answers to the platform layer (see platform/backend.h).
void TerminalWaitForKey();
void TerminalPolled();
void TerminalBeep();
