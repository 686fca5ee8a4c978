// The BMP reader, the project's own: uncompressed pictures of 1, 4, 8, 16,
// 24 and 32 bits a pixel (with or without bit fields) and the RLE8 and RLE4
// kinds. Rows are read top row first whichever way the file stores them: a
// bottom-up file is read from its end towards its start, block by block, and
// an RLE file, whose rows can only be found by reading it, is walked once
// for where each row begins and then decoded row by row from the top.
//
//   offset  size  field (little-endian)
//   0       2     "BM"
//   10      4     offset of the pixel data
//   14      4     header size: 12 (OS/2 1.x), 40, 52, 56, 64 (OS/2 2.x), 108, 124
//   18      4,4   width, height (2 bytes each in a 12-byte header); a
//                 height below 0 stores the rows top-down
//   26      2,2   planes, bits a pixel
//   30      4     compression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields,
//                 6 bit fields with alpha
//   46      4     colours used (0: 2 to the bits a pixel)
//   54      4*3   red, green and blue masks (in a header of 52 bytes or
//                 more, or after a 40-byte one with bit fields)
//   14 + header size: the colour table, 4 bytes an entry (3 after a
//                 12-byte header), blue first
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loading/decode_bounds.h"
#include "loading/format_readers.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "shell/banner.h"

namespace {

constexpr uint32_t CompressionNone = 0, CompressionRle8 = 1, CompressionRle4 = 2, CompressionBitFields = 3,
                   CompressionAlphaBitFields = 6;

// One colour channel of a 16- or 32-bit pixel: its mask, where the mask
// starts and how many bits it has.
struct Channel {
  uint32_t mask = 0;
  uint32_t shift = 0;
  uint32_t bits = 0;
};

// Where the data of one row of an RLE file begins, from the first walk.
struct RleRowStart {
  uint64_t offset = 0;
  uint32_t x = 0;        // the column a delta left it at
  bool reached = false;  // the walk came to this row
};

struct BmpReaderState {
  uint64_t dataOffset = 0;
  uint32_t width = 0, height = 0;
  bool bottomUp = true;
  uint32_t bitsPerPixel = 0;
  uint32_t compression = 0;
  Channel channels[3];
  uint8_t paletteGray[256]{};
  uint32_t paletteCount = 0;
  uint64_t stride = 0;                // bytes of a stored row, padded to 4
  std::vector<uint8_t> rowBytes;      // one row as stored
  std::vector<uint8_t> indices;       // one RLE row as palette indices
  std::vector<uint8_t> gray;
  std::vector<RleRowStart> rleRows;   // per row in file order
  uint32_t rleEndRow = 0;             // rows in file order from here on: the file had ended
};

BmpReaderState Bmp;

uint32_t Little16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Little32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

Channel MaskChannel(uint32_t mask) {
  Channel c;
  c.mask = mask;
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.bits < 32 && ((mask >> (c.shift + c.bits)) & 1) != 0) ++c.bits;
  return c;
}

// Note: a channel of other than 8 bits is scaled to 0..255, rounded (5 bits:
// 31 becomes 255), as libpng scales 16-bit samples.
uint32_t ChannelValue(const Channel& c, uint32_t pixel) {
  if (c.bits == 0) return 0;
  const uint64_t v = (pixel & c.mask) >> c.shift;
  const uint64_t top = (uint64_t{1} << c.bits) - 1;
  return static_cast<uint32_t>((v * 255 + top / 2) / top);
}

// Note: an index past the colour table shows black.
uint8_t IndexGray(uint32_t index) { return index < Bmp.paletteCount ? Bmp.paletteGray[index] : 0; }

// One stored row (the bytes it has; the rest of it reads as zeros) as grays.
void StoredRowGrays(const uint8_t* row) {
  const uint32_t width = Bmp.width;
  uint8_t* const gray = Bmp.gray.data();
  switch (Bmp.bitsPerPixel) {
    case 1:
    case 4:
    case 8: {
      const uint32_t bits = Bmp.bitsPerPixel, perByte = 8 / bits, mask = (1u << bits) - 1;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t shift = 8 - bits * (x % perByte + 1);
        gray[x] = IndexGray((row[x / perByte] >> shift) & mask);
      }
      break;
    }
    case 24:
      for (uint32_t x = 0; x < width; ++x) gray[x] = GrayOf(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
      break;
    default: {
      const uint32_t bytes = Bmp.bitsPerPixel / 8;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t pixel = bytes == 2 ? Little16(row + 2 * x) : Little32(row + 4 * x);
        gray[x] = GrayOf(ChannelValue(Bmp.channels[0], pixel), ChannelValue(Bmp.channels[1], pixel),
                         ChannelValue(Bmp.channels[2], pixel));
      }
    }
  }
}

