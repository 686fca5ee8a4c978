// Snapshots for the headless runner: what the text screen, the two graphics
// pages, the picture store and the view state hold at one step of a script,
// in plain file formats that a diff or an image viewer can read.
#include "screens/headless/snapshot.h"

#include <string_view>

#include "host/file_output.h"
#include "host/png_export.h"
#include "loading/picture_store.h"
#include "platform/cp437.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "platform/text_console.h"
#include "render/random_below.h"
#include "render/real6.h"
#include "shell/view_state.h"

namespace {


// Turns "PicWidth" and 640 into "PicWidth=640" and a newline. The 64-bit parameter takes signed
// and 32-bit unsigned values alike without changing them.
void AppendLine(std::string& out, std::string_view field, int64_t value) {
  out += field;
  out += '=';
  out += std::to_string(value);
  out += '\n';
}

// RunnerError also sets Headless.failed, so a failed write gives the run status 2 even where the
// caller ignores the result, as RunHeadless does for the final snapshot.
bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::string error;
  if (WriteFileReplacing(path, bytes, error)) return true;
  RunnerError("cannot write " + error);
  return false;
}

// Joins with exactly one added slash where one is needed: "out" and "a.txt" give "out/a.txt",
// while "/" gives "/a.txt". The empty case must come first, because back() on an empty string is
// undefined.
std::string PathIn(const std::string& outDir, const std::string& fileName) {
  if (outDir.empty()) return fileName;
  if (outDir.back() == '/') return outDir + fileName;
  return outDir + "/" + fileName;
}

}  // namespace

std::string TextScreenSnapshot() {
  static const char HexDigits[] = "0123456789abcdef";
  std::string out;
  // An upper bound, so the string grows without reallocating: a code page 437 character takes at
  // most 3 bytes in UTF-8. With 25 rows of 80 columns that is 25 * 241 + 1 + 25 * 161 = 10051
  // bytes.
  out.reserve(TextRows * (TextColumns * 3 + 1) + 1 + TextRows * (TextColumns * 2 + 1));
  for (int row = 0; row < TextRows; ++row) {
    for (int column = 0; column < TextColumns; ++column) AppendCp437AsUtf8(out, Console.chars[row][column]);
    out += '\n';
  }
  out += '\n';
  for (int row = 0; row < TextRows; ++row) {
    for (int column = 0; column < TextColumns; ++column) {
      const uint8_t attribute = Console.attrs[row][column];
      // High nibble first and always two digits, so 0x07 becomes "07" and column c starts at
      // character 2 * c of its line.
      out += HexDigits[attribute >> 4];
      out += HexDigits[attribute & 15];
    }
    out += '\n';
  }
  return out;
}

std::string PagePbm(int page) {
  // Note: a page number other than 0 or 1 cannot come from the surface; it is
  // taken as page 0 so a snapshot never reads outside the pages.
  if (page != 1) page = 0;
  std::string out = "P4\n" + std::to_string(ScreenWidth) + " " + std::to_string(ScreenHeight) + "\n";
  const auto* bytes = reinterpret_cast<const char*>(Surface.pages[page]);
  // The page goes out unconverted, so its layout has to be that of P4: rows packed into whole
  // bytes, leftmost pixel in the high bit. At 720 x 348 that is 90 bytes a row and 31320 in all.
  // The explicit length keeps zero bytes from ending the copy.
  out.append(bytes, sizeof Surface.pages[page]);
  return out;
}

std::string StorePgm() {
  // Must precede the casts below: a negative size would turn into a huge unsigned one, -1 into
  // 4294967295.
  if (View.RowsHeld <= 0 || View.PicWidth <= 0) return {};
  const uint32_t width = static_cast<uint32_t>(View.PicWidth);
  const uint32_t rows = static_cast<uint32_t>(View.RowsHeld);
  std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(rows) + "\n255\n";
  // One factor is widened before multiplying, so the product is not cut to 32 bits.
  const uint64_t count = static_cast<uint64_t>(width) * rows;
  out.reserve(out.size() + count);
  for (uint64_t index = 0; index < count; ++index) {
    // Pixels are read by running index, row after row: column c of row r is index r * width + c.
    out += static_cast<char>(ReadGray(static_cast<uint32_t>(index)));
  }
  return out;
}

