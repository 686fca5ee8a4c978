// tmux's passthrough: the sequence inside with each ESC doubled, so that
// tmux finds the wrapper's own end and hands the rest on unchanged.
#include <gtest/gtest.h>

#include "screens/terminal/terminal_passthrough.h"

namespace {

TEST(TerminalPassthroughTest, WrappedForTmux) {
  struct Case {
    const char* name;
    std::string sequence, want;
  };
  const Case cases[] = {
      {"nothing", "", "\x1bPtmux;\x1b\\"},
      {"text without ESC", "abc", "\x1bPtmux;abc\x1b\\"},
      {"a kitty picture", "\x1b_Ga=T;AAAA\x1b\\", "\x1bPtmux;\x1b\x1b_Ga=T;AAAA\x1b\x1b\\\x1b\\"},
      {"a sixel picture", "\x1bPq#0;2;0;0;0#0~-\x1b\\", "\x1bPtmux;\x1b\x1bPq#0;2;0;0;0#0~-\x1b\x1b\\\x1b\\"},
      {"ESC after ESC", std::string("\x1b\x1b", 2), "\x1bPtmux;\x1b\x1b\x1b\x1b\x1b\\"},
      {"a NUL kept", std::string("a\0b", 3), std::string("\x1bPtmux;a\0b\x1b\\", 12)},
  };
  for (const Case& c : cases) EXPECT_EQ(TmuxPassthrough(c.sequence), c.want) << c.name;
}

}  // namespace
