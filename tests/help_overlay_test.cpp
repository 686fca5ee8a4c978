// Tests of the help box: the pixels under it come back exactly, the frame and
// texts stand where they belong while it waits, the mode lines name the keys
// that really select each mode, and an arrow key only closes the box.
#include "tools/help_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_backend.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/command_dispatch.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

constexpr int BoxLeft = 40, BoxTop = 25, BoxRight = 682, BoxBottom = 252;

struct Traced {
  int x = 0, y = 0;
  std::string text;
};

class HelpOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    ResetHeadlessBackend({}, TestOutputDir(), /*echo=*/false, /*trace=*/true);
    InitGraph();
    Shell.SaveBuffer = PoolAllocate(SaveBufferSize);
    ASSERT_NE(Shell.SaveBuffer, nullptr);
    FlipPage();  // viewing happens on page 1
    // Random content, so that any pixel not put back shows.
    uint32_t seed = 2024;
    for (auto& row : Surface.pages[1]) {
      for (uint8_t& byte : row) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 24);
      }
    }
  }

  static std::vector<Traced> TracedTexts() {
    std::vector<Traced> texts;
    for (const std::string& line : SplitLines(Headless.transcript)) {
      if (line.rfind("text ", 0) != 0) continue;
      Traced t;
      const size_t xEnd = line.find(' ', 5);
      const size_t yEnd = line.find(' ', xEnd + 1);
      t.x = std::stoi(line.substr(5, xEnd - 5));
      t.y = std::stoi(line.substr(xEnd + 1, yEnd - xEnd - 1));
      t.text = line.substr(yEnd + 1);
      texts.push_back(t);
    }
    return texts;
  }

  static std::string TextAt(int y) {
    for (const Traced& t : TracedTexts()) {
      if (t.y == y) return t.text;
    }
    return "";
  }
};

Picture Crop(const Picture& page, int x, int y, int width, int height) {
  Picture part(width, height);
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < width; ++i) part.Set(i, j, page.At(x + i, y + j));
  }
  return part;
}

TEST_F(HelpOverlayTest, BoxWhileWaitingAndThePixelsBackAfter) {
  const Picture before = CapturePage(1);
  TempFolder out;
  ScriptStep pages;
  pages.kind = ScriptStep::Pages;
  pages.name = "during";
  ScriptStep key;
  key.kind = ScriptStep::Key;
  key.code = 'x';
  ResetHeadlessBackend({pages, key}, out.path, /*echo=*/false, /*trace=*/false);
  ShowHelp();

  EXPECT_TRUE(PicturesMatch(CapturePage(1), before, "after the key"));
  EXPECT_EQ(View.VisualPage, 1);

  const std::optional<Picture> during = ReadPbmFile(out.File("during.1.pbm"));
  ASSERT_TRUE(during.has_value()) << "no snapshot taken while the box waited";
  const Picture& box = *during;
  // Outside the box nothing changed: above, below, left and right of it.
  EXPECT_TRUE(PicturesMatch(Crop(box, 0, 0, ScreenWidth, BoxTop), Crop(before, 0, 0, ScreenWidth, BoxTop), "above"));
  EXPECT_TRUE(PicturesMatch(Crop(box, 0, BoxBottom + 1, ScreenWidth, ScreenHeight - BoxBottom - 1),
                            Crop(before, 0, BoxBottom + 1, ScreenWidth, ScreenHeight - BoxBottom - 1), "below"));
  EXPECT_TRUE(PicturesMatch(Crop(box, 0, BoxTop, BoxLeft, BoxBottom - BoxTop + 1),
                            Crop(before, 0, BoxTop, BoxLeft, BoxBottom - BoxTop + 1), "left"));
  EXPECT_TRUE(PicturesMatch(Crop(box, BoxRight + 1, BoxTop, ScreenWidth - BoxRight - 1, BoxBottom - BoxTop + 1),
                            Crop(before, BoxRight + 1, BoxTop, ScreenWidth - BoxRight - 1, BoxBottom - BoxTop + 1),
                            "right"));
  // The double frame with a dark gap, the rule, and the cleared inside.
  for (int x = BoxLeft; x <= BoxRight; ++x) {
    EXPECT_TRUE(box.At(x, BoxTop) && box.At(x, BoxBottom)) << "outer frame at x " << x;
  }
  for (int y = BoxTop; y <= BoxBottom; ++y) {
    EXPECT_TRUE(box.At(BoxLeft, y) && box.At(BoxRight, y)) << "outer frame at y " << y;
  }
  for (int y = BoxTop + 1; y < BoxBottom; ++y) {
    EXPECT_FALSE(box.At(BoxLeft + 1, y) || box.At(BoxRight - 1, y)) << "gap at y " << y;
  }
  EXPECT_TRUE(box.At(42, 27) && box.At(680, 250) && box.At(42, 250) && box.At(680, 27));
  for (int x = 70; x <= 670; ++x) EXPECT_TRUE(box.At(x, 44)) << "rule at x " << x;
  EXPECT_FALSE(box.At(69, 44) || box.At(671, 44));
  int lit = 0;
  for (int y = 246; y <= 249; ++y) {
    for (int x = 44; x <= 678; ++x) lit += box.At(x, y);
  }
  EXPECT_EQ(lit, 0) << "rows 246..249 below the last text line are cleared";
}

