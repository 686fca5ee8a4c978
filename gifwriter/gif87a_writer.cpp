// The project's own GIF87a writer: LZW encoding with variable code widths,
// sub-block framing and the file's blocks around them. The encoder follows
// the code width of a decoder step by step, so every code is written with the
// width the decoder will read it with.
#include "gif87a_writer.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>

namespace {

// The encoder's table, the code numbering and the code widths all stop at this limit: codes run
// from 0 to 4095, and no code from CodeWriter is wider than 12 bits.
constexpr int MaxCodeBits = 12;
constexpr uint32_t TableLimit = 1u << MaxCodeBits;  // 4096 codes

// Bits appended least significant first, flushed a byte at a time.
struct BitPacker {
  std::vector<uint8_t> bytes;
  uint32_t pending = 0;  // bits not yet flushed, lowest first
  int pendingBits = 0;

  // Fewer than 8 bits are pending on entry, so with codes of at most 16 bits the 32-bit
  // accumulator cannot overflow. Example: codes 4, 1 and 5 at 3 bits each make 4 + (1 << 3) + (5
  // << 6) = 0x14C; byte 0x4C goes out and one bit, value 1, stays pending.
  void Put(uint32_t code, int widthBits) {
    pending |= (code & ((1u << widthBits) - 1)) << pendingBits;
    pendingBits += widthBits;
    while (pendingBits >= 8) {
      bytes.push_back(static_cast<uint8_t>(pending & 0xFF));
      pending >>= 8;
      pendingBits -= 8;
    }
  }
  // Flushes the last partial byte with its unused high bits zero. The bytes are moved out, so this
  // is called once, after the last Put.
  std::vector<uint8_t> Finish() {
    if (pendingBits > 0) bytes.push_back(static_cast<uint8_t>(pending & 0xFF));
    pending = 0;
    pendingBits = 0;
    return std::move(bytes);
  }
};

// The string table of the encoder: (prefix code, next index) -> code, in an
// open-addressed hash that holds at most 4096 entries in 16384 slots.
struct EncoderTable {
  static constexpr uint32_t Slots = 1u << 14;
  // A prefix is at most 4095 and an index at most 255, so a key fits 20 bits and is never
  // negative, which leaves -1 free as the empty mark.
  std::array<int32_t, Slots> keys{};   // prefix << 8 | index, -1 for empty
  std::array<uint16_t, Slots> codes{};

  // Must run before the first Find: fresh arrays are all zero, and zero is a valid key, so a
  // search for another key would find no empty slot and never end. The codes may stay stale, as
  // they are read only after a key matches.
  void Clear() { keys.fill(-1); }
  // The shift by 18 keeps the top 14 bits of the 32-bit product, exactly the range of slot
  // numbers.
  static uint32_t Hash(int32_t key) { return (static_cast<uint32_t>(key) * 2654435761u) >> 18; }
  // Probes from the hashed slot onward, wrapping at the end, until the key or an empty slot turns
  // up. At most a quarter of the slots are ever used, so the loop ends. Returns -1 when the string
  // is not in the table.
  int Find(int32_t key) const {
    for (uint32_t slot = Hash(key);; slot = (slot + 1) & (Slots - 1)) {
      if (keys[slot] == key) return codes[slot];
      if (keys[slot] < 0) return -1;
    }
  }
  // Does not look for the key itself: it is called only after Find has missed, so no key is stored
  // twice.
  void Add(int32_t key, uint16_t code) {
    uint32_t slot = Hash(key);
    while (keys[slot] >= 0) slot = (slot + 1) & (Slots - 1);
    keys[slot] = key;
    codes[slot] = code;
  }
};

// Writes codes with the widths a decoder reads them with. A decoder makes
// no entry for the first code after a clear code (or at the very start), one
// entry for every later code until the table holds 4096, and widens its codes
// as soon as its next free entry reaches 2^width.
struct CodeWriter {
  BitPacker packer;
  int startWidth = 0;
  int width = 0;
  uint32_t clearCode = 0;
  uint32_t decoderNext = 0;
  bool firstAfterClear = true;

