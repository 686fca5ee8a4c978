// Golden-picture support for the tests: pictures from surface pages, '#'/'.'
// rows and PBM files, and a comparison whose failure message and files
// (have.pbm, want.pbm, diff.pbm) show where and how two pictures differ.
#include "picture_diff.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "platform/graphics_surface.h"

#ifndef DUOSCOPE_TEST_OUTPUT
// A relative path: unless the build defines the macro, the output folder lands under the working
// directory of the test run.
#define DUOSCOPE_TEST_OUTPUT "test-output"
#endif

// The first row alone sets the width. A longer row is cut there and a shorter one leaves its
// missing pixels dark, as a new Picture starts all 0: {"##", "#"} gives 2 x 2 with (1, 1) dark.
Picture PictureFromRows(const std::vector<std::string>& rows) {
  const int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  Picture picture(width, static_cast<int>(rows.size()));
  for (int y = 0; y < picture.height; ++y) {
    const std::string& row = rows[static_cast<size_t>(y)];
    for (int x = 0; x < width && x < static_cast<int>(row.size()); ++x) {
      picture.Set(x, y, row[static_cast<size_t>(x)] == '#');
    }
  }
  return picture;
}

// A picture of height 0 gives no rows at all, so its width is lost when the rows go back through
// PictureFromRows.
std::vector<std::string> PictureRows(const Picture& picture) {
  std::vector<std::string> rows;
  for (int y = 0; y < picture.height; ++y) {
    std::string row;
    for (int x = 0; x < picture.width; ++x) row += picture.At(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

namespace {

// Reads one header number of a PBM or PGM, skipping white space and '#'
// comments before it. Leaves pos just past the number.
bool ReadHeaderNumber(std::string_view data, size_t& pos, int& value) {
  // White space and comments may alternate in any number. A comment is skipped up to its line
  // break, which the next turn then takes as white space.
  while (pos < data.size()) {
    const char c = data[pos];
    if (c == '#') {
      while (pos < data.size() && data[pos] != '\n') ++pos;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++pos;
    } else {
      break;
    }
  }
  // Only a digit may start the number, so a sign or the end of the data fails here. On failure
  // value keeps what it had, though pos may have moved past the skipped part.
  if (pos >= data.size() || !std::isdigit(static_cast<unsigned char>(data[pos]))) return false;
  int64_t v = 0;
  while (pos < data.size() && std::isdigit(static_cast<unsigned char>(data[pos]))) {
    v = v * 10 + (data[pos] - '0');
    // Tested after every digit, so v can't overflow however long the run of digits is, and the
    // cast to int below fits. The largest number accepted is 1048576.
    if (v > 1 << 20) return false;
    ++pos;
  }
  value = static_cast<int>(v);
  return true;
}

// The failure of a parse: the reason into *why when it is given.
template <typename T>
std::optional<T> Refuse(std::string* why, const std::string& reason) {
  // T appears only in the return type and can't be deduced, so callers spell it out, as in
  // Refuse<Picture>(why, reason).
  if (why != nullptr) *why = reason;
  return std::nullopt;
}

// The magic, width and height of a PBM or PGM whose magic is one of magics;
// pos then just past the height. An empty string when they are good, else
// the reason.
std::string ReadHeader(std::string_view data, std::string_view magics, char& kind, size_t& pos,
                       int& width, int& height) {
  // Each character of magics is one accepted digit after the 'P': "14" takes P1 and P4, and a
  // refusal then reads "want P1 or P4".
  if (data.size() < 2 || data[0] != 'P' || magics.find(data[1]) == std::string_view::npos) {
    std::string want;
    for (const char m : magics) want += std::string(want.empty() ? "" : " or ") + "P" + m;
    return "have magic \"" + std::string(data.substr(0, 2)) + "\", want " + want;
  }
  kind = data[1];
  pos = 2;
  if (!ReadHeaderNumber(data, pos, width)) return "no width in the header";
  if (!ReadHeaderNumber(data, pos, height)) return "no height in the header";
  // Either number may be as large as 2^20, so the product needs 64 bits to be tested. The limit of
  // 2^26 pixels is applied before the callers allocate a picture. A width or height of 0 passes.
  if (static_cast<int64_t>(width) * height > (int64_t{1} << 26)) {
    return std::to_string(width) + " x " + std::to_string(height) + " is too large";
  }
  return "";
}

// After the header of a binary file: one white-space byte, then exactly
// want bytes. An empty string when so, else the reason.
std::string CheckBinaryData(std::string_view data, size_t& pos, size_t want) {
  if (pos >= data.size() || !std::isspace(static_cast<unsigned char>(data[pos]))) {
    return "no white space after the header";
  }
  // Just one byte is skipped, because the data may itself begin with a byte that looks like white
  // space, such as 0x0A. pos is left on the first data byte for the caller.
  ++pos;
  const size_t have = data.size() - pos;
  if (have != want) {
    return "have " + std::to_string(have) + " data bytes, want " + std::to_string(want);
  }
  return "";
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  // Binary mode keeps line breaks and pixel bytes as given on hosts that would translate them. The
  // folder has to exist already, since opening the stream doesn't create it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << bytes;
  return static_cast<bool>(out);
}

// An empty file gives an empty string, not nullopt. Inserting an empty buffer sets the fail bit of
// text, which doesn't matter because only its string is taken.
std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SafeName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // A '/' is replaced too, so the name of a parameterised test stays one folder:
    // "Sizes/Crop.Edge/3" becomes "Sizes_Crop.Edge_3".
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    out += plain ? c : '_';
  }
  return out;
}

// The folder for this comparison: the current test's name and the label.
std::string ComparisonDir(std::string_view label) {
  std::string name = "no_test";
  // Null when no test is running, in which case the folder keeps the name "no_test".
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name = std::string(info->test_suite_name()) + "." + info->name();
  }
  // Comparisons in one test that share a label share a folder, and a later mismatch overwrites the
  // files of an earlier one.
  if (!label.empty()) name += "-" + std::string(label);
  return TestOutputDir() + "/" + SafeName(name);
}

// Both x0 and x1 are included and must lie inside the picture, as At checks no bounds.
std::string ExcerptRow(const Picture& p, int y, int x0, int x1) {
  std::string row;
  for (int x = x0; x <= x1; ++x) row += p.At(x, y) ? '#' : '.';
  return row;
}

}  // namespace

