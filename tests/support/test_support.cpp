// Shared test helpers: temporary folders, in-process headless runs, the
// readers of the runner's snapshot files and transcripts, the viewer
// fixtures' set-up, and the views and picture stores of the tests' cases.
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "loading/gif_reader.h"
#include "loading/picture_store.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "platform/memory_pool.h"
#include "screens/headless/headless_screen.h"
#include "shell/main_loop.h"

// Builds the inputs of the viewer's tests and turns what a run leaves behind into values a test
// can compare. A script goes through ParseScript into RunHeadless, and the resulting transcript or
// snapshot bytes are cut up by SplitLines, on which the beep, traced text, text screen and state
// readers rest. The fixtures and SetUpView work on the viewer's global state instead (Surface,
// Shell, View, Store), so they depend on order: state is reset before the screen starts, and view
// fields are set before the store is sized and filled.
GifPicture GrayGif(uint16_t width, uint16_t height, int colours, const std::function<int(int x, int y)>& colour) {
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = GrayPalette(colours);
  picture.pixels.reserve(size_t{width} * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.pixels.push_back(static_cast<uint8_t>(colour(x, y)));
  }
  return picture;
}

std::vector<GifRgb> GrayPalette(int colours) {
  std::vector<GifRgb> palette;
  for (int i = 0; i < colours; ++i) {
    // Multiplying before dividing spreads the ramp over the full range: 4 colours give 0, 85, 170
    // and 255. A single colour is black, which also avoids dividing by zero.
    const uint8_t gray = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
    palette.push_back({gray, gray, gray});
  }
  return palette;
}

TempFolder::TempFolder() {
  // An 8.3 name of its own: a longer one would get an alias numbered among
  // its siblings, which change while other tests run beside this one.
  const std::string pattern = "/tmp/dsXXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable copy with its own terminating zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    return;
  }
  path = buffer.data();
}

