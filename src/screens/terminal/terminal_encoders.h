// The terminal's picture protocols, written out from a band of the picture
// as colour indices: sixel (every dot painted, the band's most frequent
// colour first as one fill), a PNG of the band (libpng) for kitty's graphics
// protocol and iTerm2's inline images, and base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/phosphor.h"

// A band of pixels: width x height colour indices 0..colourCount-1, `stride`
// indices from one row to the next.
struct IndexedBand {
  const uint8_t* indices = nullptr;
  int width = 0, height = 0, stride = 0;
  const Rgb* colours = nullptr;
  int colourCount = 0;
};

// A sixel image of the band: raster attributes of its size, its colours as
// registers, and each six-row strip filled with its most frequent colour
// before the others are painted over it, so that no dot is left to the
// terminal's background. The band's height should be a multiple of 6 (a
// last strip is painted whole).
std::string SixelImage(const IndexedBand& band);

// The band as a palette PNG, in memory; empty when libpng fails.
std::string PngImage(const IndexedBand& band);

// Standard base64 with padding.
std::string Base64(std::string_view bytes);

// Kitty: the PNG transmitted and shown at the cursor as image `id` (a
// previous image of that id is deleted first), the cursor left where it
// was, no answer asked for; and every image of ours deleted.
std::string KittyImage(uint32_t id, std::string_view png);
std::string KittyDeleteAll();

// iTerm2 (and the terminals that read its sequences): the PNG shown inline
// at the cursor, widthPx x heightPx pixels.
std::string ITerm2Image(std::string_view png, int widthPx, int heightPx);
