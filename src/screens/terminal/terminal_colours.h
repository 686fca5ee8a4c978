// The phosphor's colours among a terminal's indexed colours: the nearest
// entry by perceived colour, so that amber text stays amber and green stays
// green where the terminal has no 24-bit colour.
#pragma once

#include "host/phosphor.h"

// The nearest of the xterm palette's colour cube and gray ramp (16..255).
// Note: the 16 system colours (0..15) are left out, since every theme sets
// them differently; the cube and the ramp are the same everywhere.
int Nearest256(Rgb colour);
// The nearest by lightness of the 16 colours (as the PC and the Linux
// console show them) that have the phosphor's own hue: black and its dim
// and bright forms (amber: the PC's brown 3 and yellow 11; green: 2 and
// 10; white: the grays 8, 7 and 15). Only those below 8 where `background`
// (8-colour terminals have no bright backgrounds); never `avoid` (-1: none),
// so that text stays readable on its background.
int Nearest16(Rgb colour, Phosphor phosphor, bool background = false, int avoid = -1);
