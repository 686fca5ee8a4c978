// The viewer's decoder against the plain decoder kept here as its model
// (lzw_model.*): every case is loaded twice from power-on state, once through
// LoadGifPicture and once through OpenGifPicture, the model and
// CloseGifPicture, and everything loading leaves behind must be the same:
// the store, both graphics pages, the text screen, the decoder's tables and
// counters, the code reader, the bytes taken past the end of the file, the
// pool, the bells, the keys left and the random generator. Cases: the files
// from elsewhere, the samples, every fuzz regression, and pictures made with
// the project's writer in odd sizes, every code size, interlaced, in odd
// sub-blocks, cut short, patched, random code streams, and pictures loaded
// one after another so that tables carry over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "load_harness.h"
#include "gif87a_writer.h"
#include "screens/headless/headless_screen.h"
#include "lzw_model.h"
#include "platform/graphics_surface.h"
#include "platform/keyboard.h"
#include "platform/text_console.h"
#include "render/random_below.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One case: pictures loaded one after another (the store released between
// them, as the main loop does), the pool budget and the keys typed ahead.
struct Case {
  Case(std::string name_, std::vector<Bytes> files_, uint32_t memory_ = DefaultPoolBudget, Bytes keys_ = {})
      : name(std::move(name_)), files(std::move(files_)), memory(memory_), keys(std::move(keys_)) {}
  std::string name;
  std::vector<Bytes> files;
  uint32_t memory;
  Bytes keys;
};

// Everything a load leaves behind that the viewer or the next load can see.
struct LoadResult {
  bool stopped = false;
  int16_t lastPage = -1;
  int32_t rowsHeld = 0, picWidth = 0, picHeight = 0;
  uint16_t colorCount = 0;
  Bytes store;  // every byte of the pages held
  Bytes pages;  // both graphics pages
  Bytes text;   // the text screen's characters and attributes
  int textColumn = 0, textRow = 0;
  int16_t sinkX = 0, sinkY = 0;
  bool storeOpen = false, stopLoading = false;
  uint8_t pass = 0;
  int32_t rowsDone = 0;
  uint32_t pixelIndex = 0;
  LzwDecoderState lzw;
  CodeReaderState codeReader;
  uint32_t bytesPastEnd = 0;
  uint32_t poolInUse = 0, freeMemory = 0;
  std::string transcript;
  size_t keysLeft = 0;
  uint32_t randomState = 0;
};

LoadResult Capture(bool stopped) {
  LoadResult r;
  r.stopped = stopped;
  r.lastPage = Store.LastPage;
  r.rowsHeld = View.RowsHeld;
  r.picWidth = View.PicWidth;
  r.picHeight = View.PicHeight;
  r.colorCount = View.ColorCount;
  for (int32_t page = 0; page <= Store.LastPage; ++page)
    r.store.insert(r.store.end(), Store.PageTable[page], Store.PageTable[page] + PageSize);
  const uint8_t* pages = &Surface.pages[0][0][0];
  r.pages.assign(pages, pages + sizeof Surface.pages);
  r.text.assign(&Console.chars[0][0], &Console.chars[0][0] + sizeof Console.chars);
  r.text.insert(r.text.end(), &Console.attrs[0][0], &Console.attrs[0][0] + sizeof Console.attrs);
  r.textColumn = Console.column;
  r.textRow = Console.row;
  r.sinkX = Sink.x;
  r.sinkY = Sink.y;
  r.storeOpen = Sink.StoreOpen;
  r.stopLoading = Sink.StopLoading;
  r.pass = Sink.Pass;
  r.rowsDone = Sink.RowsDone;
  r.pixelIndex = Store.PixelIndex;
  r.lzw = Lzw;
  r.codeReader = CodeReader;
  r.bytesPastEnd = Reader.BytesPastEnd;
  r.poolInUse = Pool.inUse;
  r.freeMemory = PoolFreeBytes();
  r.transcript = Headless.transcript;
  r.keysLeft = Keyboard.queue.size();
  r.randomState = Random.RandomState;
  return r;
}

// The first byte where two runs differ, as "what at where: have, want".
std::string FirstDifference(const char* what, const uint8_t* have, const uint8_t* want, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (have[i] != want[i])
      return std::string(what) + " byte " + std::to_string(i) + ": have " + std::to_string(have[i]) +
             ", want " + std::to_string(want[i]);
  return {};
}

