// Whole-program runs on real pictures: GIF87a files written by others, the
// project's sample pictures and files made here with the writer are picked,
// loaded headless and their store compared with an independent decoder.
// Bad input of every kind must end in a defined answer: the goodbye (exit 0)
// or a fatal stop (exit 1), no crash, no hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "picture_diff.h"
#include "reference_gif.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string CorpusPath(const std::string& name) { return std::string(DUOSCOPE_FIXTURES_DIR) + "/corpus/" + name; }

// One run of the whole viewer on one file.
struct ViewerRun {
  HeadlessResult result;
  std::optional<GrayPicture> store;  // as the @store step writes it: PicWidth x RowsHeld
  std::string storeError;            // why there is none
};

// The file alone in a fresh folder is listed after "..", so END highlights
// it and ENTER loads it; by default the store is written once the viewer
// waits for a key after loading, and the run ends there.
ViewerRun RunViewer(const std::string& bytes, const std::string& script = "END ENTER @store s",
                    const ScriptRunOptions& options = {}) {
  TempFolder folder;
  TempFolder out;
  folder.Write("pic.gif", bytes);
  const ScriptRun run = RunScript(script, folder.path, out.path, options);
  ViewerRun viewer;
  viewer.result = run.result;
  if (!run.Has("s.pgm")) {
    viewer.storeError = "no s.pgm: the viewer never waited after loading (transcript: " + run.result.transcript + ")";
  } else {
    viewer.store = ParsePgm(run.Read("s.pgm"), &viewer.storeError);
  }
  return viewer;
}

// Rows of a picture of this width that the store's 2048 pages hold.
int MaxPagesRows(uint32_t width) { return width == 0 ? 0 : static_cast<int>(2048u * 256u / width); }

// Rows 0 .. min(RowsHeld, PicHeight) - 1 of the store must hold the
// reference grays; rows from PicHeight on hold no picture. On a mismatch the
// first differing pixel, the count and both pictures (as PGM in the test
// output) are given.
::testing::AssertionResult StoreMatches(const ViewerRun& run, const ReferenceGif& ref, const std::string& label) {
  if (!run.store) return ::testing::AssertionFailure() << label << ": " << run.storeError;
  const GrayPicture& store = *run.store;
  if (store.width != ref.width)
    return ::testing::AssertionFailure() << label << ": store width: have " << store.width << ", want "
                                         << ref.width;
  const int rows = std::min(static_cast<int>(store.height), static_cast<int>(ref.height));
  // A store that holds (almost) nothing would match vacuously: every
  // picture here fits at least up to its last row or the store's 2048 pages.
  const int wantRows = std::min(static_cast<int>(ref.height), MaxPagesRows(ref.width)) - 1;
  if (rows < wantRows)
    return ::testing::AssertionFailure() << label << ": rows held: have " << store.height << ", want at least "
                                         << wantRows;
  const std::vector<uint8_t> want = ref.Grays();
  const size_t count = static_cast<size_t>(rows) * ref.width;
  size_t differing = 0, first = count;
  for (size_t i = 0; i < count; ++i) {
    if (store.grays[i] != want[i]) {
      if (first == count) first = i;
      ++differing;
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string base = TestOutputDir() + "/corpus-" + label;
  const uint32_t height = static_cast<uint32_t>(rows);
  const auto end = static_cast<std::ptrdiff_t>(count);
  WritePgmFile(base + "-have.pgm", {store.width, height, {store.grays.begin(), store.grays.begin() + end}});
  WritePgmFile(base + "-want.pgm", {ref.width, height, {want.begin(), want.begin() + end}});
  return ::testing::AssertionFailure()
         << label << ": " << differing << " of " << count << " pixels differ; first at (" << first % ref.width << ", "
         << first / ref.width << "): have " << int{store.grays[first]} << ", want "
         << int{want[first]} << " (pictures in " << base << "-have.pgm / -want.pgm)";
}

bool Decode(const std::string& bytes, ReferenceGif& ref, const std::string& label) {
  std::string error;
  const bool ok = DecodeReferenceGif(bytes, ref, error);
  EXPECT_TRUE(ok) << label << ": the reference decoder refuses it: " << error;
  return ok;
}

// referenceBytes: what the reference decodes, when the file itself is one
// it would refuse (a stream with nothing after its last code).
void ExpectLoadsAsTheReference(const std::string& bytes, const std::string& label,
                               const std::string& referenceBytes = "") {
  ReferenceGif ref;
  if (!Decode(referenceBytes.empty() ? bytes : referenceBytes, ref, label)) return;
  const ViewerRun run = RunViewer(bytes);
  EXPECT_EQ(run.result.exitStatus, 0) << label << ": " << run.result.error;
  EXPECT_TRUE(StoreMatches(run, ref, label));
}

GifPicture MakeTestPicture(uint16_t width, uint16_t height, int colours, bool interlaced, uint64_t seed) {
  // Colours chosen at random, so the grays are mixed and a palette entry
  // out of place shows; the pixels mix smooth runs and noise, so the table
  // fills and clears a few times.
  uint64_t state = seed;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  };
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.interlaced = interlaced;
  for (int i = 0; i < colours; ++i)
    picture.palette.push_back({static_cast<uint8_t>(next()), static_cast<uint8_t>(next()), static_cast<uint8_t>(next())});
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t smooth = (x / 5 + y / 3 + (x * y) / 97);
      const uint32_t value = (y / 8) % 3 == 0 ? next() : smooth;
      picture.pixels.push_back(static_cast<uint8_t>(value % static_cast<uint32_t>(colours)));
    }
  return picture;
}

