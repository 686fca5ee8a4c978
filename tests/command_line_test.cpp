// The host's way in: duoscope's command line, PATH as the picker's first
// folder or a file chosen there at once, and the title the window shows for
// the folder or the picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "screens/headless/headless_screen.h"
#include "screens/headless/headless_runner.h"
#include "host/command_line.h"
#include "host/screen_title.h"
#include "platform/dos_files.h"
#include "platform/graphics_surface.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "option_screens.h"
#include "test_support.h"

namespace {

// Runs a table of short command lines through ParseCommandLine first, checking result and message,
// then one long valid line whose effect on the options is checked field by field.
TEST(CommandLineTest, OptionsAndPath) {
  struct Case {
    const char* name;
    std::vector<const char*> args;
    CommandLineResult want;
    const char* wantMessage;  // with Error; "" otherwise
  };
  // Two rows pin down precedence: --help wins although an unknown option follows it, and --version
  // is still found after a PATH.
  const Case cases[] = {
      {"nothing", {}, CommandLineResult::Run, ""},
      {"help", {"--help", "--bogus"}, CommandLineResult::Help, ""},
      {"version", {"pics", "--version"}, CommandLineResult::Version, ""},
      {"unknown option", {"--fast"}, CommandLineResult::Error, "unknown option --fast (see duoscope --help)"},
      {"option with a stray value", {"--gif89a=yes"}, CommandLineResult::Error,
       "unknown option --gif89a=yes (see duoscope --help)"},
      {"bad phosphor", {"--phosphor", "blue"}, CommandLineResult::Error,
       "--phosphor takes white, amber or green, not \"blue\""},
      {"phosphor without value", {"--phosphor"}, CommandLineResult::Error,
       "--phosphor needs a value (see duoscope --help)"},
      {"bad terminal kind", {"--terminal=vt100"}, CommandLineResult::Error,
       "--terminal takes sixel, kitty, iterm2 or symbols, not \"vt100\""},
      {"two paths", {"a", "b"}, CommandLineResult::Error,
       "only one PATH, not \"b\" as well (see duoscope --help)"},
  };
  for (const Case& c : cases) {
    // Element 0 stands for the program name, as in main, so a case with no args still passes a
    // count of 1.
    std::vector<const char*> argv = {"duoscope"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    HostOptions options;
    std::string message;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), OptionScreens, options, message), c.want)
        << c.name;
    // The message is compared for errors alone; the empty text in the other rows is not checked.
    if (c.want == CommandLineResult::Error) {
      EXPECT_EQ(message, c.wantMessage) << c.name;
    }
  }

  // Seven entries, program name included, matching the count passed below. Phosphor is given here
  // with an equals sign, while the table above uses a separate argument.
  const char* argv[] = {"duoscope",         "--gif89a", "--all-formats", "--phosphor=green",
                        "--terminal=kitty", "--",       "-odd name.gif"};
  HostOptions options;
  std::string message;
  // Taken lives outside options, so it is cleared here to make sure the kind checked below comes
  // from this parse and not from a row of the table.
  Taken = TakenOptions{};
  ASSERT_EQ(ParseCommandLine(7, argv, OptionScreens, options, message), CommandLineResult::Run) << message;
  EXPECT_TRUE(options.switches.acceptGif89a);
  EXPECT_TRUE(options.switches.allFormats);
  EXPECT_EQ(options.phosphor, Phosphor::Green);
  EXPECT_EQ(options.screen, "terminal") << "the screen whose option asks for it";
  EXPECT_EQ(Taken.kind, "kitty") << "the value goes to the screen";
  EXPECT_EQ(options.path, "-odd name.gif") << "after -- a PATH may begin with a dash";
  EXPECT_EQ(VersionText().substr(0, 14), "duoscope 1.31\n");
}

