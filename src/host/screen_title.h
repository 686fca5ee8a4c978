// The title a host shows above the screen (the window's title bar, the
// terminal's title): what the user is looking at.
#pragma once

#include <cstdint>
#include <string>

// "Duoscope - C:\PICS" while the picker lists a folder, "Duoscope -
// NAME.GIF" from the moment a picture is opened until the next listing.
std::string ScreenTitle();
// Moves whenever ScreenTitle() may have changed.
uint32_t ScreenTitleVersion();