  // Example for a minimum code size of 2: the clear code is 4, the end code 5, the first free
  // entry 6 and the first width 3 bits.
  void Start(int minCodeSize) {
    clearCode = 1u << minCodeSize;
    startWidth = minCodeSize + 1;
    width = startWidth;
    decoderNext = clearCode + 2;
    firstAfterClear = true;
  }
  void Write(uint32_t code) {
    // The code is packed before the state changes, so a clear code still goes out at the old width
    // and only the codes after it use the start width.
    packer.Put(code, width);
    if (code == clearCode) {
      width = startWidth;
      decoderNext = clearCode + 2;
      firstAfterClear = true;
      return;
    }
    if (firstAfterClear) {
      firstAfterClear = false;
      return;
    }
    if (decoderNext < TableLimit) ++decoderNext;
    // Example from a start at width 3 with entry 6 free: the first code makes no entry, the second
    // moves the next free entry to 7, the third to 8 = 2^3, so the fourth code is written with 4
    // bits.
    if (decoderNext >= (1u << width) && width < MaxCodeBits) ++width;
  }
};

// GIF words are stored low byte first: 320 (0x0140) becomes 40 01.
void PutWord(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value & 0xFF));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void PutTable(std::vector<uint8_t>& out, const std::vector<GifRgb>& table) {
  for (const GifRgb& entry : table) {
    out.push_back(entry.r);
    out.push_back(entry.g);
    out.push_back(entry.b);
  }
}

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

// The smallest width from 1 to 8 whose power of two holds the palette: 0 to 2 entries give 1, 5
// give 3, 256 give 8.
int PaletteBits(size_t paletteSize) {
  int bits = 1;
  while (bits < 8 && (size_t{1} << bits) < paletteSize) ++bits;
  return bits;
}

// A GIF colour table's length is always a power of two, so 5 entries are filled up to 8. The
// length must agree with the size bits in the flags, hence PaletteBits in both places.
std::vector<GifRgb> PadPalette(const std::vector<GifRgb>& palette) {
  std::vector<GifRgb> table(palette.begin(), palette.begin() + std::min<size_t>(palette.size(), 256));
  table.resize(size_t{1} << PaletteBits(palette.size()));
  return table;
}

// The returned numbers are picture rows in the order the file stores them. Interlaced with height
// 10 that is 0 8, then 4, then 2 6, then 1 3 5 7 9; passes that start beyond a small height add
// nothing.
std::vector<uint32_t> StoredRowOrder(uint32_t height, bool interlaced) {
  std::vector<uint32_t> rows;
  rows.reserve(height);
  if (!interlaced) {
    for (uint32_t row = 0; row < height; ++row) rows.push_back(row);
    return rows;
  }
  static constexpr uint32_t first[4] = {0, 4, 2, 1};
  static constexpr uint32_t step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (uint32_t row = first[pass]; row < height; row += step[pass]) rows.push_back(row);
  return rows;
}

// Greedy LZW: prefix is the code of the longest string matched so far, written only when the next
// index no longer extends it. Indices must lie below the clear code. Pixels 1 1 1 1 at minimum
// code size 2 give 1, 6, 1 between clear code 4 and end code 5; entry 6 stands for "1 1".
std::vector<uint8_t> EncodeLzw(const std::vector<uint8_t>& indices, int minCodeSize, bool clearAtStart,
                               bool clearWhenFull, const std::vector<uint32_t>& clearBeforePixels,
                               bool endCode) {
  const uint32_t clearCode = 1u << minCodeSize;
  const uint32_t firstFree = clearCode + 2;
  // Positions count pixels in the order passed in, which for an interlaced picture is stored
  // order. Sorting a copy lets one cursor walk them; duplicates, position 0 and positions past the
  // end have no effect.
  std::vector<uint32_t> clears(clearBeforePixels);
  std::sort(clears.begin(), clears.end());
  size_t nextClear = 0;

  CodeWriter writer;
  writer.Start(minCodeSize);
  auto table = std::make_unique<EncoderTable>();
  table->Clear();
  uint32_t encoderNext = firstFree;

  if (clearAtStart) writer.Write(clearCode);
  if (!indices.empty()) {
    uint32_t prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
      const uint32_t index = indices[i];
      while (nextClear < clears.size() && clears[nextClear] < i) ++nextClear;
      if (nextClear < clears.size() && clears[nextClear] == i) {
        // The pending string has to go out before the clear code, since its code means nothing
        // once the table is emptied. Pixel i then starts a new string.
        writer.Write(prefix);
        writer.Write(clearCode);
        table->Clear();
        encoderNext = firstFree;
        prefix = index;
        continue;
      }
      const int32_t key = static_cast<int32_t>(prefix << 8 | index);
      const int found = table->Find(key);
      if (found >= 0) {
        prefix = static_cast<uint32_t>(found);
        continue;
      }
      writer.Write(prefix);
      // Without clearWhenFull the full table is kept and still searched, but gets no new entries.
      if (encoderNext < TableLimit) table->Add(key, static_cast<uint16_t>(encoderNext++));
      // Note: the clear code goes out right after entry 4095 is made; the
      // decoder is one entry behind then and still reads 12-bit codes.
      if (encoderNext == TableLimit && clearWhenFull) {
        writer.Write(clearCode);
        table->Clear();
        encoderNext = firstFree;
      }
      prefix = index;
    }
    // The last string is still pending when the indices run out, even for a single pixel.
    writer.Write(prefix);
  }
  if (endCode) writer.Write(clearCode + 1);
  return writer.packer.Finish();
}