// Makes offset the next byte with the length bytes from it in the buffer
// where they fit. Reading backward (the rows go towards the file's start)
// a block is read that ends where those bytes end, so the rows before them,
// read next, are in it too.
void SeekBytes(uint64_t offset, uint32_t length, bool backward) {
  const uint32_t near = std::min(length, FileBufferSize);
  if (backward && !FileBufferHolds(offset, near)) {
    const uint64_t end = offset + near;
    SeekFile(end > FileBufferSize ? end - FileBufferSize : 0);
    const uint8_t* at = nullptr;
    TakeFileRun(at, 1);  // the block read
  }
  SeekFile(offset);
}

// Copies length bytes from offset on; the number there was.
uint32_t ReadBytesAt(uint64_t offset, uint8_t* to, uint32_t length, bool backward) {
  SeekBytes(offset, length, backward);
  return CopyFileBytes(to, length);
}

// The uncompressed rows, top row first.
void ReadStoredRows() {
  const uint32_t needed = static_cast<uint32_t>((uint64_t{Bmp.width} * Bmp.bitsPerPixel + 7) / 8);
  Bmp.rowBytes.assign(needed + 4, 0);
  for (uint32_t y = 0; y < Bmp.height; ++y) {
    const uint32_t fileRow = Bmp.bottomUp ? Bmp.height - 1 - y : y;
    const uint64_t offset = Bmp.dataOffset + fileRow * Bmp.stride;
    const uint32_t got = ReadBytesAt(offset, Bmp.rowBytes.data(), needed, Bmp.bottomUp);
    GrayRows.BytesRead = std::min(OtherPicture.FileBytes, uint64_t{y + 1} * Bmp.stride + Bmp.dataOffset);
    if (got == 0) {
      // Past the end of the file: a top-down file has nothing more; a
      // bottom-up one has its rows further down.
      if (!Bmp.bottomUp) return;
      if (!PutBlackRow()) return;
      continue;
    }
    std::fill(Bmp.rowBytes.begin() + got, Bmp.rowBytes.end(), uint8_t{0});
    StoredRowGrays(Bmp.rowBytes.data());
    // A row the file ends in shows the pixels it holds, black after them.
    const uint64_t present = uint64_t{got} * 8 / Bmp.bitsPerPixel;
    if (present < Bmp.width) std::fill(Bmp.gray.begin() + static_cast<long>(present), Bmp.gray.end(), uint8_t{0});
    if (!PutGrayRow(Bmp.gray.data())) return;
  }
}

// ---- RLE -------------------------------------------------------------------------

// The next byte of the file: false at its end.
bool NextByte(uint8_t& byte) { return CopyFileBytes(&byte, 1) == 1; }

// Pixels an RLE code of count pixels takes as bytes (absolute runs padded to
// a whole 16-bit word).
uint32_t AbsoluteBytes(uint32_t count) {
  const uint32_t bytes = Bmp.compression == CompressionRle8 ? count : (count + 1) / 2;
  return bytes + (bytes & 1);
}

// The first walk: where the data of each row begins.
// Note: rows a delta or the end of the picture skips show colour 0 of the
// table, as the picture's background; rows the file ended before show black.
void IndexRleRows() {
  Bmp.rleRows.assign(Bmp.height, RleRowStart{});
  Bmp.rleEndRow = Bmp.height;
  SeekFile(Bmp.dataOffset);
  uint32_t row = 0, x = 0;
  Bmp.rleRows[0] = {FileOffset(), 0, true};
  for (;;) {
    uint8_t count = 0, code = 0;
    if (!NextByte(count) || !NextByte(code)) {
      Bmp.rleEndRow = row;
      return;
    }
    if (count > 0) {
      x += count;
      continue;
    }
    if (code == 0 || code == 2) {
      uint32_t down = 1;
      if (code == 2) {
        uint8_t dx = 0, dy = 0;
        if (!NextByte(dx) || !NextByte(dy)) {
          Bmp.rleEndRow = row;
          return;
        }
        x += dx;
        down = dy;
      } else {
        x = 0;
      }
      if (down == 0) continue;
      row += down;
      if (row >= Bmp.height) return;
      Bmp.rleRows[row] = {FileOffset(), x, true};
    } else if (code == 1) {
      return;  // the end of the picture
    } else {
      SeekFile(FileOffset() + AbsoluteBytes(code));
      x += code;
    }
  }
}

