// Tests of the readers of PNG, JPEG, WebP and BMP files (--all-formats):
// every kind of file is stored as an independent decode gives it (the
// libraries' high-level calls; for BMP the writer's own recipe), gray =
// (r + g + b) div 3; pictures too large for the store are reduced to fit;
// files cut short at many places, files that cannot be decoded and
// absurd sizes all end in the system's defined answers; ESC, the preview
// and the facts behave as for a GIF. Fixtures are made here with the
// project's writer (formatwriter/), small except where size is the point.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "format_models.h"
#include "format_test_support.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "picture_diff.h"
#include "picture_writer.h"
#include "platform/dos_files.h"
#include "platform/graphics_surface.h"
#include "platform/memory_pool.h"
#include "platform/text_console.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

// ColorCount a file of this kind must give: a palette's size, else 256.
uint16_t WantedColours(const std::string& name) {
  auto depth = [&](const std::string& prefix) { return name.rfind(prefix, 0) == 0; };
  if (depth("png-palette-")) return static_cast<uint16_t>(std::max(2, 1 << std::stoi(name.substr(12))));
  for (const char* bits : {"bmp-1.", "bmp-4", "bmp-8", "bmp-rle8", "bmp-rle4"}) {
    if (!depth(bits)) continue;
    const int b = std::string(bits) == "bmp-rle8" ? 8 : std::string(bits) == "bmp-rle4" ? 4 : std::stoi(name.substr(4));
    return static_cast<uint16_t>(1 << b);
  }
  return 256;
}

TEST(PictureFormatsTest, DetectsFormatsByTheirFirstBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    PictureFormat want;
  };
  std::string bmp = "BM" + std::string(12, '\0') + std::string("\x28\0\0\0", 4);
  std::string bmpOddHeader = bmp;
  bmpOddHeader[14] = 41;
  const Case cases[] = {
      {"PNG", "\x89PNG\r\n\x1A\n....", PictureFormat::Png},
      {"PNG cut in its signature", "\x89PNG\r\n", PictureFormat::Unknown},
      {"JPEG", "\xFF\xD8\xFF\xE0", PictureFormat::Jpeg},
      {"two JPEG bytes", "\xFF\xD8", PictureFormat::Unknown},
      {"WebP", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureFormat::WebP},
      {"RIFF of another kind", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), PictureFormat::Unknown},
      {"BMP with a 40-byte header", bmp, PictureFormat::Bmp},
      {"BM and a header size no BMP has", bmpOddHeader, PictureFormat::Unknown},
      {"text beginning with BM", "BMW cars are fast and loud", PictureFormat::Unknown},
      {"GIF87a", "GIF87a", PictureFormat::Unknown},
      {"empty", "", PictureFormat::Unknown},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(DetectPictureFormat(bytes, uint32_t(c.bytes.size())), c.want) << c.name;
  }
}

// The factor is the smallest that leaves every row held, by the store's own
// sizing of the picture's rows and one more.
TEST(PictureFormatsTest, ReduceFactorIsTheSmallestThatHoldsThePictureWhole) {
  struct Case {
    uint32_t width, height, pages, want;
  };
  const Case cases[] = {
      {640, 480, 2048, 1},    // 1203 pages
      {1024, 768, 2048, 2},   // 3076 pages at 1; 512 x 384 at 2
      {1920, 1080, 2048, 2},  // 960 x 540: 2029 pages
      {4000, 3000, 2048, 5},  // 800 x 600: 1879 pages; 1000 x 750 needs 2934
      {65535, 1, 2048, 1},    // one row of 65535 and the row after it
      {100, 100, 0, 0},       // no page at all: nothing fits
      {100, 100, 1, 7},       // 15 x 15 and a row: 240 bytes, one page
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReduceFactorToFit(c.width, c.height, c.pages), c.want) << c.width << "x" << c.height << " in " << c.pages;
  }
  EXPECT_TRUE(HeldWhole(799, 599, 1873));
  EXPECT_FALSE(HeldWhole(800, 600, 1878)) << "1879 pages wanted";
  EXPECT_EQ(PagesObtainable(535231), 2048u);
  EXPECT_EQ(PagesObtainable(6256), 1u) << "6256 - 256 = 6000 is the reserve: one page";
  EXPECT_EQ(PagesObtainable(6000), 0u);
}

