// Tests of the GIF87a reader: the signature and open failures, the facts on
// the text screen, palette grays and colour counts, the 32 KB byte source
// with its zero fill past the end, extension blocks skipped, local colour
// tables and files without a global one. Small GIFs are built here from a
// commented recipe and read from the memory drive; a few runs go through the
// whole program headless, on host files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "loading/gif_reader.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_store.h"
#include "memory_drive_files.h"
#include "platform/dos_files.h"
#include "screens/headless/headless_screen.h"
#include "platform/memory_pool.h"
#include "platform/text_console.h"
#include "render/tone_curve.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string RowText(int row) {
  return std::string(reinterpret_cast<const char*>(Console.chars[row - 1]), TextColumns);
}

std::string Padded(const std::string& text) {
  std::string row = text;
  row.resize(TextColumns, ' ');
  return row;
}

// A 2 x 2 picture of two colours, byte by byte. The code stream holds the
// codes clear 4, 0, 1, 1, 0, end 5 at widths 3, 3, 3, 3, 4, 4 (the width
// grows once entry 7 is made), least significant bit first.
const Bytes TwoByTwo = {
    'G', 'I', 'F', '8', '7', 'a',  // signature
    2, 0, 2, 0,                    // screen width 2, height 2
    0x80,                          // global table of 2 entries (bits per pixel 1)
    0, 0,                          // background, reserved
    255, 255, 254,                 // entry 0: gray (255 + 255 + 254) div 3 = 254
    0, 0, 2,                       // entry 1: gray 2 div 3 = 0
    0x2C,                          // image separator
    0, 0, 0, 0,                    // left 0, top 0
    2, 0, 2, 0,                    // width 2, height 2
    0x00,                          // no local table, not interlaced
    2,                             // minimum code size 2
    3, 0x44, 0x02, 0x05,           // one sub-block of three code bytes
    0,                             // end of the sub-blocks
    0x3B,                          // trailer
};

// A GIF made from a recipe: header, screen descriptor, colour tables, raw
// extension bytes, image descriptor and a code stream of literal codes only
// (every pixel its own code, the width growing as the decoder's table
// fills), cut into sub-blocks of the given size.
struct Recipe {
  uint16_t width = 1, height = 1;
  uint8_t screenFlags = 0x81;  // global table, 4 colours
  std::vector<std::vector<uint8_t>> global;
  Bytes extensions;            // raw bytes between the table and the separator
  uint8_t imageFlags = 0;
  std::vector<std::vector<uint8_t>> local;
  uint8_t minCodeSize = 2;
  Bytes pixels;
  int subBlockSize = 255;
};