// Decodes one row's codes from its start into Bmp.indices, up to the end of
// the row, of the picture or of the file; its codes end at most at end.
void DecodeRleRow(const RleRowStart& start, uint64_t end, bool backward) {
  std::fill(Bmp.indices.begin(), Bmp.indices.end(), uint8_t{0});
  const uint64_t length = end > start.offset ? end - start.offset : 1;
  SeekBytes(start.offset, static_cast<uint32_t>(std::min<uint64_t>(length, FileBufferSize)), backward);
  const bool four = Bmp.compression == CompressionRle4;
  uint32_t x = start.x;
  auto put = [&](uint32_t index) {
    // Note: pixels past the row's end are dropped until its end code.
    if (x < Bmp.width) Bmp.indices[x] = static_cast<uint8_t>(index);
    ++x;
  };
  for (;;) {
    uint8_t count = 0, code = 0;
    if (!NextByte(count) || !NextByte(code)) return;
    if (count > 0) {
      for (uint32_t i = 0; i < count; ++i) put(four ? (i & 1 ? code & 15 : code >> 4) : code);
      continue;
    }
    if (code == 0 || code == 1) return;
    if (code == 2) {
      uint8_t dx = 0, dy = 0;
      if (!NextByte(dx) || !NextByte(dy) || dy != 0) return;
      x += dx;
      continue;
    }
    uint8_t bytes[256];
    const uint32_t n = AbsoluteBytes(code);
    const uint32_t got = CopyFileBytes(bytes, n);
    for (uint32_t i = 0; i < code; ++i) {
      const uint32_t at = four ? i / 2 : i;
      if (at >= got) return;
      put(four ? (i & 1 ? bytes[at] & 15 : bytes[at] >> 4) : bytes[at]);
    }
  }
}

void ReadRleRows() {
  IndexRleRows();
  Bmp.indices.assign(Bmp.width, 0);
  for (uint32_t y = 0; y < Bmp.height; ++y) {
    const uint32_t fileRow = Bmp.bottomUp ? Bmp.height - 1 - y : y;
    const RleRowStart& start = Bmp.rleRows[fileRow];
    if (fileRow >= Bmp.rleEndRow && !start.reached) {
      if (!PutBlackRow()) return;
      continue;
    }
    if (start.reached) {
      // Its codes end where the next row reached in the file begins.
      uint64_t end = OtherPicture.FileBytes;
      for (uint32_t r = fileRow + 1; r < Bmp.height; ++r) {
        if (!Bmp.rleRows[r].reached) continue;
        end = Bmp.rleRows[r].offset;
        break;
      }
      DecodeRleRow(start, end, Bmp.bottomUp);
    } else {
      std::fill(Bmp.indices.begin(), Bmp.indices.end(), uint8_t{0});
    }
    for (uint32_t x = 0; x < Bmp.width; ++x) Bmp.gray[x] = IndexGray(Bmp.indices[x]);
    GrayRows.BytesRead = std::min(OtherPicture.FileBytes, FileOffset());
    if (!PutGrayRow(Bmp.gray.data())) return;
  }
}

}  // namespace

void ResetBmpReader() { Bmp = BmpReaderState{}; }

