// Tests of reduce and mirror on tiny stores built by hand: the 2 x 2 means and
// the stand-ins at the right and bottom edge (worked out by hand), that no
// read leaves the held rows, mirrored rows, ESC and other keys while they run,
// repeated reduction and odd sizes; then both commands end to end.
#include "tools/reduce_mirror.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "picture_diff.h"
#include "loading/picture_store.h"
#include "screens/headless/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

using Grays = std::vector<std::vector<int>>;  // picture rows, top first

constexpr uint8_t Esc = 27;
constexpr int32_t RowsAsGiven = INT32_MIN;  // MakeStore: hold the rows given

std::string RowsText(const Grays& rows) {
  std::string text;
  for (const auto& row : rows) {
    text += "[";
    for (size_t x = 0; x < row.size(); ++x) text += (x ? " " : "") + std::to_string(row[x]);
    text += "]";
  }
  return text;
}

// Every byte of every page, so a test can fill what lies outside the rows held.
size_t StoreBytes() { return static_cast<size_t>(Store.LastPage + 1) * PageSize; }

// The store sized for width x height holding the rows given, every other
// byte `outside`, and heldRows rows held (default: as many as given). The
// store holds whole pages, so it always has room past them.
void MakeStore(int32_t width, int32_t height, const Grays& rows, uint8_t outside = 0,
               int32_t heldRows = RowsAsGiven) {
  ViewCase view;
  view.picWidth = width;
  view.picHeight = height;
  view.rowsHeld = heldRows == RowsAsGiven ? static_cast<int32_t>(rows.size()) : heldRows;
  SetUpView(view, [&](int64_t x, int64_t y) {
    const bool given = y < static_cast<int64_t>(rows.size()) && x < static_cast<int64_t>(rows[y].size());
    return given ? static_cast<uint8_t>(rows[y][x]) : outside;
  });
}

// Every byte of the store the same gray.
GrayAt Flat(uint8_t gray) {
  return [gray](int64_t, int64_t) { return gray; };
}

// The rows the store holds now, as View says.
Grays HeldRows() {
  Grays rows;
  for (int32_t y = 0; y < View.RowsHeld; ++y) {
    std::vector<int> row;
    for (int32_t x = 0; x < View.PicWidth; ++x) {
      row.push_back(ReadGray(static_cast<uint32_t>(y * View.PicWidth + x)));
    }
    rows.push_back(row);
  }
  return rows;
}

std::vector<uint8_t> AllBytes() {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < StoreBytes(); ++i) bytes.push_back(ReadGray(static_cast<uint32_t>(i)));
  return bytes;
}


// Distinct grays, so a swapped or shifted pixel shows.
Grays Numbered(int32_t width, int32_t rows) {
  Grays grays(static_cast<size_t>(rows), std::vector<int>(static_cast<size_t>(width)));
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < width; ++x) grays[y][x] = (y * 37 + x * 11 + 3) % 251;
  return grays;
}

class ReduceMirrorTest : public ViewerTest {
 protected:
  ReduceMirrorTest() : ViewerTest({.traceText = true, .graphics = true}) {}
};

