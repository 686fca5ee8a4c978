// A plain GIF decoder for the tests, built apart from the viewer's loader and
// shaped differently: the image's sub-blocks are gathered into one byte
// vector first, codes come from a bit-at-a-time reader, and the dictionary
// holds whole strings. It gives the expected store of well-formed files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ReferenceColour {
  uint8_t red = 0, green = 0, blue = 0;
};

struct ReferenceGif {
  uint32_t width = 0, height = 0;  // of the first image
  bool interlaced = false;
  int minCodeSize = 0;
  std::vector<ReferenceColour> globalPalette;  // empty when the file has none
  std::vector<ReferenceColour> localPalette;   // empty when the image has none
  std::vector<uint8_t> indices;                // palette indices, picture row order
  int extensionsSkipped = 0;

  // (red + green + blue) div 3 of each pixel's global palette entry, as the
  // viewer stores it; an index beyond the table gives 0.
  std::vector<uint8_t> Grays() const;
};

// Decodes the first image of a GIF87a (or GIF89a) file. False with a message
// for anything not well formed: a short file, a code beyond the table, a
// stream with too few pixels. Extension blocks are skipped; a stream may end
// without its end code once every pixel is there.
bool DecodeReferenceGif(const std::string& bytes, ReferenceGif& gif, std::string& error);