TEST_F(FormatReaderTest, EveryKindIsStoredAsAnIndependentDecodeGivesIt) {
  // 61 x 43: odd sizes, so part blocks and part interlace passes show.
  for (const SampleFile& file : EveryKindOfFile(MakeSourcePicture(61, 43, 3))) {
    SCOPED_TRACE(file.name);
    GrayPicture want;
    if (!file.grays.empty()) {
      want = {61, 43, file.grays};
    } else {
      std::string error;
      ASSERT_TRUE(ModelPicture(file.bytes, want, error)) << error;
    }
    ASSERT_EQ(Load(file.bytes, "PIC" + Ending(file.name).substr(0, 4)), "");
    EXPECT_TRUE(SameGrays(Held(), want, file.name));
    EXPECT_EQ(View.ColorCount, WantedColours(file.name));
    EXPECT_EQ(OtherPicture.Factor, 1u);
    ExpectNothingLeft(file.name);
  }
}

TEST_F(FormatReaderTest, FactsGiveTheFormatAndTheSize) {
  struct Case {
    std::string bytes;
    const char* size;
    const char* format;
  };
  const SourcePicture small = MakeSourcePicture(30, 20, 4);
  PngKind palette{3, 4, true, false};
  WebpKind animated{true, false, true};
  const Case cases[] = {
      {EncodePng(small, palette), " 30x20  16 colors", " PNG interlaced"},
      {EncodeJpeg(small, JpegKind{true, true, false, 85, 0}), " 30x20  256 colors", " JPEG progressive gray"},
      {EncodeWebp(small, animated), " 30x20  256 colors", " WebP lossless animated, first frame"},
      {EncodeBmp(small, BmpKind{4, 2, false, false, false}).bytes, " 30x20  16 colors", " BMP RLE4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(Load(c.bytes), "");
    EXPECT_EQ(Trimmed(RowText(7)), Shell.FileName);
    EXPECT_EQ(Trimmed(RowText(8)), c.size);
    EXPECT_EQ(Trimmed(RowText(9)), c.format);
    EXPECT_EQ(Trimmed(RowText(10)), std::string(14, ' ') + std::to_string(DefaultPoolBudget - FileBufferSize) +
                                         " bytes free");
  }
}

// A photograph too large for the store is reduced while it is decoded: a
// JPEG by libjpeg's own scaling, the others by block means.
TEST_F(FormatReaderTest, LargePicturesAreReducedToFit) {
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t factor;
    uint32_t jpegDenominator;  // 0: a block mean of the whole decode
  };
  const SourcePicture big = MakeSourcePicture(1400, 900, 5);
  const SourcePicture photo = MakeSourcePicture(2400, 1800, 6);
  const Case cases[] = {
      {"PNG", EncodePng(big, PngKind{}), 2, 0},
      {"PNG interlaced", EncodePng(big, PngKind{2, 8, true, false}), 2, 0},
      {"JPEG", EncodeJpeg(photo, JpegKind{}), 4, 4},
      {"JPEG progressive", EncodeJpeg(photo, JpegKind{true, false, false, 85, 0}), 4, 4},
      {"WebP", EncodeWebp(big, WebpKind{}), 2, 0},
      {"BMP", EncodeBmp(big, BmpKind{}).bytes, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrayPicture full, want;
    std::string error;
    if (c.jpegDenominator != 0) {
      ASSERT_TRUE(ModelJpeg(c.bytes, c.jpegDenominator, want, error)) << error;
    } else if (std::string(c.name) == "BMP") {
      want = BlockMeans({1400, 900, EncodeBmp(big, BmpKind{}).grays}, c.factor);
    } else {
      ASSERT_TRUE(ModelPicture(c.bytes, full, error)) << error;
      want = BlockMeans(full, c.factor);
    }
    ASSERT_EQ(Load(c.bytes), "");
    EXPECT_EQ(OtherPicture.Factor, c.factor);
    EXPECT_GE(View.RowsHeld, View.PicHeight) << "every row held";
    EXPECT_TRUE(SameGrays(Held(), want, std::string("reduced ") + c.name));
    EXPECT_NE(RowText(9).find(", reduced 1/" + std::to_string(c.factor) + " to fit"), std::string::npos)
        << RowText(9);
    ExpectNothingLeft(c.name);
  }
}

// With too little memory even for 1/8, libjpeg's 1/8 is averaged further.
TEST_F(FormatReaderTest, JpegPastOneEighthIsAveragedAfterItsOwnScaling) {
  const std::string bytes = EncodeJpeg(MakeSourcePicture(800, 800, 7), JpegKind{});
  budget_ = FileBufferSize + MemoryReserve + 20 * PageSize;  // 20 pages: 100 x 100 does not fit, 50 x 50 does
  ASSERT_EQ(Load(bytes), "");
  GrayPicture eighth;
  std::string error;
  ASSERT_TRUE(ModelJpeg(bytes, 8, eighth, error)) << error;
  EXPECT_EQ(OtherPicture.Factor, 16u);
  EXPECT_TRUE(SameGrays(Held(), BlockMeans(eighth, 2), "jpeg 1/16"));
}

// Cut short anywhere, every kind of file ends in a defined answer: the rows
// decoded so far (those a sequential kind shows are the picture's own, the
// rest black), or the stop for a file cut inside its header.
TEST_F(FormatReaderTest, FilesCutShortShowWhatWasDecoded) {
  for (const SampleFile& file : EveryKindOfFile(MakeSourcePicture(40, 30, 8))) {
    GrayPicture whole;
    std::string error;
    if (!file.grays.empty()) {
      whole = {40, 30, file.grays};
    } else {
      ASSERT_TRUE(ModelPicture(file.bytes, whole, error)) << file.name << ": " << error;
    }
    // Rows are the picture's, black, or (the row the file ends in) the
    // picture's up to a column and black after it, where the format has
    // whole rows one after another.
    const bool exactRows = (file.name.rfind("png-", 0) == 0 && file.name.find("interlaced") == std::string::npos) ||
                           (file.name.rfind("bmp-", 0) == 0 && file.name.find("rle") == std::string::npos);
    const size_t size = file.bytes.size();
    std::vector<size_t> cuts = {1, 2, 7, 13, 20, 30, 60};
    for (int i = 1; i < 24; ++i) cuts.push_back(size * size_t(i) / 24);
    for (size_t cut : cuts) {
      if (cut >= size) continue;
      const std::string label = file.name + " cut at " + std::to_string(cut);
      SCOPED_TRACE(label);
      const std::string message = Load(file.bytes.substr(0, cut), "PIC" + Ending(file.name).substr(0, 4));
      if (!message.empty()) {
        EXPECT_EQ(message, Shell.FileName + ": not a GIF87a file.");
        EXPECT_TRUE(PictureReadersIdle());
        continue;
      }
      ExpectNothingLeft(label);
      if (!exactRows || View.PicWidth != 40) continue;
      const GrayPicture held = Held();
      for (uint32_t y = 0; y < held.height; ++y) {
        const auto row = held.grays.begin() + long(y * 40);
        const auto own = std::mismatch(row, row + 40, whole.grays.begin() + long(y * 40)).first;
        ASSERT_TRUE(std::all_of(own, row + 40, [](uint8_t g) { return g == 0; }))
            << "row " << y << " is the picture's only up to column " << (own - row) << ", and not black after it";
      }
    }
  }
}

TEST_F(FormatReaderTest, FilesThatCannotBeDecodedGetTheSystemsStopAndANote) {
  const SourcePicture small = MakeSourcePicture(20, 10, 9);
  std::string badCrc = EncodePng(small, PngKind{});
  badCrc[29] = static_cast<char>(badCrc[29] ^ 1);  // the IHDR chunk's CRC
  std::string jpegGarbage = "\xFF\xD8\xFF\xE0" + std::string(40, '\x55');
  std::string webpNoStartCode = EncodeWebp(small, WebpKind{});
  webpNoStartCode[23] = '\x77';  // the key frame's start code 9D 01 2A
  std::string bmpJpeg = EncodeBmp(small, BmpKind{}).bytes;
  bmpJpeg[30] = 4;  // compression: a JPEG inside
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  const Case cases[] = {
      {"PNG with a broken header checksum", badCrc, "PNG"},
      {"PNG signature alone", "\x89PNG\r\n\x1A\n", "PNG"},
      {"JPEG of no markers", jpegGarbage, "JPEG"},
      {"WebP without its frame's start code", webpNoStartCode, "WebP"},
      {"BMP holding a JPEG", bmpJpeg, "BMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes), Dos("PIC.PNG") + ": not a GIF87a file.");
    EXPECT_EQ(Trimmed(RowText(4)), Dos("PIC.PNG") + ": not a GIF87a file.");
    DecodeFailureNote note;
    ASSERT_TRUE(LastDecodeFailure(note));
    EXPECT_EQ(note.format, c.format);
    EXPECT_FALSE(note.reason.empty());
    EXPECT_TRUE(PictureReadersIdle());
  }
  // Without the option a PNG is answered as every file that is not GIF87a.
  allFormats_ = false;
  EXPECT_EQ(Load(EncodePng(small, PngKind{})), Dos("PIC.PNG") + ": not a GIF87a file.");
  DecodeFailureNote note;
  EXPECT_FALSE(LastDecodeFailure(note)) << "have a note without the option";
}

// Sizes past the limits are refused before anything is allocated for them.
TEST_F(FormatReaderTest, AbsurdSizesGetTheMemoryMessage) {
  const SourcePicture small = MakeSourcePicture(16, 16, 10);
  auto big32 = [](std::string bytes, size_t at, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (bigEndian ? 24 - 8 * i : 8 * i));
    return bytes;
  };
  const std::string png = EncodePng(small, PngKind{});
  const std::string bmp = EncodeBmp(small, BmpKind{}).bytes;
  std::string jpeg = EncodeJpeg(small, JpegKind{});
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpeg[sof + 5] = jpeg[sof + 7] = char(20000 >> 8);  // 20000 x 20000: 4 x 10^8 pixels
  jpeg[sof + 6] = jpeg[sof + 8] = char(20000 & 255);
  // 16000 x 16000 is below 2^28 pixels, but a progressive file's
  // coefficients would take 768 MB: libjpeg's own memory limit refuses it.
  std::string progressive = EncodeJpeg(small, JpegKind{true, false, false, 85, 0});
  const size_t sof2 = progressive.find("\xFF\xC2");
  ASSERT_NE(sof2, std::string::npos);
  progressive[sof2 + 5] = progressive[sof2 + 7] = char(16000 >> 8);
  progressive[sof2 + 6] = progressive[sof2 + 8] = char(16000 & 255);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"PNG 70000 wide", big32(png, 16, 70000, true)},
      {"PNG 20000 x 20000", big32(big32(png, 16, 20000, true), 20, 20000, true)},
      {"JPEG 20000 x 20000", jpeg},
      {"progressive JPEG 16000 x 16000", progressive},
      {"BMP -70000 high", big32(bmp, 22, uint32_t(-70000), false)},
      {"BMP 30000 x 10000", big32(big32(bmp, 18, 30000, false), 22, 10000, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.bytes), "There REALLY isn't enough memory... sorry.") << lastNote_;
    EXPECT_TRUE(PictureReadersIdle());
  }
}