bool UpdatingGoldens() {
  const char* update = std::getenv("DUOSCOPE_UPDATE_GOLDENS");
  // A variable set to an empty string counts as not set. The environment is read anew at each
  // call.
  return update != nullptr && *update != '\0' && std::string_view(update) != "0";
}

// The result has the size asked for even where the rectangle leaves the picture; a negative size
// becomes 0. Cropping 3 x 1 at (-1, 0) gives a dark pixel, then the picture's pixels 0 and 1 of
// row 0.
Picture Crop(const Picture& picture, int x, int y, int width, int height) {
  Picture part(std::max(width, 0), std::max(height, 0));
  for (int j = 0; j < part.height; ++j) {
    for (int i = 0; i < part.width; ++i) {
      const int px = x + i, py = y + j;
      const bool inside = px >= 0 && py >= 0 && px < picture.width && py < picture.height;
      // The order matters: At is reached only when inside is true, since it would index outside
      // the vector otherwise.
      part.Set(i, j, inside && picture.At(px, py));
    }
  }
  return part;
}

std::optional<Picture> ParsePbm(std::string_view data, std::string* why) {
  char kind = 0;
  size_t pos = 0;
  int width = 0, height = 0;
  const std::string header = ReadHeader(data, "14", kind, pos, width, height);
  if (!header.empty()) return Refuse<Picture>(why, header);
  Picture picture(width, height);
  // Plain pixels fill the picture row by row whatever the line breaks are, and need no space
  // between them: "0110" and "0 1 1 0" read the same.
  if (kind == '1') {
    size_t i = 0;
    const size_t count = picture.pixels.size();
    // The pixels, then nothing but white space and comments.
    for (; pos < data.size(); ++pos) {
      const char c = data[pos];
      // Once count pixels are in, a further 0 or 1 fails this test and falls through to the
      // refusal below. Digits inside a comment are not counted, as the comment branch moves pos to
      // the last character before the line break.
      if ((c == '0' || c == '1') && i < count) {
        picture.pixels[i++] = c == '1' ? 1 : 0;
      } else if (c == '#') {
        while (pos + 1 < data.size() && data[pos + 1] != '\n') ++pos;
      } else if (!std::isspace(static_cast<unsigned char>(c))) {
        return Refuse<Picture>(why, std::string("have '") + c + "' after " + std::to_string(i) +
                                        " of " + std::to_string(count) + " pixels");
      }
    }
    if (i < count) {
      return Refuse<Picture>(why, "have " + std::to_string(i) + " pixels, want " + std::to_string(count));
    }
    return picture;
  }
  // Each row starts on a fresh byte. A width of 10 takes (10 + 7) / 8 = 2 bytes, and the last 6
  // bits of the second are padding, which is not looked at.
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  const std::string body = CheckBinaryData(data, pos, rowBytes * static_cast<size_t>(height));
  if (!body.empty()) return Refuse<Picture>(why, body);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto byte = static_cast<uint8_t>(data[pos + y * rowBytes + x / 8]);
      // The leftmost pixel is the top bit: x = 9 is in byte 1 of its row under the mask 0x80 >> 1
      // = 0x40.
      picture.Set(x, y, (byte & (0x80 >> (x % 8))) != 0);
    }
  }
  return picture;
}