TEST_F(ReduceMirrorTest, ReduceAveragesBlocksFromColumnOneAndRowOne) {
  struct Case {
    const char* name;
    Grays rows;  // all held
    Grays want;
  };
  // Column 0 and row 0 hold 200 wherever a block must not use them.
  const Case cases[] = {
      // Columns 1 and 2 of rows 1 and 2: 10 + 20 + 30 + 41 = 101, shr 2 = 25.
      // The last block needs column 4: column 3 stands in, (7+7+11+11) shr 2.
      {"four wide", {{200, 200, 200, 200}, {200, 10, 20, 7}, {200, 30, 41, 11}}, {{25, 9}}},
      // Width 5 gives 2 from columns 1..4 with no stand-in.
      {"five wide", {{200, 200, 200, 200, 200}, {200, 10, 20, 30, 40}, {200, 50, 60, 70, 80}}, {{35, 55}}},
      // Two rows held: row 2 is missing and row 1 stands in, (100+104)*2 shr 2.
      {"rows held even", {{200, 200, 200}, {200, 100, 104}}, {{102}}},
      // Both stand-ins at once in the corner block of a 4 x 4 picture.
      {"corner block",
       {{200, 200, 200, 200}, {200, 4, 8, 12}, {200, 16, 20, 24}, {200, 40, 80, 120}},
       {{12, 18}, {60, 120}}},
      // The sum needs more than 8 bits: 254 + 3 * 255 = 1019, shr 2 = 254.
      {"sum past a byte", {{0, 0, 0}, {0, 254, 255}, {0, 255, 255}}, {{254}}},
      // Each source pair of rows gives one result row, written in order.
      {"three result rows", Numbered(3, 7), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t width = static_cast<int32_t>(c.rows[0].size());
    const int32_t held = static_cast<int32_t>(c.rows.size());
    MakeStore(width, held, c.rows, /*outside=*/255);
    View.ColOffset = 5;
    View.RowOffset = 7;
    Grays want = c.want;
    if (want.empty()) {
      for (int y = 1; y + 1 < held; y += 2) {
        want.push_back({(c.rows[y][1] + c.rows[y][2] + c.rows[y + 1][1] + c.rows[y + 1][2]) / 4});
      }
    }
    ASSERT_TRUE(ReducePicture());
    EXPECT_EQ(View.PicWidth, width / 2);
    EXPECT_EQ(View.PicHeight, held / 2);
    EXPECT_EQ(View.RowsHeld, held / 2);
    EXPECT_EQ(View.ColOffset, 0);
    EXPECT_EQ(View.RowOffset, 0);
    const Grays have = HeldRows();
    EXPECT_EQ(have, want) << "have " << RowsText(have) << ", want " << RowsText(want);
  }
}

TEST_F(ReduceMirrorTest, ReduceSizesTruncateTowardZero) {
  struct Case {
    int32_t width, height, held;
    int32_t wantWidth, wantHeight, wantHeld;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0},   {2, 3, 3, 1, 1, 1}, {5, 5, -1, 2, 2, 0},
      {7, 4, 0, 3, 2, 0},   {6, 9, 2, 3, 4, 1}, {0, 5, 5, 0, 2, 2},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) +
                             ", rows held " + std::to_string(c.held);
    SCOPED_TRACE(name);
    ResetAllState();
    MakeStore(c.width, c.height, {}, 0, c.held);
    ASSERT_TRUE(ReducePicture());
    EXPECT_EQ(View.PicWidth, c.wantWidth) << "have " << View.PicWidth << ", want " << c.wantWidth;
    EXPECT_EQ(View.PicHeight, c.wantHeight) << "have " << View.PicHeight << ", want " << c.wantHeight;
    EXPECT_EQ(View.RowsHeld, c.wantHeld) << "have " << View.RowsHeld << ", want " << c.wantHeld;
  }
}

// The result depends on the held rows alone: the same held rows with the
// rest of the store filled with 0 or with 255 reduce to the same bytes.
TEST_F(ReduceMirrorTest, ReduceReadsNothingOutsideTheHeldRows) {
  for (int32_t width = 1; width <= 9; ++width) {
    for (int32_t held = -1; held <= 7; ++held) {
      const std::string name = "width " + std::to_string(width) + ", rows held " + std::to_string(held);
      SCOPED_TRACE(name);
      const Grays rows = Numbered(width, held < 0 ? 0 : held);
      std::array<std::vector<uint8_t>, 2> results;
      for (int fill = 0; fill < 2; ++fill) {
        ResetAllState();
        MakeStore(width, 8, rows, fill ? 255 : 0, held);
        ASSERT_TRUE(ReducePicture());
        const int32_t bytes = View.PicWidth * View.RowsHeld;
        for (int32_t i = 0; i < bytes; ++i) results[fill].push_back(ReadGray(static_cast<uint32_t>(i)));
      }
      EXPECT_EQ(results[0], results[1]) << "a byte outside the held rows reached the result";
    }
  }
}

