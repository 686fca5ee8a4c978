// The headless runner: the script language, when scripted keys reach the
// keyboard queue, the snapshot file formats, and how a run ends (end of
// script, the program's exit, the runner's own errors).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "libraries/picture_libraries.h"
#include "platform/screen.h"
#include "platform/dos_files.h"
#include "platform/graphics_surface.h"
#include "screens/headless/headless_screen.h"
#include "screens/headless/headless_runner.h"
#include "screens/headless/snapshot.h"
#include "platform/keyboard.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "platform/text_console.h"
#include "render/random_below.h"
#include "shell/banner.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "picture_diff.h"
#include "picture_writer.h"
#include "test_support.h"

namespace {

// Steps in a compact form that reads well in a table: k27 a key, x59 an
// extended key, ~20 a delay, snap:NAME and the like for snapshots.
std::string Describe(const Script& steps) {
  // Each step becomes one word, so a table can check kind, value and order with a single string
  // comparison. Codes are written as numbers, not characters, which keeps keys such as 0 and 255
  // readable in a failure message.
  std::string out;
  for (size_t i = 0; i < steps.size(); ++i) {
    const ScriptStep step = steps[i];
    // The space goes in front of each step but the first, so there is no trailing blank and an
    // empty script gives an empty string.
    if (!out.empty()) out += ' ';
    switch (step.kind) {
      case ScriptStep::Key: out += "k" + std::to_string(step.code); break;
      case ScriptStep::ExtendedKey: out += "x" + std::to_string(step.code); break;
      case ScriptStep::Delayed: out += "~" + std::to_string(step.polls); break;
      case ScriptStep::Snap: out += "snap:" + step.name; break;
      case ScriptStep::Png: out += "png:" + step.name; break;
      case ScriptStep::Pages: out += "pages:" + step.name; break;
      case ScriptStep::Store: out += "store:" + step.name; break;
      case ScriptStep::State: out += "state:" + step.name; break;
    }
  }
  return out;
}

// Runs the parser over the table and compares the result through Describe. The checks are EXPECT,
// not ASSERT, so one failing row does not hide the rows after it.
TEST(ParseScriptTest, StepsOfEveryKind) {
  struct Case {
    const char* name;
    const char* script;
    const char* want;
  };
  // A # starts a comment even in the middle of a word: "d#e" yields only k100. The # key itself
  // therefore has to be written by its code, as CHR:35. After "@snap" the next word is the name
  // whatever it spells, so of "ESC ESC" only the second is a key. 4294967295 is the largest poll
  // count taken; the error table below holds the next number up.
  const Case cases[] = {
      {"character keys by name", "ESC ENTER TAB SPACE BKSP", "k27 k13 k9 k32 k8"},
      {"function keys", "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10", "x59 x60 x61 x62 x63 x64 x65 x66 x67 x68"},
      {"cursor keys", "UP DOWN LEFT RIGHT HOME END PGUP PGDN INS DEL",
       "x72 x80 x75 x77 x71 x79 x73 x81 x82 x83"},
      {"names in any case", "esc Enter pGdN f10 Del", "k27 k13 x81 x68 x83"},
      // A single character is literal, so "a" and "A" differ and "~" and
      // "@" alone are keys, not the start of a step.
      {"single characters", "a A ? ~ @ 0 /", "k97 k65 k63 k126 k64 k48 k47"},
      {"chr and ext", "chr:0 chr:255 CHR:35 ext:59 Ext:0 chr:007", "k0 k255 k35 x59 x0 k7"},
      {"comments", "a # b c\n d#e\n#only a comment\n", "k97 k100"},
      {"snapshot steps", "@snap one @pages two @store three @STATE four @Png five",
       "snap:one pages:two store:three state:four png:five"},
      {"snapshot name that looks like a key", "@snap ESC ESC", "snap:ESC k27"},
      {"delayed keys", "ENTER ~20 ESC ~0 ext:72 ~4294967295 q", "k13 ~20 k27 ~0 x72 ~4294967295 k113"},
      {"white space of every kind", "\ta\r\n\n  b\f\vc  ", "k97 k98 k99"},
      {"empty script", "", ""},
      {"only comments", "# nothing\n   # at all", ""},
  };
  for (const Case& c : cases) {
    Script steps;
    std::string error;
    const bool ok = ParseScript(c.script, steps, error);
    EXPECT_TRUE(ok) << c.name << ": unexpected error " << error;
    EXPECT_EQ(Describe(steps), c.want) << c.name << ": have \"" << Describe(steps) << "\", want \"" << c.want
                                       << "\"";
  }
}

// A script is held in proportion to its text: eight bytes a step, made at
// its size (a 16 MB script of one-character steps once took 650 MB).
TEST(ParseScriptTest, HeldInProportionToTheScript) {
  std::string text;
  // Of the 100000 rounds, 100 add one named snapshot and the other 99900 add two keys, UP and the
  // character /. That makes 100 + 199800 = 199900 steps.
  for (int i = 0; i < 100000; ++i) text += i % 1000 == 0 ? "@snap s" + std::to_string(i) + " " : "UP / ";
  Script steps;
  std::string error;
  // ASSERT, because the size, memory and prefix checks below mean nothing if the script did not
  // parse.
  ASSERT_TRUE(ParseScript(text, steps, error)) << error;
  ASSERT_EQ(steps.size(), 199900u);
  // The allowance is eight bytes a step plus 64 for each of the 100 snapshot names: 1599200 + 6400
  // = 1605600 bytes. Names may cost extra, but plain keys may not.
  EXPECT_LE(steps.MemoryBytes(), 8 * steps.size() + 100 * 64) << "bytes for " << steps.size() << " steps";
  // The first 22 characters cover round 0 and the start of the next two; the cut falls inside the
  // second "k47", hence the bare "k4" at the end.
  EXPECT_EQ(Describe(steps).substr(0, 22), "snap:s0 x72 k47 x72 k4");
}

// Compares whole messages, so a change of wording in the parser has to be made here as well.
TEST(ParseScriptTest, ErrorsAreOneLineNamingTheLineAndStep) {
  struct Case {
    const char* name;
    const char* script;
    const char* want;  // the whole message
  };
  const Case cases[] = {
      {"unknown name", "ESCAPE", "script line 1: unknown step \"ESCAPE\""},
      {"line counted", "a\n# two\nxyz", "script line 3: unknown step \"xyz\""},
      {"no F11", "F11", "script line 1: unknown step \"F11\""},
      {"non-ASCII character", "\xc3\xa9", "script line 1: unknown step \"\\xc3\\xa9\""},
      {"control bytes", "a\x01\x7f", "script line 1: unknown step \"a\\x01\\x7f\""},
      {"unknown @ step", "@photo x", "script line 1: unknown step \"@photo\""},
      {"chr too big", "chr:256", "script line 1: bad number in \"chr:256\" (want 0..255)"},
      {"chr empty", "chr:", "script line 1: bad number in \"chr:\" (want 0..255)"},
      {"ext negative", "ext:-1", "script line 1: bad number in \"ext:-1\" (want 0..255)"},
      {"chr trailing garbage", "chr:12a", "script line 1: bad number in \"chr:12a\" (want 0..255)"},
      {"snap without name", "ESC @snap", "script line 1: \"@snap\" needs a file name"},
      {"snap followed by a step", "@state @snap x", "script line 1: \"@state\" needs a file name"},
      {"name with a folder", "@pages a/b", "script line 1: \"@pages\" needs a file name"},
      {"name dot dot", "@store ..", "script line 1: \"@store\" needs a file name"},
      {"delay at the end", "a ~5", "script line 1: \"~5\" needs a key after it"},
      {"delay before a snapshot", "~5 @snap x", "script line 1: \"~5\" needs a key after it, not \"@snap\""},
      {"delay before a delay", "~5 ~6 a", "script line 1: \"~5\" needs a key after it, not \"~6\""},
      {"delay not a number", "~x ESC", "script line 1: bad poll count in \"~x\""},
      {"delay too big", "~4294967296 ESC", "script line 1: bad poll count in \"~4294967296\""},
  };
  for (const Case& c : cases) {
    Script steps;
    std::string error;
    const bool ok = ParseScript(c.script, steps, error);
    EXPECT_FALSE(ok) << c.name << ": parsed as \"" << Describe(steps) << "\"";
    EXPECT_EQ(error, c.want) << c.name << ": have \"" << error << "\", want \"" << c.want << "\"";
    // Steps read before the bad one are dropped too: in "a\n# two\nxyz" the "a" is good, yet the
    // caller gets an empty script rather than half of one.
    EXPECT_TRUE(steps.empty()) << c.name << ": have steps \"" << Describe(steps) << "\" after an error";
  }
}

class HeadlessScreenTest : public ViewerTest {
 protected:
  // May be called several times in one test, as the loop over delays does, so the keyboard is
  // reset along with the script and no key of an earlier round can be taken for one of the new
  // script.
  void Start(const std::string& script) {
    ResetKeyboard();
    ResetHeadlessScreen(ScriptSteps(script), out.path, false, false);
  }