Bytes LiteralCodeStream(const Recipe& r) {
  const int clear = 1 << r.minCodeSize;
  int width = r.minCodeSize + 1, nextCode = clear + 2;
  Bytes out;
  uint32_t bits = 0;
  int bitCount = 0;
  auto put = [&](int code) {
    bits |= uint32_t(code) << bitCount;
    bitCount += width;
    while (bitCount >= 8) {
      out.push_back(uint8_t(bits));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  put(clear);
  for (size_t i = 0; i < r.pixels.size(); ++i) {
    put(r.pixels[i]);
    if (i == 0) continue;  // the code after a clear makes no entry
    if (nextCode < 4096) ++nextCode;
    if (nextCode >= (1 << width) && width < 12) ++width;
  }
  put(clear + 1);
  if (bitCount > 0) out.push_back(uint8_t(bits));
  return out;
}

Bytes Build(const Recipe& r) {
  Bytes f = {'G', 'I', 'F', '8', '7', 'a'};
  auto word = [&](uint16_t v) {
    f.push_back(uint8_t(v));
    f.push_back(uint8_t(v >> 8));
  };
  word(r.width);
  word(r.height);
  f.push_back(r.screenFlags);
  f.push_back(0);
  f.push_back(0);
  for (const auto& rgb : r.global) f.insert(f.end(), rgb.begin(), rgb.end());
  f.insert(f.end(), r.extensions.begin(), r.extensions.end());
  f.push_back(0x2C);
  word(0);
  word(0);
  word(r.width);
  word(r.height);
  f.push_back(r.imageFlags);
  for (const auto& rgb : r.local) f.insert(f.end(), rgb.begin(), rgb.end());
  f.push_back(r.minCodeSize);
  const Bytes codes = LiteralCodeStream(r);
  for (size_t at = 0; at < codes.size(); at += size_t(r.subBlockSize)) {
    const size_t n = std::min(codes.size() - at, size_t(r.subBlockSize));
    f.push_back(uint8_t(n));
    f.insert(f.end(), codes.begin() + long(at), codes.begin() + long(at + n));
  }
  f.push_back(0);
  f.push_back(0x3B);
  return f;
}

// Four distinct grays: 30, 100, 170, 240.
const std::vector<std::vector<uint8_t>> FourGrays = {
    {30, 30, 30}, {100, 100, 100}, {170, 170, 170}, {240, 240, 240}};

// The reader's tests keep their files on the memory drive.
class GifReaderTest : public ViewerTest {
 protected:
  void TearDown() override {
    ResetGifReader();  // closes a file a stop left open
    ClearMemoryFiles();
  }

  std::string DosName(const std::string& upperName) const { return MemoryDosPath(upperName); }

  // Puts the file and loads it as the picked file; true when the program
  // stopped (a fatal stop, exit code 1).
  bool Load(const Bytes& bytes, const std::string& upperName = "PIC.GIF") {
    PutTestFile(upperName, AsString(bytes));
    Shell.FileName = DosName(upperName);
    Shell.ShortName = "pic.gif";
    try {
      LoadGifPicture();
    } catch (const ProgramStopped& stop) {
      EXPECT_EQ(stop.exitCode, 1);
      return true;
    }
    return false;
  }

  // The held rows as stored.
  std::vector<Bytes> HeldRows() const {
    std::vector<Bytes> rows;
    const int32_t count = std::min(View.RowsHeld, View.PicHeight);
    for (int32_t y = 0; y < count; ++y) {
      Bytes row;
      for (int32_t x = 0; x < View.PicWidth; ++x) row.push_back(ReadGray(uint32_t(y * View.PicWidth + x)));
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(GifReaderTest, RecipeMakesTheHandMadeFile) {
  Recipe r;
  r.width = r.height = 2;
  r.screenFlags = 0x80;
  r.global = {{255, 255, 254}, {0, 0, 2}};
  r.pixels = {0, 1, 1, 0};
  EXPECT_EQ(Build(r), TwoByTwo) << "the recipe and the byte-by-byte file agree";
}

TEST_F(GifReaderTest, PaletteGraysDropTheRemainderAndFillTheStore) {
  ASSERT_FALSE(Load(TwoByTwo));
  EXPECT_EQ(View.PicWidth, 2);
  EXPECT_EQ(View.PicHeight, 2);
  EXPECT_EQ(View.ColorCount, 2);
  EXPECT_EQ(Reader.ColorMask, 1);
  EXPECT_EQ(Reader.MinCodeSize, 2);
  EXPECT_FALSE(Reader.Interlaced);
  EXPECT_EQ(Tone.ToneTable[0], 254) << "(255, 255, 254)";
  EXPECT_EQ(Tone.ToneTable[1], 0) << "(0, 0, 2)";
  EXPECT_EQ(HeldRows(), (std::vector<Bytes>{{254, 0}, {0, 254}}));
}

TEST_F(GifReaderTest, LoadGivesTheBufferBackAndClosesTheFile) {
  ASSERT_FALSE(Load(TwoByTwo));
  EXPECT_EQ(Reader.FileBuffer, nullptr);
  EXPECT_EQ(Reader.File.fd, -1);
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget - uint32_t(Store.LastPage + 1) * PageSize)
      << "only the store's pages stay taken";
}

TEST_F(GifReaderTest, ColourCountComesFromTheScreenFlags) {
  struct Case {
    uint8_t bits;  // flag bits 0..2
    uint16_t wantCount;
  };
  for (const Case c : {Case{0, 2}, Case{3, 16}, Case{7, 256}}) {
    SCOPED_TRACE("bits " + std::to_string(c.bits));
    ResetAllState();
    Recipe r;
    r.screenFlags = uint8_t(0x80 | c.bits);
    // Entry i has gray 255 - i: each entry lands in its own slot.
    for (int i = 0; i < c.wantCount; ++i) r.global.push_back(std::vector<uint8_t>(3, uint8_t(255 - i)));
    r.minCodeSize = std::max<uint8_t>(2, uint8_t(c.bits + 1));
    r.pixels = {uint8_t(c.wantCount - 1)};
    ASSERT_FALSE(Load(Build(r)));
    EXPECT_EQ(View.ColorCount, c.wantCount);
    EXPECT_EQ(Reader.ColorMask, uint8_t(c.wantCount - 1));
    for (int i = 0; i < c.wantCount; ++i) ASSERT_EQ(Tone.ToneTable[i], 255 - i) << "entry " << i;
    EXPECT_EQ(ReadGray(0), 256 - c.wantCount) << "the last entry's gray";
  }
}

TEST_F(GifReaderTest, WithoutAGlobalTableThePaletteIsAnEvenGrayRamp) {
  Recipe r;
  r.width = 4;
  r.screenFlags = 0x01;  // no table, 4 colours
  r.pixels = {0, 1, 2, 3};
  ASSERT_FALSE(Load(Build(r)));
  EXPECT_EQ(View.ColorCount, 4);
  EXPECT_EQ(HeldRows(), (std::vector<Bytes>{{0, 85, 170, 255}}));
}

TEST_F(GifReaderTest, LocalColourTableIsReadAndUsed) {
  Recipe r;
  r.width = 2;
  r.global = FourGrays;
  r.imageFlags = 0x80;  // local table of 2 entries
  r.local = {{90, 90, 90}, {200, 200, 200}};
  r.pixels = {1, 0};
  ASSERT_FALSE(Load(Build(r)));
  EXPECT_EQ(View.ColorCount, 2);
  EXPECT_EQ(Reader.ColorMask, 1);
  EXPECT_EQ(Reader.MinCodeSize, 2) << "the code size follows the local table";
  EXPECT_EQ(HeldRows(), (std::vector<Bytes>{{200, 90}}));
}

TEST_F(GifReaderTest, DescriptorFlagsAndCodeSizeArePassedOn) {
  Recipe r;
  r.width = 1;
  r.height = 5;  // every pass has rows: file order 0, 4, 2, 1, 3
  r.global = FourGrays;
  r.imageFlags = 0x40;  // interlaced
  r.minCodeSize = 5;    // larger than needed, read as given
  r.pixels = {0, 1, 2, 3, 0};
  ASSERT_FALSE(Load(Build(r)));
  EXPECT_TRUE(Reader.Interlaced);
  EXPECT_EQ(Reader.MinCodeSize, 5);
  EXPECT_EQ(HeldRows(), (std::vector<Bytes>{{30}, {240}, {170}, {30}, {100}}));
}

// Extension blocks of every shape before the image: the stored picture must
// be the one read from the same file without them.
TEST_F(GifReaderTest, ExtensionBlocksAreSkipped) {
  Recipe plain;
  plain.width = 5;
  plain.height = 3;
  plain.global = FourGrays;
  plain.pixels = {0, 1, 2, 3, 0, 3, 2, 1, 0, 3, 1, 1, 2, 2, 0};
  ASSERT_FALSE(Load(Build(plain), "PLAIN.GIF"));
  const std::vector<Bytes> want = HeldRows();
  ASSERT_EQ(want.size(), 3u);

  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes longBlock = {0x21, 0xFF, 255};
  longBlock.insert(longBlock.end(), 255, 0x2C);  // bytes that look like separators
  longBlock.push_back(0);
  const Case cases[] = {
      {"comment in two sub-blocks", {0x21, 0xFE, 3, 'a', 'b', 'c', 2, 'd', 'e', 0}},
      {"comment with no sub-block", {0x21, 0xFE, 0}},
      {"graphic control", {0x21, 0xF9, 4, 0, 0, 0, 0, 0}},
      {"a 255-byte sub-block", longBlock},
      {"three in a row", {0x21, 0xF9, 4, 1, 2, 3, 4, 0, 0x21, 0xFE, 1, 0x21, 0, 0x21, 0x01, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAllState();
    Recipe r = plain;
    r.extensions = c.bytes;
    ASSERT_FALSE(Load(Build(r)));
    EXPECT_EQ(View.PicWidth, 5);
    EXPECT_EQ(View.PicHeight, 3);
    EXPECT_EQ(HeldRows(), want);
  }
}

TEST_F(GifReaderTest, FileEndingInsideAnExtensionStillEnds) {
  Recipe r;
  r.global = FourGrays;
  const Bytes bytes = Build(r);
  const Bytes cut(bytes.begin(), bytes.begin() + 13 + 12);  // header, table
  Bytes truncated = cut;
  truncated.insert(truncated.end(), {0x21, 0xFE, 200, 'x', 'y'});  // 200 promised, 2 given
  ASSERT_FALSE(Load(truncated));
  EXPECT_EQ(View.PicWidth, 0) << "the descriptor read as zeros";
  EXPECT_EQ(View.PicHeight, 0);
  EXPECT_GT(Reader.BytesPastEnd, 3u);
}

TEST_F(GifReaderTest, CommentBeforeTheImageInAFileFromElsewhere) {
  const std::string path = std::string(DUOSCOPE_FIXTURES_DIR) + "/corpus/hopper_zero_comment_subblocks.gif";
  const std::string bytes = ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty()) << path;
  ASSERT_FALSE(Load(Bytes(bytes.begin(), bytes.end())));
  EXPECT_EQ(View.PicWidth, 128);
  EXPECT_EQ(View.PicHeight, 128);
  EXPECT_EQ(View.ColorCount, 256);
  EXPECT_TRUE(Reader.Interlaced);
  EXPECT_EQ(Sink.RowsDone, 128) << "every row was decoded";
  // The code window reads up to three bytes ahead of the end code.
  EXPECT_LE(Reader.BytesPastEnd, 3u) << "the end code came before the end of the file";
}

// Files written by other programs: the descriptors as their sources give
// them, and every load comes to an end, the malformed ones too.
TEST_F(GifReaderTest, FilesFromElsewhereReadTheirDescriptors) {
  struct Case {
    const char* file;
    int32_t width, height;
    uint16_t colours;
    bool interlaced;
    uint8_t minCodeSize;
  };
  const Case cases[] = {
      {"porsche.gif", 320, 200, 32, false, 5},
      {"solid2.gif", 640, 400, 128, false, 7},
      {"wedge.gif", 640, 350, 128, false, 7},
      {"treescap.gif", 40, 40, 16, false, 4},
      {"treescap-interlaced.gif", 40, 40, 16, true, 4},
      {"hopper_resized.gif", 64, 64, 256, true, 8},
      {"text_mono.gif", 100, 30, 256, true, 8},
      {"lzwoob.gif", 27, 4, 2, false, 12},
      {"issue-96-small-codesize.gif", 0, 0, 256, false, 0},
      {"lzwof.gif", 27, 4, 2, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ResetAllState();
    const std::string bytes = ReadFileBytes(std::string(DUOSCOPE_FIXTURES_DIR) + "/corpus/" + c.file);
    ASSERT_FALSE(bytes.empty());
    ASSERT_FALSE(Load(Bytes(bytes.begin(), bytes.end())));
    EXPECT_EQ(View.PicWidth, c.width);
    EXPECT_EQ(View.PicHeight, c.height);
    EXPECT_EQ(View.ColorCount, c.colours);
    EXPECT_EQ(Reader.Interlaced, c.interlaced);
    EXPECT_EQ(Reader.MinCodeSize, c.minCodeSize);
    EXPECT_EQ(Reader.File.fd, -1) << "the load ran to its end";
  }
}

TEST_F(GifReaderTest, MissingFileIsAnOpenError) {
  Shell.FileName = DosName("GONE.GIF");
  EXPECT_THROW(LoadGifPicture(), ProgramStopped);
  EXPECT_EQ(RowText(4), Padded("Error opening file " + Shell.FileName));
  EXPECT_EQ(Headless.transcript, "beep\n");
}

TEST_F(GifReaderTest, NoRoomForTheFileBufferIsTheMemoryMessage) {
  ResetPool(FileBufferSize - 1);
  PutTestFile("PIC.GIF", AsString(TwoByTwo));
  Shell.FileName = DosName("PIC.GIF");
  EXPECT_THROW(LoadGifPicture(), ProgramStopped);
  EXPECT_EQ(RowText(4), Padded("There REALLY isn't enough memory... sorry."));
}

// ---- The byte source ----------------------------------------------------

// Distinct bytes over more than a page of 256, so a wrong offset shows.
uint8_t Pattern(uint32_t i) { return uint8_t(i * 7 + i / 256); }

class ReadFileByteTest : public GifReaderTest {
 protected:
  void Open(uint32_t size) {
    std::string bytes(size, '\0');
    for (uint32_t i = 0; i < size; ++i) bytes[i] = char(Pattern(i));
    PutTestFile("DATA.BIN", bytes);
    Reader.FileBuffer = PoolAllocate(FileBufferSize);
    ASSERT_NE(Reader.FileBuffer, nullptr);
    // Taken as OpenGifPicture takes it: nothing written yet. The memory is
    // dirtied first, so a byte read from it before the file filled it shows.
    std::memset(Reader.FileBuffer, 0xA5, FileBufferSize);
    Reader.BytesWritten = 0;
    ASSERT_TRUE(DosOpenFile(DosName("DATA.BIN"), Reader.File));
  }
};

TEST_F(ReadFileByteTest, ShortLastBlockLeavesTheOldBytesThenZeros) {
  Open(FileBufferSize + 5);
  for (uint32_t i = 0; i < FileBufferSize + 5; ++i) {
    ASSERT_EQ(ReadFileByte(), Pattern(i)) << "file byte " << i;
  }
  EXPECT_EQ(Reader.BytesPastEnd, 0u);
  EXPECT_EQ(Reader.BytesInBuffer, 5u);
  // The rest of the second buffer still holds the first block's bytes.
  for (uint32_t pos = 5; pos < FileBufferSize; ++pos) {
    ASSERT_EQ(ReadFileByte(), Pattern(pos)) << "stale byte at " << pos;
  }
  EXPECT_EQ(Reader.BytesPastEnd, FileBufferSize - 5);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ReadFileByte(), 0) << "after the end, byte " << i;
  EXPECT_EQ(Reader.BytesPastEnd, FileBufferSize - 5 + 1000);
}

TEST_F(ReadFileByteTest, FileOfExactlyOneBlockIsFollowedByZeros) {
  Open(FileBufferSize);
  for (uint32_t i = 0; i < FileBufferSize; ++i) ASSERT_EQ(ReadFileByte(), Pattern(i)) << i;
  EXPECT_EQ(Reader.BufferPos, 32767);
  EXPECT_EQ(Reader.BytesPastEnd, 0u);
  EXPECT_EQ(ReadFileByte(), 0);
  EXPECT_EQ(Reader.BufferPos, 0) << "refilled at 32768";
  EXPECT_EQ(Reader.BytesPastEnd, 1u);
}

TEST_F(ReadFileByteTest, EmptyFileReadsZerosFromTheStart) {
  Open(0);
  EXPECT_EQ(ReadFileByte(), 0);
  EXPECT_EQ(ReadFileWord(), 0);
  EXPECT_EQ(Reader.BytesPastEnd, 3u);
}

TEST_F(ReadFileByteTest, ShortFirstBlockIsFollowedByZerosToTheBufferEnd) {
  Open(5);
  for (uint32_t i = 0; i < 5; ++i) ASSERT_EQ(ReadFileByte(), Pattern(i)) << i;
  for (uint32_t pos = 5; pos < FileBufferSize + 10; ++pos) ASSERT_EQ(ReadFileByte(), 0) << pos;
  EXPECT_EQ(Reader.BytesPastEnd, FileBufferSize + 5);
}

TEST_F(ReadFileByteTest, WordIsLowByteFirst) {
  Open(4);  // 0x00 0x07 0x0E 0x15
  EXPECT_EQ(ReadFileWord(), 0x0700);
  EXPECT_EQ(ReadFileWord(), 0x150E);
}

TEST_F(ReadFileByteTest, NoBufferReadsZero) {
  EXPECT_EQ(ReadFileByte(), 0);
  EXPECT_EQ(ReadFileByte(), 0);
  EXPECT_EQ(Reader.BytesPastEnd, 2u);
}

// ---- The whole program --------------------------------------------------

class GifReaderRunTest : public ::testing::Test {
 protected:
  // Picks the one file of the folder ("..", then it) and runs until the
  // script is used up or the program stops.
  ScriptRun PickAndLoad(const std::string& hostName, const Bytes& bytes,
                        uint32_t memory = DefaultPoolBudget) {
    folder_.Write(hostName, AsString(bytes));
    ScriptRunOptions options;
    options.memory = memory;
    return RunScript("DOWN ENTER", folder_.path, out_.path, options);
  }
  void TearDown() override { ResetGifReader(); }

  TempFolder folder_, out_;
};

TEST_F(GifReaderRunTest, NotGif87aStopsWithOneBell) {
  Bytes gif89 = TwoByTwo;
  gif89[4] = '9';
  Bytes lower = TwoByTwo;
  lower[0] = 'g';
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"GIF89a", gif89},
      {"empty file", {}},
      {"five bytes", {'G', 'I', 'F', '8', '7'}},
      {"lower case", lower},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptRun run = PickAndLoad("pic.gif", c.bytes);
    EXPECT_EQ(run.result.exitStatus, 1);
    EXPECT_EQ(run.result.transcript, "beep\nexit 1\n");
    ASSERT_NE(Shell.FileName.find("\\pic.gif"), std::string::npos) << Shell.FileName;
    EXPECT_EQ(RowText(4), Padded(Shell.FileName + ": not a GIF87a file."));
    EXPECT_EQ(Console.attrs[3][0], 120);
  }
}

TEST_F(GifReaderRunTest, FifoIsAnOpenError) {
  ASSERT_EQ(mkfifo(folder_.File("pipe.gif").c_str(), 0600), 0);
  const ScriptRun run = RunScript("DOWN ENTER", folder_.path, out_.path);
  EXPECT_EQ(run.result.exitStatus, 1);
  EXPECT_EQ(run.result.transcript, "beep\nexit 1\n");
  ASSERT_NE(Shell.FileName.find("\\pipe.gif"), std::string::npos) << Shell.FileName;
  EXPECT_EQ(RowText(4), Padded("Error opening file " + Shell.FileName));
}

TEST_F(GifReaderRunTest, FactsOnTheTextScreen) {
  Recipe r;
  r.width = 12;
  r.height = 3;
  r.global = FourGrays;
  r.pixels.assign(36, 1);
  const ScriptRun run = PickAndLoad("facts.gif", Build(r));
  EXPECT_TRUE(run.result.endOfScript) << run.result.transcript;
  EXPECT_EQ(RowText(7), Padded(Shell.FileName));
  EXPECT_EQ(RowText(8), Padded(" 12x3  4 colors"));
  EXPECT_EQ(RowText(9), Padded(""));
  // The free memory after the screen-save and file buffers, before sizing.
  EXPECT_EQ(RowText(10), Padded(std::string(14, ' ') + "535231 bytes free"));
  for (int row : {7, 8, 10}) EXPECT_EQ(Console.attrs[row - 1][14], 7) << "row " << row;
  EXPECT_EQ(Console.row, 11);
  EXPECT_EQ(Console.column, 1);
}

// The budget that is left once the screen-save and file buffers are taken is
// what the sizing starts from: 6000 bytes then give no page.
TEST_F(GifReaderRunTest, MemoryLeftAfterTheBuffersSizesTheStore) {
  Recipe r;
  r.width = 320;
  r.height = 200;
  r.global = FourGrays;
  r.pixels.assign(320 * 200, 2);
  const uint32_t buffers = SaveBufferSize + FileBufferSize;

  const ScriptRun tooLittle = PickAndLoad("big.gif", Build(r), buffers + 6000);
  EXPECT_EQ(tooLittle.result.transcript, "beep\nexit 1\n");
  EXPECT_EQ(RowText(4), Padded("There REALLY isn't enough memory... sorry."));

  const ScriptRun sixPages = PickAndLoad("big.gif", Build(r), buffers + 6000 + 6 * 256);
  EXPECT_TRUE(sixPages.result.endOfScript) << sixPages.result.transcript;
  EXPECT_EQ(RowText(10), Padded(std::string(14, ' ') + "7536 bytes free"));
  EXPECT_EQ(Store.LastPage, 5);
  EXPECT_EQ(View.RowsHeld, 3) << "1536 bytes hold 4 rows of 320, one less is held";
  EXPECT_EQ(ReadGray(2 * 320 + 319), 170) << "the last held row was stored";
  EXPECT_EQ(ReadGray(3 * 320), 0) << "row RowsHeld lies in the pages but is not written";
}

}  // namespace
