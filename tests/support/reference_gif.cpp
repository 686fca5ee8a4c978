// The tests' own GIF decoder: parse the blocks, gather the image's data into
// one vector, then decode it with a string dictionary and a bit reader, and
// put interlaced rows back in picture order. Clarity over speed.
#include "reference_gif.h"

#include <cstddef>

namespace {

// Reads the file front to back; every read checks what is left.
struct ByteCursor {
  const std::string& bytes;
  size_t pos = 0;

  bool Has(size_t count) const { return pos + count <= bytes.size(); }
  uint8_t Byte() { return static_cast<uint8_t>(bytes[pos++]); }
  uint16_t Word() {
    const uint16_t low = Byte();
    return static_cast<uint16_t>(low | Byte() << 8);
  }
};

bool ReadTable(ByteCursor& in, int entries, std::vector<ReferenceColour>& table) {
  if (!in.Has(static_cast<size_t>(entries) * 3)) return false;
  for (int i = 0; i < entries; ++i) {
    ReferenceColour colour;
    colour.red = in.Byte();
    colour.green = in.Byte();
    colour.blue = in.Byte();
    table.push_back(colour);
  }
  return true;
}

// Sub-blocks up to and including the 0-length one; the data bytes are
// appended to data when it is given.
bool ReadSubBlocks(ByteCursor& in, std::vector<uint8_t>* data) {
  while (true) {
    if (!in.Has(1)) return false;
    const uint8_t length = in.Byte();
    if (length == 0) return true;
    if (!in.Has(length)) return false;
    for (int i = 0; i < length; ++i) {
      const uint8_t byte = in.Byte();
      if (data != nullptr) data->push_back(byte);
    }
  }
}

// One bit at a time, least significant bit of each byte first.
struct BitReader {
  const std::vector<uint8_t>& data;
  size_t bitPos = 0;

  bool Read(int widthBits, uint32_t& code) {
    if (bitPos + static_cast<size_t>(widthBits) > data.size() * 8) return false;
    code = 0;
    for (int bit = 0; bit < widthBits; ++bit, ++bitPos)
      if (data[bitPos / 8] >> (bitPos % 8) & 1) code |= 1u << bit;
    return true;
  }
};

bool DecodeStream(const std::vector<uint8_t>& data, int minCodeSize, size_t pixelCount,
                  std::vector<uint8_t>& out, std::string& error) {
  const uint32_t clearCode = 1u << minCodeSize;
  const uint32_t endCode = clearCode + 1;
  std::vector<std::vector<uint8_t>> dictionary;
  int width = 0;

  auto reset = [&] {
    dictionary.clear();
    for (uint32_t code = 0; code < clearCode; ++code) dictionary.push_back({static_cast<uint8_t>(code)});
    dictionary.push_back({});  // clear code
    dictionary.push_back({});  // end code
    width = minCodeSize + 1;
  };
  reset();

  BitReader bits{data};
  std::vector<uint8_t> previous;  // empty right after a clear code
  while (true) {
    uint32_t code = 0;
    if (!bits.Read(width, code)) break;  // no end code: judged by the count below
    if (code == clearCode) {
      reset();
      previous.clear();
      continue;
    }
    if (code == endCode) break;
    std::vector<uint8_t> entry;
    const size_t before = dictionary.size();
    if (code < dictionary.size()) {
      if (code >= clearCode && dictionary[code].empty()) {
        error = "code " + std::to_string(code) + " names no string";
        return false;
      }
      entry = dictionary[code];
      if (!previous.empty() && dictionary.size() < 4096) {
        std::vector<uint8_t> added = previous;
        added.push_back(entry[0]);
        dictionary.push_back(added);
      }
    } else if (code == dictionary.size() && !previous.empty()) {
      entry = previous;
      entry.push_back(previous[0]);
      if (dictionary.size() < 4096) dictionary.push_back(entry);
    } else {
      error = "code " + std::to_string(code) + " beyond the table (next " + std::to_string(dictionary.size()) +
              ")";
      return false;
    }
    out.insert(out.end(), entry.begin(), entry.end());
    previous = entry;
    // Codes widen once the next free entry reaches 2^width; only a code that
    // made an entry can bring it there.
    if (dictionary.size() > before && dictionary.size() == (size_t{1} << width) && width < 12) ++width;
    if (out.size() > pixelCount + 4096) break;  // far too many: the count below says so
  }
  if (out.size() < pixelCount) {
    error = "the stream gives " + std::to_string(out.size()) + " of " + std::to_string(pixelCount) + " pixels";
    return false;
  }
  out.resize(pixelCount);
  return true;
}

}  // namespace

