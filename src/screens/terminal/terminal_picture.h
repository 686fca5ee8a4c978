// The graphics page as a terminal picture: a libchafa canvas sized for the
// terminal (sixel or kitty pixels fitted with the tall pixels kept, or
// block symbols filling the cells), made again when the terminal's size
// changes, and the shown page drawn into it.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/phosphor.h"
#include "host/screen_frame.h"
#include "host/shown_screen.h"
#include "screens/terminal/terminal_probe.h"

struct TerminalPicture {
  int cellsAcross = 0, cellsDown = 0;   // the canvas, in character cells
  int left = 0, top = 0;                // where it stands, in cells
  int imageWidth = 0, imageHeight = 0;  // the pixels given to libchafa
  FrameFit fit;                         // the frame in those pixels
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  std::vector<uint32_t> pixels;  // RGBA, one word a pixel
  ScreenFrame frame;

  TerminalPicture() = default;
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;
  ~TerminalPicture();
};

// The canvas for a terminal of columns x rows cells.
std::unique_ptr<TerminalPicture> MakeTerminalPicture(int columns, int rows, const TerminalAbilities& abilities);

// The shown page drawn into the canvas, in the phosphor's colours, and the
// bytes libchafa prints for it (rows of symbols end in a line feed).
std::string PrintPage(TerminalPicture& picture, const ShownScreen& shown, const TerminalAbilities& abilities,
                      Phosphor phosphor, ChafaTermInfo* termInfo);