std::string Encode(const GifPicture& picture) {
  std::string error;
  const Bytes bytes = EncodeGif87a(picture, nullptr, &error);
  EXPECT_FALSE(bytes.empty()) << error;
  return AsString(bytes);
}

TEST(CorpusTest, FilesFromElsewhereLoadAsTheReferenceDecodesThem) {
  const char* const names[] = {"porsche.gif",     "solid2.gif",         "wedge.gif",     "treescap.gif",
                               "treescap-interlaced.gif", "hopper_resized.gif", "text_mono.gif",
                               "hopper_zero_comment_subblocks.gif"};
  for (const char* name : names) {
    const std::string bytes = ReadFileBytes(CorpusPath(name));
    ASSERT_FALSE(bytes.empty()) << name << ": missing from the corpus";
    ExpectLoadsAsTheReference(bytes, name);
  }
}

TEST(CorpusTest, SamplePicturesLoadAsTheReferenceDecodesThem) {
  const std::filesystem::path folder = std::filesystem::path(DUOSCOPE_SOURCE_DIR) / "samples";
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.path().extension() == ".gif") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_GE(names.size(), 5u) << "samples in " << folder;
  for (const std::string& name : names) ExpectLoadsAsTheReference(ReadFileBytes((folder / name).string()), name);
}

TEST(CorpusTest, OddButWellFormedFilesLoadAsTheReferenceDecodesThem) {
  struct Case {
    const char* name;
    GifPicture picture;
  };
  std::vector<Case> cases;
  auto add = [&cases](const char* name, GifPicture picture) { cases.push_back({name, std::move(picture)}); };
  add("plain 256 colours", MakeTestPicture(203, 77, 256, false, 1));
  add("interlaced, 13 rows", MakeTestPicture(61, 13, 32, true, 2));
  add("interlaced, 1 row", MakeTestPicture(50, 1, 4, true, 3));
  add("one pixel", MakeTestPicture(1, 1, 2, false, 4));
  add("two colours, one column", MakeTestPicture(1, 300, 2, false, 5));
  {
    GifPicture p = MakeTestPicture(200, 120, 256, false, 6);
    p.clearWhenFull = false;  // the table stays full: a deferred clear
    add("full table without a clear code", p);
  }
  {
    GifPicture p = MakeTestPicture(90, 40, 16, false, 7);
    p.clearBeforePixels = {1, 2, 3, 100, 101, 1799, 3599};
    add("clear codes at chosen pixels", p);
  }
  {
    GifPicture p = MakeTestPicture(90, 40, 4, false, 8);
    p.minCodeSize = 8;  // wider codes than four colours need
    add("minimum code size 8 for 4 colours", p);
  }
  {
    GifPicture p = MakeTestPicture(70, 30, 64, false, 9);
    p.endCode = false;
    add("no end code", p);
  }
  {
    GifPicture p = MakeTestPicture(70, 30, 64, true, 10);
    p.endCode = false;
    p.blockTerminator = false;
    p.trailer = false;
    add("interlaced, nothing after the last code", p);
  }
  {
    GifPicture p = MakeTestPicture(64, 48, 128, false, 11);
    p.left = 17;
    p.top = 9;
    p.screenWidth = 400;
    p.screenHeight = 300;
    p.background = 5;
    add("image placed on a larger screen", p);
  }
  for (const Case& c : cases) {
    GifPicture complete = c.picture;
    complete.endCode = complete.blockTerminator = complete.trailer = true;
    ExpectLoadsAsTheReference(Encode(c.picture), c.name, Encode(complete));
  }

  // Bytes after the trailer are never looked at.
  std::string padded = Encode(MakeTestPicture(40, 30, 16, false, 12));
  padded += std::string(700, '\x55');
  ExpectLoadsAsTheReference(padded, "padding after the trailer");
}

