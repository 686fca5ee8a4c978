// Opening and closing the SDL window that the window backend presents in.
// Only the window program's main uses this; the core never sees it.
#pragma once

#include <string>

// Opens the window; false with the host's reason when there is no display.
bool OpenWindow(std::string& reason);
void CloseWindow();
