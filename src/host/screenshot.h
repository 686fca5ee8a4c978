// A screenshot, asked for by any screen (PrtSc and Ctrl+F5 in the window,
// Ctrl+F5 in the terminal): the shown screen saved as the next free
// duoscope-NNN.png in the folder the program was started in, and the notice
// the screen shows for a few seconds. The system never hears of it.
#pragma once

#include <string>

// How long the notice stands where the screen shows it (its title).
constexpr int ScreenshotNoticeMs = 3000;

// Saves the screenshot; the notice is "saved duoscope-001.png", or "cannot
// save the screen" with the reason on stderr.
std::string TakeScreenshot();