TEST(CorpusTest, SubBlockSizesDoNotChangeTheStore) {
  GifPicture picture = MakeTestPicture(157, 93, 256, false, 21);
  const std::string whole = Encode(picture);
  ReferenceGif ref;
  ASSERT_TRUE(Decode(whole, ref, "255-byte blocks"));
  const ViewerRun base = RunViewer(whole);
  ASSERT_TRUE(StoreMatches(base, ref, "255-byte blocks"));

  // Note: the first sub-block holds at least three bytes in every framing:
  // the code reader fills its window from the first block, and a first
  // block shorter than that (a file no writer makes) is read as the design
  // reads it, not as these framings.
  std::vector<int> mixed{3};
  for (int i = 0; i < 400; ++i) mixed.push_back(i % 3 == 0 ? 1 : i % 3 == 1 ? 7 : 254);
  const std::vector<std::pair<std::string, std::vector<int>>> framings = {
      {"blocks of 1", {3, 1}}, {"blocks of 7", {7}}, {"blocks of 254", {254}}, {"1, 7, 254 in turn", mixed}};
  for (bool interlaced : {false, true}) {
    picture.interlaced = interlaced;
    const ViewerRun want = RunViewer(Encode(picture));
    ASSERT_TRUE(want.store.has_value()) << want.storeError;
    for (const auto& [name, sizes] : framings) {
      picture.subBlockSizes = sizes;
      const std::string label = name + (interlaced ? ", interlaced" : "");
      const ViewerRun have = RunViewer(Encode(picture));
      EXPECT_TRUE(have.store.has_value()) << label << ": " << have.storeError;
      EXPECT_TRUE(have.store == want.store) << label << ": the store differs from the one of 255-byte blocks";
    }
    picture.subBlockSizes = {255};
  }
}

TEST(CorpusTest, ExtensionBlocksBeforeTheImageLoadAsWithout) {
  const GifPicture plain = MakeTestPicture(120, 70, 64, true, 31);
  const ViewerRun want = RunViewer(Encode(plain));
  ASSERT_TRUE(want.store.has_value()) << want.storeError;

  const Bytes text(300, 'x');  // longer than one sub-block
  const std::vector<std::pair<std::string, std::vector<GifExtension>>> cases = {
      {"comment of two sub-blocks", {{0xFE, {{'h', 'e', 'l', 'l', 'o'}, {'!'}}}}},
      {"comment with no sub-block", {{0xFE, {}}}},
      {"comment of 300 bytes", {{0xFE, {text}}}},
      {"application block and comment",
       {{0xFF, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, 0, 0}}}, {0xFE, {{'a'}}}}},
      {"plain text block", {{0x01, {Bytes(12, 0), {'t', 'e', 'x', 't'}}}}},
  };
  for (const auto& [name, extensions] : cases) {
    GifPicture picture = plain;
    picture.extensions = extensions;
    const std::string bytes = Encode(picture);
    ReferenceGif ref;
    if (!Decode(bytes, ref, name)) continue;
    const ViewerRun have = RunViewer(bytes);
    EXPECT_TRUE(StoreMatches(have, ref, name));
    EXPECT_TRUE(have.store == want.store) << name << ": the store differs from the one without extensions";
  }
}