// Drives the viewer from a start path to the end of a key script. The global state stays as the
// run left it, so tests read Shell, Surface and DosFiles afterwards.
class StartPathTest : public ViewerTest {
 protected:
  // Runs the viewer as duoscope's main does, after ApplyStartPath.
  HeadlessResult Run(const std::string& path, const std::string& script, std::string& message) {
    const Script steps = ScriptSteps(script);
    // Every run starts from fresh state, which lets one test call Run twice.
    ResetAllState();
    ResetHeadlessScreen(steps, out.path, false, false);
    HeadlessResult result;
    HostOptions options;
    options.hasPath = true;
    options.path = path;
    StartPath start;
    // A refused path returns before the viewer starts; the tests print message when their check of
    // endOfScript fails.
    if (!ResolveStartPath(options, start, message) || !ApplyStartPath(start, message)) return result;
    // The viewer either returns an exit code or is cut short by ScriptEnded when the keys run out,
    // so endOfScript tells the two apart.
    try {
      result.exitStatus = RunDuoscope().exitCode;
    } catch (const ScriptEnded&) {
      result.endOfScript = true;
    }
    result.transcript = Headless.transcript;
    return result;
  }

  TempFolder pics;
  // Separate from pics, so output written here cannot turn up among the files the picker lists.
  TempFolder out;
};

// A file named on the command line is loaded at once, chosen in the picker
// of its folder by its alias; ESC then leads to that folder's picker.
TEST_F(StartPathTest, FileIsOpenedAtOnceAndEscLeadsToItsFolder) {
  GifPicture picture;
  picture.width = 4;
  picture.height = 2;
  picture.palette = GrayPalette(4);
  // One palette index per pixel, row by row: 4 x 2 = 8 values, each below 4.
  picture.pixels = {0, 1, 2, 3, 3, 2, 1, 0};
  const std::vector<uint8_t> bytes = EncodeGif87a(picture);
  pics.Write("holiday in rome.gif", std::string(bytes.begin(), bytes.end()));
  pics.Write("other.gif", std::string(bytes.begin(), bytes.end()));
  std::string message;
  const HeadlessResult viewing = Run(pics.File("holiday in rome.gif"), "", message);
  ASSERT_TRUE(viewing.endOfScript) << message << viewing.transcript;
  EXPECT_TRUE(Surface.graphicsMode);
  EXPECT_EQ(Shell.ShortName, "holida~1.gif");
  // The temporary folder's DOS name is not known beforehand, so it is cut from FileName at the
  // last backslash; the next check thus really tests the file's alias.
  const std::string dosFolder = Shell.FileName.substr(0, Shell.FileName.rfind('\\'));
  EXPECT_EQ(Shell.FileName, dosFolder + "\\HOLIDA~1.GIF");
  EXPECT_EQ(ScreenTitle(), "Duoscope - HOLIDA~1.GIF");

  const HeadlessResult back = Run(pics.File("holiday in rome.gif"), "ESC", message);
  ASSERT_TRUE(back.endOfScript) << back.transcript;
  EXPECT_FALSE(Surface.graphicsMode) << "the picker of the file's folder";
  EXPECT_EQ(ScreenTitle(), "Duoscope - " + dosFolder);
  // Canonical form, since the temporary folder may be reached through a symbolic link.
  EXPECT_EQ(DosFiles.hostCurrentDir, std::filesystem::canonical(pics.path).string());
}

TEST_F(StartPathTest, FolderStartsThePickerThereAndMissingPathIsRefused) {
  pics.MakeFolder("sub");
  std::string message;
  const HeadlessResult run = Run(pics.File("sub"), "", message);
  ASSERT_TRUE(run.endOfScript) << message;
  EXPECT_EQ(DosFiles.hostCurrentDir, std::filesystem::canonical(pics.File("sub")).string());
  EXPECT_EQ(ScreenTitle().substr(ScreenTitle().size() - 4), "\\SUB");

  // Calls ResolveStartPath directly, because Run would not show which of its two steps refused the
  // path.
  ResetAllState();
  HostOptions options;
  options.hasPath = true;
  options.path = pics.File("nothing.gif");
  StartPath start;
  EXPECT_FALSE(ResolveStartPath(options, start, message));
  EXPECT_EQ(message, "no such file or folder: " + pics.File("nothing.gif"));
}

}  // namespace