// Held rows that end exactly at the end of the store: 512 wide, 6 pages, so
// rows 0..2 fill the store and RowsHeld is 2. The plain index of the last
// block's bottom-right pixel (row 2, column 512) is the first byte past the
// store. A flat picture stays flat only if nothing outside the held rows
// (nor past the store, which reads as 0) is read.
TEST_F(ReduceMirrorTest, ReduceOfAStoreFilledToItsLastByte) {
  ResetPool(MemoryReserve + 6 * PageSize);
  SetUpView({.picWidth = 512, .picHeight = 3}, Flat(200));
  ASSERT_EQ(Store.LastPage, 5);
  ASSERT_EQ(View.RowsHeld, 2);
  ASSERT_TRUE(ReducePicture());
  ASSERT_EQ(View.PicWidth, 256);
  ASSERT_EQ(View.RowsHeld, 1);
  const Grays have = HeldRows();
  const Grays want(1, std::vector<int>(256, 200));
  EXPECT_EQ(have, want) << "have " << RowsText(have) << ", want all 200";

  // The same with the held rows set by hand to fill a one-page store of a
  // 4-wide picture: 64 rows, so the last result row would need row 64.
  ResetAllState();
  MakeStore(4, 4, Grays(64, std::vector<int>(4, 90)), 0, 64);
  ASSERT_EQ(Store.LastPage, 0);
  ASSERT_TRUE(ReducePicture());
  const Grays haveSmall = HeldRows();
  const Grays wantSmall(32, std::vector<int>(2, 90));
  EXPECT_EQ(haveSmall, wantSmall) << "have " << RowsText(haveSmall) << ", want all 90";
}

TEST_F(ReduceMirrorTest, ReduceOfWidthOneWritesNothing) {
  MakeStore(1, 6, Numbered(1, 6), 77);
  const std::vector<uint8_t> before = AllBytes();
  ASSERT_TRUE(ReducePicture());
  EXPECT_EQ(View.PicWidth, 0);
  EXPECT_EQ(View.RowsHeld, 3);
  EXPECT_EQ(AllBytes(), before);
}

TEST_F(ReduceMirrorTest, ReduceRepeatedUntilNothingIsLeft) {
  MakeStore(9, 9, Numbered(9, 9));
  const int32_t wantWidths[] = {4, 2, 1, 0, 0, 0};
  const int32_t wantRows[] = {4, 2, 1, 0, 0, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("reduction " + std::to_string(i + 1));
    ASSERT_TRUE(ReducePicture());
    EXPECT_EQ(View.PicWidth, wantWidths[i]) << "have " << View.PicWidth << ", want " << wantWidths[i];
    EXPECT_EQ(View.RowsHeld, wantRows[i]) << "have " << View.RowsHeld << ", want " << wantRows[i];
  }
}