std::string StateSnapshot() {
  std::string out;
  AppendLine(out, "PicWidth", View.PicWidth);
  AppendLine(out, "PicHeight", View.PicHeight);
  AppendLine(out, "RowsHeld", View.RowsHeld);
  AppendLine(out, "ColorCount", View.ColorCount);
  AppendLine(out, "CellWidth", View.CellWidth);
  AppendLine(out, "CellHeight", View.CellHeight);
  AppendLine(out, "DisplayMode", View.DisplayMode);
  AppendLine(out, "Brightness", View.Brightness);
  // Contrast is a real number and the lines hold integers, so it is written in rounded hundredths:
  // 1.25 appears as 125.
  AppendLine(out, "Contrast", Real6Round(Real6Mul(View.Contrast, Real6FromInt(100))));
  AppendLine(out, "Inverse", View.Inverse ? 1 : 0);
  AppendLine(out, "ColOffset", View.ColOffset);
  AppendLine(out, "RowOffset", View.RowOffset);
  AppendLine(out, "StatusShown", View.StatusShown ? 1 : 0);
  AppendLine(out, "StatusTop", View.StatusTop);
  AppendLine(out, "StatusBottom", View.StatusBottom);
  AppendLine(out, "LastBand", View.LastBand);
  AppendLine(out, "RightLimit", View.RightLimit);
  AppendLine(out, "Band", View.Band);
  AppendLine(out, "Drawing", View.Drawing ? 1 : 0);
  AppendLine(out, "CellLevels", View.CellLevels);
  AppendLine(out, "MatricesStale", View.MatricesStale ? 1 : 0);
  AppendLine(out, "VisualPage", View.VisualPage);
  AppendLine(out, "FreeMemory", PoolFreeBytes());
  AppendLine(out, "GraphicsMode", Surface.graphicsMode ? 1 : 0);
  AppendLine(out, "RandomState", Random.RandomState);
  return out;
}

// Returns true when nothing failed, which includes steps that write nothing. HeadlessWaitForKey
// ends the script on false.
bool TakeSnapshot(const ScriptStep& step, const std::string& outDir) {
  const std::string base = PathIn(outDir, step.name);
  bool ok = true;
  switch (step.kind) {
    case ScriptStep::Snap:
      ok = WriteFileBytes(base + ".txt", TextScreenSnapshot());
      // The write stands before "&& ok", so the page is still attempted after the text file
      // failed, and the earlier failure is kept. Until graphics have been on, only the text file
      // is written.
      if (Surface.graphicsEverOn) ok = WriteFileBytes(base + ".pbm", PagePbm(Surface.visualPage)) && ok;
      break;
    case ScriptStep::Png: {
      // Note: the headless screen has no phosphor of its own; it is saved
      // in the window's default, amber.
      std::string error;
      ok = WriteShownScreenPng(base + ".png", Phosphor::Amber, error);
      if (!ok) RunnerError("cannot write " + error);
      break;
    }
    case ScriptStep::Pages:
      ok = WriteFileBytes(base + ".0.pbm", PagePbm(0));
      ok = WriteFileBytes(base + ".1.pbm", PagePbm(1)) && ok;
      break;
    case ScriptStep::Store: {
      const std::string pgm = StorePgm();
      // With no rows held no file is made, and the step still counts as a success.
      if (!pgm.empty()) ok = WriteFileBytes(base + ".pgm", pgm);
      break;
    }
    case ScriptStep::State:
      ok = WriteFileBytes(base + ".state", StateSnapshot());
      break;
    // Key steps have nothing to write. Naming them instead of using a default lets a compiler warn
    // when a new kind is not handled here.
    case ScriptStep::Key:
    case ScriptStep::ExtendedKey:
    case ScriptStep::Delayed:
      break;
  }
  return ok;
}
