// Viewing a picture end to end on the headless platform: the first redraw,
// the hint box, keys typed while bands are drawn, refusals, page flips and the
// defaults every new picture starts with.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gif87a_writer.h"
#include "picture_diff.h"
#include "test_support.h"

namespace {

// A picture of the given size whose grays run in diagonal stripes, so every
// mode has something to show; colours 2 gives black and white.
GifPicture StripedPicture(uint16_t width, uint16_t height, int colours) {
  // Stripes run four pixels wide along x + y: with 2 colours, sums 0..3 give colour 0, 4..7 give
  // 1, and 8 starts again at 0.
  return GrayGif(width, height, colours, [colours](int x, int y) { return (x + y) / 4 % colours; });
}

// Each test calls Put once, then Run, which plays a script of keys and @ commands; State and
// Traced then read what that run left behind. Tests that search with Traced pass trace as true to
// Run.
class ViewingTest : public ::testing::Test {
 protected:
  // One picture, pic.gif, the only file of the folder: ENTER on ".." is the
  // first entry, so the scripts go down one entry first.
  void Put(const GifPicture& picture) {
    ASSERT_TRUE(WriteGif87aFile(folder_.File("pic.gif"), picture));
  }
  ScriptRun Run(const std::string& script, bool trace = false) {
    ScriptRunOptions options;
    options.trace = trace;
    return RunScript(script, folder_.path, out_.path, options);
  }
  // The name is the word after @state in the script. Values stay strings, and a test's at() throws
  // on a missing key, so a renamed field fails the test.
  std::map<std::string, std::string> State(const ScriptRun& run, const std::string& name) {
    return ParseStateFile(run.Read(name + ".state"));
  }
  static bool Traced(const ScriptRun& run, const std::string& fragment) {
    for (const std::string& line : run.Transcript()) {
      // rfind from position 0 is a prefix test; the fragment itself may start anywhere in the
      // line, so a test can leave out text that varies.
      if (line.rfind("text ", 0) == 0 && line.find(fragment) != std::string::npos) return true;
    }
    return false;
  }