// The preview on page 0 is the light pixels of the store, also for the
// kinds whose rows come again in later passes (each shown afresh): the
// frame's left and top sides aside.
TEST_F(FormatReaderTest, PreviewShowsTheLightPixelsOfTheLastPass) {
  const SourcePicture small = MakeSourcePicture(90, 60, 11);
  const std::string cases[] = {EncodeJpeg(small, JpegKind{true, false, false, 85, 0}),
                               EncodePng(small, PngKind{2, 8, true, false})};
  for (const std::string& bytes : cases) {
    ASSERT_EQ(Load(bytes), "") << lastNote_;
    if (bytes[0] == '\xFF') {
      EXPECT_GT(GrayRows.Pass, 0u) << "the progressive file came in more than one pass";
    }
    const int left = (719 - View.PicWidth) / 2;
    int wrong = 0;
    for (int y = 1; y < View.PicHeight; ++y)
      for (int x = 1; x < View.PicWidth; ++x)
        if (PixelLit(0, left + x, y) != (ReadGray(uint32_t(y * View.PicWidth + x)) >= 128)) ++wrong;
    EXPECT_EQ(wrong, 0) << "preview dots that are not the store's light pixels";
  }
}

// The progress bar follows the bytes read: a mark after each row where the
// bytes read so far put it. A top-down BMP reads its rows one after another,
// 120 bytes each after 54 of headers.
TEST_F(FormatReaderTest, ProgressBarFollowsTheBytesRead) {
  const BmpFile bmp = EncodeBmp(MakeSourcePicture(40, 25, 13), BmpKind{24, 0, true, false, false});
  ASSERT_EQ(bmp.bytes.size(), 54u + 25 * 120);
  ASSERT_EQ(Load(bmp.bytes), "");
  std::vector<int> want, have;
  for (int y = 0; y < 25; ++y) {
    const int x = (54 + (y + 1) * 120) * 400 / 3054 + 260;
    if (x > 260 && x < 660) want.push_back(x);
  }
  const int inside = View.StatusTop + 5;  // between the bar's top and bottom sides
  for (int x = 261; x < 660; ++x)
    if (PixelLit(0, x, inside)) have.push_back(x);
  EXPECT_EQ(have, want);
}