// Codes go out at the widths given, with no decoder followed. The clamp keeps the widths within
// what the packer's accumulator can hold.
std::vector<uint8_t> PackCodes(const std::vector<GifCode>& codes) {
  BitPacker packer;
  for (const GifCode& code : codes) packer.Put(code.code, std::clamp<int>(code.widthBits, 1, 16));
  return packer.Finish();
}

std::vector<uint8_t> PackSubBlocks(const std::vector<uint8_t>& data, const std::vector<int>& sizes,
                                   bool terminator) {
  std::vector<uint8_t> out;
  out.reserve(data.size() + data.size() / 200 + 2);
  size_t pos = 0;
  size_t turn = 0;
  while (pos < data.size()) {
    // The last size repeats for the remaining data: 300 bytes with sizes 10, 255 give blocks of
    // 10, 255 and 35. A length of 0 would read as the terminator and never advance, so 1 is the
    // least.
    const int wanted = sizes.empty() ? 255 : std::clamp(sizes[std::min(turn, sizes.size() - 1)], 1, 255);
    ++turn;
    const size_t length = std::min<size_t>(static_cast<size_t>(wanted), data.size() - pos);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  }
  if (terminator) out.push_back(0);
  return out;
}

// Checks the picture, settles the code size, then appends the blocks in file order, noting offsets
// as it goes. On failure the result is empty and layout is left untouched. Raw code data replaces
// the LZW step and skips the pixel checks.
std::vector<uint8_t> EncodeGif87a(const GifPicture& picture, GifLayout* layout, std::string* error) {
  GifLayout where;
  const bool raw = !picture.rawCodeData.empty();
  const size_t pixelCount = size_t{picture.width} * picture.height;
  if (!raw && picture.pixels.size() != pixelCount) {
    Fail(error, "have " + std::to_string(picture.pixels.size()) + " pixels, want " +
                    std::to_string(pixelCount) + " (width x height)");
    return {};
  }
  if (picture.palette.size() > 256 || picture.localPalette.size() > 256) {
    Fail(error, "a colour table holds at most 256 entries");
    return {};
  }
  if (picture.globalTable && picture.palette.empty()) {
    Fail(error, "a global colour table needs at least one entry");
    return {};
  }

  // The table that colours the image decides the natural code size.
  uint8_t maxIndex = 0;
  for (uint8_t index : picture.pixels) maxIndex = std::max(maxIndex, index);
  int minCodeSize = picture.minCodeSize;
  if (minCodeSize == 0) {
    if (!picture.localPalette.empty())
      minCodeSize = PaletteBits(picture.localPalette.size());
    else if (picture.globalTable)
      minCodeSize = PaletteBits(picture.palette.size());
    else
      minCodeSize = PaletteBits(size_t{maxIndex} + 1);
    // GIF uses at least 2 here, even for two colours. An explicitly requested 1 is not raised.
    minCodeSize = std::max(minCodeSize, 2);
  }
  // Codes start one bit wider than this size, so 11 is the largest that stays within 12 bits.
  if (minCodeSize < 1 || minCodeSize > 11) {
    Fail(error, "minimum code size " + std::to_string(minCodeSize) + " cannot be encoded (1..11)");
    return {};
  }
  if (!raw && pixelCount > 0 && maxIndex >= (1u << minCodeSize)) {
    Fail(error, "index " + std::to_string(maxIndex) + " does not fit minimum code size " +
                    std::to_string(minCodeSize));
    return {};
  }
  where.encodedMinCodeSize = minCodeSize;

  std::vector<uint8_t> out;
  out.reserve(pixelCount / 2 + 1024);
  out.insert(out.end(), picture.signature.begin(), picture.signature.end());

  // Screen descriptor: width, height, flags, background, reserved.
  where.screenDescriptor = out.size();
  PutWord(out, picture.screenWidth != 0 ? picture.screenWidth : picture.width);
  PutWord(out, picture.screenHeight != 0 ? picture.screenHeight : picture.height);
  const std::vector<GifRgb> globalTable = picture.globalTable ? PadPalette(picture.palette) : std::vector<GifRgb>{};
  uint8_t screenFlags = 0;
  if (picture.globalTable) {
    const int bits = PaletteBits(picture.palette.size());
    // Bit 7 announces the table and the low three bits hold its width less one: 5 colours need 3
    // bits, giving 0xA2.
    screenFlags = static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1));
  }
  out.push_back(screenFlags);
  out.push_back(picture.background);
  out.push_back(0);
  where.colourTable = out.size();
  PutTable(out, globalTable);

  for (const GifExtension& extension : picture.extensions) {
    out.push_back(0x21);
    out.push_back(extension.label);
    for (const std::vector<uint8_t>& block : extension.subBlocks) {
      // Blocks over 255 bytes are split, and an empty one adds nothing, so it cannot end the
      // extension early.
      const std::vector<uint8_t> framed = PackSubBlocks(block, {255}, false);
      out.insert(out.end(), framed.begin(), framed.end());
    }
    out.push_back(0);
  }

  // Image descriptor: separator, left, top, width, height, flags.
  where.imageSeparator = out.size();
  out.push_back(0x2C);
  PutWord(out, picture.left);
  PutWord(out, picture.top);
  PutWord(out, picture.width);
  PutWord(out, picture.height);
  uint8_t imageFlags = picture.interlaced ? 0x40 : 0;
  if (!picture.localPalette.empty()) imageFlags |= static_cast<uint8_t>(0x80 | (PaletteBits(picture.localPalette.size()) - 1));
  where.imageFlags = out.size();
  out.push_back(imageFlags);
  if (!picture.localPalette.empty()) PutTable(out, PadPalette(picture.localPalette));

  where.minCodeSize = out.size();
  // An override changes only this byte; the codes are still made with minCodeSize.
  out.push_back(static_cast<uint8_t>(picture.writtenMinCodeSize >= 0 ? picture.writtenMinCodeSize : minCodeSize));

  std::vector<uint8_t> codeData;
  if (raw) {
    codeData = picture.rawCodeData;
  } else {
    std::vector<uint8_t> fileOrder;
    fileOrder.reserve(pixelCount);
    for (uint32_t row : StoredRowOrder(picture.height, picture.interlaced)) {
      const auto begin = picture.pixels.begin() + static_cast<std::ptrdiff_t>(size_t{row} * picture.width);
      fileOrder.insert(fileOrder.end(), begin, begin + picture.width);
    }
    codeData = EncodeLzw(fileOrder, minCodeSize, picture.clearAtStart, picture.clearWhenFull,
                         picture.clearBeforePixels, picture.endCode);
  }
  where.firstSubBlock = out.size();
  const std::vector<uint8_t> framed = PackSubBlocks(codeData, picture.subBlockSizes, picture.blockTerminator);
  out.insert(out.end(), framed.begin(), framed.end());

  where.trailer = out.size();
  if (picture.trailer) out.push_back(0x3B);
  if (layout != nullptr) *layout = where;
  return out;
}

bool WriteGif87aFile(const std::string& path, const GifPicture& picture, std::string* error) {
  const std::vector<uint8_t> bytes = EncodeGif87a(picture, nullptr, error);
  // A successful encoding holds at least the descriptors, so empty can only mean failure, with the
  // error already set.
  if (bytes.empty()) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes buffered bytes, so the check comes after it; it also catches a failed open.
  file.close();
  if (!file) return Fail(error, "cannot write " + path);
  return true;
}
