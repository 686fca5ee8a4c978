// Tests of the LZW decoder and the pixel sink, run through the whole loading
// path: small GIF files made here (byte by byte with comments, or with the
// project's writer), loaded with LoadGifPicture on the headless platform, and
// the store, the preview page and the decoder state read back. A few runs go
// through the whole program with a script that presses ESC while loading.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "load_harness.h"
#include "gif87a_writer.h"
#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_store.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/keyboard.h"
#include "reference_gif.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Join(const Bytes& values) {
  std::string out;
  for (uint8_t v : values) out += (out.empty() ? "" : " ") + std::to_string(v);
  return out;
}

// A GIF87a file written out field by field: a global table of the given
// grays (entry i is gray, gray, gray; the count a power of two), one image
// at 0,0, the minimum code size byte, the data bytes exactly as given
// (length bytes included) and the trailer.
Bytes HandGif(uint16_t width, uint16_t height, const Bytes& grays, bool interlaced, uint8_t minCodeSize,
              const Bytes& data) {
  int bits = 1;
  while ((1u << bits) < grays.size()) ++bits;
  Bytes f = {'G', 'I', 'F', '8', '7', 'a'};
  auto word = [&f](uint16_t v) {
    f.push_back(static_cast<uint8_t>(v));
    f.push_back(static_cast<uint8_t>(v >> 8));
  };
  word(width);                                            // screen width
  word(height);                                           // screen height
  f.push_back(static_cast<uint8_t>(0x80 | (bits - 1)));   // global table, 2^bits entries
  f.push_back(0);                                         // background
  f.push_back(0);                                         // reserved
  for (uint8_t g : grays) f.insert(f.end(), {g, g, g});   // (g + g + g) div 3 = g
  f.push_back(0x2C);                                      // image separator
  word(0);                                                // left
  word(0);                                                // top
  word(width);
  word(height);
  f.push_back(interlaced ? 0x40 : 0x00);                  // no local table
  f.push_back(minCodeSize);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x3B);
  return f;
}

// One sub-block around the code bytes, then the 0-length block.
Bytes OneBlock(const Bytes& codeBytes) {
  Bytes out = {static_cast<uint8_t>(codeBytes.size())};
  out.insert(out.end(), codeBytes.begin(), codeBytes.end());
  out.push_back(0);
  return out;
}

// Grays distinct from each other and from 0 (the bytes of fresh pages), so a
// pixel stored at a wrong place or not at all shows.
Bytes DistinctGrays(int count) {
  Bytes grays(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) grays[static_cast<size_t>(i)] = static_cast<uint8_t>(255 - i);
  return grays;
}

std::vector<GifRgb> GrayPalette(const Bytes& grays) {
  std::vector<GifRgb> palette;
  for (uint8_t g : grays) palette.push_back({g, g, g});
  return palette;
}

// Literal codes only: a clear code, every pixel its own code at the width the
// decoder reads it with (the width grows once the entry 2^width has been
// made), then the end code.
std::vector<GifCode> LiteralCodes(const Bytes& pixels, int minCodeSize) {
  const int clearCode = 1 << minCodeSize;
  int width = minCodeSize + 1, nextCode = clearCode + 2;
  std::vector<GifCode> codes = {{static_cast<uint16_t>(clearCode), static_cast<uint8_t>(width)}};
  for (size_t i = 0; i < pixels.size(); ++i) {
    codes.push_back({pixels[i], static_cast<uint8_t>(width)});
    if (i == 0) continue;  // the code after a clear code makes no entry
    if (nextCode < 4096) ++nextCode;
    if (nextCode >= (1 << width) && width < 12) ++width;
  }
  codes.push_back({static_cast<uint16_t>(clearCode + 1), static_cast<uint8_t>(width)});
  return codes;
}

Bytes StoreBytes(uint32_t first, uint32_t count) {
  Bytes out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(ReadGray(first + i));
  return out;
}

Bytes StoreRow(int32_t row) {
  return StoreBytes(static_cast<uint32_t>(row * View.PicWidth), static_cast<uint32_t>(View.PicWidth));
}

// Rows in the order an interlaced file holds them, for any height.
std::vector<int32_t> PassOrder(int32_t height) {
  std::vector<int32_t> order;
  const int32_t first[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t row = first[pass]; row < height; row += step[pass]) order.push_back(row);
  return order;
}

class LzwLoadTest : public LoadHarnessTest {
 protected:

  // Every subsystem to power-on, then the file through LoadGifPicture; the
  // keys are queued first. False when the program stopped.
  bool Load(const Bytes& file, const Bytes& keys = {}, uint32_t memory = DefaultPoolBudget) {
    harness.memory = memory;
    if (!WriteLoadFile(harness, file.data(), file.size())) {
      ADD_FAILURE() << "cannot write the picture file";
      return false;
    }
    ResetForLoad(harness);
    ResetHeadlessScreen({}, out_.path, false, false);
    for (uint8_t key : keys) PushKey(key);
    return LoadAgain();
  }

  // The file as it stands, through LoadGifPicture, with nothing reset.
  bool LoadAgain() {
    try {
      LoadGifPicture();
    } catch (const ProgramStopped&) {
      return false;
    }
    return true;
  }

  void Rewrite(const Bytes& file) { ASSERT_TRUE(WriteLoadFile(harness, file.data(), file.size())); }

  Bytes Encode(const GifPicture& picture) {
    std::string error;
    const Bytes bytes = EncodeGif87a(picture, nullptr, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
  }

  TempFolder out_;
};

// ---- The decoder's code sizes -------------------------------------------

class StartDecoderTest : public ViewerTest {};

TEST_F(StartDecoderTest, CodeSizesFollowTheMinimumCodeSize) {
  struct Case {
    uint8_t minCodeSize;
    uint16_t clearCode, endCode, firstFreeCode;
    uint8_t startWidth;
  };
  const Case cases[] = {
      {0, 1, 2, 3, 1},           // the smallest: width 1
      {2, 4, 5, 6, 3},           // two or four colours
      {8, 256, 257, 258, 9},     // 256 colours
      {11, 2048, 2049, 2050, 12} // the largest decoded: width 12 from the start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("MinCodeSize " + std::to_string(c.minCodeSize));
    ResetLzwDecoder();
    Reader.MinCodeSize = c.minCodeSize;
    Lzw.StackTop = 9;
    StartDecoder();
    EXPECT_EQ(Lzw.ClearCode, c.clearCode);
    EXPECT_EQ(Lzw.EndCode, c.endCode);
    EXPECT_EQ(Lzw.FirstFreeCode, c.firstFreeCode);
    EXPECT_EQ(Lzw.StartWidth, c.startWidth);
    EXPECT_EQ(Lzw.CodeWidth, c.startWidth);
    EXPECT_EQ(Lzw.WidthLimit, 1u << c.startWidth);
    EXPECT_EQ(Lzw.CodeMask, (1u << c.startWidth) - 1);
    EXPECT_EQ(Lzw.NextCode, c.firstFreeCode);
    EXPECT_EQ(Lzw.StackTop, 0) << "the pixel stack is emptied";
  }
}

// ---- Hand-made streams ----------------------------------------------------

TEST_F(LzwLoadTest, FourColourStreamDecodesACodeJustDefined) {
  // Codes 4 (clear), 0, 1, 6, 8, 5 (end) at widths 3, 3, 3, 3, 4, 4, least
  // significant bit first:
  //   0x44 = 01 000 100: clear 4, then 0, then the low two bits of 1
  //   0x8C = 1000 110 0: the top bit of 1, then 6, then the low bits of 8
  //   0x05 = 0000 0101:  end 5
  // Code 8 arrives when NextCode is 8: it is 6's string (0 1) and its first
  // pixel again.
  const Bytes file = HandGif(7, 1, {10, 200, 30, 40}, false, 2, OneBlock({0x44, 0x8C, 0x05}));
  ASSERT_TRUE(Load(file));
  const Bytes want = {10, 200, 10, 200, 10, 200, 10};  // pixels 0 1 0 1 0 1 0
  EXPECT_EQ(Join(StoreRow(0)), Join(want));
  EXPECT_EQ(Lzw.NextCode, 9) << "entries 6, 7 and 8 made";
  EXPECT_EQ(Lzw.CodeWidth, 4) << "wider once entry 7 is made";
  EXPECT_EQ(CodeReader.BitCount, 20u) << "four codes of 3 bits and two of 4";
  EXPECT_EQ(Sink.RowsDone, 1);
}

TEST_F(LzwLoadTest, CodeWidthGrowsWithTheTable) {
  // Literal codes after one clear code: n codes make n - 1 entries from
  // FirstFreeCode on. A wrong width would garble every pixel after it.
  struct Case {
    const char* name;
    int colourBits;     // palette of 2^colourBits entries
    uint8_t minCodeSize;
    int literals;
    uint16_t wantNextCode;
    uint8_t wantWidth;
  };
  const Case cases[] = {
      {"2 colours, entry 6 made", 1, 2, 2, 7, 3},
      {"2 colours, entry 7 made", 1, 2, 3, 8, 4},
      {"256 colours, entry 510 made", 8, 8, 254, 511, 9},
      {"256 colours, entry 511 made", 8, 8, 255, 512, 10},
      {"256 colours, entry 1023 made", 8, 8, 767, 1024, 11},
      {"256 colours, table full", 8, 8, 3839, 4096, 12},
      {"256 colours, full and going on", 8, 8, 3900, 4096, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int colours = 1 << c.colourBits;
    Bytes pixels;
    for (int i = 0; i < c.literals; ++i) pixels.push_back(static_cast<uint8_t>((i * 7 + i / colours) % colours));
    const Bytes data = PackCodes(LiteralCodes(pixels, c.minCodeSize));
    // 64 columns, one row more than the pixels fill, so all of them are held.
    const uint16_t height = static_cast<uint16_t>(c.literals / 64 + 2);
    ASSERT_TRUE(Load(HandGif(64, height, DistinctGrays(colours), false, c.minCodeSize,
                             PackSubBlocks(data, {255}, true))));
    Bytes want;
    for (uint8_t p : pixels) want.push_back(static_cast<uint8_t>(255 - p));
    const Bytes have = StoreBytes(0, static_cast<uint32_t>(pixels.size()));
    const auto diff = std::mismatch(have.begin(), have.end(), want.begin());
    EXPECT_TRUE(diff.first == have.end()) << "first wrong pixel " << (diff.first - have.begin()) << ": have "
                                          << int(*diff.first) << ", want " << int(*diff.second);
    EXPECT_EQ(Lzw.NextCode, c.wantNextCode);
    EXPECT_EQ(Lzw.CodeWidth, c.wantWidth);
  }
}

TEST_F(LzwLoadTest, CodesBeyondNextCodeFromTheFirstCode) {
  // 256 colours, no clear code, codes 300, 301, 5 and end 257, all 9 bits.
  // With the decoder fresh (tables 0, PrevCode 0):
  //   300 >= NextCode 258: PrevCode 0's string and its first pixel: 0 0;
  //        entry 258 = (0, 0); PrevCode := 300
  //   301 >= NextCode 259: walk from 300, a slot never filled (prefix 0,
  //        suffix 0): 0 0, and the first pixel again: 0 0 0
  //   5: the pixel 5
  Bytes grays = DistinctGrays(256);
  grays[0] = 90;
  grays[5] = 50;
  const Bytes data = PackCodes({{300, 9}, {301, 9}, {5, 9}, {257, 9}});
  ASSERT_TRUE(Load(HandGif(6, 1, grays, false, 8, OneBlock(data))));
  EXPECT_EQ(Join(StoreRow(0)), "90 90 90 90 90 50");
  EXPECT_EQ(Lzw.NextCode, 261);
  EXPECT_EQ(Lzw.PrefixTable[259], 300) << "the entry names the code as read";
}

TEST_F(LzwLoadTest, StreamWithoutAClearCodeCarriesOnFromThePreviousPicture) {
  // Picture A, four colours: clear 4, 3, end 5 (width 3) leaves PrevCode 3.
  // Picture B, four colours, no clear code: 7, 6 at width 3, end 5 at width 4.
  //   7 >= NextCode 6: PrevCode's string and its first pixel: p p; entry 6 =
  //     (PrevCode, p); then 6: p p. So B is four times the first pixel of
  //     whatever PrevCode was: 3 after A, 0 on a fresh decoder.
  const Bytes grays = {10, 20, 30, 40};
  const Bytes a = HandGif(1, 1, grays, false, 2, OneBlock(PackCodes({{4, 3}, {3, 3}, {5, 3}})));
  const Bytes b = HandGif(4, 1, grays, false, 2, OneBlock(PackCodes({{7, 3}, {6, 3}, {5, 4}})));

  ASSERT_TRUE(Load(a));
  EXPECT_EQ(Lzw.PrevCode, 3);
  ReleasePictureStore();
  Rewrite(b);
  ASSERT_TRUE(LoadAgain());
  EXPECT_EQ(Join(StoreRow(0)), "40 40 40 40") << "after picture A";

  ASSERT_TRUE(Load(b));
  EXPECT_EQ(Join(StoreRow(0)), "10 10 10 10") << "on a fresh decoder";
}

TEST_F(LzwLoadTest, MinimumCodeSizesAtTheEdges) {
  // Size 0: clear code 1, end code 2, first width 1. With four colours the
  // codes 1 (clear), 0, 0 at width 1, 3 at width 2, 4 and 2 (end) at width 3:
  //   0 -> 0 (after the clear code, no entry)
  //   0 -> 0, entry 3 = (0, 0), NextCode 4: width 2
  //   3 -> a code at or below ColorMask: the pixel 3; entry 4 = (0, 3): width 3
  //   4 -> 0 3
  // Sizes 12 and 255 would start wider than 12 bits: nothing is decoded.
  struct Case {
    uint8_t minCodeSize;
    std::string want;
    int32_t wantRows;
  };
  const Case cases[] = {
      {0, "15 15 45 15 45", 1},
      {12, "0 0 0 0 0", 0},
      {255, "0 0 0 0 0", 0},
  };
  const Bytes data = PackCodes({{1, 1}, {0, 1}, {0, 1}, {3, 2}, {4, 3}, {2, 3}});
  for (const Case& c : cases) {
    SCOPED_TRACE("MinCodeSize " + std::to_string(c.minCodeSize));
    ASSERT_TRUE(Load(HandGif(5, 1, {15, 25, 35, 45}, false, c.minCodeSize, OneBlock(data))));
    EXPECT_EQ(Join(StoreRow(0)), c.want);
    EXPECT_EQ(Sink.RowsDone, c.wantRows);
  }
}

// ---- Sub-blocks and the end of the file ----------------------------------

TEST_F(LzwLoadTest, ZeroLengthByteInsideTheStreamIsABlockOf256) {
  // The same code bytes framed as 255, then a length byte 0 with 256 bytes,
  // then the rest; read right, they give the same picture as 255-byte blocks.
  GifPicture picture;
  picture.width = 40;
  picture.height = 40;
  picture.palette = GrayPalette(DistinctGrays(256));
  for (int i = 0; i < 1600; ++i) picture.pixels.push_back(static_cast<uint8_t>((i * 37) ^ (i >> 3)));
  const Bytes plain = Encode(picture);
  GifLayout layout;
  EncodeGif87a(picture, &layout);
  const Bytes codes = EncodeLzw(picture.pixels, 8, true, true, {}, true);
  ASSERT_GT(codes.size(), 600u);

  Bytes framed(plain.begin(), plain.begin() + static_cast<long>(layout.firstSubBlock));
  framed.push_back(255);
  framed.insert(framed.end(), codes.begin(), codes.begin() + 255);
  framed.push_back(0);  // 256 bytes follow
  framed.insert(framed.end(), codes.begin() + 255, codes.begin() + 511);
  const Bytes rest = PackSubBlocks(Bytes(codes.begin() + 511, codes.end()), {255}, true);
  framed.insert(framed.end(), rest.begin(), rest.end());
  framed.push_back(0x3B);

  ReferenceGif ref;
  std::string error;
  ASSERT_TRUE(DecodeReferenceGif(std::string(plain.begin(), plain.end()), ref, error)) << error;
  ASSERT_TRUE(Load(framed));
  const Bytes want = ref.Grays();
  EXPECT_EQ(Join(StoreBytes(0, 1600)), Join(want));
}

TEST_F(LzwLoadTest, SameStoreWhateverTheFramingAndCodeSize) {
  // A picture with real compression (long strings, table full and cleared),
  // written several ways: blocks of 255 or of odd sizes taken in turn, a
  // larger minimum code size than its 16 colours need (codes 16..255 are
  // then table codes that never come), and a table that stays full.
  GifPicture picture;
  picture.width = 97;
  picture.height = 61;
  picture.palette = GrayPalette(DistinctGrays(16));
  for (int y = 0; y < 61; ++y)
    for (int x = 0; x < 97; ++x) picture.pixels.push_back(static_cast<uint8_t>(((x / 7) ^ (y / 3) ^ (x * y % 5)) & 15));
  ReferenceGif ref;
  std::string error;
  const Bytes plain = Encode(picture);
  ASSERT_TRUE(DecodeReferenceGif(std::string(plain.begin(), plain.end()), ref, error)) << error;
  const Bytes want = ref.Grays();

  struct Variant {
    const char* name;
    std::vector<int> sizes;
    int minCodeSize;
    bool clearWhenFull;
  };
  const Variant variants[] = {
      {"blocks of 255", {255}, 0, true},
      {"odd blocks from 3", {3, 1, 2, 7, 254, 5}, 0, true},
      {"blocks of 17", {17}, 0, true},
      {"200 and 1", {200, 1}, 0, true},
      {"code size 8", {255}, 8, true},
      {"code size 11", {255}, 11, true},
      {"table kept full", {255}, 0, false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    picture.subBlockSizes = v.sizes;
    picture.minCodeSize = v.minCodeSize;
    picture.clearWhenFull = v.clearWhenFull;
    ASSERT_TRUE(Load(Encode(picture)));
    EXPECT_EQ(Join(StoreBytes(0, 97 * 61)), Join(want));
  }
}

TEST_F(LzwLoadTest, LargePictureMatchesAnIndependentDecoder) {
  // 1024 x 600 pixels: more than the decoder keeps of what it has decoded,
  // so strings made early and used late must still come out right, with the
  // table cleared when full and with it kept full; interlaced, the rows of
  // the last pass are decoded last of all.
  GifPicture picture;
  picture.width = 1024;
  picture.height = 600;
  picture.palette = GrayPalette(DistinctGrays(256));
  uint32_t noise = 7;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 1024; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int smooth = (x / 9 + y / 5) % 200;
      picture.pixels.push_back(static_cast<uint8_t>(smooth + ((noise >> 16) % 3) * ((x / 64 + y / 40) % 2)));
    }
  struct Variant {
    const char* name;
    bool interlaced, clearWhenFull;
    std::vector<uint32_t> clearBefore;
  };
  const Variant variants[] = {
      {"cleared when full", false, true, {}},
      {"kept full", false, false, {}},
      // The table fills up shortly before the decoder has kept a quarter of
      // a megabyte and is used long after.
      {"cleared once late, then kept full", false, false, {230000}},
      {"interlaced, kept full", true, false, {}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    picture.interlaced = v.interlaced;
    picture.clearWhenFull = v.clearWhenFull;
    picture.clearBeforePixels = v.clearBefore;
    const Bytes file = Encode(picture);
    ReferenceGif ref;
    std::string error;
    ASSERT_TRUE(DecodeReferenceGif(std::string(file.begin(), file.end()), ref, error)) << error;
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(View.RowsHeld, 511);
    const Bytes want = ref.Grays();
    const Bytes have = StoreBytes(0, 511 * 1024);
    uint32_t wrong = 0, first = 0;
    for (uint32_t i = 0; i < have.size(); ++i) {
      if (have[i] == want[i]) continue;
      if (wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << "first at (" << first % 1024 << ", " << first / 1024 << "): have " << int(have[first])
                         << ", want " << int(want[first]);
  }
}

TEST_F(LzwLoadTest, FileUsedUpBeforeTheEndCodeEndsDecoding) {
  // 256 colours, clear code then literal codes of 9 bits in one sub-block;
  // the file is cut right after the byte that holds the last bit of pixel k,
  // with no end code, block end or trailer. Every pixel up to k is stored,
  // and so is the code that starts in that last byte, its bits past the end
  // read as 0. Past the end the bytes give only code 0, here gray 0.
  Bytes grays = DistinctGrays(256);
  grays[0] = 0;
  Bytes pixels;
  for (int i = 0; i < 64; ++i) pixels.push_back(static_cast<uint8_t>(1 + (i * 11) % 250));
  const Bytes data = PackCodes(LiteralCodes(pixels, 8));
  const Bytes whole = HandGif(16, 4, grays, false, 8, PackSubBlocks(data, {255}, true));
  const size_t firstCodeByte = whole.size() - 1 - 1 - data.size();  // before: block end, trailer

  for (int k : {0, 1, 6, 7, 30, 62}) {
    SCOPED_TRACE("cut after pixel " + std::to_string(k));
    const size_t lastBit = 9u * static_cast<size_t>(k + 2) - 1;  // the clear code takes bits 0..8
    const size_t bitsInFile = (lastBit / 8 + 1) * 8;
    const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(firstCodeByte + bitsInFile / 8));
    ASSERT_TRUE(Load(cut));
    Bytes want(64, 0);
    for (int i = 0; i <= k; ++i) want[static_cast<size_t>(i)] = grays[pixels[static_cast<size_t>(i)]];
    const size_t nextStart = lastBit + 1, bitsLeft = bitsInFile - nextStart;
    if (bitsLeft > 0) {
      const uint8_t partial = static_cast<uint8_t>(pixels[static_cast<size_t>(k + 1)] & ((1u << bitsLeft) - 1));
      want[static_cast<size_t>(k + 1)] = grays[partial];
    }
    EXPECT_EQ(Join(StoreBytes(0, 64)), Join(want));
    EXPECT_LE(Reader.BytesPastEnd, 7u) << "decoding stops soon after the file is used up";
  }
}

TEST_F(LzwLoadTest, HugePictureWithAShortStreamEnds) {
  // 65535 x 65535 pixels and three code bytes: decoding ends with the file
  // instead of running through four billion pixels.
  ASSERT_TRUE(Load(HandGif(65535, 65535, {10, 20, 30, 40}, false, 2, OneBlock({0x00, 0x00, 0x00}))));
  EXPECT_LE(Reader.BytesPastEnd, 7u);
  EXPECT_EQ(Sink.RowsDone, 0);
}

TEST_F(LzwLoadTest, ChainThatLoopsEndsAfter4096Steps) {
  // 256 colours, no clear code, 9-bit codes. A code beyond NextCode becomes
  // PrevCode and so the prefix of the next entry, which can name a slot made
  // only later:
  //   300 (beyond 258): pixels 0 0; entry 258; PrevCode 300
  //   7: entry 259 = (300, 7)
  //   39 literals: entries 260..298
  //   259: walks 259, 300 (a slot not yet made: prefix 0); entry 299
  //   9: entry 300 = (259, 9), and now 300 -> 259 -> 300 is a loop
  //   300: the walk runs round the loop until it is cut at 4096 steps
  Bytes grays = DistinctGrays(256);
  std::vector<GifCode> codes = {{300, 9}, {7, 9}};
  for (int i = 0; i < 39; ++i) codes.push_back({static_cast<uint16_t>(20 + i), 9});
  codes.insert(codes.end(), {{259, 9}, {9, 9}, {300, 9}, {257, 9}});
  const Bytes data = PackCodes(codes);
  ASSERT_TRUE(Load(HandGif(100, 43, grays, false, 8, PackSubBlocks(data, {255}, true))));
  // 2 + 1 + 39 + 3 + 1 pixels before the looping code, then 1 + 4096.
  const int32_t decoded = Sink.y * 100 + Sink.x;
  EXPECT_EQ(decoded, 46 + 4097);
  EXPECT_EQ(Lzw.PrefixTable[300], 259);
  EXPECT_EQ(Lzw.PrefixTable[259], 300);
}

// ---- Rows: interlacing, the store's end, the preview ---------------------

TEST_F(LzwLoadTest, InterlacedPicturesStoreEveryRowAtItsPlace) {
  // Row r is all gray 200 - 10 r, so a row stored at the wrong place shows;
  // rows below the picture keep the 0 of fresh pages. Heights 1 to 4 have
  // passes that start below the picture's end.
  for (uint16_t height : {1, 2, 3, 4, 5, 9, 10, 17}) {
    SCOPED_TRACE("height " + std::to_string(height));
    GifPicture picture;
    picture.width = 3;
    picture.height = height;
    picture.interlaced = true;
    Bytes grays;
    for (int r = 0; r < height; ++r) grays.push_back(static_cast<uint8_t>(200 - 10 * r));
    grays.resize(32, 1);
    picture.palette = GrayPalette(grays);
    for (int r = 0; r < height; ++r) picture.pixels.insert(picture.pixels.end(), 3, static_cast<uint8_t>(r));
    ASSERT_TRUE(Load(Encode(picture)));
    ASSERT_GT(View.RowsHeld, height + 4);
    for (int r = 0; r < height + 5; ++r) {
      const uint8_t g = r < height ? grays[static_cast<size_t>(r)] : 0;
      EXPECT_EQ(Join(StoreRow(r)), Join({g, g, g})) << "row " << r;
    }
    EXPECT_TRUE(Sink.StopLoading) << "all four passes done";
    EXPECT_EQ(Sink.RowsDone, height);
  }
}

TEST_F(LzwLoadTest, PictureTallerThanTheStoreKeepsItsFirstRows) {
  // A budget that leaves room for ten pages (2560 bytes) after the file
  // buffer: 100 columns, so RowsHeld = 2560 div 100 - 1 = 24. Interlaced,
  // the rows below 24 of every pass are still stored.
  const uint32_t memory = SaveBufferSize + FileBufferSize + MemoryReserve + 10 * PageSize;
  for (bool interlaced : {false, true}) {
    SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
    GifPicture picture;
    picture.width = 100;
    picture.height = 40;
    picture.interlaced = interlaced;
    picture.palette = GrayPalette(DistinctGrays(64));
    for (int r = 0; r < 40; ++r)
      for (int x = 0; x < 100; ++x) picture.pixels.push_back(static_cast<uint8_t>((r + x / 10) % 64));
    ASSERT_TRUE(Load(Encode(picture), {}, memory));
    ASSERT_EQ(View.RowsHeld, 24);
    for (int r = 0; r < 24; ++r) {
      Bytes want;
      for (int x = 0; x < 100; ++x) want.push_back(static_cast<uint8_t>(255 - (r + x / 10) % 64));
      EXPECT_EQ(Join(StoreRow(r)), Join(want)) << "row " << r;
    }
    EXPECT_EQ(Join(StoreRow(24)), Join(Bytes(100, 0))) << "the row after the last held row is not written";
    EXPECT_TRUE(Sink.StopLoading);
  }
}

TEST_F(LzwLoadTest, PreviewLightsGraysFrom128) {
  // Row 1 (inside the preview's frame, which runs along row 0 and column 0)
  // holds the grays below; only those of 128 and more are drawn.
  const Bytes row1 = {0, 127, 128, 255, 129, 1, 200, 64};
  GifPicture picture;
  picture.width = 8;
  picture.height = 3;
  picture.palette = GrayPalette(row1);
  picture.pixels = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(Load(Encode(picture)));
  const int left = LoadingScreen.PreviewLeft;
  EXPECT_EQ(left, (719 - 8) / 2);
  for (int x = 1; x < 8; ++x) {
    const bool want = row1[static_cast<size_t>(x)] >= 128;
    EXPECT_EQ(PixelLit(0, left + x, 1), want) << "gray " << int(row1[static_cast<size_t>(x)]);
    EXPECT_FALSE(PixelLit(0, left + x, 2)) << "row 2 is dark";
    EXPECT_EQ(PixelLit(1, left + x, 1), false) << "page 1 is not drawn on";
  }
}

TEST_F(LzwLoadTest, EscStopsStoringAndThePreview) {
  // ESC waits before decoding starts, so it is read at the end of row 0:
  // one bell, row 0 kept, nothing stored or drawn below it.
  GifPicture picture;
  picture.width = 16;
  picture.height = 10;
  picture.palette = GrayPalette({250, 240});
  for (int i = 0; i < 160; ++i) picture.pixels.push_back(static_cast<uint8_t>(i & 1));
  ASSERT_TRUE(Load(Encode(picture), {27}));
  EXPECT_EQ(Beeps(Headless.transcript), 1);
  EXPECT_TRUE(Sink.StopLoading);
  EXPECT_EQ(Join(StoreRow(0)), Join({250, 240, 250, 240, 250, 240, 250, 240, 250, 240, 250, 240, 250, 240, 250, 240}));
  for (int r = 1; r < 10; ++r) EXPECT_EQ(Join(StoreRow(r)), Join(Bytes(16, 0))) << "row " << r;
  // Row 0 of the preview lies under the frame's top side; the rows below
  // stay dark inside the frame.
  const int left = LoadingScreen.PreviewLeft;
  int lit = 0;
  for (int r = 1; r < 10; ++r)
    for (int x = 1; x < 16; ++x) lit += PixelLit(0, left + x, r) ? 1 : 0;
  EXPECT_EQ(lit, 0) << "preview dots below row 0";
}

TEST_F(LzwLoadTest, OtherKeysAreDroppedWhileLoading) {
  GifPicture picture;
  picture.width = 4;
  picture.height = 3;
  picture.palette = GrayPalette({99, 98});
  picture.pixels.assign(12, 1);
  ASSERT_TRUE(Load(Encode(picture), {'q', 0, 72}));
  EXPECT_EQ(Beeps(Headless.transcript), 0);
  EXPECT_TRUE(Keyboard.queue.empty()) << "one key read at each of the three row ends";
  for (int r = 0; r < 3; ++r) EXPECT_EQ(Join(StoreRow(r)), "98 98 98 98") << "row " << r;
}

// ---- Files from elsewhere --------------------------------------------------

TEST_F(LzwLoadTest, CorpusPicturesMatchAnIndependentDecoder) {
  for (const char* name : {"treescap.gif", "treescap-interlaced.gif", "porsche.gif", "hopper_resized.gif",
                           "text_mono.gif", "wedge.gif", "solid2.gif"}) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadFileBytes(std::string(DUOSCOPE_FIXTURES_DIR) + "/corpus/" + name);
    ASSERT_FALSE(bytes.empty());
    ReferenceGif ref;
    std::string error;
    ASSERT_TRUE(DecodeReferenceGif(bytes, ref, error)) << error;
    ASSERT_TRUE(ref.localPalette.empty()) << "the reference grays come from the global table";
    ASSERT_TRUE(Load(Bytes(bytes.begin(), bytes.end())));
    const int32_t rows = std::min(View.RowsHeld, View.PicHeight);
    ASSERT_GT(rows, 0);
    const Bytes want = ref.Grays();
    const uint32_t count = static_cast<uint32_t>(rows * View.PicWidth);
    const Bytes have = StoreBytes(0, count);
    uint32_t wrong = 0, first = count;
    for (uint32_t i = 0; i < count; ++i) {
      if (have[i] == want[i]) continue;
      ++wrong;
      first = std::min(first, i);
    }
    EXPECT_EQ(wrong, 0u) << "first at (" << first % View.PicWidth << ", " << first / View.PicWidth << "): have "
                         << int(have[first]) << ", want " << int(want[first]);
  }
}

TEST_F(LzwLoadTest, MalformedStreamsEndWithoutOverrun) {
  struct Case {
    const char* name;
    Bytes file;
  };
  auto corpus = [](const char* name) {
    const std::string bytes = ReadFileBytes(std::string(DUOSCOPE_FIXTURES_DIR) + "/corpus/" + name);
    return Bytes(bytes.begin(), bytes.end());
  };
  const Bytes grays = {10, 20, 30, 40};
  auto WithoutTrailer = [](Bytes file) {
    file.pop_back();
    return file;
  };
  const Case cases[] = {
      // A code stream built so that a 1026-pixel stack would overflow.
      {"lzwof.gif", corpus("lzwof.gif")},
      {"lzwoob.gif: code size 12", corpus("lzwoob.gif")},
      {"issue-96: code size 0, height 0", corpus("issue-96-small-codesize.gif")},
      // A first sub-block of 1 or 2 bytes: length bytes are taken as data.
      {"first block of 1 byte", HandGif(7, 3, grays, false, 2, {1, 0x44, 2, 0x8C, 0x05, 0})},
      {"first block of 2 bytes", HandGif(7, 3, grays, false, 2, {2, 0x44, 0x8C, 1, 0x05, 0})},
      {"file ends after the code size", WithoutTrailer(HandGif(7, 3, grays, false, 2, {}))},
      {"only zero codes", HandGif(300, 300, grays, false, 2, OneBlock(Bytes(200, 0)))},
      // Chains through every slot: codes counting up past NextCode, no clear.
      {"codes beyond the table", HandGif(200, 200, grays, true, 2, OneBlock(Bytes(250, 0xFF)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Load(c.file));
    EXPECT_EQ(LoadFault(), "");
    if (Reader.MinCodeSize <= 11) {
      EXPECT_LE(Lzw.NextCode, 4096);
    }
  }
}

// ---- The whole program ------------------------------------------------------

class LzwScriptTest : public ::testing::Test {
 protected:
  TempFolder folder_, out_;
};

TEST_F(LzwScriptTest, EscWhileLoadingKeepsTheRowsOfThePassesBeforeIt) {
  // An interlaced picture of 10 rows, row r all gray 250 - r. "~N ESC" is
  // typed at the row end N + 1, so the store then holds the first N + 1 rows
  // of the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9 and no others.
  GifPicture picture;
  picture.width = 5;
  picture.height = 10;
  picture.interlaced = true;
  Bytes grays;
  for (int r = 0; r < 10; ++r) grays.push_back(static_cast<uint8_t>(250 - r));
  grays.resize(16, 1);
  picture.palette = GrayPalette(grays);
  for (int r = 0; r < 10; ++r) picture.pixels.insert(picture.pixels.end(), 5, static_cast<uint8_t>(r));
  const Bytes file = EncodeGif87a(picture);
  folder_.Write("inter.gif", std::string(file.begin(), file.end()));
  const std::vector<int32_t> order = PassOrder(10);
  ASSERT_EQ(order, (std::vector<int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));

  for (int n = 0; n < 10; ++n) {
    SCOPED_TRACE("~" + std::to_string(n) + " ESC");
    const ScriptRun run = RunScript("DOWN ENTER ~" + std::to_string(n) + " ESC", folder_.path, out_.path);
    ASSERT_TRUE(run.result.endOfScript) << run.result.transcript;
    EXPECT_EQ(run.Beeps(), 1);
    const int left = LoadingScreen.PreviewLeft;
    for (int r = 0; r < 10; ++r) {
      const bool kept = std::find(order.begin(), order.begin() + n + 1, r) != order.begin() + n + 1;
      const uint8_t g = kept ? grays[static_cast<size_t>(r)] : 0;
      EXPECT_EQ(Join(StoreRow(r)), Join({g, g, g, g, g})) << "row " << r;
      if (r > 0) {
        EXPECT_EQ(PixelLit(0, left + 2, r), kept) << "preview row " << r;
      }
    }
  }
}

TEST_F(LzwScriptTest, EscAfterTheLastRowStillRings) {
  // Non-interlaced, 6 rows: "~5 ESC" is read at the end of the last row.
  GifPicture picture;
  picture.width = 4;
  picture.height = 6;
  picture.palette = GrayPalette({200, 100});
  picture.pixels.assign(24, 0);
  const Bytes file = EncodeGif87a(picture);
  folder_.Write("plain.gif", std::string(file.begin(), file.end()));
  const ScriptRun run = RunScript("DOWN ENTER ~5 ESC", folder_.path, out_.path);
  ASSERT_TRUE(run.result.endOfScript) << run.result.transcript;
  EXPECT_EQ(run.Beeps(), 1);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(Join(StoreRow(r)), "200 200 200 200") << "row " << r;
}

}  // namespace
