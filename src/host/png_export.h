// Saving what the monitor shows as a PNG (libpng): the shown graphics page as
// a 720 x 348 one-bit picture, pixel for pixel (index 1 lit, in the
// phosphor's colour), or the text screen as the window draws it (720 x 350,
// a palette of the sixteen text colours). The window's PrtSc and the headless
// runner's "@png" both write through here.
#pragma once

#include <cstdint>
#include <string>

#include "host/phosphor.h"

// Writes the shown screen to path, replacing a file or link there whole;
// false with a one-line reason (nothing is left behind).
bool WriteShownScreenPng(const std::string& path, Phosphor phosphor, std::string& error);

// Saves the shown screen as the first free duoscope-NNN.png (001 and on) in
// folder, never replacing a file; savedName is the file's bare name.
bool SaveScreenshot(const std::string& folder, Phosphor phosphor, std::string& savedName,
                    std::string& error);

// An indexed picture (a byte a pixel, rows stride bytes apart) and its
// palette (r, g, b a colour) as PNG bytes, made in memory so that a file
// is written whole or not at all; false with a one-line reason.
bool EncodeIndexedPng(int width, int height, const uint8_t* indices, int stride, const uint8_t* palette,
                      int colours, std::string& bytes, std::string& error);
