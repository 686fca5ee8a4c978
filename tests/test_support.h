// Helpers for tests that run the whole viewer headless: fresh folders with
// files in them, a script run in-process through RunHeadless, and readers for
// the snapshot files it writes (text screen, PBM pages, state lines); and a
// picture store filled with scrambled grays for the tools' tests.
#pragma once

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gif87a_writer.h"
#include "screens/headless/headless_runner.h"
#include "platform/platform.h"

// An even ramp of grays from black to white, for pictures made in tests.
std::vector<GifRgb> GrayPalette(int colours);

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

// A text-screen snapshot read back: 25 rows of text (UTF-8) and 25 rows of
// attribute bytes.
struct TextSnapshot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
};
// False with a message when the file is not in the snapshot layout.
bool ParseTextSnapshot(const std::string& bytes, TextSnapshot& snapshot, std::string& error);

// A P4 bitmap read back: packed rows, bit 7 leftmost, lit = 1.
struct Pbm {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;
  bool Lit(int x, int y) const;
};
bool ParsePbm(const std::string& bytes, Pbm& pbm, std::string& error);

// Field=value lines read back into a map.
std::map<std::string, std::string> ParseStateFile(const std::string& bytes);

// The picture store sized for width x height in a pool of budget bytes (0:
// the default), RowsHeld then set to rowsHeld unless it is StoreRowsAsSized,
// and every byte of every page a pseudo-random gray from seed, so that a
// pixel taken from the wrong place shows.
constexpr int32_t StoreRowsAsSized = INT32_MIN;
void MakeScrambledStore(int32_t width, int32_t height, uint32_t budget, int32_t rowsHeld,
                        uint32_t seed);
