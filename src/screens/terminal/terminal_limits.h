// What a screen can be: every size that comes from the terminal (its cells
// and pixels, the sizes it answers) is bounded by these where it enters,
// and anything beyond them is taken as no answer, so that the code below
// may trust every size it is given.
#pragma once

#include <cstddef>

constexpr int TerminalCellsMax = 1000;    // columns or rows
// Pixels across or down: of a screen, and so of a picture made for one.
// Note: a terminal that claims more (16384 x 16384 for its largest graphic)
// would have pictures made of a gigabyte.
constexpr int TerminalPixelsMax = 8192;
// Note: a cell one pixel wide, or several hundred, is no terminal's.
constexpr int CellPixelsMin = 2, CellPixelsMax = 256;
// The most a cell's height may be of its width, and its width of its height.
constexpr int CellTallestRatio = 4, CellWidestRatio = 2;
constexpr int ColourRegistersMax = 65536;
constexpr size_t TerminalNameMax = 64;  // characters of the name and version kept
