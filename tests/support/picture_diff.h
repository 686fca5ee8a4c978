// Golden pictures for the tests: one-bit pictures taken from a page of the
// graphics surface or given as '#'/'.' rows or PBM text, compared with a
// message that locates the difference; the tests' one reader and writer of
// PBM (one-bit) and PGM (gray) files; golden files of text. On a mismatch
// have.pbm, want.pbm and diff.pbm go into the test output folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row-major, 1 = lit

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0) {}
  bool At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x] != 0; }
  void Set(int x, int y, bool lit) { pixels[static_cast<size_t>(y) * width + x] = lit ? 1 : 0; }
};

// Rows of '#' (lit) and '.' (dark), all of one length; any other character
// counts as dark.
Picture PictureFromRows(const std::vector<std::string>& rows);
// The picture as '#'/'.' rows, the inverse of PictureFromRows.
std::vector<std::string> PictureRows(const Picture& picture);
// The width x height rectangle whose top-left is (x, y); pixels outside the
// picture read dark.
Picture Crop(const Picture& picture, int x, int y, int width, int height);

// A picture of 8-bit grays, as a PGM file holds it: the runner's @store
// snapshot (PicWidth x RowsHeld) and the tests' independent decodes.
struct GrayPicture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> grays;  // row-major
  uint8_t At(uint32_t x, uint32_t y) const { return grays[static_cast<size_t>(y) * width + x]; }
  bool operator==(const GrayPicture&) const = default;
};

// Parses a PBM, plain (P1) or binary (P4), with '#' comments in the header;
// nullopt when it is not exactly one whole PBM (a P4 with bytes after its
// rows, a P1 with more than white space and comments after its pixels), the
// reason then in *why when it is given.
std::optional<Picture> ParsePbm(std::string_view data, std::string* why = nullptr);
// P1 text, one picture row per line; P4 bytes.
std::string PlainPbm(const Picture& picture);
std::string BinaryPbm(const Picture& picture);
std::optional<Picture> ReadPbmFile(const std::string& path, std::string* why = nullptr);
bool WritePbmFile(const std::string& path, const Picture& picture, bool plain = false);

// Parses a binary PGM (P5) of 8-bit grays (maxval 255), with '#' comments in
// the header; nullopt, with the reason in *why, when it is not exactly one.
std::optional<GrayPicture> ParsePgm(std::string_view data, std::string* why = nullptr);
std::string BinaryPgm(const GrayPicture& picture);
bool WritePgmFile(const std::string& path, const GrayPicture& picture);

// A rectangle of a surface page (pixels off screen read dark), or a whole page.
Picture CapturePage(int page, int x, int y, int width, int height);
Picture CapturePage(int page);

// The folder DUOSCOPE_TEST_OUTPUT, created when missing.
std::string TestOutputDir();

// Compares two pictures. On a mismatch the message gives the first differing
// (x, y), how many pixels differ, their bounding box and have/want excerpts
// around the first difference, and have.pbm, want.pbm, diff.pbm are written
// into TestOutputDir()/<Suite.Test>[-label]/.
::testing::AssertionResult PicturesMatch(const Picture& have, const Picture& want,
                                         std::string_view label = "");
// Compares the rectangle of a page whose top-left is (x, y) with want.
::testing::AssertionResult PageMatches(int page, int x, int y, const Picture& want,
                                       std::string_view label = "");
::testing::AssertionResult PageMatches(int page, int x, int y,
                                       const std::vector<std::string>& wantRows,
                                       std::string_view label = "");

// The environment variable DUOSCOPE_UPDATE_GOLDENS is set and not "0": an
// update run, in which the golden files are written instead of compared.
bool UpdatingGoldens();

// Compares have with the golden PBM file at path. With the environment
// variable DUOSCOPE_UPDATE_GOLDENS set (not "0") the file is written from have
// instead, keeping its format (new files: P1 up to 80 pixels wide, else P4),
// so goldens change only in an explicit update run.
::testing::AssertionResult MatchesGoldenFile(const Picture& have, const std::string& path,
                                             std::string_view label = "");
// The same for a golden text file, compared line by line: on a mismatch the
// first differing line (have and want) and how many differ, and have.txt and
// want.txt in the comparison's folder. DUOSCOPE_UPDATE_GOLDENS writes it.
::testing::AssertionResult MatchesGoldenText(const std::string& have, const std::string& path,
                                             std::string_view label = "");