std::vector<uint8_t> ReferenceGif::Grays() const {
  std::vector<uint8_t> grays;
  grays.reserve(indices.size());
  for (uint8_t index : indices) {
    if (index >= globalPalette.size()) {
      grays.push_back(0);
      continue;
    }
    const ReferenceColour& c = globalPalette[index];
    grays.push_back(static_cast<uint8_t>((c.red + c.green + c.blue) / 3));
  }
  return grays;
}

bool DecodeReferenceGif(const std::string& bytes, ReferenceGif& gif, std::string& error) {
  gif = ReferenceGif{};
  ByteCursor in{bytes};
  if (!in.Has(13)) {
    error = "shorter than header and screen descriptor";
    return false;
  }
  const std::string signature = bytes.substr(0, 6);
  if (signature != "GIF87a" && signature != "GIF89a") {
    error = "signature \"" + signature + "\"";
    return false;
  }
  in.pos = 6;
  in.Word();  // screen width
  in.Word();  // screen height
  const uint8_t screenFlags = in.Byte();
  in.Byte();  // background
  in.Byte();  // aspect
  if (screenFlags & 0x80) {
    if (!ReadTable(in, 2 << (screenFlags & 7), gif.globalPalette)) {
      error = "global colour table cut short";
      return false;
    }
  }

  while (true) {
    if (!in.Has(1)) {
      error = "no image before the end of the file";
      return false;
    }
    const uint8_t introducer = in.Byte();
    if (introducer == 0x21) {
      if (!in.Has(1) || (in.Byte(), !ReadSubBlocks(in, nullptr))) {
        error = "extension block cut short";
        return false;
      }
      ++gif.extensionsSkipped;
      continue;
    }
    if (introducer == 0x3B) {
      error = "trailer before any image";
      return false;
    }
    if (introducer != 0x2C) {
      error = "unknown block introducer " + std::to_string(introducer);
      return false;
    }
    break;
  }

  if (!in.Has(9)) {
    error = "image descriptor cut short";
    return false;
  }
  in.Word();  // left
  in.Word();  // top
  gif.width = in.Word();
  gif.height = in.Word();
  const uint8_t imageFlags = in.Byte();
  gif.interlaced = (imageFlags & 0x40) != 0;
  if (imageFlags & 0x80) {
    if (!ReadTable(in, 2 << (imageFlags & 7), gif.localPalette)) {
      error = "local colour table cut short";
      return false;
    }
  }
  if (!in.Has(1)) {
    error = "no minimum code size";
    return false;
  }
  gif.minCodeSize = in.Byte();
  if (gif.minCodeSize < 1 || gif.minCodeSize > 11) {
    error = "minimum code size " + std::to_string(gif.minCodeSize);
    return false;
  }
  std::vector<uint8_t> data;
  if (!ReadSubBlocks(in, &data)) {
    error = "image data cut short";
    return false;
  }

  const size_t pixelCount = size_t{gif.width} * gif.height;
  std::vector<uint8_t> fileOrder;
  if (!DecodeStream(data, gif.minCodeSize, pixelCount, fileOrder, error)) return false;

  if (!gif.interlaced) {
    gif.indices = std::move(fileOrder);
    return true;
  }
  // Rows arrive in four passes: every 8th from 0, every 8th from 4, every
  // 4th from 2, every 2nd from 1.
  gif.indices.assign(pixelCount, 0);
  const uint32_t starts[4] = {0, 4, 2, 1};
  const uint32_t steps[4] = {8, 8, 4, 2};
  size_t source = 0;
  for (int pass = 0; pass < 4; ++pass) {
    for (uint32_t row = starts[pass]; row < gif.height; row += steps[pass]) {
      for (uint32_t col = 0; col < gif.width; ++col) gif.indices[size_t{row} * gif.width + col] = fileOrder[source++];
    }
  }
  return true;
}
