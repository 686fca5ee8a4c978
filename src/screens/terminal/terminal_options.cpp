// The terminal's options: the kinds of graphics by name, and the one asked
// for kept until the terminal is opened.
#include "screens/terminal/terminal_options.h"

// Holds no kind at start. Both options write the same field, so the last value taken wins.
TerminalOptionsState TerminalOptions;

const ScreenOption TerminalScreenOptions[] = {
    {"terminal", ScreenOption::Value::Optional, "--terminal[=sixel|kitty|iterm2|symbols]",
     "run in the terminal, with that kind of graphics", true},
    {"terminal-graphics", ScreenOption::Value::Required, "--terminal-graphics=sixel|kitty|iterm2|symbols",
     "that kind of graphics whenever in a terminal", false},
};
// Counted here because the header declares the array without its size, so other files cannot work
// it out.
const int TerminalScreenOptionCount = static_cast<int>(std::size(TerminalScreenOptions));

std::optional<GraphicsKind> GraphicsKindNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    GraphicsKind graphics;
  };
  // The help texts above and the message in TakeTerminalOption spell these names out again, so a
  // new kind must be added there too.
  static constexpr Named Kinds[] = {{"sixel", GraphicsKind::Sixel},
                                    {"kitty", GraphicsKind::Kitty},
                                    {"iterm2", GraphicsKind::ITerm2},
                                    {"symbols", GraphicsKind::Symbols}};
  // The match is exact, case included: "Sixel" or an empty name finds nothing.
  for (const Named& kind : Kinds)
    if (kind.name == name) return kind.graphics;
  return std::nullopt;
}

// The name serves only the message, which is written only on failure; a refused value leaves the
// earlier choice as it was.
bool TakeTerminalOption(std::string_view name, std::string_view value, bool hasValue, std::string& message) {
  // Nothing is cleared here, so a kind taken earlier still holds.
  if (!hasValue) return true;  // --terminal alone: the terminal's own graphics
  const auto graphics = GraphicsKindNamed(value);
  if (!graphics) {
    message = "--" + std::string(name) + " takes sixel, kitty, iterm2 or symbols, not \"" + std::string(value) + "\"";
    return false;
  }
  TerminalOptions.graphics = *graphics;
  return true;
}
