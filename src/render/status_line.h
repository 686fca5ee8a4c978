// The status line: what is shown (file, size, colours, magnification,
// offsets, mode, tone) at the bottom of the screen, and the drawing limits
// LastBand and RightLimit that depend on it.
#pragma once

#include <cstdint>
#include <string>

const char* ModeName(uint8_t displayMode);
// The line's text for the current view.
std::string StatusText();
void RefreshStatusLine();
