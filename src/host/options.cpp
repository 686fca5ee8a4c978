// The one instance of the host's options.
#include "host/options.h"

HostOptions Options;

std::optional<TerminalGraphics> TerminalGraphicsNamed(std::string_view name) {
  struct Named {
    std::string_view name;
    TerminalGraphics graphics;
  };
  // Automatic has no row, so no name gives it. Names match whole and by case: "kitty" gives Kitty,
  // while "Kitty" or an empty name gives nullopt.
  static constexpr Named Kinds[] = {
      {"sixel", TerminalGraphics::Sixel},
      {"kitty", TerminalGraphics::Kitty},
      {"iterm2", TerminalGraphics::ITerm2},
      {"symbols", TerminalGraphics::Symbols}};
  for (const Named& kind : Kinds)
    if (kind.name == name) return kind.graphics;
  return std::nullopt;
}
