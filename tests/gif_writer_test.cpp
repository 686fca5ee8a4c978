// The project's GIF87a writer against the tests' own decoder: a hand-worked
// code stream, round trips over the writer's options, the file's fields and
// the refusals. The fixtures of every other loading test come from here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "reference_gif.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Gives two lower-case digits for each byte with one space between, so 0x44 0x8c becomes "44 8c"
// and no bytes give an empty string. The expected values below depend on exactly this form.
std::string Hex(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t byte : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

TEST(GifWriterTest, FourColourStreamIsTheWorkedExample) {
  // Pixels 0 1 0 1 0 1 0 with minimum code size 2: codes clear 4, 0, 1, 6,
  // 8 (the code just being defined), end 5 at widths 3, 3, 3, 3, 4, 4: the
  // width grows once the decoder's next entry reaches 8.
  const Bytes codes = EncodeLzw({0, 1, 0, 1, 0, 1, 0}, 2, true, true, {}, true);
  EXPECT_EQ(Hex(codes), "44 8c 05") << "have " << Hex(codes) << ", want 44 8c 05";
  // Packs the same codes without the encoder, so a failure here points to the bit packing and one
  // only above points to the choice of codes. Low bits go first: 4 + (0 << 3) + (1 << 6) + (6 <<
  // 9) + (8 << 12) + (5 << 16) = 0x58c44, written as 44 8c 05 with the top four bits left zero.
  EXPECT_EQ(Hex(PackCodes({{4, 3}, {0, 3}, {1, 3}, {6, 3}, {8, 4}, {5, 4}})), "44 8c 05");
}

TEST(GifWriterTest, SubBlocksTakeTheSizesInTurnTheLastRepeating) {
  const Bytes data{1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    const char* name;
    std::vector<int> sizes;
    bool terminator;
    const char* want;
  };
  // A size below 1 counts as 1 and one above 255 as 255, the most a length byte can hold: sizes 0
  // and 300 over eight bytes give blocks of 1 and 7.
  const Case cases[] = {
      {"one block", {255}, true, "08 01 02 03 04 05 06 07 08 00"},
      {"3 then 1s", {3, 1}, true, "03 01 02 03 01 04 01 05 01 06 01 07 01 08 00"},
      {"5, 2, 2", {5, 2}, false, "05 01 02 03 04 05 02 06 07 01 08"},
      {"sizes out of range are clamped", {0, 300}, true, "01 01 07 02 03 04 05 06 07 08 00"},
  };
  for (const Case& c : cases) {
    const std::string have = Hex(PackSubBlocks(data, c.sizes, c.terminator));
    EXPECT_EQ(have, c.want) << c.name << ": have " << have << ", want " << c.want;
  }
  // Without data only the terminator is left, with no empty block before it.
  EXPECT_EQ(Hex(PackSubBlocks({}, {255}, true)), "00");
}

TEST(GifWriterTest, InterlacedRowsGoInFourPasses) {
  // The passes take rows 0 and 8, then 4, then 2 and 6, then the odd rows. Ten rows are enough for
  // the first pass to take a second step.
  const std::vector<uint32_t> want{0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  EXPECT_EQ(StoredRowOrder(10, true), want);
  EXPECT_EQ(StoredRowOrder(3, false), (std::vector<uint32_t>{0, 1, 2}));
  // With one row, the later passes start below the picture and must add nothing.
  EXPECT_EQ(StoredRowOrder(1, true), (std::vector<uint32_t>{0}));
}

TEST(GifWriterTest, FieldsOfTheFile) {
  GifPicture picture;
  picture.width = 3;
  picture.height = 2;
  picture.pixels = {0, 1, 2, 2, 1, 0};
  picture.palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};  // padded to 4
  // Two different bytes, so a swapped byte order would show: the file must hold 02 01.
  picture.left = 0x0102;
  picture.interlaced = true;
  picture.extensions = {{0xFE, {{'h', 'i'}}}};
  GifLayout layout;
  const Bytes bytes = EncodeGif87a(picture, &layout);
  // Must stop the test here, since the ranges below index into the bytes.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(AsString(Bytes(bytes.begin(), bytes.begin() + 6)), "GIF87a");
  EXPECT_EQ(Hex(Bytes(bytes.begin() + 6, bytes.begin() + 13)), "03 00 02 00 91 00 00")
      << "screen 3 x 2, global table of 4 entries";
  // The signature takes 6 bytes and the screen descriptor 7. Four entries of 3 bytes then end at
  // 25, and the 6-byte comment puts the separator at 31.
  EXPECT_EQ(layout.colourTable, 13u);
  EXPECT_EQ(Hex(Bytes(bytes.begin() + 22, bytes.begin() + 25)), "00 00 00") << "the padding entry";
  EXPECT_EQ(Hex(Bytes(bytes.begin() + 25, bytes.begin() + 31)), "21 fe 02 68 69 00") << "the comment";
  EXPECT_EQ(layout.imageSeparator, 31u);
  EXPECT_EQ(Hex(Bytes(bytes.begin() + 31, bytes.begin() + 42)), "2c 02 01 00 00 03 00 02 00 40 02")
      << "separator, left, top, width, height, flags, minimum code size";
  EXPECT_EQ(layout.imageFlags, 40u);
  EXPECT_EQ(layout.minCodeSize, 41u);
  EXPECT_EQ(layout.firstSubBlock, 42u);
  EXPECT_EQ(bytes.back(), 0x3B);
  EXPECT_EQ(layout.trailer, bytes.size() - 1);
}

TEST(GifWriterTest, RoundTripsThroughTheReferenceDecoder) {
  // Mixed pictures: long runs (long strings), noise (a table that fills and
  // clears), every colour count and the writer's options one at a time.
  uint64_t state = 7;
  // A fixed seed gives the same pictures on every run. The high bits are taken because the low
  // bits of such a generator repeat after short periods.
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  struct Case {
    std::string name;
    GifPicture picture;
  };
  std::vector<Case> cases;
  // 3 and 17 are no powers of two, so their tables need padding.
  for (int colours : {2, 3, 4, 16, 17, 128, 256}) {
    for (bool interlaced : {false, true}) {
      GifPicture p;
      p.width = static_cast<uint16_t>(37 + colours % 50);
      p.height = 29;
      p.interlaced = interlaced;
      for (int i = 0; i < colours; ++i)
        p.palette.push_back({static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next())});
      // In each 97 pixels the first 40 change value only when i / 13 does, and the other 57 are
      // noise. The remainder keeps every index inside the palette.
      for (int i = 0; i < p.width * p.height; ++i)
        p.pixels.push_back(static_cast<uint8_t>((i % 97 < 40 ? i / 13 : next()) % static_cast<uint32_t>(colours)));
      cases.push_back({std::to_string(colours) + " colours" + (interlaced ? ", interlaced" : ""), p});
    }
  }
  // The last picture has 256 colours, so any byte is a valid index. Its 60000 noisy pixels
  // overfill the 4096-entry code table.
  GifPicture noisy = cases.back().picture;
  noisy.width = 300;
  noisy.height = 200;
  noisy.pixels.clear();
  for (int i = 0; i < 300 * 200; ++i) noisy.pixels.push_back(static_cast<uint8_t>(next()));
  cases.push_back({"noise, table full and cleared", noisy});
  // Each case holds its own copy, so the options changed from here on leave the earlier cases
  // alone.
  noisy.clearWhenFull = false;
  cases.push_back({"noise, table full and kept", noisy});
  noisy.clearWhenFull = true;
  noisy.clearBeforePixels = {1, 2, 500, 40000};
  cases.push_back({"noise, clear codes at chosen pixels", noisy});
  noisy.clearBeforePixels.clear();
  noisy.subBlockSizes = {1, 7, 254};
  cases.push_back({"noise, sub-blocks of 1, 7, 254", noisy});
  GifPicture wide = cases[0].picture;
  // The clear code is then 2048 and codes start at 12 bits, the widest GIF allows, so the width
  // can never grow.
  wide.minCodeSize = 11;
  cases.push_back({"2 colours at minimum code size 11", wide});
  wide.minCodeSize = 0;
  wide.localPalette = {{1, 2, 3}, {4, 5, 6}};
  cases.push_back({"local colour table", wide});

  for (const Case& c : cases) {
    const Bytes bytes = EncodeGif87a(c.picture);
    ASSERT_FALSE(bytes.empty()) << c.name;
    ReferenceGif gif;
    std::string error;
    ASSERT_TRUE(DecodeReferenceGif(AsString(bytes), gif, error)) << c.name << ": " << error;
    EXPECT_EQ(gif.width, c.picture.width) << c.name;
    EXPECT_EQ(gif.height, c.picture.height) << c.name;
    EXPECT_EQ(gif.interlaced, c.picture.interlaced) << c.name;
    // The file stores a padded table: 3 colours come back as 4 entries.
    EXPECT_EQ(gif.globalPalette.size(), PadPalette(c.picture.palette).size()) << c.name;
    // Compared as a plain truth value, so a failure doesn't print up to 60000 indices. Interlaced
    // pictures must come back in top-to-bottom row order to match.
    EXPECT_TRUE(gif.indices == c.picture.pixels) << c.name << ": the decoded indices differ";
  }
}

