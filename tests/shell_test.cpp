// Start-up, the banner, the fatal stop and the goodbye line, run as the whole
// program on the headless platform.
#include <gtest/gtest.h>

#include <string>

#include "loading/picture_store.h"
#include "platform/graphics_surface.h"
#include "platform/memory_pool.h"
#include "platform/text_console.h"
#include "screens/headless/headless_runner.h"
#include "screens/headless/headless_screen.h"
#include "shell/banner.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

// Rows are counted from 1 as on the screen, while Console.chars starts at 0. The cells are taken
// by count, so trailing blanks stay in the result.
std::string RowText(int row) {
  return std::string(reinterpret_cast<const char*>(Console.chars[row - 1]), TextColumns);
}

// Fills the text out to a whole row, so that comparing it with RowText also proves that nothing
// else stands on that row. Text longer than TextColumns would be cut.
std::string Padded(std::string_view text) {
  std::string row(text);
  row.resize(TextColumns, ' ');
  return row;
}

// Plays a key script through the whole program. Console and Surface are globals that keep their
// final state, so a test can inspect the screen after this returns. A script that fails to parse
// marks the test failed but does not stop the run.
HeadlessResult RunScript(const std::string& script, uint32_t memory = DefaultPoolBudget) {
  Script steps;
  std::string error;
  EXPECT_TRUE(ParseScript(script, steps, error)) << error;
  HeadlessOptions options;
  options.dir = "/";
  options.out = DUOSCOPE_TEST_OUTPUT;
  options.memory = memory;
  options.echo = false;
  return RunHeadless(options, steps);
}

TEST(ShellTest, EscAtTheFirstPickerLeavesWithTheGoodbyeLine) {
  const HeadlessResult result = RunScript("ESC");
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.transcript, "exit 0\n");
  const std::string goodbye = std::string("Goodbye from DUOSCOPE 1.31 - ") + std::string(MakersNotice);
  EXPECT_EQ(RowText(1), Padded(goodbye));
  // The whole row carries 120, blanks included, unlike the fatal message, where the attribute ends
  // with the text.
  for (int c = 0; c < TextColumns; ++c) EXPECT_EQ(Console.attrs[0][c], 120) << "column " << c + 1;
  EXPECT_EQ(Console.attrs[1][0], 7);
  EXPECT_EQ(Console.row, 23);
  EXPECT_EQ(Console.column, 1);
  EXPECT_EQ(Console.attribute, 7);
  EXPECT_FALSE(Surface.graphicsEverOn) << "graphics were never entered";
}

// Start-up itself switches the status line on and marks the store empty:
// the view and the store are set otherwise before it runs (the power-on
// values are the same as start-up's, and would hide a start-up that set
// nothing).
TEST(ShellTest, StartUpTakesTheSaveBufferAndShowsTheStatusLine) {
  // The reset has to come first, or it would wipe out the values planted below.
  ResetAllState();
  View.StatusShown = false;
  View.StatusTop = 348;
  View.StatusBottom = 357;
  Store.LastPage = 7;
  ResetHeadlessScreen(ScriptSteps("ESC"), DUOSCOPE_TEST_OUTPUT, false, false);
  EXPECT_EQ(RunDuoscope().exitCode, ExitGoodbye);
  // The save buffer is still taken from the pool when the program ends, so exactly its size is
  // missing.
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget - SaveBufferSize);
  EXPECT_TRUE(View.StatusShown);
  EXPECT_EQ(View.StatusTop, 338);
  EXPECT_EQ(View.StatusBottom, 347);
  EXPECT_EQ(Store.LastPage, -1);
}

TEST(ShellTest, BannerOpensTheTextScreen) {
  ResetAllState();
  // Leftover text in another attribute gives the banner something to clear.
  TextAttribute(120);
  WriteText("old");
  ShowBanner();
  EXPECT_EQ(RowText(1), Padded(BannerTitle));
  EXPECT_EQ(RowText(2), Padded(MakersNotice));
  EXPECT_EQ(RowText(3), Padded(""));
  EXPECT_EQ(Console.attrs[0][0], 15);
  EXPECT_EQ(Console.attrs[1][MakersNotice.size() - 1], 15) << "the banner lines are written in white";
  EXPECT_EQ(Console.attrs[1][MakersNotice.size()], 7) << "the rest of the row stays as cleared";
  EXPECT_EQ(Console.attrs[2][0], 7);
  EXPECT_EQ(Console.row, 4);
  EXPECT_EQ(Console.column, 1);
  EXPECT_EQ(Console.attribute, 7);
}

TEST(ShellTest, FatalStopShowsTheMessageInInverseAndEnds) {
  ResetAllState();
  // Graphics must be on beforehand, or the check that they are left would prove nothing.
  InitGraph();
  // Stays -1 if nothing is thrown, which then fails the check for 1.
  int code = -1;
  try {
    FatalStop("There REALLY isn't enough memory... sorry.");
  } catch (const ProgramStopped& stop) {
    code = stop.exitCode;
    EXPECT_EQ(stop.message, "There REALLY isn't enough memory... sorry.") << "the host repeats it";
  }
  EXPECT_EQ(code, 1) << "a fatal stop is no success";
  EXPECT_FALSE(Surface.graphicsMode) << "graphics are left";
  EXPECT_EQ(RowText(1), Padded(BannerTitle));
  // The banner leaves the cursor on row 4, so the message lands there. It has 42 characters:
  // indexes 0 to 41 are inverse and 42 is the first cell beyond it.
  EXPECT_EQ(RowText(4), Padded("There REALLY isn't enough memory... sorry."));
  EXPECT_EQ(Console.attrs[3][0], 120);
  EXPECT_EQ(Console.attrs[3][41], 120);
  EXPECT_EQ(Console.attrs[3][42], 7) << "only the message is inverse";
  EXPECT_EQ(Console.row, 5);
}

TEST(ShellTest, TooLittleMemoryForTheSaveBufferIsTheMemoryMessage) {
  // With a pool of 32000 bytes the run ends in the fatal stop, with status 1, instead of the
  // goodbye that ESC gives.
  const HeadlessResult result = RunScript("ESC", 32000);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.transcript, "beep\nexit 1\n");
  EXPECT_EQ(RowText(4), Padded("There REALLY isn't enough memory... sorry."));
}

}  // namespace
