// The phosphor's colours among a terminal's indexed colours: the nearest
// entry by perceived colour, so that amber text stays amber and green stays
// green where the terminal has no 24-bit colour.
#pragma once

#include "host/phosphor.h"

// The nearest of the xterm palette's colour cube and gray ramp (16..255).
// Note: the 16 system colours (0..15) are left out, since every theme sets
// them differently; the cube and the ramp are the same everywhere.
int Nearest256(Rgb colour);
// The nearest of the 16 colours (0..15: 0..7 and their bright forms 8..15),
// as the PC and the Linux console show them.
int Nearest16(Rgb colour);
