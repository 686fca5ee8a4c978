// Opening and closing the SDL window that the window backend presents in,
// and the window's own wait after a fatal stop. Only the program's main uses
// this; the core never sees it.
#pragma once

#include <string>

#include "host/phosphor.h"

struct WindowConfig {
  Phosphor phosphor = Phosphor::Amber;
  std::string screenshotFolder = ".";  // where PrtSc saves, the folder the program started in
};

// Opens the window; false with the host's reason when there is no display.
bool OpenWindow(const WindowConfig& config, std::string& reason);
void CloseWindow();
// After a fatal stop: the text screen with the banner and the message stays
// shown until a key is pressed or the window is closed.
void LingerUntilKey();

// The backend's answers to the platform layer (see platform/backend.h).
void WindowWaitForKey();
void WindowPolled();
void WindowBeep();