  // Polls like the band loop until a key waits; -1 when none comes.
  static int PollsUntilKey(int limit = 100000) {
    // The result is the number of polls that found nothing: a key already waiting gives 0, and one
    // found by the third poll gives 2. The limit turns a key that never comes into -1 instead of
    // an endless loop.
    for (int polls = 0; polls < limit; ++polls) {
      if (KeyWaiting()) return polls;
    }
    return -1;
  }

  // The scripts' snapshot steps write here, so a test can tell whether a step has run by looking
  // for its file.
  TempFolder out;
};

TEST_F(HeadlessScreenTest, DelayedKeyComesAfterItsPolls) {
  // The key before the delay is read first; the delayed one waits for
  // exactly N polls that find nothing, then the next poll finds it.
  for (int n : {1, 2, 20, 1000}) {
    // For n = 2 the script is "a ~2 b": after 'a' is read, two calls of KeyWaiting find nothing
    // and the third finds 'b', so PollsUntilKey gives 2.
    Start("a ~" + std::to_string(n) + " b");
    EXPECT_EQ(GetKey(), 'a') << "~" << n;
    EXPECT_EQ(PollsUntilKey(), n) << "~" << n << ": polls before the key, have vs want";
    EXPECT_EQ(GetKey(), 'b') << "~" << n;
  }
}

// Looks at the queue itself rather than calling KeyWaiting, because a poll may bring a key in and
// would not show that 'b' was there before it.
TEST_F(HeadlessScreenTest, ZeroDelayIsTypedAhead) {
  Start("a ~0 b");
  EXPECT_EQ(GetKey(), 'a');
  ASSERT_EQ(Keyboard.queue.size(), 1u) << "the ~0 key is already queued behind the first";
  EXPECT_EQ(Keyboard.queue.front(), 'b');
}

// A delay counts only while the program polls. One poll of the thousand is used up here, then
// GetKey, which has to wait for a key, gets 'b' without the other 999.
TEST_F(HeadlessScreenTest, WaitingWhileArmedTypesTheKeyAtOnce) {
  Start("a ~1000 b");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(GetKey(), 'b');
  // With the script used up, a wait for a key could never end, so GetKey throws ScriptEnded and
  // the transcript gets its closing line.
  EXPECT_THROW(GetKey(), ScriptEnded);
  EXPECT_EQ(Headless.transcript, "end of script\n");
}

// Each delay is counted from the reading of the key before it: UP needs three empty polls after
// 'b', not five after 'a'. An extended key reaches the program as two reads, a 0 and then the scan
// code, here 72 for UP.
TEST_F(HeadlessScreenTest, DelaysChainAndExtendedKeysGiveBothBytes) {
  Start("a ~2 b ~3 UP");
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(PollsUntilKey(), 2);
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(PollsUntilKey(), 3);
  EXPECT_EQ(GetKey(), 0);
  EXPECT_TRUE(KeyWaiting()) << "the scan code waits behind the 0";
  EXPECT_EQ(GetKey(), 72);
}

TEST_F(HeadlessScreenTest, StepBetweenKeyAndDelayWaitsForIdle) {
  // The snapshot stands between "a" and the delay, so nothing is armed
  // until the program waits again; then the snapshot is taken and "b" typed.
  Start("a @state s ~3 b");
  EXPECT_EQ(GetKey(), 'a');
  // Fifty polls are far more than the delay's three, so -1 shows that polling alone neither gets
  // past the snapshot step nor starts the count behind it.
  EXPECT_EQ(PollsUntilKey(50), -1);
  EXPECT_FALSE(FileExists(out.File("s.state")));
  // This wait does all that is left in one go: it takes the snapshot, skips the three polls and
  // returns 'b'.
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_TRUE(FileExists(out.File("s.state")));
  EXPECT_EQ(Headless.transcript, "snap s\n");
}

// No key is read before the delay, so the program is already waiting in GetKey when the step is
// reached, and the five polls are not asked for.
TEST_F(HeadlessScreenTest, DelayReachedWhileWaitingIsTypedAtOnce) {
  Start("~5 c");
  EXPECT_EQ(GetKey(), 'c');
}

TEST_F(HeadlessScreenTest, EndOfScriptAfterTheLastStep) {
  // A script may end with a snapshot. The first wait takes it and then finds nothing more to type,
  // which is why the transcript has "snap x" ahead of "end of script".
  Start("@snap x");
  EXPECT_THROW(GetKey(), ScriptEnded);
  EXPECT_EQ(Headless.transcript, "snap x\nend of script\n");
  EXPECT_TRUE(FileExists(out.File("x.txt")));
  EXPECT_FALSE(FileExists(out.File("x.pbm"))) << "graphics mode was never on";
}

TEST_F(HeadlessScreenTest, BellsAndTracedText) {
  HeadlessScreen.Beep();
  HeadlessScreen.TextDrawn(8, 16, "off");
  // Tracing goes on only after the first TextDrawn, so "off" must be missing from the transcript,
  // while the beep made before it is there: bells are recorded with or without tracing.
  Headless.trace = true;
  HeadlessScreen.TextDrawn(256, 204, "Press \"?\" for help...");
  EXPECT_EQ(Headless.transcript, "beep\ntext 256 204 Press \"?\" for help...\n");
}

// These tests call the snapshot functions directly and pass the folder themselves, so no script or
// key is involved.
class SnapshotTest : public ViewerTest {
 protected:
  TempFolder out;
};

TEST_F(SnapshotTest, TextScreenLayout) {
  // Distinct characters and attributes in three corners, so a swapped row,
  // column or nibble shows.
  Console.chars[0][0] = 'A';
  Console.attrs[0][0] = 0x78;
  Console.chars[1][5] = 179;  // vertical box line
  Console.attrs[3][2] = 0x9c;
  Console.chars[24][79] = 196;  // horizontal box line
  Console.attrs[24][79] = 0x0f;

  const std::string bytes = TextScreenSnapshot();
  TextSnapshot snapshot;
  std::string error;
  ASSERT_TRUE(ParseTextSnapshot(bytes, snapshot, error)) << error;
  EXPECT_EQ(snapshot.rows[0], "A" + std::string(79, ' '));
  // The row is 5 + 1 + 74 = 80 columns, but the box character takes three bytes in UTF-8, so the
  // string is 82 bytes long. Columns cannot be used as byte offsets in such a row.
  EXPECT_EQ(snapshot.rows[1], std::string(5, ' ') + "\u2502" + std::string(74, ' '));
  EXPECT_EQ(snapshot.rows[24], std::string(79, ' ') + "\u2500");
  EXPECT_EQ(snapshot.attrs[0][0], 0x78);
  EXPECT_EQ(snapshot.attrs[3][2], 0x9c);
  EXPECT_EQ(snapshot.attrs[24][79], 0x0f);
  // A cell the test never wrote to keeps the default attribute 0x07.
  EXPECT_EQ(snapshot.attrs[12][40], 0x07);
  const std::vector<std::string> lines = SplitLines(bytes);
  EXPECT_EQ(lines[26 + 3].substr(0, 8), "07079c07") << "attributes as lowercase hex pairs";
}

TEST_F(SnapshotTest, PagesAsBinaryPbm) {
  // A pixel lies in byte x / 8 of its row, leftmost pixel in the highest bit. For x = 719 that is
  // byte 89 and the lowest bit, 0x01; x = 1 is 0x40 of byte 0.
  Surface.pages[1][0][0] = 0x80;                 // (0, 0) on page 1
  Surface.pages[1][347][89] = 0x01;              // (719, 347) on page 1
  Surface.pages[0][0][0] = 0x40;                 // (1, 0) on page 0 only
  const std::string bytes = PagePbm(1);
  // The header is 3 + 8 = 11 bytes, followed by 348 rows of 90 bytes, with one bit for each of the
  // 720 columns.
  EXPECT_EQ(bytes.substr(0, 11), "P4\n720 348\n");
  EXPECT_EQ(bytes.size(), 11u + 90u * 348u);
  std::string error;
  const std::optional<Picture> one = ParsePbm(bytes, &error);
  ASSERT_TRUE(one) << error;
  EXPECT_TRUE(one->At(0, 0));
  EXPECT_TRUE(one->At(719, 347));
  // The pages are checked against each other in both directions, so a snapshot that mixed them up
  // or always took the same one would fail.
  EXPECT_FALSE(one->At(1, 0));
  const std::optional<Picture> zero = ParsePbm(PagePbm(0), &error);
  ASSERT_TRUE(zero) << error;
  EXPECT_TRUE(zero->At(1, 0));
  EXPECT_FALSE(zero->At(0, 0));
}

TEST_F(SnapshotTest, SnapWritesThePageOnlyOnceGraphicsWasOn) {
  ScriptStep snap;
  snap.kind = ScriptStep::Snap;
  snap.name = "before";
  // The missing page picture is not an error: the step still succeeds with the text file alone.
  EXPECT_TRUE(TakeSnapshot(snap, out.path));
  EXPECT_TRUE(FileExists(out.File("before.txt")));
  EXPECT_FALSE(FileExists(out.File("before.pbm")));

  // What counts is that graphics was on at some time; the test leaves the current mode,
  // graphicsMode, alone.
  Surface.graphicsEverOn = true;
  Surface.visualPage = 1;
  // Makes the two pages differ. With both blank, a snapshot of page 0 would pass as the shown
  // page.
  Surface.pages[1][10][10] = 0xff;
  snap.name = "after";
  EXPECT_TRUE(TakeSnapshot(snap, out.path));
  EXPECT_EQ(ReadFileBytes(out.File("after.txt")), TextScreenSnapshot());
  EXPECT_EQ(ReadFileBytes(out.File("after.pbm")), PagePbm(1)) << "the shown page";

  // Unlike a Snap step, a Pages step writes both pages, whichever is shown, and puts the page
  // number before the extension.
  ScriptStep pages;
  pages.kind = ScriptStep::Pages;
  pages.name = "both";
  EXPECT_TRUE(TakeSnapshot(pages, out.path));
  EXPECT_EQ(ReadFileBytes(out.File("both.0.pbm")), PagePbm(0));
  EXPECT_EQ(ReadFileBytes(out.File("both.1.pbm")), PagePbm(1));
}

TEST_F(SnapshotTest, StoreWritesNothingWhenNoRowIsHeld) {
  struct Case {
    const char* name;
    int32_t width, rows;
  };
  // Either dimension alone is enough to leave nothing to store, and a row count of -1 is treated
  // like 0.
  const Case cases[] = {{"no rows", 320, 0}, {"rows -1", 320, -1}, {"width 0", 0, 5}};
  for (const Case& c : cases) {
    SetUpView({c.width, c.rows});
    ScriptStep store;
    store.kind = ScriptStep::Store;
    store.name = c.name;
    // Nothing to store counts as success, so such a step does not make the run fail; the only sign
    // is that no file appears.
    EXPECT_TRUE(TakeSnapshot(store, out.path)) << c.name;
    EXPECT_FALSE(FileExists(out.File(std::string(c.name) + ".pgm"))) << c.name;
  }
}

TEST_F(SnapshotTest, StateFieldsInOrder) {
  // Every field differs from its power-on value, so a field read from the
  // wrong place shows.
  View.PicWidth = 640;
  View.PicHeight = 480;
  View.RowsHeld = 479;
  View.ColorCount = 256;
  View.CellWidth = 5;
  View.CellHeight = 4;
  View.DisplayMode = Slanted;
  View.Brightness = 136;
  View.Inverse = true;
  View.ColOffset = 200;
  View.RowOffset = 152;
  View.StatusShown = false;
  View.StatusTop = 348;
  View.StatusBottom = 357;
  View.LastBand = 11;
  View.RightLimit = 715;
  View.Band = -3;
  View.Drawing = true;
  View.CellLevels = 21;
  View.MatricesStale = false;
  View.VisualPage = 1;
  // The whole pool is free after the reset, which gives FreeMemory=1000 below.
  ResetPool(1000);
  Surface.graphicsMode = true;
  Random.RandomState = 123456789;
  // The text is compared whole, so order and spelling are part of the format. Switches are written
  // as 1 or 0, the display mode as its number (6 for Slanted) and Band with its sign. The last
  // three lines come from outside View: the memory pool, the drawing surface and the random
  // generator.
  const std::string want =
      "PicWidth=640\nPicHeight=480\nRowsHeld=479\nColorCount=256\nCellWidth=5\nCellHeight=4\n"
      "DisplayMode=6\nBrightness=136\nContrast=121\nInverse=1\nColOffset=200\nRowOffset=152\n"
      "StatusShown=0\nStatusTop=348\nStatusBottom=357\nLastBand=11\nRightLimit=715\nBand=-3\n"
      "Drawing=1\nCellLevels=21\nMatricesStale=0\nVisualPage=1\n"
      "FreeMemory=1000\nGraphicsMode=1\nRandomState=123456789\n";
  EXPECT_EQ(StateSnapshot(), want);
}

TEST_F(SnapshotTest, UnwritableFolderIsReported) {
  ScriptStep state;
  state.kind = ScriptStep::State;
  state.name = "s";
  // The folder was never made and TakeSnapshot does not create it, so opening the file fails and
  // the system's own reason ends up in the message.
  EXPECT_FALSE(TakeSnapshot(state, out.File("missing")));
  EXPECT_TRUE(Headless.failed);
  EXPECT_EQ(Headless.errors, "cannot write " + out.File("missing") + "/s.state: No such file or directory\n");
}

// The start folder and the snapshot folder are kept apart, so the viewer starts in an empty folder
// whatever a test writes to the other one.
class HeadlessRunTest : public ViewerTest {
 protected:
  TempFolder dir;
  TempFolder out;
};

TEST_F(HeadlessRunTest, PickerThenEscapeEndsWithTheGoodbyeLine) {
  const ScriptRun run = RunScript("@snap pick ESC", dir.path, out.path);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_FALSE(run.result.endOfScript);
  // The run ended because the program left on ESC, not because the script ran out, so the last
  // line is the exit status and not "end of script".
  EXPECT_EQ(run.result.transcript, "snap pick\nexit 0\n");

  TextSnapshot pick;
  std::string error;
  ASSERT_TRUE(ParseTextSnapshot(run.Read("pick.txt"), pick, error)) << "pick.txt: " << error;
  EXPECT_EQ(pick.rows[0].substr(0, BannerTitle.size()), BannerTitle);

  TextSnapshot goodbyeSnap;
  // No step asks for final.txt; the runner writes it when the program exits by itself, which is
  // how the goodbye line can be checked after the run.
  ASSERT_TRUE(ParseTextSnapshot(run.Read("final.txt"), goodbyeSnap, error)) << "final.txt: " << error;
  const std::string goodbye = "Goodbye from DUOSCOPE 1.31";
  EXPECT_EQ(goodbyeSnap.rows[0].substr(0, goodbye.size()), goodbye);
  EXPECT_EQ(goodbyeSnap.attrs[0][0], 0x78);
  EXPECT_FALSE(run.Has("final.pbm")) << "graphics mode was never on";
}

TEST_F(HeadlessRunTest, OptionsReachThePoolAndTheStartFolder) {
  ScriptRunOptions options;
  // A round number makes the sum below easy to follow: 100000 - 32001 = 67999 bytes left.
  options.memory = 100000;
  const ScriptRun run = RunScript("@state s ESC", dir.path, out.path, options);
  EXPECT_EQ(run.result.exitStatus, 0);
  const auto fields = ParseStateFile(run.Read("s.state"));
  // The screen-save buffer (32001 bytes) is the only block taken while picking.
  EXPECT_EQ(fields.count("FreeMemory") ? fields.at("FreeMemory") : "missing", "67999");
  // The temporary folder's path may contain symbolic links, so the expected side is resolved to
  // its canonical form before comparing.
  EXPECT_EQ(DosFiles.hostCurrentDir, std::filesystem::canonical(dir.path).string());
}

TEST_F(HeadlessRunTest, EndOfScriptWritesNoFinalSnapshot) {
  // The very first wait for a key finds the script empty. The status is 0 as after a normal exit,
  // so only endOfScript and the transcript tell the two endings apart.
  const ScriptRun run = RunScript("", dir.path, out.path);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_TRUE(run.result.endOfScript);
  EXPECT_EQ(run.result.transcript, "end of script\n");
  EXPECT_FALSE(run.Has("final.txt"));
}

TEST_F(HeadlessRunTest, RunnerErrorsStopBeforeTheViewerStarts) {
  struct Case {
    const char* name;
    std::string dir, out;
    std::vector<ScriptStep> steps;
    std::string want;
  };
  // A path that exists but is a plain file, for the case of an output folder that cannot be used.
  out.Write("plain-file", "x");
  // Built by hand because ParseScript refuses a delay without a key. RunHeadless takes a list of
  // steps from any caller and has to check this again itself.
  ScriptStep delay;
  delay.kind = ScriptStep::Delayed;
  delay.polls = 3;
  const Case cases[] = {
      {"missing start folder", dir.File("nope"), out.path, {}, "no such folder: " + dir.File("nope") + "\n"},
      {"out is a file", dir.path, out.File("plain-file"), {}, "cannot write snapshots into " + out.File("plain-file") + "\n"},
      {"delay without key", dir.path, out.path, {delay}, "a \"~N\" step needs a key after it\n"},
  };
  for (const Case& c : cases) {
    HeadlessOptions options;
    options.dir = c.dir;
    options.out = c.out;
    options.echo = false;
    const HeadlessResult result = RunHeadless(options, c.steps);
    // Status 2 is kept for the runner's own errors; the viewer's failures in the tests further
    // down give 1.
    EXPECT_EQ(result.exitStatus, 2) << c.name;
    EXPECT_EQ(result.error, c.want) << c.name;
    EXPECT_EQ(result.transcript, "") << c.name << ": the viewer must not have started";
  }
}

// The built program, run as a user would: status, stdout and stderr.
struct ProgramRun {
  // Stays -1 unless the program exits normally. Exit statuses are 0 to 255, so a crash or a signal
  // cannot be mistaken for one.
  int status = -1;
  std::string out, err;
};

// Runs the program through the shell inside the work folder, so file names in the arguments are
// relative to it. The arguments are not quoted and the shell splits them at spaces; the paths
// stand in single quotes and must not contain one themselves.
ProgramRun RunProgram(const TempFolder& work, const std::string& arguments, const std::string& input = "",
                      const std::string& environment = "") {
  // Input always comes from a file, so a run given none sees the end of input at once instead of
  // waiting on the terminal.
  work.Write("stdin.txt", input);
  // The environment text stands right before the program's path, where the shell reads
  // NAME='value' as a setting for that one command. Left empty, it adds only a space.
  const std::string command = "cd '" + work.path + "' && " + environment + " '" DUOSCOPE_HEADLESS_EXE "' " + arguments +
                              " <stdin.txt >stdout.txt 2>stderr.txt";
  ProgramRun run;
  const int raw = std::system(command.c_str());
  // std::system gives back a wait status, not the exit code, so the code has to be taken out with
  // the macros.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFileBytes(work.File("stdout.txt"));
  run.err = ReadFileBytes(work.File("stderr.txt"));
  return run;
}

TEST(HeadlessProgramTest, UsageAndScriptErrorsGiveStatus2AndOneLine) {
  TempFolder work;
  work.Write("bad.txt", "ESC\nNOPE\n");
  work.Write("good.txt", "ESC\n");
  struct Case {
    const char* name;
    std::string arguments;
    std::string wantErr;
  };
  // Here the message starts with the program's name, which RunHeadless and ParseScript leave out.
  // 4294967296 is 2 to the 32nd, one more than 32 bits can hold; it must be refused, not wrapped
  // round to 0.
  const Case cases[] = {
      {"unknown step", "bad.txt", "duoscope-headless: script line 2: unknown step \"NOPE\"\n"},
      {"memory garbage", "--memory 12kb good.txt",
       "duoscope-headless: --memory wants a number of bytes, not \"12kb\"\n"},
      {"memory too big", "--memory 4294967296 good.txt",
       "duoscope-headless: --memory wants a number of bytes, not \"4294967296\"\n"},
      {"missing script", "missing.txt", "duoscope-headless: cannot read script missing.txt\n"},
      {"missing start folder", "--dir nowhere good.txt", "duoscope-headless: no such folder: nowhere\n"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(work, c.arguments);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.err, c.wantErr) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // No script, an unknown option, two scripts, and an option without its value. Only the status
  // and the single line are checked, so the wording is free to change.
  for (const char* arguments : {"", "--bogus good.txt", "good.txt good.txt", "good.txt --out"}) {
    const ProgramRun run = RunProgram(work, arguments);
    EXPECT_EQ(run.status, 2) << "arguments \"" << arguments << "\"";
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << "arguments \"" << arguments << "\": have " << run.err;
  }
}

// --help on stdout with status 0; a transcript that cannot be written (a
// full disk, stdout closed) is status 2 and a line on stderr, never a
// success nobody could read; stdin closed takes no file's place.
TEST(HeadlessProgramTest, HelpAndATranscriptNobodyCanRead) {
  TempFolder work;
  for (const char* help : {"--help", "-h"}) {
    const ProgramRun run = RunProgram(work, help);
    EXPECT_EQ(run.status, 0) << help;
    // rfind with position 0 can match only at the very start, so this checks that the output
    // begins with the usage line.
    EXPECT_EQ(run.out.rfind("usage: duoscope-headless [--dir DIR]", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("@snap NAME"), std::string::npos) << "the script language is told";
    EXPECT_EQ(run.err, "") << help;
  }
  work.Write("script.txt", "ESC\n");
  struct Case {
    const char* name;
    const char* redirect;
    const char* wantErr;
    int want;
  };
  // Writes to /dev/full fail with "No space left on device", ">&-" starts the program with
  // standard output closed and "<&-" with standard input closed. In that last case the lowest free
  // descriptor is 0, which the next file opened would be given.
  const Case cases[] = {
      {"a full disk", ">/dev/full", "duoscope-headless: cannot write the transcript: No space left on device\n", 2},
      {"stdout closed", ">&-", "duoscope-headless: standard output is closed: the transcript goes there\n", 2},
      {"stdin closed", "<&- >stdout.txt", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Does not use RunProgram, whose own redirections come last on the command line and would undo
    // the one under test.
    const std::string command = "cd '" + work.path + "' && '" DUOSCOPE_HEADLESS_EXE "' --out snaps script.txt " +
                                c.redirect + " 2>stderr.txt";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.want);
    EXPECT_EQ(ReadFileBytes(work.File("stderr.txt")), c.wantErr);
  }
  EXPECT_NE(ReadFileBytes(work.File("snaps/final.txt")).find("Goodbye from DUOSCOPE"), std::string::npos);
}

TEST(HeadlessProgramTest, ScriptFromStandardInputWithSnapshotsInOut) {
  TempFolder work;
  // A "-" in place of the script name reads the script from standard input. The snaps folder does
  // not exist beforehand, so the program has to create it. The newline ends the comment, and ESC
  // on the next line is a key again.
  const ProgramRun run = RunProgram(work, "--out snaps -", "@snap pick # the picker\nESC\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "snap pick\nexit 0\n");
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(FileExists(work.File("snaps/pick.txt")));
  EXPECT_TRUE(FileExists(work.File("snaps/final.txt")));
}

// --gif89a reaches the viewer from the command line. The file is the
// one-pixel picture of the window test with the GIF89a signature: without
// the option it is the system's fatal stop, with it the picture is held.
const char OnePixelGif89a[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";

TEST(HeadlessProgramTest, Gif89aOptionOpensGif89aFiles) {
  TempFolder work;
  // The picture contains zero bytes, so the length is given: made from the bare pointer, the
  // string would stop at the first zero. The -1 leaves out the terminator the compiler adds to the
  // literal.
  work.Write("a.gif", std::string(OnePixelGif89a, sizeof OnePixelGif89a - 1));

  // END goes to the last entry in the picker and ENTER opens it. The program stops right there, so
  // @store and the ESC keys are never reached, and neither a "snap" line nor a file appears.
  const ProgramRun refused = RunProgram(work, "-", "END ENTER @store refused ESC ESC");
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_EQ(refused.out, "beep\nexit 1\n");
  EXPECT_FALSE(FileExists(work.File("refused.pgm")));

  const ProgramRun viewed = RunProgram(work, "--gif89a -", "END ENTER @store viewed ESC ESC");
  EXPECT_EQ(viewed.status, 0) << viewed.err;
  EXPECT_EQ(viewed.out, "snap viewed\nexit 0\n");
  EXPECT_TRUE(FileExists(work.File("viewed.pgm")));
}

// --all-formats reaches the viewer too, and takes GIF89a in: the same
// picture, and beside it a PNG, which the picker lists only with the option.
TEST(HeadlessProgramTest, AllFormatsOptionOpensOtherFormatsAndGif89a) {
  TempFolder work;
  // The two pictures have different sizes, one pixel against 3 by 2, so the width read back
  // further down proves which file was opened.
  work.Write("a.gif", std::string(OnePixelGif89a, sizeof OnePixelGif89a - 1));
  work.Write("b.png", EncodePng(MakeSourcePicture(3, 2, 1), PngKind{}));

  const ProgramRun gif = RunProgram(work, "--all-formats -", "DOWN ENTER @store gif ESC ESC");
  EXPECT_EQ(gif.status, 0) << gif.err;
  EXPECT_EQ(gif.out, "snap gif\nexit 0\n");
  const ProgramRun png = RunProgram(work, "--all-formats -", "END ENTER @store png ESC ESC");
  EXPECT_EQ(png.status, 0) << png.err;
  std::string why;
  const std::optional<GrayPicture> held = ParsePgm(ReadFileBytes(work.File("png.pgm")), &why);
  ASSERT_TRUE(held) << "png.pgm: " << why;
  EXPECT_EQ(held->width, 3u) << "the PNG's 3 columns held";
  const ProgramRun without = RunProgram(work, "-", "END ENTER @store without ESC ESC");
  EXPECT_EQ(without.out, "beep\nexit 1\n") << "END is the GIF89a file, the PNG not listed";
}

// The program loads libjpeg and libwebp only when such a picture is read,
// and libpng for "@png": each is found and works in a process of its own.
TEST(HeadlessProgramTest, PictureLibrariesAreLoadedWhenFirstNeeded) {
  const SourcePicture source = MakeSourcePicture(5, 4, 2);
  // The first element spells out its pair type because the type of the list is deduced from it;
  // the second can then be written with bare braces.
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"c.jpg", EncodeJpeg(source, JpegKind{})},
                                    {"d.webp", EncodeWebp(source, WebpKind{})}}) {
    SCOPED_TRACE(name);
    // A new folder each time leaves one picture in the list, so DOWN ENTER opens the right one,
    // and a separate process for each means a library loaded for one format cannot help the other.
    TempFolder work;
    work.Write(name, bytes);
    const ProgramRun run = RunProgram(work, "--all-formats -", "DOWN ENTER @store held @png shown ESC ESC");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "snap held\nsnap shown\nexit 0\n") << run.err;
    std::string why;
    const std::optional<GrayPicture> held = ParsePgm(ReadFileBytes(work.File("held.pgm")), &why);
    ASSERT_TRUE(held) << "held.pgm: " << why;
    EXPECT_EQ(held->width, 5u);
    // The first byte of a PNG signature is not a letter; the three after it spell "PNG".
    EXPECT_EQ(ReadFileBytes(work.File("shown.png")).substr(1, 3), "PNG");
  }
}

// A library that cannot be used (here zlib under libwebp's soname, found
// first on the library path, which has none of libwebp's functions) leaves
// its pictures undecodable, as a file the library refuses: a beep and the
// exit status of an unreadable file.
TEST(HeadlessProgramTest, PictureLibraryThatCannotBeLoadedRefusesItsPictures) {
  // Only a build that loads the libraries on demand can start without a usable one, so the test is
  // skipped in the other kind.
  if (!PictureLibrariesLoadedOnFirstUse)
    GTEST_SKIP() << "the picture libraries are linked in: without one the program does not start";
  TempFolder work, lib;
  const std::string zlib = ReadFileBytes("/lib/x86_64-linux-gnu/libz.so.1");
  if (zlib.empty()) GTEST_SKIP() << "no /lib/x86_64-linux-gnu/libz.so.1 to stand in";
  lib.Write("libwebp.so.7", zlib);
  work.Write("d.webp", EncodeWebp(MakeSourcePicture(5, 4, 2), WebpKind{}));
  const ProgramRun run =
      RunProgram(work, "--all-formats -", "DOWN ENTER @store held ESC ESC", "LD_LIBRARY_PATH='" + lib.path + "'");
  // The same outcome as for the refused GIF89a file: one beep, status 1, and the keys after ENTER
  // never read.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "beep\nexit 1\n") << run.err;
  EXPECT_FALSE(FileExists(work.File("held.pgm")));
}

}  // namespace