// ---- The whole program ----------------------------------------------------------

// ESC while a bottom-up BMP loads keeps its top rows: rows are read top
// first whichever way the file stores them.
TEST(FormatReaderRunTest, EscWhileLoadingKeepsTheTopRows) {
  TempFolder folder, out;
  const BmpFile bmp = EncodeBmp(MakeSourcePicture(50, 40, 12), BmpKind{});
  folder.Write("pic.bmp", bmp.bytes);
  ScriptRunOptions options;
  options.allFormats = true;
  const ScriptRun run = RunScript("END ENTER ~5 ESC @store s", folder.path, out.path, options);
  ASSERT_TRUE(run.result.endOfScript) << run.result.transcript;
  EXPECT_EQ(run.result.transcript, "beep\nsnap s\nend of script\n");
  int own = 0;
  for (int y = 0; y < 40; ++y) {
    bool same = true, black = true;
    for (int x = 0; x < 50; ++x) {
      const uint8_t g = ReadGray(uint32_t(y * 50 + x));
      same = same && g == bmp.grays[size_t(y) * 50 + x];
      black = black && g == 0;
    }
    ASSERT_TRUE(same || black) << "row " << y;
    if (same) {
      ASSERT_EQ(own, y) << "the rows stored are the top ones";
      ++own;
    }
  }
  EXPECT_GT(own, 0);
  EXPECT_LT(own, 40) << "ESC stopped the loading";
}