// The GIF89a twin of each picture from elsewhere (signature 89a, and a
// graphic control extension with a transparent colour, as GIF89a writers
// add): refused with the system's own message by default, and with
// --gif89a decoded exactly as the GIF87a file.
TEST(CorpusTest, Gif89aTwinsLoadAsTheirGif87aFilesWithTheHostOption) {
  ScriptRunOptions gif89a;
  gif89a.gif89a = true;
  for (const char* name : {"porsche.gif", "treescap-interlaced.gif", "hopper_resized.gif", "text_mono.gif",
                           "hopper_zero_comment_subblocks.gif"}) {
    const std::string original = ReadFileBytes(CorpusPath(name));
    ASSERT_GT(original.size(), 13u) << name;
    const uint8_t flags = static_cast<uint8_t>(original[10]);
    const size_t tableEnd = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0);
    const std::string control = {'\x21', '\xf9', '\x04', '\x01', '\x00', '\x00', '\x00', '\x00'};
    std::string twin = "GIF89a" + original.substr(6, tableEnd - 6) + control + original.substr(tableEnd);

    const ViewerRun want = RunViewer(original);
    ASSERT_TRUE(want.store.has_value()) << name << ": " << want.storeError;
    const ViewerRun have = RunViewer(twin, "END ENTER @store s", gif89a);
    ASSERT_TRUE(have.store.has_value()) << name << ": " << have.storeError;
    EXPECT_EQ(have.store->width, want.store->width) << name;
    EXPECT_EQ(have.store->height, want.store->height) << name;
    EXPECT_TRUE(have.store == want.store) << name << ": the store differs from the GIF87a file's";

    const ViewerRun refused = RunViewer(twin, "END ENTER");
    EXPECT_EQ(refused.result.transcript, "beep\nexit 1\n") << name;
  }
}

// Bad input: the run must end as the program itself ends, with exit 0 from
// the goodbye line or 1 from a fatal stop, never by a crash or a hang. After
// loading, ESC goes back to the picker and ESC leaves it.
void ExpectDefinedAnswer(const std::string& bytes, const std::string& label) {
  const ViewerRun run = RunViewer(bytes, "END ENTER ESC ESC");
  const std::vector<std::string> lines = SplitLines(run.result.transcript);
  const std::string last = lines.empty() ? "" : lines.back();
  const int status = run.result.exitStatus;
  EXPECT_TRUE(status == 0 || status == 1) << label << ": have exit status " << status << ", want 0 or 1; "
                                          << run.result.error;
  const std::string want = "exit " + std::to_string(status);
  EXPECT_EQ(last, want) << label << ": have last transcript line \"" << last << "\", want \"" << want << "\"";
}

TEST(CorpusTest, MalformedFilesFromElsewhereEndInADefinedAnswer) {
  for (const char* name : {"lzwof.gif", "lzwoob.gif", "issue-96-small-codesize.gif"}) {
    const std::string bytes = ReadFileBytes(CorpusPath(name));
    ASSERT_FALSE(bytes.empty()) << name << ": missing from the corpus";
    ExpectDefinedAnswer(bytes, name);
  }
}

// A small picture with a comment before the image: every part of the file
// (header, table, extension, descriptor, code stream) is a few bytes long.
GifPicture SmallPicture() {
  GifPicture picture = MakeTestPicture(9, 6, 4, false, 41);
  picture.extensions = {{0xFE, {{'o', 'k'}}}};
  return picture;
}

TEST(CorpusTest, EveryTruncationEndsInADefinedAnswer) {
  const std::string whole = Encode(SmallPicture());
  ASSERT_LT(whole.size(), 80u) << "keep the picture small: every prefix is one run";
  for (size_t length = 0; length < whole.size(); ++length)
    ExpectDefinedAnswer(whole.substr(0, length), "the first " + std::to_string(length) + " bytes");
}

TEST(CorpusTest, EveryMinimumCodeSizeEndsInADefinedAnswer) {
  GifLayout layout;
  const Bytes good = EncodeGif87a(SmallPicture(), &layout);
  ASSERT_FALSE(good.empty());
  for (int size = 0; size <= 255; ++size) {
    std::string bytes = AsString(good);
    bytes[layout.minCodeSize] = static_cast<char>(size);
    ExpectDefinedAnswer(bytes, "minimum code size " + std::to_string(size));
  }
}