std::string FirstDifference(const char* what, const Bytes& have, const Bytes& want) {
  if (have.size() != want.size())
    return std::string(what) + ": have " + std::to_string(have.size()) + " bytes, want " +
           std::to_string(want.size());
  return FirstDifference(what, have.data(), want.data(), have.size());
}

// Empty when the fast run (have) equals the model run (want); otherwise the
// first thing that differs.
std::string Compare(const LoadResult& have, const LoadResult& want) {
  auto field = [](const char* name, int64_t h, int64_t w) -> std::string {
    if (h == w) return {};
    return std::string(name) + ": have " + std::to_string(h) + ", want " + std::to_string(w);
  };
  const std::string checks[] = {
      field("stopped", have.stopped, want.stopped),
      field("LastPage", have.lastPage, want.lastPage),
      field("RowsHeld", have.rowsHeld, want.rowsHeld),
      field("PicWidth", have.picWidth, want.picWidth),
      field("PicHeight", have.picHeight, want.picHeight),
      field("ColorCount", have.colorCount, want.colorCount),
      FirstDifference("store", have.store, want.store),
      FirstDifference("graphics pages", have.pages, want.pages),
      FirstDifference("text screen", have.text, want.text),
      field("text column", have.textColumn, want.textColumn),
      field("text row", have.textRow, want.textRow),
      field("sink x", have.sinkX, want.sinkX),
      field("sink y", have.sinkY, want.sinkY),
      field("StoreOpen", have.storeOpen, want.storeOpen),
      field("StopLoading", have.stopLoading, want.stopLoading),
      field("Pass", have.pass, want.pass),
      field("RowsDone", have.rowsDone, want.rowsDone),
      field("PixelIndex", have.pixelIndex, want.pixelIndex),
      field("ClearCode", have.lzw.ClearCode, want.lzw.ClearCode),
      field("StartWidth", have.lzw.StartWidth, want.lzw.StartWidth),
      field("CodeWidth", have.lzw.CodeWidth, want.lzw.CodeWidth),
      field("WidthLimit", have.lzw.WidthLimit, want.lzw.WidthLimit),
      field("CodeMask", have.lzw.CodeMask, want.lzw.CodeMask),
      field("NextCode", have.lzw.NextCode, want.lzw.NextCode),
      field("PrevCode", have.lzw.PrevCode, want.lzw.PrevCode),
      field("FirstPixel", have.lzw.FirstPixel, want.lzw.FirstPixel),
      field("StackTop", have.lzw.StackTop, want.lzw.StackTop),
      FirstDifference("PrefixTable", reinterpret_cast<const uint8_t*>(have.lzw.PrefixTable),
                      reinterpret_cast<const uint8_t*>(want.lzw.PrefixTable), sizeof have.lzw.PrefixTable),
      FirstDifference("SuffixTable", have.lzw.SuffixTable, want.lzw.SuffixTable, sizeof have.lzw.SuffixTable),
      field("CodeWindow", have.codeReader.CodeWindow, want.codeReader.CodeWindow),
      field("BitCount", have.codeReader.BitCount, want.codeReader.BitCount),
      field("ByteCount", have.codeReader.ByteCount, want.codeReader.ByteCount),
      field("BlockLeft", have.codeReader.BlockLeft, want.codeReader.BlockLeft),
      field("BytesPastEnd", have.bytesPastEnd, want.bytesPastEnd),
      field("pool in use", have.poolInUse, want.poolInUse),
      field("FreeMemory", have.freeMemory, want.freeMemory),
      have.transcript == want.transcript ? "" : "transcript: have \"" + have.transcript + "\", want \"" +
                                                    want.transcript + "\"",
      field("keys left", static_cast<int64_t>(have.keysLeft), static_cast<int64_t>(want.keysLeft)),
      field("RandomState", have.randomState, want.randomState),
  };
  for (const std::string& check : checks)
    if (!check.empty()) return check;
  return {};
}

class LzwFastPathTest : public LoadHarnessTest {
 protected:

  // The case's pictures from power-on state, through the viewer's decoder or
  // the model; a result after each picture, up to a stop of the program.
  std::vector<LoadResult> Run(const Case& c, bool model) {
    std::vector<LoadResult> results;
    ResetAllState();
    ResetHeadlessScreen({}, out_.path, false, false);
    harness.memory = c.memory;
    for (size_t i = 0; i < c.files.size(); ++i) {
      if (!WriteLoadFile(harness, c.files[i].data(), c.files[i].size())) {
        ADD_FAILURE() << "cannot write the picture file";
        break;
      }
      if (i == 0) {
        ResetForLoad(harness);
        for (uint8_t key : c.keys) PushKey(key);
      } else {
        ReleasePictureStore();
      }
      bool stopped = false;
      try {
        if (model) {
          OpenGifPicture();
          ModelDecodeImageData();
          CloseGifPicture();
        } else {
          LoadGifPicture();
        }
      } catch (const ProgramStopped&) {
        stopped = true;
      }
      results.push_back(Capture(stopped));
      if (stopped) break;
    }
    return results;
  }

  void ExpectSameAsModel(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const std::vector<LoadResult> want = Run(c, true);
      const std::vector<LoadResult> have = Run(c, false);
      ASSERT_EQ(have.size(), want.size()) << "pictures loaded";
      for (size_t i = 0; i < have.size(); ++i) {
        const std::string difference = Compare(have[i], want[i]);
        EXPECT_EQ(difference, "") << "after picture " << i + 1 << " of " << have.size();
      }
    }
  }

  TempFolder out_;
};

// ---- Pictures made here ------------------------------------------------------

Bytes Encode(const GifPicture& picture) {
  std::string error;
  const Bytes bytes = EncodeGif87a(picture, nullptr, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  return bytes;
}

// A photo-like picture: soft light and round shapes, with grain, so the
// stream holds strings of every length and the table fills and clears.
GifPicture Photo(uint16_t width, uint16_t height, int colours, uint32_t seed) {
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = GrayPalette(colours);
  uint32_t noise = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int dx = static_cast<int>(x % 97) - 48, dy = static_cast<int>(y % 71) - 35;
      const int light = static_cast<int>((x * 3 + y * 2) % 256) - (dx * dx + dy * dy) / 16;
      const int grain = static_cast<int>((noise >> 16) % 5) - 2;
      const int level = std::clamp(light + grain * 6, 0, 255);
      picture.pixels.push_back(static_cast<uint8_t>(level * colours / 256));
    }
  return picture;
}

// Bytes from a small generator, the same for the same seed.
Bytes Noise(size_t count, uint32_t seed) {
  Bytes bytes(count);
  uint32_t state = seed * 747796405u + 2891336453u;
  for (uint8_t& b : bytes) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return bytes;
}

// A picture whose code stream is the given bytes as they stand.
Bytes RawStream(uint16_t width, uint16_t height, int colours, int minCodeSize, const Bytes& codes,
                std::vector<int> sizes = {255}) {
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = GrayPalette(colours);
  picture.pixels.assign(static_cast<size_t>(width) * height, 0);
  picture.minCodeSize = minCodeSize;
  picture.rawCodeData = codes;
  picture.subBlockSizes = std::move(sizes);
  return Encode(picture);
}

Bytes ReadAll(const std::filesystem::path& path) {
  const std::string bytes = ReadFileBytes(path.string());
  return Bytes(bytes.begin(), bytes.end());
}

// ---- The cases ---------------------------------------------------------------