TEST_F(ReduceMirrorTest, MirrorReversesColumnsOneToTheEnd) {
  struct Case {
    const char* name;
    std::vector<int> row, want;
  };
  const Case cases[] = {
      {"odd width", {10, 20, 30, 40, 50}, {10, 50, 40, 30, 20}},
      {"even width", {10, 20, 30, 40}, {10, 40, 30, 20}},
      {"width 3", {10, 20, 30}, {10, 30, 20}},
      {"width 2", {10, 20}, {10, 20}},
      {"width 1", {10}, {10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetAllState();
    const int32_t width = static_cast<int32_t>(c.row.size());
    // Row 1 mirrors the same way; row 2 is not held and keeps its bytes.
    std::vector<int> second = c.row, secondWant = c.want;
    for (int& g : second) g += 1;
    for (int& g : secondWant) g += 1;
    MakeStore(width, 3, {c.row, second, c.row}, 0, 2);
    View.ColOffset = 3;
    View.RowOffset = 4;
    ASSERT_TRUE(MirrorPicture());
    View.RowsHeld = 3;
    const Grays have = HeldRows();
    const Grays want = {c.want, secondWant, c.row};
    EXPECT_EQ(have, want) << "have " << RowsText(have) << ", want " << RowsText(want);
    EXPECT_EQ(View.PicWidth, width);
    EXPECT_EQ(View.ColOffset, 3);
    EXPECT_EQ(View.RowOffset, 4);
  }
}

TEST_F(ReduceMirrorTest, MirrorTwiceGivesTheRowsBack) {
  const Grays rows = Numbered(8, 5);
  MakeStore(8, 5, rows);
  ASSERT_TRUE(MirrorPicture());
  EXPECT_NE(HeldRows(), rows);
  ASSERT_TRUE(MirrorPicture());
  EXPECT_EQ(HeldRows(), rows);
}

TEST_F(ReduceMirrorTest, EscAfterTheFirstMarkLeavesAtOnce) {
  // Reduce writes its first row at source row 1, so nothing has changed.
  MakeStore(4, 4, Numbered(4, 4));
  View.ColOffset = 2;
  std::vector<uint8_t> before = AllBytes();
  PushKey(Esc);
  EXPECT_FALSE(ReducePicture());
  EXPECT_EQ(AllBytes(), before);
  EXPECT_EQ(View.PicWidth, 4) << "the sizes are halved only at the end";
  EXPECT_EQ(View.RowsHeld, 4);
  EXPECT_EQ(View.ColOffset, 0) << "the offsets go first";
  EXPECT_TRUE(Keyboard.queue.empty());

  ResetAllState();
  const Grays rows = Numbered(5, 3);
  MakeStore(5, 3, rows);
  PushKey(Esc);
  EXPECT_FALSE(MirrorPicture());
  const Grays have = HeldRows();
  EXPECT_NE(have[0], rows[0]) << "row 0 was mirrored before the key was looked at";
  EXPECT_EQ(have[1], rows[1]);
  EXPECT_EQ(have[2], rows[2]);
}

TEST_F(ReduceMirrorTest, OtherKeysAreDroppedOnePerRow) {
  // 'x' is taken at row 0, ESC at row 1: reduce has written result row 0.
  const Grays rows = {{0, 0, 0}, {0, 8, 12}, {0, 16, 4}, {0, 1, 2}, {0, 3, 4}};
  MakeStore(3, 5, rows);
  PushKey('x');
  PushKey(Esc);
  EXPECT_FALSE(ReducePicture());
  EXPECT_EQ(ReadGray(0), 10);
  EXPECT_EQ(ReadGray(1), 0) << "no second result row";

  ResetAllState();
  MakeStore(3, 5, rows);
  PushKey('a');
  PushKey('b');
  EXPECT_TRUE(ReducePicture());
  EXPECT_TRUE(Keyboard.queue.empty()) << "both keys read and dropped";
  EXPECT_EQ(HeldRows(), (Grays{{10}, {2}}));
}

TEST_F(ReduceMirrorTest, CaptionsAndToneTable) {
  struct Case {
    const char* name;
    bool (*run)();
    const char* caption;
  };
  const Case cases[] = {
      {"reduce", ReducePicture, "Reducing to 50% x 50%:"},
      {"mirror", MirrorPicture, "Horizontal Flip:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    MakeStore(4, 4, Numbered(4, 4));
    View.Brightness = 100;
    BuildToneTable();
    const ToneCurveState want = Tone;
    Tone = ToneCurveState{};
    ASSERT_TRUE(c.run());
    EXPECT_NE(Headless.transcript.find(c.caption), std::string::npos) << Headless.transcript;
    EXPECT_EQ(0, std::memcmp(Tone.ToneTable, want.ToneTable, sizeof want.ToneTable))
        << "the tone table was rebuilt";
  }
}

// Sizes at the edges, sized as the store sizes them; the sanitizer build
// checks that nothing is read or written outside the pages.
TEST_F(ReduceMirrorTest, UnusualSizesNeverLeaveTheStore) {
  struct Case {
    int32_t width, height;
    int32_t wantHeldBefore;
  };
  const Case cases[] = {{1, 1, 255}, {1, 4000, 4095}, {4000, 1, 0}, {4000, 3, 2}, {640, 480, 479}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.width) + " x " + std::to_string(c.height);
    SCOPED_TRACE(name);
    for (bool reduce : {true, false}) {
      ResetAllState();
      SetUpView({.picWidth = c.width, .picHeight = c.height}, Flat(128));
      ASSERT_EQ(View.RowsHeld, c.wantHeldBefore);
      ASSERT_TRUE(reduce ? ReducePicture() : MirrorPicture());
      const Grays have = HeldRows();
      for (const auto& row : have) {
        for (int gray : row) ASSERT_EQ(gray, 128) << (reduce ? "reduce" : "mirror");
      }
    }
  }
}

// Reduce and mirror in their plain forms, one ReadGray or WriteGray a pixel,
// kept as the model the page-at-a-time forms are checked against: the rows
// they rewrite for rows 0 .. lastRow of the held rows (all of them by
// default), in the same order.
void ModelReduce(int32_t lastRow = INT32_MAX) {
  const int32_t width = View.PicWidth, rowsHeld = View.RowsHeld;
  uint32_t out = 0;
  for (int32_t y = 1; y < rowsHeld && y <= lastRow; y += 2) {
    const bool lowerHeld = y + 1 < rowsHeld;
    const uint32_t upperRow = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
    const uint32_t lowerRow = upperRow + static_cast<uint32_t>(width);
    for (int32_t x = 0; x < width / 2; ++x) {
      const uint32_t left = static_cast<uint32_t>(2 * x + 1);
      const bool rightHeld = 2 * x + 2 < width;
      const int upperLeft = ReadGray(upperRow + left);
      const int upperRight = rightHeld ? ReadGray(upperRow + left + 1) : upperLeft;
      const int lowerLeft = lowerHeld ? ReadGray(lowerRow + left) : upperLeft;
      const int lowerRight = lowerHeld ? (rightHeld ? ReadGray(lowerRow + left + 1) : lowerLeft)
                                       : upperRight;
      const int sum = upperLeft + upperRight + lowerLeft + lowerRight;
      WriteGray(out++, static_cast<uint8_t>(sum >> 2));
    }
  }
}

void ModelMirror(int32_t lastRow = INT32_MAX) {
  const int32_t width = View.PicWidth;
  for (int32_t y = 0; y < View.RowsHeld && y <= lastRow; ++y) {
    const uint32_t row = static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
    for (int32_t x = 1; x <= width / 2; ++x) {
      const uint32_t leftIndex = row + static_cast<uint32_t>(x);
      const uint32_t rightIndex = row + static_cast<uint32_t>(width - x);
      const uint8_t leftGray = ReadGray(leftIndex);
      WriteGray(leftIndex, ReadGray(rightIndex));
      WriteGray(rightIndex, leftGray);
    }
  }
}

// Widths odd and even, below, at and across the 256-byte pages; stores that
// hold the whole picture, a part of it (a small memory budget), rows held set
// past the pages or to the edge values; keysBefore other keys and then ESC,
// so the work stops after that many rows (-1: no key). Each command is run
// fast and by the model on the same store; all the store's bytes, the sizes
// and the keys left must agree.
TEST_F(ReduceMirrorTest, PageRunsMatchThePixelByPixelModel) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t budget;        // 0: the default
    int32_t rowsHeld;       // or RowsAsSized
    int keysBefore;         // -1: no key typed
  };
  constexpr int32_t Sized = RowsAsSized;
  const Case cases[] = {
      {"1 wide", 1, 40, 0, Sized, -1},
      {"2 wide", 2, 40, 0, Sized, -1},
      {"3 wide, odd rows", 3, 41, 0, Sized, -1},
      {"255 wide", 255, 30, 0, Sized, -1},
      {"256 wide", 256, 30, 0, Sized, -1},
      {"257 wide", 257, 31, 0, Sized, -1},
      {"513 wide", 513, 20, 0, Sized, -1},
      {"640 x 480", 640, 480, 0, Sized, -1},
      {"641 wide, stopped after 7 rows", 641, 50, 0, Sized, 7},
      {"1000 wide, stopped at once", 1000, 9, 0, Sized, 0},
      {"4000 wide", 4000, 7, 0, Sized, -1},
      {"partial store", 301, 400, MemoryReserve + 40 * PageSize, Sized, -1},
      {"rows held past the pages", 77, 400, MemoryReserve + 9 * PageSize, 60, -1},
      {"rows held past the pages, even", 78, 400, MemoryReserve + 9 * PageSize, 61, -1},
      {"no rows held", 50, 20, 0, -1, -1},
      {"rows held 0", 50, 20, 0, 0, -1},
      {"rows held 1", 50, 20, 0, 1, -1},
      {"rows held 2", 51, 20, 0, 2, -1},
  };
  struct Command {
    const char* name;
    bool (*run)();
    void (*model)(int32_t);
  };
  const Command commands[] = {{"reduce", ReducePicture, ModelReduce},
                              {"mirror", MirrorPicture, ModelMirror}};
  for (const Case& c : cases) {
    for (const Command& command : commands) {
      SCOPED_TRACE(std::string(c.name) + ", " + command.name);
      ResetAllState();
      ResetPool(c.budget != 0 ? c.budget : DefaultPoolBudget);
      SetUpView({.picWidth = c.width, .rowsHeld = c.rowsHeld, .picHeight = c.height},
                ScrambledGrays(static_cast<uint32_t>(c.width * 31 + c.height)));
      const ViewState view = View;
      const std::vector<uint8_t> before = AllBytes();

      // The model first, stopping where the key is taken.
      command.model(c.keysBefore < 0 ? INT32_MAX : c.keysBefore);
      const std::vector<uint8_t> want = AllBytes();
      for (size_t i = 0; i < before.size(); ++i) WriteGray(static_cast<uint32_t>(i), before[i]);
      View = view;

      for (int k = 0; k < c.keysBefore; ++k) PushKey('x');
      if (c.keysBefore >= 0) PushKey(Esc);
      EXPECT_EQ(command.run(), c.keysBefore < 0);
      EXPECT_TRUE(Keyboard.queue.empty());
      const std::vector<uint8_t> have = AllBytes();
      ASSERT_EQ(have.size(), want.size());
      for (size_t i = 0; i < have.size(); ++i)
        ASSERT_EQ(have[i], want[i]) << "store byte " << i << ": have " << int{have[i]}
                                    << ", want " << int{want[i]};
    }
  }
}