TEST(CorpusTest, BadInputEndsInADefinedAnswer) {
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases;
  GifLayout layout;
  const GifPicture small = SmallPicture();
  const std::string good = AsString(EncodeGif87a(small, &layout));
  auto patched = [&](size_t offset, std::initializer_list<uint8_t> values) {
    std::string bytes = good;
    for (uint8_t value : values) bytes[offset++] = static_cast<char>(value);
    return bytes;
  };
  const size_t widthField = layout.imageSeparator + 5, heightField = layout.imageSeparator + 7;

  // Garbage after the signature, seeded so every run meets the same bytes.
  uint64_t state = 99;
  for (int seed = 0; seed < 6; ++seed) {
    std::string bytes = "GIF87a";
    for (int i = 0; i < 400; ++i) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      bytes += static_cast<char>(state >> 56);
    }
    cases.push_back({"garbage after the header, run " + std::to_string(seed), bytes});
  }
  cases.push_back({"0xFF after the header", "GIF87a" + std::string(300, '\xFF')});
  cases.push_back({"0x00 after the header", "GIF87a" + std::string(300, '\0')});
  cases.push_back({"GIF89a signature", "GIF89a" + good.substr(6)});
  cases.push_back({"trailer after the screen descriptor", good.substr(0, layout.colourTable) + "\x3B"});

  cases.push_back({"width 0", patched(widthField, {0, 0})});
  cases.push_back({"width 65535", patched(widthField, {0xFF, 0xFF})});
  cases.push_back({"height 0", patched(heightField, {0, 0})});
  cases.push_back({"height 65535", patched(heightField, {0xFF, 0xFF})});
  cases.push_back({"width and height 0", patched(widthField, {0, 0, 0, 0})});
  cases.push_back({"width and height 65535", patched(widthField, {0xFF, 0xFF, 0xFF, 0xFF})});
  cases.push_back({"width 1, height 65535", patched(widthField, {1, 0, 0xFF, 0xFF})});
  cases.push_back({"interlace flag on a plain stream", patched(layout.imageFlags, {0x40})});
  cases.push_back({"local table flag without its table", patched(layout.imageFlags, {0x87})});

  {
    GifPicture p = small;
    p.subBlockSizes = {4};
    GifLayout l;
    std::string bytes = AsString(EncodeGif87a(p, &l));
    bytes[l.firstSubBlock + 5] = 0;  // the second block's length byte
    cases.push_back({"sub-block length 0 inside the stream", bytes});
    bytes = AsString(EncodeGif87a(p, &l));
    bytes[l.firstSubBlock] = 0;
    cases.push_back({"first sub-block of length 0", bytes});
  }
  for (int first : {1, 2}) {
    GifPicture p = small;
    p.subBlockSizes = {first, 255};
    cases.push_back({"first sub-block of " + std::to_string(first) + " bytes", Encode(p)});
  }
  {
    GifPicture p = small;
    p.clearAtStart = false;
    cases.push_back({"no clear code at the start", Encode(p)});
    GifPicture big = MakeTestPicture(150, 100, 256, false, 42);
    big.clearAtStart = false;
    cases.push_back({"no clear code at the start, 256 colours", Encode(big)});
  }
  {
    // Codes beyond NextCode from the first code on: for 4 colours the
    // first free code is 6 and 7 is beyond it; for 256 colours every code
    // is taken at the width of the moment, all of them far beyond.
    GifPicture p = small;
    std::vector<GifCode> codes(300, GifCode{7, 3});
    p.rawCodeData = PackCodes(codes);
    cases.push_back({"codes beyond the table, no clear code", Encode(p)});
    codes.insert(codes.begin(), GifCode{4, 3});
    p.rawCodeData = PackCodes(codes);
    cases.push_back({"codes beyond the table after a clear code", Encode(p)});

    GifPicture wide = MakeTestPicture(64, 64, 256, false, 43);
    std::vector<GifCode> far{{256, 9}};
    for (int i = 0; i < 3000; ++i) far.push_back({static_cast<uint16_t>(4095 - i % 7), 12});
    wide.rawCodeData = PackCodes(far);
    cases.push_back({"12-bit codes near 4095 from the start", Encode(wide)});
  }
  for (int seed = 0; seed < 4; ++seed) {
    GifPicture p = MakeTestPicture(80, 60, seed % 2 ? 256 : 4, seed >= 2, 50 + seed);
    Bytes noise(1500);
    for (uint8_t& byte : noise) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      byte = static_cast<uint8_t>(state >> 56);
    }
    p.rawCodeData = noise;
    cases.push_back({"random code data, run " + std::to_string(seed), Encode(p)});
  }
  {
    GifPicture p = small;
    p.globalTable = false;
    cases.push_back({"no global colour table", Encode(p)});
    p.localPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    cases.push_back({"local colour table only", Encode(p)});
  }
  {
    GifPicture p = small;
    p.extensions.assign(2000, GifExtension{0xFE, {{'c'}}});
    cases.push_back({"2000 comment blocks", Encode(p)});
    std::string cut = good.substr(0, layout.imageSeparator - 3);  // inside the comment
    cases.push_back({"file ends inside a comment", cut});
  }

  for (const Case& c : cases) ExpectDefinedAnswer(c.bytes, c.name);
}

}  // namespace