TEST(GifWriterTest, ImpossibleRequestsAreRefused) {
  // Each case below changes one thing in this picture, so a refusal has a single cause.
  GifPicture good;
  good.width = 2;
  good.height = 2;
  good.pixels = {0, 1, 1, 0};
  good.palette = {{0, 0, 0}, {255, 255, 255}};
  struct Case {
    const char* name;
    GifPicture picture;
  };
  std::vector<Case> cases;
  GifPicture p = good;
  p.pixels.pop_back();
  cases.push_back({"pixel count not width x height", p});
  p = good;
  p.palette.clear();
  cases.push_back({"global table without entries", p});
  p = good;
  p.pixels[0] = 9;  // beyond minimum code size 2
  cases.push_back({"index beyond the code size", p});
  p = good;
  p.minCodeSize = 12;
  cases.push_back({"minimum code size 12", p});
  for (const Case& c : cases) {
    std::string error;
    EXPECT_TRUE(EncodeGif87a(c.picture, nullptr, &error).empty()) << c.name << ": have a file, want none";
    EXPECT_FALSE(error.empty()) << c.name << ": no message";
  }
  // The unchanged picture must still encode, or the refusals above would prove nothing.
  EXPECT_FALSE(EncodeGif87a(good).empty());
}

}  // namespace