// The picker lists the pictures of the other formats by their host names,
// without opening them, only while the option is on.
TEST(FormatReaderRunTest, PickerListsTheOtherFormatsWithTheOption) {
  TempFolder folder, out;
  for (const char* name : {"a.gif", "b.png", "c.JPG", "d.jpeg", "e.Jpe", "f.webp", "g.BMP", "h.txt", "i.tif",
                           "jpeg", "k.png.txt"})
    folder.Write(name, "not opened");
  folder.MakeFolder("l.png");
  auto listing = [&](bool allFormats) {
    ScriptRunOptions options;
    options.allFormats = allFormats;
    const ScriptRun run = RunScript("@snap pick ESC", folder.path, out.path, options);
    TextSnapshot snap;
    std::string error;
    EXPECT_TRUE(ParseTextSnapshot(run.Read("pick.txt"), snap, error)) << error;
    std::vector<std::string> names;
    for (int row = 5; row < 17; ++row) {
      const std::string cell = Trimmed(snap.rows[size_t(row)].substr(15, 13));  // after 12 spaces and a 3-byte border
      if (!cell.empty()) names.push_back(cell);
    }
    return names;
  };
  EXPECT_EQ(listing(false), (std::vector<std::string>{"..", "L.PNG", "a.gif"}));
  EXPECT_EQ(listing(true), (std::vector<std::string>{"..", "L.PNG", "a.gif", "b.png", "c.jpg", "d~1.jpe", "e.jpe",
                                                     "f~1.web", "g.bmp"}));
}

}  // namespace