  TempFolder folder_;
  // Output has its own folder so that it adds no entries to the list that DOWN ENTER walks
  // through.
  TempFolder out_;
};

TEST_F(ViewingTest, TwoColourPictureOpensInSparse) {
  Put(StripedPicture(100, 60, 2));
  const ScriptRun run = Run("DOWN ENTER @state s ESC ESC", true);
  const auto state = State(run, "s");
  EXPECT_EQ(state.at("CellWidth"), "1");
  EXPECT_EQ(state.at("CellHeight"), "1");
  EXPECT_EQ(state.at("DisplayMode"), "0");
  EXPECT_EQ(state.at("Drawing"), "0") << "the first redraw ran to its end";
  EXPECT_EQ(state.at("VisualPage"), "1");
  // The status line counts brightness the other way round: 111 is 255 - 144, the stored default.
  EXPECT_TRUE(Traced(run, ") SPARSE  Brightness:111  Contrast:121%  "));
  EXPECT_EQ(run.Transcript().back(), "exit 0");
}

TEST_F(ViewingTest, HintBoxStaysWhereNoBandReaches) {
  Put(StripedPicture(40, 40, 16));  // bands cover rows 0..79 at cells 3 x 2
  const ScriptRun run = Run("DOWN ENTER @snap s ESC ESC", true);
  EXPECT_TRUE(Traced(run, "text 256 204 Press \"?\" for help..."));
  std::string why;
  const std::optional<Picture> page = ParsePbm(run.Read("s.pbm"), &why);
  ASSERT_TRUE(page) << "s.pbm: " << why;
  // The inner frame sits two dots inside the outer one, so the dot between their corners, (251,
  // 201), must stay dark.
  EXPECT_TRUE(page->At(250, 200) && page->At(428, 216) && page->At(252, 202) && page->At(426, 214))
      << "both frames of the hint box";
  EXPECT_FALSE(page->At(251, 201));
}

// Where the bands reach, nothing of the hint box is left: the page opened
// is, over the box and round it, dot for dot the page the same picture
// gives when drawn on a cleared area (cells taller and back: no hint box).
TEST_F(ViewingTest, BandsOverwriteTheHintBox) {
  Put(StripedPicture(300, 200, 16));  // 169 bands of 2 rows reach row 337
  const ScriptRun run = Run("DOWN ENTER @pages opened 2 8 @pages redrawn @state s ESC ESC");
  EXPECT_EQ(State(run, "s").at("CellHeight"), "2") << "back at the opening cells";
  std::string why;
  const std::optional<Picture> opened = ParsePbm(run.Read("opened.1.pbm"), &why);
  ASSERT_TRUE(opened) << "opened.1.pbm: " << why;
  const std::optional<Picture> redrawn = ParsePbm(run.Read("redrawn.1.pbm"), &why);
  ASSERT_TRUE(redrawn) << "redrawn.1.pbm: " << why;
  int differing = 0;
  for (int y = 195; y <= 221; ++y)
    for (int x = 245; x <= 433; ++x) differing += opened->At(x, y) != redrawn->At(x, y);
  EXPECT_EQ(differing, 0) << "dots of the hint box left where the bands were drawn";
}

TEST_F(ViewingTest, ModeKeyWhileDrawingAtOneByOneThenSpace) {
  Put(StripedPicture(200, 300, 2));
  // Loading polls the keyboard once per row (300), drawing once per band.
  const ScriptRun run = Run("DOWN ENTER ~305 H @state a SPACE @state b ESC ESC", true);
  EXPECT_EQ(State(run, "a").at("DisplayMode"), "3") << "the remaining bands were drawn in HALFTONE";
  EXPECT_EQ(State(run, "b").at("DisplayMode"), "0") << "SPACE applies the SPARSE rule again";
  EXPECT_TRUE(Traced(run, ") HALFTONE  "));
  EXPECT_EQ(run.Beeps(), 0);
}

TEST_F(ViewingTest, BrightnessStopsAt248) {
  // 144 + 13 x 8 = 248. The next - would give 256 and is refused with the one beep; + then steps
  // down to 240.
  Put(StripedPicture(64, 64, 16));
  std::string script = "DOWN ENTER ";
  for (int i = 0; i < 13; ++i) script += "- ";
  script += "@state a - @state b + @state c ESC ESC";
  const ScriptRun run = Run(script);
  EXPECT_EQ(State(run, "a").at("Brightness"), "248");
  EXPECT_EQ(State(run, "b").at("Brightness"), "248");
  EXPECT_EQ(State(run, "c").at("Brightness"), "240");
  EXPECT_EQ(run.Beeps(), 1);
}

TEST_F(ViewingTest, ContrastStepsAndTheirLimits) {
  // The limit is tested before a step, so the value may pass it once. 1.21 x 1.1^21 is about 8.95,
  // still allowed, and the 22nd step gives 9.85. Going down, 22 steps return to 1.21 and 27 more
  // end near 0.092, the last one starting from about 0.101.
  Put(StripedPicture(64, 64, 16));
  std::string script = "DOWN ENTER ";
  for (int i = 0; i < 22; ++i) script += "> ";
  script += "@state up > INS ";
  for (int i = 0; i < 22 + 27; ++i) script += "< ";
  script += "@state down DEL ESC ESC";
  const ScriptRun run = Run(script);
  EXPECT_EQ(State(run, "up").at("Contrast"), "985");
  EXPECT_EQ(State(run, "down").at("Contrast"), "9");
  EXPECT_EQ(run.Beeps(), 3) << "> and Ins above 9.0, Del below 0.1";
}

TEST_F(ViewingTest, TabWhileDrawingThenArrowKeyOnlyEndsTheWait) {
  Put(StripedPicture(200, 300, 16));
  // TAB comes after the 300 loading polls, so it lands in the drawing. An unchanged RowOffset
  // shows that DOWN did not scroll.
  const ScriptRun run = Run("DOWN ENTER ~305 TAB ~0 DOWN @state s ESC ESC");
  const auto state = State(run, "s");
  EXPECT_EQ(state.at("VisualPage"), "1") << "the first page is back";
  EXPECT_EQ(state.at("RowOffset"), "64") << "the centred offset: (600 - 338) div 4 = 65, down to 64";
  EXPECT_EQ(state.at("Drawing"), "0") << "the drawing went on to its end";
  EXPECT_EQ(run.Beeps(), 0) << "the arrow key was only taken, not obeyed";
}

TEST_F(ViewingTest, TabWhileIdleShowsTheOtherPage) {
  Put(StripedPicture(64, 64, 16));
  const ScriptRun run = Run("DOWN ENTER TAB @state a TAB @state b ESC ESC");
  EXPECT_EQ(State(run, "a").at("VisualPage"), "0") << "the loading screen's page";
  EXPECT_EQ(State(run, "b").at("VisualPage"), "1");
}

TEST_F(ViewingTest, HiddenStatusLineWithOneRowCellsDrawsTheLastBandOffScreen) {
  // At one row per band, 400 rows are enough to reach band 348; a picture of fewer than 349 rows
  // would end before it.
  Put(StripedPicture(100, 400, 2));
  const ScriptRun run = Run("DOWN ENTER / SPACE @state s @pages p ESC ESC");
  const auto state = State(run, "s");
  EXPECT_EQ(state.at("StatusTop"), "348");
  EXPECT_EQ(state.at("LastBand"), "348");
  EXPECT_EQ(state.at("Drawing"), "0");
  EXPECT_EQ(run.Transcript().back(), "exit 0");
}

TEST_F(ViewingTest, NextPictureStartsAfreshOnPageOne) {
  Put(StripedPicture(64, 64, 16));
  // The keys change mode, brightness, Inverse, contrast and page before ESC, so a setting carried
  // over to the second opening would show.
  const ScriptRun run = Run("DOWN ENTER P + + I > TAB ESC DOWN ENTER @state s ESC ESC");
  const auto state = State(run, "s");
  EXPECT_EQ(state.at("VisualPage"), "1");
  EXPECT_EQ(state.at("DisplayMode"), "3");
  EXPECT_EQ(state.at("Brightness"), "144");
  EXPECT_EQ(state.at("Contrast"), "121");
  EXPECT_EQ(state.at("Inverse"), "0");
  EXPECT_EQ(state.at("CellWidth"), "3");
}

TEST_F(ViewingTest, KeysWithoutMeaningAreRefused) {
  Put(StripedPicture(64, 64, 16));
  const ScriptRun run = Run("DOWN ENTER @state a ENTER BKSP x ext:59 ext:84 @state b ESC ESC");
  EXPECT_EQ(run.Beeps(), 4) << "ENTER, BKSP, x and Shift+F1; F1 selects SPARSE";
  // A 16-colour picture opens in mode 3, so 0 here shows that ext:59 was obeyed; the other four
  // keys account for the beeps.
  EXPECT_EQ(State(run, "b").at("DisplayMode"), "0");
}

}  // namespace