std::string PlainPbm(const Picture& picture) {
  std::string out =
      "P1\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n";
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) out += picture.At(x, y) ? '1' : '0';
    out += '\n';
  }
  return out;
}

std::string BinaryPbm(const Picture& picture) {
  std::string out =
      "P4\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n";
  const size_t rowBytes = (static_cast<size_t>(picture.width) + 7) / 8;
  for (int y = 0; y < picture.height; ++y) {
    // Starting from zero bytes keeps the padding bits 0, so equal pictures give equal files.
    std::string row(rowBytes, '\0');
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y)) row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
    out += row;
  }
  return out;
}

std::optional<Picture> ReadPbmFile(const std::string& path, std::string* why) {
  const std::optional<std::string> bytes = ReadFile(path);
  // An unreadable file and a malformed one both end in nullopt; only the text in why tells them
  // apart.
  if (!bytes) return Refuse<Picture>(why, "cannot read " + path);
  return ParsePbm(*bytes, why);
}

bool WritePbmFile(const std::string& path, const Picture& picture, bool plain) {
  return WriteFile(path, plain ? PlainPbm(picture) : BinaryPbm(picture));
}

std::optional<GrayPicture> ParsePgm(std::string_view data, std::string* why) {
  char kind = 0;
  size_t pos = 0;
  int width = 0, height = 0, maxval = 0;
  const std::string header = ReadHeader(data, "5", kind, pos, width, height);
  if (!header.empty()) return Refuse<GrayPicture>(why, header);
  // The third header number, which a PBM doesn't have, so ReadHeader leaves it to be read here
  // from the same pos.
  if (!ReadHeaderNumber(data, pos, maxval)) return Refuse<GrayPicture>(why, "no maxval in the header");
  // The samples are taken over unscaled, one byte each, which is right only for a maxval of 255.
  if (maxval != 255) return Refuse<GrayPicture>(why, "have maxval " + std::to_string(maxval) + ", want 255");
  GrayPicture picture;
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  const std::string body = CheckBinaryData(data, pos, size_t{picture.width} * picture.height);
  if (!body.empty()) return Refuse<GrayPicture>(why, body);
  // CheckBinaryData has left pos on the first gray and made sure that exactly width x height bytes
  // follow, so the rest of the data is the picture.
  picture.grays.assign(data.begin() + static_cast<std::ptrdiff_t>(pos), data.end());
  return picture;
}

// The grays are written as they stand; ParsePgm takes the result back only if their number is
// width x height.
std::string BinaryPgm(const GrayPicture& picture) {
  std::string out = "P5\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  out.append(picture.grays.begin(), picture.grays.end());
  return out;
}

