// The project's own GIF87a writer: turns palette indices and a palette into a
// complete GIF87a file (header, screen descriptor, colour table, extension
// blocks, image descriptor, LZW code stream in data sub-blocks, trailer).
// Used by make-samples for the sample pictures and by the tests for fixtures,
// including deliberately odd files (no leading clear code, a given minimum
// code size, odd sub-block sizes, raw code streams).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct GifRgb {
  uint8_t r = 0, g = 0, b = 0;
};

// One extension block written before the image: 0x21, the label, the
// sub-blocks (each 1..255 bytes; longer ones are split), then a 0 block.
// An empty list writes the label and the 0 block only.
struct GifExtension {
  uint8_t label = 0xFE;  // 0xFE comment, 0x01 plain text, 0xFF application
  std::vector<std::vector<uint8_t>> subBlocks;
};

// One code of a hand-made code stream and the width it is written with.
struct GifCode {
  uint16_t code = 0;
  uint8_t widthBits = 0;  // 1..16
};

// Everything the writer needs to know about one picture. The defaults give an
// ordinary, well-formed GIF87a file.
struct GifPicture {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;   // palette indices, row-major in picture order
  std::vector<GifRgb> palette;   // 1..256 entries; padded to a power of two >= 2

  bool interlaced = false;       // rows are written in the four-pass order
  uint16_t left = 0, top = 0;    // image position on the logical screen
  uint16_t screenWidth = 0;      // 0: the image width
  uint16_t screenHeight = 0;     // 0: the image height
  uint8_t background = 0;
  bool globalTable = true;       // false: no global colour table at all
  std::vector<GifRgb> localPalette;       // non-empty: a local colour table
  std::vector<GifExtension> extensions;   // written after the colour table

  // Code stream.
  int minCodeSize = 0;           // 0: from the table size (at least 2); else 1..11
  int writtenMinCodeSize = -1;   // -1: as encoded; else this byte goes into the file
  bool clearAtStart = true;      // false: the stream begins with a data code
  bool clearWhenFull = true;     // false: the table stays full (deferred clear)
  std::vector<uint32_t> clearBeforePixels;  // extra clear codes, before these pixels (file order)
  bool endCode = true;           // false: the stream stops without its end code
  std::vector<uint8_t> rawCodeData;  // non-empty: used instead of encoding pixels

  // Framing.
  std::vector<int> subBlockSizes{255};  // sizes in turn, the last one repeating; each 1..255
  bool blockTerminator = true;   // the 0-length block after the data
  bool trailer = true;           // the 0x3B byte at the end
  std::string signature = "GIF87a";
};

// Byte offsets of the parts of a written file, for tests that patch them.
struct GifLayout {
  size_t screenDescriptor = 0;  // offset of the screen width field (6)
  size_t colourTable = 0;       // first byte of the global table (13 when present)
  size_t imageSeparator = 0;    // the 0x2C byte
  size_t imageFlags = 0;        // the image descriptor's flags byte
  size_t minCodeSize = 0;       // the LZW minimum code size byte
  size_t firstSubBlock = 0;     // the length byte of the first data sub-block
  size_t trailer = 0;           // the 0x3B byte (or where it would be)
  int encodedMinCodeSize = 0;   // the code size the stream was encoded with
};

// The palette padded to the table size the file holds: a power of two, 2..256.
std::vector<GifRgb> PadPalette(const std::vector<GifRgb>& palette);
// log2 of the padded table size (1..8): bits per pixel in the flags.
int PaletteBits(size_t paletteSize);

// Rows in the order a file stores them: 0..height-1, or the interlaced
// order 0, 8, 16, ..., 4, 12, ..., 2, 6, ..., 1, 3, ...
std::vector<uint32_t> StoredRowOrder(uint32_t height, bool interlaced);

// The LZW code stream of the given indices (already in file order), packed
// least significant bit first, without sub-block framing.
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool clearAtStart,
                               bool clearWhenFull, const std::vector<uint32_t>& clearBeforePixels,
                               bool endCode);

// Codes packed least significant bit first, each with its own width.
std::vector<uint8_t> PackCodes(const std::vector<GifCode>& codes);

// Data split into sub-blocks of the given sizes, in turn and the last one
// repeating ({3, 1}: one block of 3 bytes, then blocks of 1), each with its
// length byte; with terminator, the 0-length block follows.
std::vector<uint8_t> PackSubBlocks(const std::vector<uint8_t>& data, const std::vector<int>& sizes,
                                   bool terminator);

// The whole file. Fills layout when one is given. Impossible requests (no
// palette, pixel count not width x height, an index beyond the table) give
// an empty vector and a message in error.
std::vector<uint8_t> EncodeGif87a(const GifPicture& picture, GifLayout* layout = nullptr,
                                  std::string* error = nullptr);
// EncodeGif87a into a file; false with a message when it fails.
bool WriteGif87aFile(const std::string& path, const GifPicture& picture, std::string* error = nullptr);
