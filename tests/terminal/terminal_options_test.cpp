// The terminal's own options through the real command line and the
// preferences file: --terminal[=KIND] asks for the terminal and may choose
// its graphics, --terminal-graphics=KIND only chooses them, and a kind the
// terminal does not draw is refused with its names.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/options.h"
#include "host/preferences.h"
#include "screens/terminal/terminal_options.h"
#include "screens/terminal/terminal_screen.h"

namespace {

// Runs the real ParseCommandLine and ReadPreferences over a screen list that holds just
// TerminalScreen, and checks what they leave in the global TerminalOptions, in a local HostOptions
// and in the messages. TerminalOptions outlives each parse, so both tests reset it before parsing
// and once more at their end; without that, a kind chosen by one case would still be there for the
// next.
const Screen* const Terminal[] = {&TerminalScreen};

TEST(TerminalOptionsTest, TheCommandLineSetsTheKindAndTheScreen) {
  struct Case {
    const char* arg;
    CommandLineResult result;
    std::optional<GraphicsKind> graphics;
    const char* screen;
  };
  // A bare --terminal is accepted and leaves the kind unset, while --terminal-graphics without a
  // kind is an error, since choosing one is its whole purpose.
  const Case cases[] = {
      {"--terminal", CommandLineResult::Run, std::nullopt, "terminal"},
      {"--terminal=kitty", CommandLineResult::Run, GraphicsKind::Kitty, "terminal"},
      {"--terminal-graphics=symbols", CommandLineResult::Run, GraphicsKind::Symbols, ""},
      {"--terminal-graphics=iterm2", CommandLineResult::Run, GraphicsKind::ITerm2, ""},
      {"--terminal=vt100", CommandLineResult::Error, std::nullopt, ""},
      {"--terminal-graphics", CommandLineResult::Error, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    TerminalOptions = {};
    HostOptions options;
    std::string message;
    const char* argv[] = {"duoscope", c.arg};
    EXPECT_EQ(ParseCommandLine(2, argv, Terminal, options, message), c.result) << c.arg << ": " << message;
    // Checked for the refused arguments too: after --terminal=vt100 the kind must still be
    // nullopt.
    EXPECT_EQ(TerminalOptions.graphics, c.graphics) << c.arg;
    if (c.result == CommandLineResult::Run) {
      EXPECT_EQ(options.screen, c.screen) << c.arg;
    }
  }
  TerminalOptions = {};
}

TEST(TerminalOptionsTest, ThePreferencesFileChoosesTheKindAndNamesItsLine) {
  const std::string path = testing::TempDir() + "/terminal-options.conf";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The good line comes first, so reading Sixel afterwards shows that the refused second line
  // neither cleared nor replaced it.
  std::fputs("terminal-graphics sixel\nterminal-graphics teletype\n", file);
  std::fclose(file);
  TerminalOptions = {};
  HostOptions options;
  std::vector<std::string> messages;
  ReadPreferences(path, Terminal, options, messages);
  EXPECT_EQ(TerminalOptions.graphics, GraphicsKind::Sixel) << "the good line is kept, the bad one refused";
  // Exactly one message means the good line was silent; the assertion also guards the messages[0]
  // below.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("line 2"), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("teletype"), std::string::npos) << messages[0];
  TerminalOptions = {};
  std::remove(path.c_str());
}

}  // namespace