TEST_F(LzwFastPathTest, FilesFromElsewhereSamplesAndFuzzRegressions) {
  std::vector<Case> cases;
  const std::filesystem::path source(DUOSCOPE_SOURCE_DIR);
  for (const char* folder : {"tests/fixtures/corpus", "samples", "fuzz/regressions"}) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(source / folder)) {
      const std::string name = entry.path().filename().string();
      if (entry.is_regular_file() && !name.ends_with(".md") && !name.starts_with("."))
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no files in " << folder;
    for (const auto& file : files)
      cases.push_back({std::string(folder) + "/" + file.filename().string(), {ReadAll(file)}});
  }
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, PicturesOfOddSizesEveryCodeSizeAndInterlaced) {
  // Sizes around the row and page lengths, 1-pixel rows and columns, rows
  // wider than the screen and wider than the decoder's room for them.
  struct Size {
    uint16_t width, height;
    int colours;
  };
  const Size sizes[] = {{1, 1, 2},     {2, 3, 4},     {7, 5, 16},    {33, 17, 256}, {97, 61, 16},
                        {160, 100, 16}, {255, 3, 256}, {257, 9, 64},  {1, 300, 2},   {721, 2, 256},
                        {1024, 40, 256}, {9000, 3, 8}, {640, 480, 256}, {3, 1000, 4}};
  std::vector<Case> cases;
  for (const Size& s : sizes) {
    for (bool interlaced : {false, true}) {
      GifPicture picture = Photo(s.width, s.height, s.colours, s.width * 31u + s.height);
      picture.interlaced = interlaced;
      cases.push_back({std::to_string(s.width) + "x" + std::to_string(s.height) + "x" + std::to_string(s.colours) +
                           (interlaced ? " interlaced" : ""),
                       {Encode(picture)}});
    }
  }
  // Minimum code sizes 1 to 11 (above the palette's bits, codes that are
  // table codes never come), and 12, which decodes nothing.
  for (int size = 1; size <= 12; ++size) {
    GifPicture picture = Photo(61, 23, 1 << std::min(size, 8), static_cast<uint32_t>(size));
    if (size <= 11) {
      picture.minCodeSize = size;
    } else {
      picture.writtenMinCodeSize = 12;
    }
    cases.push_back({"code size " + std::to_string(size), {Encode(picture)}});
  }
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, SubBlocksClearCodesAndEndings) {
  const GifPicture base = Photo(203, 67, 64, 5);
  struct Variant {
    const char* name;
    std::vector<int> sizes;
    bool clearAtStart, clearWhenFull, endCode;
    std::vector<uint32_t> clearBefore;
  };
  const Variant variants[] = {
      {"blocks of 255", {255}, true, true, true, {}},
      {"blocks of 1", {1}, true, true, true, {}},
      {"blocks of 2", {2}, true, true, true, {}},
      {"odd blocks", {3, 1, 2, 7, 254, 5}, true, true, true, {}},
      {"blocks of 17", {17}, true, true, true, {}},
      {"200 and 1", {200, 1}, true, true, true, {}},
      {"no clear code at the start", {255}, false, true, true, {}},
      {"table kept full", {255}, true, false, true, {}},
      {"clear codes here and there", {255}, true, true, true, {1, 2, 3, 500, 4000, 9000}},
      {"no end code", {255}, true, true, false, {}},
  };
  std::vector<Case> cases;
  for (const Variant& v : variants) {
    GifPicture picture = base;
    picture.subBlockSizes = v.sizes;
    picture.clearAtStart = v.clearAtStart;
    picture.clearWhenFull = v.clearWhenFull;
    picture.endCode = v.endCode;
    picture.clearBeforePixels = v.clearBefore;
    cases.push_back({v.name, {Encode(picture)}});
    picture.blockTerminator = false;
    picture.trailer = false;
    cases.push_back({std::string(v.name) + ", the file ending with the data", {Encode(picture)}});
  }
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, FilesCutShortAndPatched) {
  std::vector<Case> cases;
  // A small file cut after every byte of its image data.
  GifPicture small = Photo(23, 11, 16, 9);
  small.subBlockSizes = {7, 3, 255};
  GifLayout layout;
  const Bytes smallFile = EncodeGif87a(small, &layout);
  for (size_t cut = layout.minCodeSize; cut <= smallFile.size(); ++cut)
    cases.push_back({"small file cut to " + std::to_string(cut) + " bytes",
                     {Bytes(smallFile.begin(), smallFile.begin() + static_cast<long>(cut))}});
  // A file of several 32 KB blocks cut around the end of the first block,
  // where the bytes past the end are the first block's own, and further on.
  GifPicture big = Photo(640, 400, 256, 3);
  const Bytes bigFile = Encode(big);
  ASSERT_GT(bigFile.size(), 3 * 32768u);
  std::vector<size_t> cuts;
  for (size_t at = 32760; at <= 32776; ++at) cuts.push_back(at);
  for (size_t at = 65530; at <= 65540; ++at) cuts.push_back(at);
  for (size_t at = 1000; at < bigFile.size(); at += 7919) cuts.push_back(at);
  for (size_t cut : cuts)
    cases.push_back({"big file cut to " + std::to_string(cut) + " bytes",
                     {Bytes(bigFile.begin(), bigFile.begin() + static_cast<long>(cut))}});
  // Length bytes changed: 0 (a block of 256) and others, so the framing
  // goes wrong from there on; a first block of 1 or 2 bytes, after which no
  // length byte is recognised until the count has wrapped, 64 KB later.
  GifLayout bigLayout;
  EncodeGif87a(big, &bigLayout);
  for (uint8_t length : {0, 1, 2, 3, 100, 254}) {
    Bytes patched = bigFile;
    patched[bigLayout.firstSubBlock + 256 * 5] = length;
    cases.push_back({"sixth length byte " + std::to_string(length), {patched}});
    Bytes first = bigFile;
    first[bigLayout.firstSubBlock] = length;
    cases.push_back({"first length byte " + std::to_string(length), {first}});
  }
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, RandomCodeStreams) {
  // Codes beyond the table, clear and end codes anywhere, chains through
  // slots the picture never made; some with more colours than the code size
  // has single pixels for, where strings are never taken from the table.
  struct Stream {
    int colours, minCodeSize;
    uint16_t width, height;
  };
  const Stream streams[] = {{2, 1, 13, 40},  {4, 2, 64, 64},   {16, 4, 31, 100}, {256, 8, 100, 100},
                            {256, 2, 50, 50}, {256, 5, 300, 30}, {2, 7, 20, 20},  {64, 11, 77, 5}};
  std::vector<Case> cases;
  for (const Stream& s : streams)
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      const Bytes codes = Noise(200 + 700 * seed, seed * 77 + static_cast<uint32_t>(s.minCodeSize));
      cases.push_back({"random stream, " + std::to_string(s.colours) + " colours, code size " +
                           std::to_string(s.minCodeSize) + ", seed " + std::to_string(seed),
                       {RawStream(s.width, s.height, s.colours, s.minCodeSize, codes, {seed == 3 ? 1 : 255})}});
    }
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, PicturesOneAfterAnotherCarryTheTablesOver) {
  // The second picture begins without a clear code or is random, so it
  // builds on the tables, PrevCode and FirstPixel the first one left.
  GifPicture a = Photo(120, 80, 256, 1);
  GifPicture b = Photo(90, 70, 256, 2);
  b.clearAtStart = false;
  GifPicture c = Photo(45, 30, 16, 3);
  c.clearAtStart = false;
  c.clearWhenFull = false;
  const std::vector<Case> cases = {
      {"photo, then a photo without a clear code", {Encode(a), Encode(b)}},
      {"photo, then a random stream", {Encode(a), RawStream(60, 60, 256, 8, Noise(3000, 5))}},
      {"random, random, photo without a clear code",
       {RawStream(30, 30, 16, 4, Noise(900, 6)), RawStream(80, 20, 256, 8, Noise(2000, 7)), Encode(c)}},
      {"the same picture three times", {Encode(b), Encode(b), Encode(b)}},
  };
  ExpectSameAsModel(cases);
}

TEST_F(LzwFastPathTest, SmallBudgetsAndKeysWhileLoading) {
  const GifPicture photo = Photo(300, 200, 256, 4);
  GifPicture interlaced = photo;
  interlaced.interlaced = true;
  const Bytes plain = Encode(photo), inter = Encode(interlaced);
  const uint32_t tight = SaveBufferSize + FileBufferSize + MemoryReserve;
  const std::vector<Case> cases = {
      {"room for 40 pages", {plain}, tight + 40 * PageSize},
      {"room for 40 pages, interlaced", {inter}, tight + 40 * PageSize},
      {"room for 5 pages: the memory message", {plain}, tight + 5 * PageSize},
      {"room for no file buffer", {plain}, SaveBufferSize + FileBufferSize - 1},
      {"ESC at the first row's end", {plain}, DefaultPoolBudget, {27}},
      {"ESC at the fourth row's end, interlaced", {inter}, DefaultPoolBudget, {'a', 0, 72, 27}},
      {"keys that are not ESC", {plain}, DefaultPoolBudget, {'q', 13, 32}},
      {"ESC, then the next picture", {inter, plain}, DefaultPoolBudget, {'x', 27}},
  };
  ExpectSameAsModel(cases);
}

}  // namespace
