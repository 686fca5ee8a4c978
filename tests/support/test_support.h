// Helpers for tests that run the viewer headless: fresh folders with files in
// them, a script run in-process through RunHeadless, readers for the snapshot
// files it writes (text screen, state lines; pages and stores are read by
// picture_diff.h) and for its transcript; the base of the fixtures that drive
// the viewer's parts in-process, and the view and picture store a test's case
// sets up.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "load_harness.h"
#include "gif87a_writer.h"
#include "screens/headless/headless_runner.h"
#include "platform/platform.h"
#include "shell/view_state.h"

// An even ramp of grays from black to white, for pictures made in tests.
std::vector<GifRgb> GrayPalette(int colours);
// A width x height picture of that ramp of colours grays, the colour of the
// pixel at (x, y) colour(x, y): a test's recipe for its picture.
GifPicture GrayGif(uint16_t width, uint16_t height, int colours, const std::function<int(int x, int y)>& colour);

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test is done.
struct TempFolder {
  std::string path;

  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string File(const std::string& name) const;  // path/name
  // Writes a file (making the folders in its name); fails the test on error.
  void Write(const std::string& name, const std::string& bytes) const;
  void MakeFolder(const std::string& name) const;
};

std::string ReadFileBytes(const std::string& path);  // empty when missing
bool FileExists(const std::string& path);
std::vector<std::string> SplitLines(const std::string& text);  // without "\n"

// One in-process run: the runner's result and the folder its snapshots went to.
struct ScriptRun {
  HeadlessResult result;
  std::string outDir;

  std::string Read(const std::string& fileName) const;  // a snapshot file
  bool Has(const std::string& fileName) const;
  std::vector<std::string> Transcript() const;
  int Beeps() const;  // "beep" lines of the transcript
};

struct ScriptRunOptions {
  uint32_t memory = DefaultPoolBudget;
  bool trace = false;
  bool gif89a = false;
  bool allFormats = false;
};

// Parses the script (a parse error fails the calling test and runs nothing)
// and runs the viewer in dir, writing snapshots into outDir. Quiet: nothing
// is printed.
ScriptRun RunScript(const std::string& script, const std::string& dir, const std::string& outDir,
                    const ScriptRunOptions& options = {});
// The steps of a script, for a test that plays them through
// ResetHeadlessScreen; a parse error fails the calling test and gives none.
Script ScriptSteps(const std::string& script);

// How many "beep" lines a transcript holds.
int Beeps(const std::string& transcript);
// A "text X Y STRING" line of a transcript traced with --trace (or the
// screen's trace on): one text drawn on the graphics screen.
struct TracedText {
  int x = 0, y = 0;
  std::string text;
};
// The traced texts of a transcript, in order; other lines are passed over.
std::vector<TracedText> TracedTexts(const std::string& transcript);

// A text-screen snapshot read back: 25 rows of text (UTF-8) and 25 rows of
// attribute bytes.
struct TextSnapshot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
};
// False with a message when the file is not in the snapshot layout.
bool ParseTextSnapshot(const std::string& bytes, TextSnapshot& snapshot, std::string& error);

// Field=value lines read back into a map.
std::map<std::string, std::string> ParseStateFile(const std::string& bytes);

// Every byte of a graphics page a pseudo-random value from seed, so that a
// pixel a test must find unchanged shows when it is not.
void ScramblePage(int page, uint32_t seed);

// The base of the fixtures that drive the viewer's parts in-process: SetUp
// puts every subsystem at power-on and starts the headless screen with no
// script, snapshots going to the test output folder; a fixture asks for more
// through its constructor. A fixture that starts a case afresh calls SetUp().
struct ViewerSetup {
  bool traceText = false;   // a "text X Y STRING" transcript line for every text drawn
  bool graphics = false;    // InitGraph: the graphics screen on, both pages clear, page 0 shown
  bool saveBuffer = false;  // Shell.SaveBuffer taken from the pool, as start-up takes it
};

class ViewerTest : public ::testing::Test {
 protected:
  explicit ViewerTest(ViewerSetup setup = {}) : setup_(setup) {}
  void SetUp() override;

 private:
  ViewerSetup setup_;
};

// For the tests that load a file as the fuzz targets do (load_harness.h):
// the viewer at power-on, the file on the memory drive; TearDown closes a
// file a stop left open and empties the drive.
class LoadHarnessTest : public ViewerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  LoadHarnessState harness;
};

// The view a test starts from, as a row of its table of cases gives it: the
// picture's width and the rows held, the cell size, the offsets and whether
// the status line shows, in this order so that a row can give them by
// position; then, by name, the mode, the tone settings, the picture's height
// and its colour count. Every default is the power-on view's, so a case names
// only what it changes. RowsAsSized (the default) leaves RowsHeld as the
// store's sizing sets it, and at the power-on 0 where no store is made.
constexpr int32_t RowsAsSized = INT32_MIN;
// A function, so that a case made before main still finds it made.
inline const ViewState& PowerOnView() {
  static const ViewState view;
  return view;
}

struct ViewCase {
  int32_t picWidth = PowerOnView().PicWidth;
  int32_t rowsHeld = RowsAsSized;
  int32_t cellWidth = PowerOnView().CellWidth, cellHeight = PowerOnView().CellHeight;
  int16_t colOffset = PowerOnView().ColOffset, rowOffset = PowerOnView().RowOffset;
  bool statusShown = PowerOnView().StatusShown;
  uint8_t mode = PowerOnView().DisplayMode;
  int16_t brightness = PowerOnView().Brightness;
  Real6 contrast = PowerOnView().Contrast;
  bool inverse = PowerOnView().Inverse;
  int32_t picHeight = PowerOnView().PicHeight;
  uint16_t colorCount = PowerOnView().ColorCount;
};

// The power-on view with the case's fields; StatusTop and StatusBottom where
// the status line puts them, shown (338, 347) or hidden (348, 357).
ViewState MakeView(const ViewCase& c);

// A picture's gray at column x of row y. The picture store is filled byte by
// byte in order, so a source may keep a state of its own.
using GrayAt = std::function<uint8_t(int64_t x, int64_t y)>;

// The case's fields set on View, its others (the page shown, the drawing's
// progress, the matrices' state, the limits the status line sets) left as
// they are; with a gray source, then the picture store sized for
// picWidth x picHeight as loading sizes it (in the pool as it stands), every
// byte of every page from gray (the bytes past the picture's rows too; for a
// width below 1, x is the byte's index and y 0), and RowsHeld set to the
// case's unless RowsAsSized.
void SetUpView(const ViewCase& c, const GrayAt& gray = nullptr);

// Pseudo-random grays from seed, one a byte in the order the store is
// filled, so that a pixel taken from the wrong place shows.
GrayAt ScrambledGrays(uint32_t seed);
