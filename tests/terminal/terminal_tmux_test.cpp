// duoscope asked for sixel inside tmux, in a pseudo-terminal that answers
// as tmux does (its own answers, and the terminal's to what its passthrough
// lets through): the pictures go through the passthrough with the cursor
// put where the pane stands in the terminal tmux runs in; where tmux drops
// them, symbols with a line saying why and how to allow them, said on
// stderr at the end too; and once the passthrough is allowed, the pictures
// at the next redraw after the focus comes back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "pty_run.h"
#include "test_support.h"

namespace {

const char* const Notice = "tmux drops the pictures; to let them through: tmux set -g allow-passthrough on";

class TerminalTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pics.Write("spheres.gif", ReadFileBytes(std::string(DUOSCOPE_SOURCE_DIR) + "/samples/spheres.gif"));
    setup.answers = PtyAnswers::Tmux;
    setup.term = "tmux-256color";
    setup.tmux = true;
  }
  // From the picker to the picture drawn; what was written meanwhile.
  std::string OpenPicture(PtyRun& run) {
    EXPECT_TRUE(run.WaitFor("F10:Drive"));
    run.WaitQuiet(300);
    run.Mark();
    run.Type("\x1b[F\r");
    run.WaitQuiet(800);
    return run.Since();
  }
  // Every sixel picture passed through with the cursor put at the pane's
  // place plus where the pane's own cursor was put just before it.
  static void ExpectPlacedPictures(const std::string& out) {
    const std::string start = "\x1bPtmux;\x1b\x1b[";
    int pictures = 0;
    for (size_t at = out.find(start); at != std::string::npos; at = out.find(start, at + 1)) {
      int row = 0, column = 0, paneRow = 0, paneColumn = 0;
      // (The question of where the pane stands goes through it too.)
      if (out.compare(at + start.size(), 2, "6n") == 0) continue;
      ASSERT_EQ(std::sscanf(out.c_str() + at + start.size(), "%d;%dH", &row, &column), 2);
      const size_t move = out.rfind("\x1b[", at - 1);
      ASSERT_NE(move, std::string::npos);
      ASSERT_EQ(std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &paneRow, &paneColumn), 2);
      EXPECT_EQ(row, paneRow + 4) << "the pane stands from row 5";
      EXPECT_EQ(column, paneColumn + 6) << "the pane stands from column 7";
      EXPECT_EQ(out.compare(out.find('H', at + start.size()) + 1, 3, "\x1b\x1bP"), 0) << "a sixel picture follows";
      ++pictures;
    }
    EXPECT_GT(pictures, 5) << "the page came in no pictures through the passthrough";
  }
  TempFolder pics;
  PtySetup setup;
};

TEST_F(TerminalTmuxTest, PicturesThroughThePassthroughWherePaneStands) {
  PtyRun run(pics.path, {"--terminal=sixel"}, setup);
  run.passthrough = true;
  const std::string opened = OpenPicture(run);
  ExpectPlacedPictures(opened);
  EXPECT_EQ(run.Output().find(Notice), std::string::npos);
  LeavePictureAndProgram(run);
}

TEST_F(TerminalTmuxTest, SymbolsAndWhyWhereTmuxDropsThem) {
  PtyRun run(pics.path, {"--terminal=sixel"}, setup);
  const std::string opened = OpenPicture(run);
  EXPECT_EQ(opened.find("\x1bPtmux;\x1b\x1bP"), std::string::npos) << "a picture tmux would drop";
  EXPECT_NE(opened.find("\xe2\x96"), std::string::npos) << "no symbols";
  EXPECT_NE(run.Output().find("\x1b[1;1H\x1b[0;38;5;214;48;5;16m" + std::string(Notice)), std::string::npos)
      << "the screen's first line does not say why";
  LeavePictureAndProgram(run);
  const std::string after = run.Output().substr(run.Output().rfind("\x1b[?1049l"));
  EXPECT_NE(after.find("duoscope: " + std::string(Notice)), std::string::npos) << "not said at the end: " << after;
}

// The passthrough allowed while duoscope runs: the focus back in the pane
// (tmux's focus report) has it ask again, and the pictures follow.
TEST_F(TerminalTmuxTest, APassthroughAllowedMeanwhileIsFollowed) {
  PtyRun run(pics.path, {"--terminal=sixel"}, setup);
  OpenPicture(run);
  EXPECT_NE(run.Output().find("\x1b[?1004h"), std::string::npos) << "the focus is not reported";
  run.passthrough = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // once a second at most
  run.Mark();
  run.Type("\x1b[I");
  run.WaitQuiet(800);
  ExpectPlacedPictures(run.Since());
  LeavePictureAndProgram(run);
  EXPECT_NE(run.Output().rfind("\x1b[?1004l"), std::string::npos) << "the focus reports are left on";
}

}  // namespace
