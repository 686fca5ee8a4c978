// The preferences file under the command line: each line a long option
// without its dashes, bad lines said and left out, the command line winning,
// --no-config leaving the file unread.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/preferences.h"
#include "option_screens.h"
#include "test_support.h"

namespace {

TEST(PreferencesTest, LinesBecomeOptionsAndBadOnesAreSaid) {
  const std::string text =
      "# my Duoscope\n"
      "phosphor green   # the old monitor\n"
      "\n"
      "all-formats\n"
      "terminal sixel\n"
      "gif89a yes\n"          // a flag takes no value
      "phosphor blue\n"       // no such phosphor
      "zoom 3\n"              // no such option
      "help\n"                // no preference
      "  window  \r\n";
  HostOptions options;
  std::vector<std::string> complaints;
  Taken = TakenOptions{};
  ApplyPreferences(text, OptionScreens, options, complaints);
  EXPECT_EQ(options.phosphor, Phosphor::Green);
  EXPECT_TRUE(options.switches.allFormats);
  EXPECT_FALSE(options.switches.acceptGif89a);
  EXPECT_EQ(Taken.kind, "sixel");
  EXPECT_EQ(options.screen, "window") << "the later line wins, as on a command line";
  EXPECT_EQ(options.screenAskedBy, "line 10: window") << "the line that asked for the screen";
  const std::vector<std::string> want = {
      "line 6: unknown option --gif89a=yes (see duoscope --help)",
      "line 7: --phosphor takes white, amber or green, not \"blue\"",
      "line 8: unknown option --zoom=3 (see duoscope --help)",
      "line 9: \"help\" is no preference",
  };
  EXPECT_EQ(complaints, want);
}

TEST(PreferencesTest, TheCommandLineWinsAndNoConfigIsSeenFirst) {
  HostOptions options;
  std::vector<std::string> complaints;
  Taken = TakenOptions{};
  ApplyPreferences("phosphor green\nterminal kitty\n", OptionScreens, options, complaints);
  const char* argv[] = {"duoscope", "--phosphor=white", "--window", "pics"};
  std::string message;
  ASSERT_EQ(ParseCommandLine(4, argv, OptionScreens, options, message), CommandLineResult::Run) << message;
  EXPECT_EQ(options.phosphor, Phosphor::White);
  EXPECT_EQ(options.screen, "window");
  EXPECT_EQ(Taken.kind, "kitty") << "what the command line leaves is kept";
  EXPECT_EQ(options.screenAskedBy, "") << "the command line asked for the screen";

  const char* noConfig[] = {"duoscope", "--window", "--no-config"};
  EXPECT_TRUE(CommandLineSkipsPreferences(3, noConfig));
  const char* afterEnd[] = {"duoscope", "--", "--no-config"};
  EXPECT_FALSE(CommandLineSkipsPreferences(3, afterEnd)) << "after -- it is a PATH";
}

// "terminal-graphics KIND" chooses the terminal's graphics without always
// using the terminal, in the file and on the command line alike.
TEST(PreferencesTest, TerminalGraphicsWithoutTheTerminal) {
  HostOptions options;
  std::vector<std::string> complaints;
  Taken = TakenOptions{};
  ApplyPreferences("terminal-graphics kitty\nterminal-graphics\nterminal-graphics blue\n", OptionScreens, options,
                   complaints);
  EXPECT_EQ(Taken.kind, "kitty");
  EXPECT_EQ(options.screen, "");
  EXPECT_EQ(options.screenAskedBy, "");
  const std::vector<std::string> want = {
      "line 2: unknown option --terminal-graphics (see duoscope --help)",
      "line 3: --terminal-graphics takes sixel, kitty, iterm2 or symbols, not \"blue\"",
  };
  EXPECT_EQ(complaints, want);
  for (const char* arg : {"--terminal-graphics=symbols", "--terminal-graphics"}) {
    HostOptions given;
    const char* argv[] = {"duoscope", arg, "symbols"};
    std::string message;
    Taken = TakenOptions{};
    ASSERT_EQ(ParseCommandLine(arg[19] == '=' ? 2 : 3, argv, OptionScreens, given, message), CommandLineResult::Run)
        << message;
    EXPECT_EQ(Taken.kind, "symbols") << arg;
    EXPECT_EQ(given.screen, "") << arg;
  }
}

#ifdef DUOSCOPE_EXE
// The real program: a bad line is one message naming the file and the line;
// --no-config leaves the file unread.
TEST(PreferencesTest, ProgramSaysBadLinesAndNoConfigSkipsThem) {
  TempFolder home;
  home.Write("config/duoscope/duoscope.conf", "phosphor green\nphosphor \x1b[31mred\n");
  const std::string run = "XDG_CONFIG_HOME='" + home.File("config") + "' '" DUOSCOPE_EXE "' ";
  const std::string err = home.File("err.txt");
  ASSERT_EQ(std::system((run + "--version >/dev/null 2>'" + err + "'").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(err), "duoscope: " + home.File("config") +
                                    "/duoscope/duoscope.conf line 2: --phosphor takes white, amber or green, "
                                    "not \"\\x1B[31mred\"\n");
  ASSERT_EQ(std::system((run + "--no-config --version >/dev/null 2>'" + err + "'").c_str()), 0);
  EXPECT_EQ(ReadFileBytes(err), "");
}

// "terminal" in the file still means always the terminal; where there is
// none (started from a desktop), the message names the file's line.
TEST(PreferencesTest, ATerminalAskedForByTheFileIsNamedWhereThereIsNone) {
  TempFolder home;
  home.Write("config/duoscope/duoscope.conf", "all-formats\nterminal sixel   # always\n");
  const std::string err = home.File("err.txt");
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" + home.File("config") + "' '" +
                              DUOSCOPE_EXE "' </dev/null >/dev/null 2>'" + err + "'";
  const int raw = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 1);
  EXPECT_EQ(ReadFileBytes(err), "duoscope: cannot use the terminal: standard input and output are not a terminal "
                                "(asked for by " + home.File("config") + "/duoscope/duoscope.conf line 2: terminal "
                                "sixel; \"terminal-graphics KIND\" there chooses the terminal's graphics without "
                                "always using it)\n");
}
#endif

}  // namespace