TempFolder::~TempFolder() {
  // The path stays empty when the constructor could not make its folder, and then there is nothing
  // to remove.
  if (path.empty()) return;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

std::string TempFolder::File(const std::string& name) const { return path + "/" + name; }

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = File(name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The folder error above is not checked by itself: with its folder missing the file cannot open,
  // and that shows here.
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

void TempFolder::MakeFolder(const std::string& name) const {
  std::error_code error;
  std::filesystem::create_directories(File(name), error);
  if (error) ADD_FAILURE() << "cannot make folder " << File(name) << ": " << error.message();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file and an empty one both read as an empty string; FileExists tells them apart.
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A final line break ends the last line and does not start another: "a\n\nb\n" gives "a", "" and
// "b", the same as without the last break. Empty text gives no lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string ScriptRun::Read(const std::string& fileName) const { return ReadFileBytes(outDir + "/" + fileName); }

bool ScriptRun::Has(const std::string& fileName) const { return FileExists(outDir + "/" + fileName); }

std::vector<std::string> ScriptRun::Transcript() const { return SplitLines(result.transcript); }

// The :: is needed because the member's own name hides the free function.
int ScriptRun::Beeps() const { return ::Beeps(result.transcript); }

ScriptRun RunScript(const std::string& script, const std::string& dir, const std::string& outDir,
                    const ScriptRunOptions& options) {
  ScriptRun run;
  run.outDir = outDir;
  Script steps;
  std::string error;
  if (!ParseScript(script, steps, error)) {
    // ADD_FAILURE marks the test failed but lets it go on, as a function that returns a value
    // cannot use the fatal FAIL. The caller gets exit status 2 and an empty transcript.
    ADD_FAILURE() << "script does not parse: " << error << "\nscript: " << script;
    run.result.exitStatus = 2;
    return run;
  }
  HeadlessOptions headless;
  headless.dir = dir;
  headless.out = outDir;
  headless.memory = options.memory;
  headless.trace = options.trace;
  headless.switches.acceptGif89a = options.gif89a;
  headless.switches.allFormats = options.allFormats;
  headless.echo = false;
  run.result = RunHeadless(headless, steps);
  return run;
}

Script ScriptSteps(const std::string& script) {
  Script steps;
  std::string error;
  if (!ParseScript(script, steps, error)) {
    ADD_FAILURE() << "script does not parse: " << error << "\nscript: " << script;
    // Drops any steps stored before the error, so a broken script is not played in part.
    steps.clear();
  }
  return steps;
}

int Beeps(const std::string& transcript) {
  int beeps = 0;
  // Only a whole line counts, so a traced text that contains the word is no beep.
  for (const std::string& line : SplitLines(transcript)) beeps += line == "beep" ? 1 : 0;
  return beeps;
}

std::vector<TracedText> TracedTexts(const std::string& transcript) {
  std::vector<TracedText> texts;
  for (const std::string& line : SplitLines(transcript)) {
    if (line.rfind("text ", 0) != 0) continue;
    const size_t xEnd = line.find(' ', 5);
    // A missing first space is passed on as npos; searching from npos + 1 would wrap round to the
    // start of the line.
    const size_t yEnd = xEnd == std::string::npos ? xEnd : line.find(' ', xEnd + 1);
    if (yEnd == std::string::npos) {
      ADD_FAILURE() << "a traced line without x, y and text: \"" << line << "\"";
      continue;
    }
    // In "text 12 340 Hello world" the spaces found are at 7 and 11, giving x 12, y 340 and "Hello
    // world"; spaces within the text stay in it.
    TracedText t;
    t.x = std::stoi(line.substr(5, xEnd - 5));
    t.y = std::stoi(line.substr(xEnd + 1, yEnd - xEnd - 1));
    t.text = line.substr(yEnd + 1);
    texts.push_back(t);
  }
  return texts;
}

bool ParseTextSnapshot(const std::string& bytes, TextSnapshot& snapshot, std::string& error) {
  snapshot = TextSnapshot{};
  // Checked on the raw bytes because SplitLines gives the same lines with or without the final
  // break.
  if (bytes.empty() || bytes.back() != '\n') {
    error = "does not end in a line break";
    return false;
  }
  const std::vector<std::string> lines = SplitLines(bytes);
  // The text rows, one blank line, then as many attribute rows: 51 lines for 25 rows.
  const size_t want = 2 * TextRows + 1;
  if (lines.size() != want) {
    error = "have " + std::to_string(lines.size()) + " lines, want " + std::to_string(want);
    return false;
  }
  if (!lines[TextRows].empty()) {
    error = "line " + std::to_string(TextRows + 1) + " is not blank";
    return false;
  }
  // From here on a failure leaves the snapshot partly filled, so its contents count only when the
  // result is true.
  for (int row = 0; row < TextRows; ++row) snapshot.rows.push_back(lines[row]);
  for (int row = 0; row < TextRows; ++row) {
    const std::string& hex = lines[TextRows + 1 + row];
    if (hex.size() != 2 * TextColumns) {
      error = "attribute row " + std::to_string(row + 1) + " has " + std::to_string(hex.size()) +
              " characters, want " + std::to_string(2 * TextColumns);
      return false;
    }
    std::vector<uint8_t> attrs;
    for (int column = 0; column < TextColumns; ++column) {
      const std::string pair = hex.substr(2 * column, 2);
      for (char c : pair) {
        // isxdigit also accepts A to F, hence the second test. With both digits checked, stoi
        // below cannot fail: "1f" becomes 31.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) {
          error = "attribute row " + std::to_string(row + 1) + " has \"" + pair + "\", want lowercase hex";
          return false;
        }
      }
      attrs.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
    }
    snapshot.attrs.push_back(attrs);
  }
  return true;
}

std::map<std::string, std::string> ParseStateFile(const std::string& bytes) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : SplitLines(bytes)) {
    // The first equals sign splits the line, so a value may hold more of them: "a=b=c" gives field
    // a the value "b=c". A repeated field keeps its last value.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

void ScramblePage(int page, uint32_t seed) {
  for (auto& row : Surface.pages[page]) {
    for (uint8_t& byte : row) {
      seed = seed * 1103515245u + 12345u;
      // The top byte is used because the low bits of such a generator repeat after a short cycle.
      // The same seed gives the same page.
      byte = static_cast<uint8_t>(seed >> 24);
    }
  }
}

void ViewerTest::SetUp() {
  ResetAllState();
  ResetHeadlessScreen({}, TestOutputDir(), /*echo=*/false, setup_.traceText);
  if (setup_.saveBuffer) {
    Shell.SaveBuffer = PoolAllocate(SaveBufferSize);
    // A failed assertion leaves SetUp at once, so the graphics screen is not started either.
    ASSERT_NE(Shell.SaveBuffer, nullptr) << "no screen-save buffer from a fresh pool";
  }
  if (setup_.graphics) InitGraph();
}

void LoadHarnessTest::SetUp() { ViewerTest::SetUp(); }

void LoadHarnessTest::TearDown() {
  // The file is closed before the memory drive is emptied.
  DosClose(Reader.File);
  ClearMemoryFiles();
}

namespace {

// The case's fields onto view, the others left as they are.
void ApplyViewCase(const ViewCase& c, ViewState& view) {
  view.PicWidth = c.picWidth;
  view.PicHeight = c.picHeight;
  // RowsAsSized is only a marker and must not reach the view, so the power-on value stands in
  // until a store is sized.
  view.RowsHeld = c.rowsHeld == RowsAsSized ? PowerOnView().RowsHeld : c.rowsHeld;
  view.ColorCount = c.colorCount;
  view.CellWidth = c.cellWidth;
  view.CellHeight = c.cellHeight;
  view.DisplayMode = c.mode;
  view.Brightness = c.brightness;
  view.Contrast = c.contrast;
  view.Inverse = c.inverse;
  view.ColOffset = c.colOffset;
  view.RowOffset = c.rowOffset;
  view.StatusShown = c.statusShown;
  // The status line is 10 rows tall either way: shown, it ends on the screen's last row, 347;
  // hidden, it starts at 348, just below the screen.
  view.StatusTop = c.statusShown ? 338 : 348;
  view.StatusBottom = c.statusShown ? 347 : 357;
}

}  // namespace

ViewState MakeView(const ViewCase& c) {
  ViewState view;
  ApplyViewCase(c, view);
  return view;
}

void SetUpView(const ViewCase& c, const GrayAt& gray) {
  ApplyViewCase(c, View);
  // Without a gray source the picture store is left untouched.
  if (!gray) return;
  SizePictureStore();
  const uint32_t bytes = static_cast<uint32_t>(Store.LastPage + 1) * PageSize;
  const int64_t width = View.PicWidth;
  // Bytes run along the rows: at width 320, byte 1000 is x 40 of row 3. A width below 1 has no
  // rows to divide into, so the index itself serves as x.
  for (uint32_t i = 0; i < bytes; ++i) WriteGray(i, width < 1 ? gray(i, 0) : gray(i % width, i / width));
  // Sizing the store sets RowsHeld anew, so a case that names its own count has to put it back
  // afterwards.
  if (c.rowsHeld != RowsAsSized) View.RowsHeld = c.rowsHeld;
}

GrayAt ScrambledGrays(uint32_t seed) {
  // The position is ignored; the captured seed moves on with each call, so the grays depend on
  // call order. Using one source for a second fill carries on the sequence instead of repeating
  // it.
  return [seed](int64_t, int64_t) mutable {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
}