TEST_F(HelpOverlayTest, TextsAtTheirPlaces) {
  PushKey('x');
  ShowHelp();
  const std::vector<Traced> texts = TracedTexts();
  const std::vector<std::pair<int, std::string>> want = {
      {35, "Duoscope 1.31 - " + std::string(MakersNotice)},
      {55, "Use the arrow keys, PgUp, PgDn, HOME and END to scroll the picture"},
      {65, "Use the arrow keys with SHIFT to enlarge/reduce the picture"},
      {75, "USE [M] TO DETERMINE VIEWPORT IN FULL-SCREEN MODE"},
      {90, "Use \"+\" and \"-\" to change the brightness"},
      {105, "Use INS and DEL to change the contrast"},
      {120, "To switch display modes, use"},
      {130, ""},  // the mode lines have a test of their own
      {140, ""},
      {155, "[F]lip      : Flip the picture horizontally (mirrored display)"},
      {165, "[I]nverse   : Toggle INVERSE display"},
      {175, "[R]educe    : Reduce the actual picture to 50% x 50%"},
      {185, "Histo[G]ram : Display color (brighntess) statistics about viewport"},
      {200, "  SPACABAR  : Start drawing (from the top)"},
      {210, "[B]reak     : Stop drawing"},
      {220, "  TAB       : Switch between display pages"},
      {235, "[Q]uit      : Quit (same as ESCape)"},
  };
  ASSERT_EQ(texts.size(), want.size());
  int rightmost = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE("line at y " + std::to_string(want[i].first));
    EXPECT_EQ(texts[i].x, 70);
    EXPECT_EQ(texts[i].y, want[i].first);
    if (!want[i].second.empty()) {
      EXPECT_EQ(texts[i].text, want[i].second);
    }
    rightmost = std::max(rightmost, texts[i].x + 8 * static_cast<int>(texts[i].text.size()) - 1);
  }
  EXPECT_EQ(rightmost, 597) << "the longest lines (66 characters) end inside the inner frame";
}

// Each entry "Fn ...[X]..." of the two mode lines: Fn must select the same
// mode as the letter X in the command dispatch, F1..F8 each once, in columns
// that line up on both lines.
TEST_F(HelpOverlayTest, ModeLinesNameTheKeysThatSelectEachMode) {
  PushKey('x');
  ShowHelp();
  const std::string lines[2] = {TextAt(130), TextAt(140)};
  std::vector<size_t> columns[2];
  std::vector<int> keysSeen;
  for (int l = 0; l < 2; ++l) {
    const std::string& line = lines[l];
    SCOPED_TRACE("mode line \"" + line + "\"");
    EXPECT_LE(line.size(), 66u);
    size_t at = 0;
    while ((at = line.find('F', at)) != std::string::npos) {
      if (at + 1 >= line.size() || line[at + 1] < '1' || line[at + 1] > '8' ||
          (at > 0 && line[at - 1] != ' ')) {
        ++at;
        continue;
      }
      const int n = line[at + 1] - '0';
      const size_t open = line.find('[', at);
      ASSERT_NE(open, std::string::npos);
      ASSERT_LT(open + 2, line.size());
      ASSERT_EQ(line[open + 2], ']');
      const uint8_t letter = static_cast<uint8_t>(line[open + 1]);
      EXPECT_EQ(CommandForScanCode(static_cast<uint8_t>(ScanF1 + n - 1)), CommandForKey(letter))
          << "F" << n << " does not select [" << line[open + 1] << "]";
      keysSeen.push_back(n);
      columns[l].push_back(at);
      at = open;
    }
  }
  EXPECT_EQ(keysSeen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(columns[0], columns[1]) << "the columns of the two lines line up";
}

TEST_F(HelpOverlayTest, ArrowKeyOnlyClosesTheBox) {
  const Picture before = CapturePage(1);
  const ViewState view = View;
  PushExtendedKey(ScanUp);
  ShowHelp();
  EXPECT_TRUE(Keyboard.queue.empty()) << "have " << Keyboard.queue.size() << " bytes left, want 0";
  EXPECT_TRUE(PicturesMatch(CapturePage(1), before));
  EXPECT_EQ(View.RowOffset, view.RowOffset);
  EXPECT_EQ(View.ColOffset, view.ColOffset);
  EXPECT_EQ(View.VisualPage, view.VisualPage);
  EXPECT_EQ(Headless.transcript.find("beep"), std::string::npos);
}

}  // namespace
