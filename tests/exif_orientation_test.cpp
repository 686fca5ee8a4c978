// Tests of the EXIF orientation parser: a phone's block as the writer makes
// it (both byte orders, IFD1 holding an orientation of its own as a trap),
// then byte patches of it, each with the orientation it must give; a block
// whose offsets or counts point past it gives 1 and reads nothing outside
// it (the address sanitizer watches the copies made to its exact size).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loading/exif_orientation.h"
#include "picture_writer.h"

namespace {

uint8_t OrientationOf(const std::string& block) {
  // A copy of exactly the block's size, so a read past it is a finding.
  const std::vector<uint8_t> bytes(block.begin(), block.end());
  return ExifOrientation(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The block's number at offset at, in its byte order, replaced by value.
std::string Patched(std::string block, size_t at, uint32_t value, int bytes) {
  const bool big = block[0] == 'M';
  for (int i = 0; i < bytes; ++i) {
    const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
    block[at + size_t(i)] = static_cast<char>((value >> shift) & 0xFF);
  }
  return block;
}

TEST(ExifOrientationTest, EveryValueOfAPhonesBlockInBothByteOrders) {
  for (bool big : {true, false}) {
    for (int value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255, 0x0106, 0xFFFF}) {
      const uint8_t want = value >= 1 && value <= 8 ? uint8_t(value) : 1;
      EXPECT_EQ(OrientationOf(MakeExifBlock(value, big).bytes), want)
          << (big ? "MM" : "II") << " with orientation " << value << ": 0 and past 8 are 1";
    }
  }
}

// Patches of a good block (orientation 6, so a patch that loses it shows),
// as offset, bytes and value, with the orientation the patched block gives.
TEST(ExifOrientationTest, PatchesOfAGoodBlockGiveTheirOrientation) {
  for (bool big : {true, false}) {
    const ExifBlock good = MakeExifBlock(6, big);
    const std::string& b = good.bytes;
    const size_t entry = good.orientationEntry;
    const uint32_t size = static_cast<uint32_t>(b.size());
    struct Case {
      const char* name;
      std::string block;
      uint8_t want;
    };
    const Case cases[] = {
        {"as written", b, 6},
        {"byte order XX", Patched(b, 0, 0x5858, 2), 1},
        {"byte order MI", std::string(big ? "MI" : "IM") + b.substr(2), 1},
        {"magic 43", Patched(b, 2, 43, 2), 1},
        {"IFD0 at the block's end", Patched(b, 4, size, 4), 1},
        {"IFD0 one byte before the end: no room for its count", Patched(b, 4, size - 1, 4), 1},
        {"IFD0 at 2^32 - 1: the sum must not wrap", Patched(b, 4, 0xFFFFFFFF, 4), 1},
        {"IFD0 at 2^32 - 2", Patched(b, 4, 0xFFFFFFFE, 4), 1},
        {"no entries", Patched(b, 8, 0, 2), 1},
        {"two entries: the orientation is the third", Patched(b, 8, 2, 2), 1},
        {"65535 entries: those past the block are not read", Patched(b, 8, 0xFFFF, 2), 6},
        {"the orientation's tag changed: IFD1's is not IFD0's", Patched(b, entry, 0x0113, 2), 1},
        {"type LONG", Patched(b, entry + 2, 4, 2), 1},
        {"count 2", Patched(b, entry + 4, 2, 4), 1},
        {"count 0", Patched(b, entry + 4, 0, 4), 1},
        {"value 8", Patched(b, entry + 8, 8, 2), 8},
        {"value 0", Patched(b, entry + 8, 0, 2), 1},
        {"value 9", Patched(b, entry + 8, 9, 2), 1},
        {"cut inside the orientation entry", b.substr(0, entry + 11), 1},
        {"cut right after the orientation entry", b.substr(0, entry + 12), 6},
        {"cut inside the header", b.substr(0, 7), 1},
        {"empty", "", 1},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(OrientationOf(c.block), c.want) << (big ? "MM: " : "II: ") << c.name;
    }
  }
}

TEST(ExifOrientationTest, ThePayloadsHeaderIsRequiredWhereTheSegmentNeedsIt) {
  const std::string block = MakeExifBlock(3, false).bytes;
  struct Case {
    const char* name;
    std::string payload;
    bool requireHeader;
    uint8_t want;
  };
  const Case cases[] = {
      {"JPEG's APP1 with its header", std::string("Exif\0\0", 6) + block, true, 3},
      {"APP1 without it (XMP, say)", block, true, 1},
      {"WebP's chunk with the header", std::string("Exif\0\0", 6) + block, false, 3},
      {"WebP's chunk without it", block, false, 3},
      {"a header that is not quite", std::string("Exif\0\1", 6) + block, false, 1},
      {"the header alone", std::string("Exif\0\0", 6), true, 1},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes(c.payload.begin(), c.payload.end());
    EXPECT_EQ(ExifPayloadOrientation(bytes.data(), uint32_t(bytes.size()), c.requireHeader), c.want) << c.name;
  }
  EXPECT_EQ(ExifPayloadOrientation(nullptr, 0, false), 1);
  EXPECT_EQ(ExifOrientation(nullptr, 100), 1);
}

}  // namespace
