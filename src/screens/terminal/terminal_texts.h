// Where the page's texts stand when the page is shown as symbols: one
// character a cell, each text whole and on one row. A cell row holds ten
// or more page rows and a cell is narrower than a glyph, so texts that are
// apart on the page can meet in the terminal; a text that would overlap
// another in its row moves to the nearest free row, and one that runs past
// the terminal's right edge moves left until it fits.
#pragma once

#include <string>
#include <vector>

#include "host/page_texts.h"

// The terminal's cells the texts may use, and where the picture stands in
// them (its page spread over pictureColumns x pictureRows cells).
struct TextArea {
  int columns = 0, rows = 0;
  int pictureLeft = 0, pictureTop = 0;
  int pictureColumns = 0, pictureRows = 0;
};

struct PlacedText {
  int row = 0, column = 0;  // of its first character, in the terminal's cells
  std::string text;
};

// The texts laid out in the area, in the order of the page (top to bottom,
// then left to right). A text is cut only where it is longer than the
// terminal is wide (at its right edge); one with no free row left anywhere
// is left out.
std::vector<PlacedText> PlaceTexts(std::vector<PageText> texts, const TextArea& area);