// End to end through the viewer: R and F on a loaded picture, and ESC typed
// while they run, which leaves the picture for the picker.
GifPicture GradientPicture(uint16_t width, uint16_t height) {
  return GrayGif(width, height, 16, [](int x, int y) { return (x * 3 + y * 5) % 16; });
}

class ReduceMirrorScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteGif87aFile(folder_.File("pic.gif"), GradientPicture(40, 30)));
  }
  ScriptRun Run(const std::string& script) { return RunScript(script, folder_.path, out_.path); }
  // The store as a @store step of the run wrote it.
  static GrayPicture StoreOf(const ScriptRun& run, const std::string& name) {
    std::string why;
    const std::optional<GrayPicture> store = ParsePgm(run.Read(name + ".pgm"), &why);
    EXPECT_TRUE(store) << name << ".pgm: " << why;
    return store.value_or(GrayPicture{});
  }

  TempFolder folder_;
  TempFolder out_;
};

TEST_F(ReduceMirrorScriptTest, ReduceThenMirrorWhileViewing) {
  const ScriptRun plain = Run("DOWN ENTER @store p ESC ESC");
  const ScriptRun run = Run("DOWN ENTER R @state r @store r F @store f ESC ESC");
  EXPECT_EQ(run.Beeps(), 0) << "R and F are obeyed";
  const auto reduced = ParseStateFile(run.Read("r.state"));
  EXPECT_EQ(reduced.at("PicWidth"), "20");
  EXPECT_EQ(reduced.at("PicHeight"), "15");
  EXPECT_EQ(reduced.at("ColOffset"), "0");
  EXPECT_EQ(run.Transcript().back(), "exit 0");

  // Result pixel (0, 0) from columns 1, 2 of rows 1, 2 of the loaded store;
  // the mirror then moves result column 1 to column 19.
  const GrayPicture source = StoreOf(plain, "p");
  const GrayPicture halved = StoreOf(run, "r");
  const GrayPicture mirrored = StoreOf(run, "f");
  ASSERT_EQ(source.width, 40u);
  ASSERT_GE(source.height, 3u);
  ASSERT_EQ(halved.width, 20u);
  ASSERT_GE(halved.height, 1u);
  ASSERT_EQ(mirrored.grays.size(), halved.grays.size());
  auto at = [&](uint32_t y, uint32_t x) { return source.At(x, y); };
  const int want = (at(1, 1) + at(1, 2) + at(2, 1) + at(2, 2)) / 4;
  EXPECT_EQ(halved.At(0, 0), want) << "have " << int{halved.At(0, 0)} << ", want " << want;
  EXPECT_EQ(mirrored.At(0, 0), halved.At(0, 0));
  EXPECT_EQ(mirrored.At(19, 0), halved.At(1, 0));
}

TEST_F(ReduceMirrorScriptTest, EscWhileRunningReturnsToThePicker) {
  const ScriptRun plain = Run("DOWN ENTER @store p @state s ESC ESC");
  for (const char* command : {"R", "F"}) {
    for (const char* delay : {"~0", "~3"}) {
      const std::string script =
          std::string("DOWN ENTER ") + command + " " + delay + " ESC DOWN ENTER @store p @state s ESC ESC";
      SCOPED_TRACE(script);
      const ScriptRun run = Run(script);
      EXPECT_EQ(run.Beeps(), 0) << "the command was obeyed, not refused";
      EXPECT_EQ(run.Read("s.state"), plain.Read("s.state")) << "the picture loaded again is as before";
      EXPECT_EQ(run.Read("p.pgm"), plain.Read("p.pgm"));
      EXPECT_EQ(run.Transcript().back(), "exit 0");
    }
  }
}

}  // namespace
