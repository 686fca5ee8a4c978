// The monochrome monitor's phosphor: the one colour every level of the screen
// is shown in. The window, the terminal and the PNG export all colour their
// levels with it; the system itself knows only lit and dark pixels and text
// attributes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

enum class Phosphor : uint8_t { White, Amber, Green };

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

// The phosphor glowing at a level 0..255 (0 is black).
Rgb PhosphorColour(Phosphor phosphor, uint8_t level);
// "white", "amber", "green"; nothing for any other name.
std::optional<Phosphor> PhosphorNamed(std::string_view name);
