// The 80 x 25 text console: characters and attributes written at the cursor,
// wrapping at column 80 and scrolling at the last row, as the PC's CRT did.
#include "platform/text_console.h"

#include <cstring>

#include "platform/screen.h"

// Holds the one shared grid that text calls change and the window's painter reads later; apart
// from the bell, nothing here reaches the screen itself. Text, single characters and numbers all
// end in PutChar, which acts on control bytes or stores a cell and advances the cursor.
ConsoleState Console;

void ResetConsole() {
  Console = ConsoleState{};
  std::memset(Console.chars, ' ', sizeof Console.chars);
  std::memset(Console.attrs, 7, sizeof Console.attrs);
}

namespace {

void ScrollUp(ConsoleState& console) {
  // Source and destination overlap, so this must be memmove: rows 2 to 25 land on rows 1 to 24.
  std::memmove(console.chars[0], console.chars[1], sizeof console.chars[0] * (TextRows - 1));
  std::memmove(console.attrs[0], console.attrs[1], sizeof console.attrs[0] * (TextRows - 1));
  std::memset(console.chars[TextRows - 1], ' ', TextColumns);
  std::memset(console.attrs[TextRows - 1], console.attribute, TextColumns);
}

void NextRow(ConsoleState& console) {
  console.column = 1;
  if (console.row == TextRows) {
    ScrollUp(console);
  } else {
    console.row += 1;
  }
}

void PutChar(ConsoleState& console, uint8_t c) {
  switch (c) {
    case 7:
      Beep();
      return;
    case 13:
      console.column = 1;
      return;
    // A line feed keeps the column, unlike NextRow: from column 5, row 3 it goes to column 5, row
    // 4.
    case 10:
      if (console.row == TextRows) {
        ScrollUp(console);
      } else {
        console.row += 1;
      }
      return;
    case 8:
      // Backspace only moves the cursor; the cell keeps its character.
      if (console.column > 1) console.column -= 1;
      return;
    default:
      break;
  }
  console.chars[console.row - 1][console.column - 1] = c;
  console.attrs[console.row - 1][console.column - 1] = console.attribute;
  // Wrapping happens as soon as column 80 is filled, so writing the bottom right cell scrolls at
  // once.
  if (console.column == TextColumns) {
    NextRow(console);
  } else {
    console.column += 1;
  }
}

}  // namespace

void TextAttribute(uint8_t attribute) { Console.attribute = attribute; }

void ClearScreen() {
  std::memset(Console.chars, ' ', sizeof Console.chars);
  std::memset(Console.attrs, Console.attribute, sizeof Console.attrs);
  Console.column = 1;
  Console.row = 1;
}

void ClearToLineEnd() {
  // The cursor stays put, and its own cell is blanked too.
  for (int c = Console.column; c <= TextColumns; ++c) {
    Console.chars[Console.row - 1][c - 1] = ' ';
    Console.attrs[Console.row - 1][c - 1] = Console.attribute;
  }
}

void CursorTo(int column, int row) {
  // Note: the CRT ignores a position off the screen; so do we.
  if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
  Console.column = column;
  Console.row = row;
}

void WriteText(std::string_view text) {
  for (char c : text) PutChar(Console, static_cast<uint8_t>(c));
}

void WriteText(char c) { PutChar(Console, static_cast<uint8_t>(c)); }

void WriteNumber(int32_t n) {
  const std::string digits = std::to_string(n);
  WriteText(digits);
}

void WriteLine() { NextRow(Console); }

void Beep() { CurrentScreen().Beep(); }
