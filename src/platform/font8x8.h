// The project's own 8 x 8 glyphs for printable ASCII (32..126), used by the
// graphics surface's OutTextXY. Row 0 on top, bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

constexpr int FontFirstChar = 32;
constexpr int FontLastChar = 126;

extern const uint8_t Font8x8[95][8];
