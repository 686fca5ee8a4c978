// The 80 x 25 text screen: a code page 437 character and a PC attribute byte
// per cell, the cursor and the current attribute.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct ConsoleState {
  uint8_t chars[TextRows][TextColumns]{};  // code page 437
  uint8_t attrs[TextRows][TextColumns]{};  // low nibble fg, bits 4..6 bg
  int column = 1, row = 1;                 // cursor, from 1
  uint8_t attribute = 7;
};

extern ConsoleState Console;

void ResetConsole();  // spaces in attribute 7, cursor home