bool WritePgmFile(const std::string& path, const GrayPicture& picture) {
  return WriteFile(path, BinaryPgm(picture));
}

// A copy made pixel by pixel, so later drawing on the page doesn't change it. A negative size
// gives an empty picture.
Picture CapturePage(int page, int x, int y, int width, int height) {
  Picture picture(std::max(width, 0), std::max(height, 0));
  for (int j = 0; j < picture.height; ++j) {
    for (int i = 0; i < picture.width; ++i) picture.Set(i, j, PixelLit(page, x + i, y + j));
  }
  return picture;
}

Picture CapturePage(int page) { return CapturePage(page, 0, 0, ScreenWidth, ScreenHeight); }

std::string TestOutputDir() {
  const std::string dir = DUOSCOPE_TEST_OUTPUT;
  std::error_code error;
  // With an error code given, a failure to create the folder doesn't throw, and the path is
  // returned all the same.
  std::filesystem::create_directories(dir, error);
  return dir;
}

::testing::AssertionResult PicturesMatch(const Picture& have, const Picture& want,
                                         std::string_view label) {
  // The sizes are compared as well, since 2 x 3 and 3 x 2 hold equally many pixels. Comparing the
  // bytes agrees with At as long as pixels holds just 0 and 1, which is what Set and ParsePbm
  // store.
  if (have.width == want.width && have.height == want.height && have.pixels == want.pixels) {
    return ::testing::AssertionSuccess();
  }
  const std::string dir = ComparisonDir(label);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  // The results of the writes are not looked at, so a full or read-only disk doesn't replace the
  // report of the mismatch itself.
  WritePbmFile(dir + "/have.pbm", have);
  WritePbmFile(dir + "/want.pbm", want);

  std::ostringstream message;
  // Pixels of different sizes can't be paired, so this case ends with have.pbm and want.pbm and
  // makes no diff.pbm.
  if (have.width != want.width || have.height != want.height) {
    message << "picture size: have " << have.width << " x " << have.height << ", want "
            << want.width << " x " << want.height << "\nfiles in " << dir;
    return ::testing::AssertionFailure() << message.str();
  }

  Picture diff(have.width, have.height);
  int count = 0, firstX = -1, firstY = -1;
  // The box starts inside out, so the first differing pixel sets all four edges.
  int minX = have.width, minY = have.height, maxX = -1, maxY = -1;
  for (int y = 0; y < have.height; ++y) {
    for (int x = 0; x < have.width; ++x) {
      if (have.At(x, y) == want.At(x, y)) continue;
      diff.Set(x, y, true);
      // The scan goes row by row, so the first difference is the leftmost one in the topmost
      // differing row.
      if (count++ == 0) {
        firstX = x;
        firstY = y;
      }
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
  }
  WritePbmFile(dir + "/diff.pbm", diff);

  // An excerpt of at most 32 x 12 pixels around the first difference.
  const int x0 = std::clamp(firstX - 12, 0, std::max(0, have.width - 32));
  // The clamp keeps the excerpt 32 wide near the right edge: width 100 and firstX 95 give 83,
  // clamped to 68, so x 68..99. A picture 20 wide is shown whole, x 0..19.
  const int x1 = std::min(have.width - 1, x0 + 31);
  const int y0 = std::clamp(firstY - 4, 0, std::max(0, have.height - 12));
  // Rows work alike, starting 4 above the difference: height 200 and firstY 2 give -2, clamped to
  // 0, so y 0..11.
  const int y1 = std::min(have.height - 1, y0 + 11);
  message << "first difference at (" << firstX << ", " << firstY << "): have "
          << (have.At(firstX, firstY) ? "lit" : "dark") << ", want "
          << (want.At(firstX, firstY) ? "lit" : "dark") << "\n"
          << count << " pixels differ, within x " << minX << ".." << maxX << ", y " << minY << ".."
          << maxY << "\n"
          << "excerpt x " << x0 << ".." << x1 << ", y " << y0 << ".." << y1
          << " (have | want | X where they differ):\n";
  for (int y = y0; y <= y1; ++y) {
    std::string marks;
    for (int x = x0; x <= x1; ++x) marks += diff.At(x, y) ? 'X' : '.';
    message << std::setw(5) << y << " " << ExcerptRow(have, y, x0, x1) << " | "
            << ExcerptRow(want, y, x0, x1) << " | " << marks << "\n";
  }
  message << "files in " << dir;
  return ::testing::AssertionFailure() << message.str();
}

::testing::AssertionResult PageMatches(int page, int x, int y, const Picture& want,
                                       std::string_view label) {
  // The capture takes its size from want, so only pixels can differ. Positions in the message
  // count from the rectangle's corner: with (x, y) = (100, 50), a difference at (3, 2) is page
  // pixel (103, 52).
  return PicturesMatch(CapturePage(page, x, y, want.width, want.height), want, label);
}

::testing::AssertionResult PageMatches(int page, int x, int y,
                                       const std::vector<std::string>& wantRows,
                                       std::string_view label) {
  return PageMatches(page, x, y, PictureFromRows(wantRows), label);
}

::testing::AssertionResult MatchesGoldenFile(const Picture& have, const std::string& path,
                                             std::string_view label) {
  // An update run succeeds without comparing anything, so its pass says nothing about the picture.
  if (UpdatingGoldens()) {
    bool plain = have.width <= 80;
    // An existing file decides the format by its first two bytes, and anything but "P1" is
    // rewritten as P4. A missing or shorter file leaves the choice to the width.
    if (const std::optional<std::string> existing = ReadFile(path); existing && existing->size() >= 2) {
      plain = existing->compare(0, 2, "P1") == 0;
    }
    if (!WritePbmFile(path, have, plain)) {
      return ::testing::AssertionFailure() << "golden " << path << " could not be written";
    }
    return ::testing::AssertionSuccess();
  }
  std::string why;
  const std::optional<Picture> want = ReadPbmFile(path, &why);
  if (!want) {
    return ::testing::AssertionFailure()
           << "golden " << path << ": " << why << " (run with DUOSCOPE_UPDATE_GOLDENS=1 to write it)";
  }
  return PicturesMatch(have, *want, label);
}

::testing::AssertionResult MatchesGoldenText(const std::string& have, const std::string& path,
                                             std::string_view label) {
  if (UpdatingGoldens()) {
    if (!WriteFile(path, have)) {
      return ::testing::AssertionFailure() << "golden " << path << " could not be written";
    }
    return ::testing::AssertionSuccess();
  }
  const std::optional<std::string> want = ReadFile(path);
  if (!want) {
    return ::testing::AssertionFailure()
           << "golden " << path << " is missing (run with DUOSCOPE_UPDATE_GOLDENS=1 to write it)";
  }
  // The whole texts are compared byte for byte, so a difference in line breaks alone is a mismatch
  // too.
  if (have == *want) return ::testing::AssertionSuccess();
  const std::string dir = ComparisonDir(label);
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  WriteFile(dir + "/have.txt", have);
  WriteFile(dir + "/want.txt", *want);
  // Lines as the file has them, a last line without its line break too.
  auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  const std::vector<std::string> haveLines = lines(have), wantLines = lines(*want);
  const size_t count = std::max(haveLines.size(), wantLines.size());
  size_t first = count, differing = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool same = i < haveLines.size() && i < wantLines.size() && haveLines[i] == wantLines[i];
    if (same) continue;
    if (differing++ == 0) first = i;
  }
  auto line = [](const std::vector<std::string>& text, size_t i) {
    // A missing line reads as no line without quotes, which sets it apart from an empty line,
    // shown as "".
    return i < text.size() ? "\"" + text[i] + "\"" : std::string("no line");
  };
  std::ostringstream message;
  message << "golden " << path << ": ";
  // Reached when the texts differ but their lines don't, as when one lacks the final line break;
  // first is then count and names no line.
  if (differing == 0) {
    message << "the same lines, but not the same line breaks";
  } else {
    message << differing << " of " << count << " lines differ, the first is line " << first + 1
            << ": have " << line(haveLines, first) << ", want " << line(wantLines, first);
  }
  message << "\nfiles in " << dir;
  return ::testing::AssertionFailure() << message.str();
}