void LoadBmpPicture() {
  Bmp = BmpReaderState{};
  uint8_t header[14 + 124 + 16] = {};
  const uint32_t got = CopyFileBytes(header, sizeof header);
  const uint32_t headerSize = Little32(header + 14);
  if (got < 14 + std::min(headerSize, 40u)) StopUndecodable("the file ends in its header");
  Bmp.dataOffset = Little32(header + 10);
  int64_t width = 0, height = 0;
  uint32_t paletteEntryBytes = 4;
  if (headerSize == 12) {
    width = Little16(header + 18);
    height = Little16(header + 20);
    Bmp.bitsPerPixel = Little16(header + 24);
    paletteEntryBytes = 3;
  } else {
    width = static_cast<int32_t>(Little32(header + 18));
    height = static_cast<int32_t>(Little32(header + 22));
    Bmp.bitsPerPixel = Little16(header + 28);
    Bmp.compression = Little32(header + 30);
  }
  Bmp.bottomUp = height > 0;
  height = height < 0 ? -height : height;
  if (width <= 0 || height == 0) StopUndecodable("no pixels");
  RefuseAbsurdSize(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  Bmp.width = static_cast<uint32_t>(width);
  Bmp.height = static_cast<uint32_t>(height);

  const uint32_t bits = Bmp.bitsPerPixel, compression = Bmp.compression;
  const bool knownDepth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  const bool fields = compression == CompressionBitFields || compression == CompressionAlphaBitFields;
  const bool fits = (compression == CompressionNone && knownDepth) ||
                    (compression == CompressionRle8 && bits == 8) || (compression == CompressionRle4 && bits == 4) ||
                    (fields && (bits == 16 || bits == 32) && headerSize != 64);
  if (!fits) {
    StopUndecodable(std::to_string(bits) + " bits a pixel with compression " + std::to_string(compression) +
                    " is not a kind this reader knows");
  }
  if (fields) {
    // The masks stand inside a larger header, or right after a 40-byte one.
    const uint8_t* masks = header + 54;
    Bmp.channels[0] = MaskChannel(Little32(masks));
    Bmp.channels[1] = MaskChannel(Little32(masks + 4));
    Bmp.channels[2] = MaskChannel(Little32(masks + 8));
  } else if (bits == 16) {
    Bmp.channels[0] = MaskChannel(0x7C00);
    Bmp.channels[1] = MaskChannel(0x03E0);
    Bmp.channels[2] = MaskChannel(0x001F);
  } else if (bits == 32) {
    Bmp.channels[0] = MaskChannel(0xFF0000);
    Bmp.channels[1] = MaskChannel(0x00FF00);
    Bmp.channels[2] = MaskChannel(0x0000FF);
  }

  uint16_t colours = 256;
  if (bits <= 8) {
    const uint32_t most = 1u << bits;
    const uint32_t used = headerSize >= 40 ? Little32(header + 46) : 0;
    Bmp.paletteCount = used == 0 || used > most ? most : used;
    uint64_t tableAt = 14 + uint64_t{headerSize};
    if (headerSize == 40 && fields) tableAt += 12;
    uint8_t table[256 * 4] = {};
    SeekFile(tableAt);
    CopyFileBytes(table, Bmp.paletteCount * paletteEntryBytes);
    for (uint32_t i = 0; i < Bmp.paletteCount; ++i) {
      const uint8_t* entry = table + i * paletteEntryBytes;
      Bmp.paletteGray[i] = GrayOf(entry[2], entry[1], entry[0]);
    }
    colours = static_cast<uint16_t>(std::max<uint32_t>(Bmp.paletteCount, 2));
  }
  Bmp.stride = (uint64_t{Bmp.width} * bits + 31) / 32 * 4;
  Bmp.gray.assign(Bmp.width, 0);

  const bool rle = compression == CompressionRle8 || compression == CompressionRle4;
  OtherPicture.Kind = compression == CompressionRle8 ? " RLE8" : compression == CompressionRle4 ? " RLE4" : "";
  OtherPicture.FileWidth = Bmp.width;
  OtherPicture.FileHeight = Bmp.height;
  uint32_t factor = ReduceFactorToFit(Bmp.width, Bmp.height, PagesForPicture());
  if (factor == 0) factor = 1;
  OtherPicture.Factor = factor;
  BeginOtherPicture(Bmp.width, Bmp.height, factor, colours);
  if (rle) {
    ReadRleRows();
  } else {
    ReadStoredRows();
  }
  FinishGrayRows();
  Bmp.rowBytes = {};
  Bmp.indices = {};
  Bmp.rleRows = {};
}
