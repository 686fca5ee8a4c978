// The fixture of the format readers' tests: loading a file as the main
// loop does after the picker, with the keys a test types, and reading the
// store back.
#include "format_test_support.h"

#include <algorithm>
#include <vector>

#include "loading/format_readers.h"
#include "loading/picture_store.h"
#include "memory_drive_files.h"
#include "platform/screen.h"
#include "platform/dos_files.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/text_console.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

namespace {

// The screen of a load that is typed ESC at a given look at the keyboard:
// the looks and the bells counted, nothing shown.
struct EscTyping {
  // at is the look at which ESC is typed. CountLook counts before it compares, so the first look
  // is 1 and an at of 0 matches none.
  uint32_t at = 0, looks = 0;
  int beeps = 0;
};
// At file scope because the screen's functions are plain functions with no object to carry the
// counts; LoadAt sets it anew for each load.
EscTyping Typing;

void CountLook() {
  if (++Typing.looks == Typing.at) PushKey(KeyEsc);
}
void CountBeep() { ++Typing.beeps; }
// Loading never waits for a key; should it, ESC lets it go on.
void NoWait() {
  // Marks the test as failed but does not end it; the key pushed next keeps the load from hanging.
  ADD_FAILURE() << "the loader waited for a key";
  PushKey(KeyEsc);
}
bool Yes() { return true; }
bool Opened(std::string&) { return true; }
void NoText(int, int, std::string_view) {}
void NoReport(const std::string&) {}
void Nothing() {}
std::string NoLibrary() { return {}; }

constexpr Screen EscTypingScreen = {"esc typing", Yes,    Opened,   NoWait,  CountLook,
                                      CountBeep,    NoText, NoReport, Nothing, NoLibrary};

}  // namespace

// Rows count from 1 here and from 0 in Console.chars. Exactly TextColumns characters are taken,
// trailing spaces included.
std::string RowText(int row) { return std::string(reinterpret_cast<const char*>(Console.chars[row - 1]), TextColumns); }

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

::testing::AssertionResult SameGrays(const GrayPicture& have, const GrayPicture& want, const std::string& label) {
  // Sizes come first: the loop below uses one index for both pictures, which holds only when they
  // have the same shape.
  if (have.width != want.width || have.height != want.height)
    return ::testing::AssertionFailure() << label << ": size: have " << have.width << "x" << have.height << ", want "
                                         << want.width << "x" << want.height;
  size_t differing = 0, first = 0;
  // The box starts inside out, so the first differing pixel sets all four sides through min and
  // max.
  uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
  for (size_t i = 0; i < want.grays.size(); ++i) {
    if (have.grays[i] == want.grays[i]) continue;
    if (differing++ == 0) first = i;
    const uint32_t x = static_cast<uint32_t>(i % want.width), y = static_cast<uint32_t>(i / want.width);
    left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  std::string base = TestOutputDir() + "/formats-" + label;
  // Only the part after the output folder is changed, so a space in the folder's own path stays
  // and the files can be written there.
  std::replace(base.begin() + static_cast<long>(TestOutputDir().size()), base.end(), ' ', '_');
  WritePgmFile(base + "-have.pgm", have);
  WritePgmFile(base + "-want.pgm", want);
  return ::testing::AssertionFailure() << label << ": " << differing << " of " << want.grays.size()
                                       << " pixels differ, first at (" << first % want.width << ", "
                                       << first / want.width << "): have " << int{have.grays[first]} << ", want "
                                       << int{want.grays[first]} << "; box (" << left << ", " << top << ") to ("
                                       << right << ", " << bottom << "); pictures in " << base
                                       << "-have.pgm / -want.pgm";
}

// The name must contain a dot; without one rfind gives npos and substr throws.
std::string Ending(const std::string& name) { return name.substr(name.rfind('.')); }

void FormatReaderTest::SetUp() {
  ViewerTest::SetUp();
  ResetDosFiles(folder_.path);
  // Kept for HostDos, which puts it in front of the names of files in the host folder.
  DosGetCurrentDir('C', dosDir_);
  Switches.allFormats = true;
}

void FormatReaderTest::TearDown() { ResetAllState(); }

std::string FormatReaderTest::Load(const std::string& bytes, const std::string& name) {
  return LoadAt(name, &bytes);
}

std::string FormatReaderTest::LoadWritten(const std::string& name) { return LoadAt(name, nullptr); }

// The power-on reset empties the memory drive, so the bytes are put after it.
std::string FormatReaderTest::LoadAt(const std::string& name, const std::string* memoryBytes) {
  // The base class's SetUp runs again for each load, so one test can load several pictures in a
  // row. The screen, the folder, the pool and the switches are set after it, so that the reset
  // cannot undo them.
  ViewerTest::SetUp();
  Typing = EscTyping{escAtLook_};
  UseScreen(&EscTypingScreen);
  ResetDosFiles(folder_.path);
  if (memoryBytes != nullptr) PutTestFile(name, *memoryBytes);
  ResetPool(budget_);
  Switches.allFormats = allFormats_;
  Shell.FileName = memoryBytes != nullptr ? Dos(name) : HostDos(name);
  Shell.ShortName = "pic";
  // Copies the counts out in its destructor, so the test gets them whether the load returns, stops
  // or throws something else.
  struct Counted {
    FormatReaderTest& test;
    ~Counted() {
      test.looks_ = Typing.looks;
      test.beeps_ = Typing.beeps;
    }
  } counted{*this};
  try {
    LoadGifPicture();
  } catch (const ProgramStopped& stop) {
    // Written only when a load stops; a later load that succeeds leaves the earlier text in place.
    lastStop_ = stop.message;
    DecodeFailureNote note;
    if (LastDecodeFailure(note)) lastNote_ = note.format + ": " + note.reason;
    // An empty string means the picture loaded, so a stop without a message needs a word of its
    // own.
    return stop.message.empty() ? "stopped" : stop.message;
  }
  return "";
}

GrayPicture FormatReaderTest::Held() const {
  GrayPicture p;
  p.width = static_cast<uint32_t>(View.PicWidth);
  // Clamped at both ends: 120 rows held of a picture 100 high give 100, and a negative count gives
  // 0.
  p.height = static_cast<uint32_t>(std::max(0, std::min(View.RowsHeld, View.PicHeight)));
  // The store is read by a running pixel index, row after row with no padding, the same order
  // GrayPicture uses.
  for (uint32_t i = 0; i < p.width * p.height; ++i) p.grays.push_back(ReadGray(i));
  return p;
}

void FormatReaderTest::ExpectNothingLeft(const std::string& label) const {
  EXPECT_FALSE(DosFileOpen(Reader.File)) << label << ": the file is still open";
  EXPECT_TRUE(PictureReadersIdle()) << label << ": a library object is still held";
  // LastPage is an index, so 2 means three pages and -1 means none, for which the pool must be
  // empty. LoadAt takes no save buffer from the pool, so none is counted here.
  EXPECT_EQ(Pool.inUse, uint32_t(Store.LastPage + 1) * PageSize) << label << ": have more than the pages taken";
}

std::string FormatReaderTest::Dos(const std::string& name) const { return MemoryDosPath(name); }

std::string FormatReaderTest::HostDos(const std::string& name) const { return dosDir_ + "\\" + name; }
