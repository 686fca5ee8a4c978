// Two screens standing in for the window and the terminal in the tests of
// the command line and the preferences: their options as the real ones
// name them, the values they are given kept where a test can read them.
#pragma once

#include <string>
#include <string_view>

#include "host/command_line.h"
#include "platform/screen.h"

struct TakenOptions {
  std::string kind;  // the last value given to "terminal" or "terminal-graphics"
  int window = 0;    // how often --window was given
};
inline TakenOptions Taken;

inline bool TakeKind(std::string_view name, std::string_view value, bool hasValue, std::string& message) {
  if (!hasValue) return true;
  if (value != "sixel" && value != "kitty" && value != "iterm2" && value != "symbols") {
    message = "--" + std::string(name) + " takes sixel, kitty, iterm2 or symbols, not \"" + std::string(value) + "\"";
    return false;
  }
  Taken.kind = std::string(value);
  return true;
}
inline bool TakeWindow(std::string_view, std::string_view, bool, std::string&) {
  ++Taken.window;
  return true;
}

inline constexpr ScreenOption WindowLikeOptions[] = {
    {"window", ScreenOption::Value::None, "--window", "always use a window", true}};
inline constexpr ScreenOption TerminalLikeOptions[] = {
    {"terminal", ScreenOption::Value::Optional, "--terminal[=sixel|kitty|iterm2|symbols]",
     "run in the terminal, with that kind of graphics", true},
    {"terminal-graphics", ScreenOption::Value::Required, "--terminal-graphics=sixel|kitty|iterm2|symbols",
     "that kind of graphics whenever in a terminal", false}};

inline constexpr Screen WindowLike = {"window", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr,  WindowLikeOptions, 1, TakeWindow};
inline constexpr Screen TerminalLike = {"terminal", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr,    nullptr, TerminalLikeOptions, 2, TakeKind};
inline const Screen* const OptionScreens[] = {&WindowLike, &TerminalLike};
