// Shared test helpers: temporary folders, in-process headless runs, the
// readers of the runner's snapshot files and scrambled picture stores.
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "loading/picture_store.h"
#include "platform/memory_pool.h"
#include "shell/view_state.h"

// Entry i gets i * 255 / (colours - 1) in whole numbers, so the first is 0 and the last exactly
// 255: four colours give 0, 85, 170, 255. A single colour is black, which also keeps the division
// from dividing by zero; a count of zero gives an empty palette.
std::vector<GifRgb> GrayPalette(int colours) {
  std::vector<GifRgb> palette;
  for (int i = 0; i < colours; ++i) {
    const uint8_t gray = static_cast<uint8_t>(colours > 1 ? i * 255 / (colours - 1) : 0);
    palette.push_back({gray, gray, gray});
  }
  return palette;
}

// When the folder cannot be made, the test is marked failed and path stays empty, which tells the
// destructor that there is nothing to remove.
TempFolder::TempFolder() {
  // An 8.3 name of its own: a longer one would get an alias numbered among
  // its siblings, which change while other tests run beside this one.
  const std::string pattern = "/tmp/dsXXXXXX";
  // mkdtemp writes the name it chose over the X's, so it needs a writable copy that ends in a zero
  // byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder from " << pattern;
    return;
  }
  path = buffer.data();
}

// The overload with an error code is used so that a failed removal does not throw out of a
// destructor.
TempFolder::~TempFolder() {
  if (path.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path, error);
}

std::string TempFolder::File(const std::string& name) const { return path + "/" + name; }

// The result of making the folders is not looked at: without its folder the file does not open,
// and the stream's state then fails the test.
void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::filesystem::path file = File(name);
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

// A folder that is already there is no error.
void TempFolder::MakeFolder(const std::string& name) const {
  std::error_code error;
  std::filesystem::create_directories(File(name), error);
  if (error) ADD_FAILURE() << "cannot make folder " << File(name) << ": " << error.message();
}

// An empty file and one that cannot be opened both give an empty string; FileExists tells a
// missing file from an empty one.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A line break ends a line and starts none after it: "a\n\nb\n" gives "a", "" and "b", the same as
// without the last break. Empty text gives no lines.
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

// A script that does not parse returns early with exit status 2 and an empty transcript, so the
// caller still has a result to look at.
ScriptRun RunScript(const std::string& script, const std::string& dir, const std::string& outDir,
                    const ScriptRunOptions& options) {
  ScriptRun run;
  run.outDir = outDir;
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseScript(script, steps, error)) {
    ADD_FAILURE() << "script does not parse: " << error << "\nscript: " << script;
    run.result.exitStatus = 2;
    return run;
  }
  HeadlessOptions headless;
  headless.dir = dir;
  headless.out = outDir;
  headless.memory = options.memory;
  headless.trace = options.trace;
  headless.gif89a = options.gif89a;
  headless.allFormats = options.allFormats;
  headless.echo = false;
  run.result = RunHeadless(headless, steps);
  return run;
}

