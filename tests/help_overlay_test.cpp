// Tests of the help box: the texts it draws (as the trace gives them) and the
// box as drawn, against goldens in tests/fixtures that only an update run
// (DUOSCOPE_UPDATE_GOLDENS=1) writes; every text inside the inner frame;
// nothing outside the box touched while it waits and the pixels under it
// back exactly after; the mode lines name the keys that really select each
// mode; an arrow key only closes the box.
#include "tools/help_overlay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "shell/command_dispatch.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

constexpr int BoxLeft = 40, BoxTop = 25, BoxRight = 682, BoxBottom = 252;
constexpr int BoxWidth = BoxRight - BoxLeft + 1, BoxHeight = BoxBottom - BoxTop + 1;

std::string Golden(const std::string& name) { return std::string(DUOSCOPE_FIXTURES_DIR) + "/" + name; }

// The picture with the box's rectangle dark: what must not change.
Picture OutsideTheBox(Picture picture) {
  for (int y = BoxTop; y <= BoxBottom; ++y) {
    for (int x = BoxLeft; x <= BoxRight; ++x) picture.Set(x, y, false);
  }
  return picture;
}

class HelpOverlayTest : public ViewerTest {
 protected:
  HelpOverlayTest() : ViewerTest({.traceText = true, .graphics = true, .saveBuffer = true}) {}
  void SetUp() override {
    ViewerTest::SetUp();
    FlipPage();             // viewing happens on page 1
    ScramblePage(1, 2024);  // so that any pixel not put back shows
  }

  // Shows the box, with both pages written into out while it waits and
  // then a key; the shown page as it was while the box waited.
  std::optional<Picture> ShowWithSnapshot(const TempFolder& out) {
    ResetHeadlessScreen(ScriptSteps("@pages during x"), out.path, /*echo=*/false, /*trace=*/true);
    ShowHelp();
    std::string why;
    const std::optional<Picture> during = ReadPbmFile(out.File("during.1.pbm"), &why);
    EXPECT_TRUE(during) << "no snapshot taken while the box waited: " << why;
    return during;
  }

  static std::string TextAt(int y) {
    for (const TracedText& t : TracedTexts(Headless.transcript)) {
      if (t.y == y) return t.text;
    }
    return "";
  }
};

TEST_F(HelpOverlayTest, TextsAndBoxAsDrawn) {
  TempFolder out;
  const std::optional<Picture> during = ShowWithSnapshot(out);
  std::string texts;
  for (const std::string& line : SplitLines(Headless.transcript)) {
    if (line.rfind("text ", 0) == 0) texts += line + "\n";
  }
  EXPECT_TRUE(MatchesGoldenText(texts, Golden("help_box.txt"), "texts"));
  ASSERT_TRUE(during);
  EXPECT_TRUE(MatchesGoldenFile(Crop(*during, BoxLeft, BoxTop, BoxWidth, BoxHeight), Golden("help_box.pbm"), "box"));

  // Every text in the 8 x 8 font lies inside the inner frame (BoxLeft + 2
  // .. BoxRight - 2, BoxTop + 2 .. BoxBottom - 2).
  const std::vector<TracedText> traced = TracedTexts(Headless.transcript);
  EXPECT_FALSE(traced.empty());
  for (const TracedText& t : traced) {
    SCOPED_TRACE("\"" + t.text + "\" at (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")");
    const int right = t.x + 8 * static_cast<int>(t.text.size()) - 1;
    EXPECT_GT(t.x, BoxLeft + 2);
    EXPECT_LT(right, BoxRight - 2) << "have the text end at x " << right;
    EXPECT_GT(t.y, BoxTop + 2);
    EXPECT_LT(t.y + 7, BoxBottom - 2);
  }
}

TEST_F(HelpOverlayTest, OutsideTheBoxUntouchedAndThePixelsBackAfter) {
  const Picture before = CapturePage(1);
  TempFolder out;
  const std::optional<Picture> during = ShowWithSnapshot(out);
  EXPECT_TRUE(PicturesMatch(CapturePage(1), before, "after the key"));
  EXPECT_EQ(View.VisualPage, 1);
  ASSERT_TRUE(during);
  EXPECT_TRUE(PicturesMatch(OutsideTheBox(*during), OutsideTheBox(before), "outside the box"));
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
