// The window's text-mode character cells: 9 x 14 pixel glyphs for every code
// page 437 byte, built from the project's 8 x 8 font and drawn line shapes,
// and the monochrome level of each PC text colour.
#pragma once

#include <cstdint>

constexpr int CellWidthPx = 9;
constexpr int CellHeightPx = 14;

// One glyph: a row mask per pixel row, top row first, bit 8 the leftmost
// pixel and bit 0 the ninth column.
struct CellGlyph {
  uint16_t rows[CellHeightPx]{};
};

// All 256 glyphs, built on first use.
const CellGlyph& GlyphForByte(uint8_t c);
// Phosphor level 0..255 of a PC text colour 0..15.
uint8_t TextColourLevel(uint8_t colour);
