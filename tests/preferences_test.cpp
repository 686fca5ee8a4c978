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
  ApplyPreferences(text, options, complaints);
  EXPECT_EQ(options.phosphor, Phosphor::Green);
  EXPECT_TRUE(options.allFormats);
  EXPECT_FALSE(options.gif89a);
  EXPECT_EQ(options.terminalGraphics, TerminalGraphics::Sixel);
  EXPECT_EQ(options.screen, "window") << "the later line wins, as on a command line";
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
  ApplyPreferences("phosphor green\nterminal kitty\n", options, complaints);
  const char* argv[] = {"duoscope", "--phosphor=white", "--window", "pics"};
  std::string message;
  ASSERT_EQ(ParseCommandLine(4, argv, options, message), CommandLineResult::Run) << message;
  EXPECT_EQ(options.phosphor, Phosphor::White);
  EXPECT_EQ(options.screen, "window");
  EXPECT_EQ(options.terminalGraphics, TerminalGraphics::Kitty) << "what the command line leaves is kept";

  const char* noConfig[] = {"duoscope", "--window", "--no-config"};
  EXPECT_TRUE(CommandLineSkipsPreferences(3, noConfig));
  const char* afterEnd[] = {"duoscope", "--", "--no-config"};
  EXPECT_FALSE(CommandLineSkipsPreferences(3, afterEnd)) << "after -- it is a PATH";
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
#endif

}  // namespace