// The layout is TextRows lines of text, a blank line, then TextRows lines of attributes, two hex
// digits a column: with 25 rows, 51 lines. On failure the snapshot may be left partly filled.
bool ParseTextSnapshot(const std::string& bytes, TextSnapshot& snapshot, std::string& error) {
  snapshot = TextSnapshot{};
  // Checked here because SplitLines gives the same lines with or without the last break.
  if (bytes.empty() || bytes.back() != '\n') {
    error = "does not end in a line break";
    return false;
  }
  const std::vector<std::string> lines = SplitLines(bytes);
  const size_t want = 2 * TextRows + 1;
  if (lines.size() != want) {
    error = "have " + std::to_string(lines.size()) + " lines, want " + std::to_string(want);
    return false;
  }
  if (!lines[TextRows].empty()) {
    error = "line " + std::to_string(TextRows + 1) + " is not blank";
    return false;
  }
  for (int row = 0; row < TextRows; ++row) snapshot.rows.push_back(lines[row]);
  for (int row = 0; row < TextRows; ++row) {
    const std::string& hex = lines[TextRows + 1 + row];
    // With the length settled first, each substr below gives a full pair.
    if (hex.size() != 2 * TextColumns) {
      error = "attribute row " + std::to_string(row + 1) + " has " + std::to_string(hex.size()) +
              " characters, want " + std::to_string(2 * TextColumns);
      return false;
    }
    std::vector<uint8_t> attrs;
    for (int column = 0; column < TextColumns; ++column) {
      const std::string pair = hex.substr(2 * column, 2);
      for (char c : pair) {
        // isxdigit takes capitals too, hence the second test. Once both pass, stoi cannot throw:
        // "1f" gives 31.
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

// Rows start on a whole byte. In a bitmap 20 wide a row takes 3 bytes, and x = 10 is byte 1 of its
// row, mask 0x80 >> 2 = 0x20. Points outside the bitmap count as unlit.
bool Pbm::Lit(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const size_t rowBytes = static_cast<size_t>((width + 7) / 8);
  return (bits[static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
}

// Takes a header of plain numbers only: a comment line in it is refused as a bad header. The error
// text is set only on failure.
bool ParsePbm(const std::string& bytes, Pbm& pbm, std::string& error) {
  pbm = Pbm{};
  size_t at = 0;
  auto skipSpace = [&] {
    while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
  };
  auto readNumber = [&](int& value) {
    skipSpace();
    const size_t start = at;
    while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
    // At most six digits, so that stoi stays within an int.
    if (start == at || at - start > 6) return false;
    value = std::stoi(bytes.substr(start, at - start));
    return true;
  };
  if (bytes.compare(0, 2, "P4") != 0) {
    error = "not a P4 bitmap";
    return false;
  }
  at = 2;
  if (!readNumber(pbm.width) || !readNumber(pbm.height) || at >= bytes.size()) {
    error = "bad P4 header";
    return false;
  }
  // Just one byte is skipped, not a run of white space, as the first data bytes may themselves
  // have white-space values.
  ++at;  // the one white-space byte before the data
  const size_t want = static_cast<size_t>((pbm.width + 7) / 8) * static_cast<size_t>(pbm.height);
  if (bytes.size() - at != want) {
    error = "have " + std::to_string(bytes.size() - at) + " data bytes, want " + std::to_string(want);
    return false;
  }
  pbm.bits.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  return true;
}

// Splits at the first '=', so "a=b=c" gives field "a" the value "b=c". Lines without '=' are
// passed over, and a field given twice keeps its last value.
std::map<std::string, std::string> ParseStateFile(const std::string& bytes) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : SplitLines(bytes)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

// The order matters: the pool is reset and the picture's size set before the store is sized, and
// RowsHeld is replaced only after that. The page count is read from the store once it is sized.
void MakeScrambledStore(int32_t width, int32_t height, uint32_t budget, int32_t rowsHeld,
                        uint32_t seed) {
  ResetPool(budget != 0 ? budget : DefaultPoolBudget);
  View.PicWidth = width;
  View.PicHeight = height;
  SizePictureStore();
  if (rowsHeld != StoreRowsAsSized) View.RowsHeld = rowsHeld;
  const uint32_t bytes = static_cast<uint32_t>(Store.LastPage + 1) * PageSize;
  // The seed wraps modulo 2^32 and the same seed gives the same bytes. The gray is taken from bits
  // 16 to 23, since the lowest bits of such a generator repeat after a few steps. Seed 1 becomes
  // 1103527590, whose gray is 198.
  for (uint32_t i = 0; i < bytes; ++i) {
    seed = seed * 1103515245u + 12345u;
    WriteGray(i, static_cast<uint8_t>(seed >> 16));
  }
}
