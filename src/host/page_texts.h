// The texts the system draws on the graphics pages with its 8 x 8 font (the
// status line, the help box, the histogram's and the map's words), kept for
// a screen too coarse to show the dots they are made of: the terminal's
// block symbols show them as characters instead, for as long as the page's
// pixels under them still show that text. The system never hears of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/shown_screen.h"

struct PageText {
  int x = 0, y = 0;  // the top-left of the first character on the page
  std::string text;  // printable ASCII, as drawn
};

// One OutTextXY, with its arguments as the system gave them, on the page
// drawn on now (the viewport and the active page read from the surface).
void NoteTextDrawn(int x, int y, std::string_view text);
// The texts on the shown page that its pixels still show, character for
// character (lit on dark or dark on lit): a text drawn over since, cleared
// or scrolled away is no longer one of them.
std::vector<PageText> TextsShown(const ShownScreen& shown);
// None noted (power-on).
void ResetPageTexts();
