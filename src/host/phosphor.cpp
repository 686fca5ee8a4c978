// The three phosphors of the monochrome monitors the screen was made for:
// the full-glow colour, scaled down for the dimmer levels of text.
#include "host/phosphor.h"

namespace {

Rgb FullGlow(Phosphor phosphor) {
  switch (phosphor) {
    case Phosphor::White: return {255, 255, 255};
    case Phosphor::Green: return {51, 255, 102};
    case Phosphor::Amber:
    default: return {255, 176, 40};
  }
}

uint8_t Scaled(uint8_t full, uint8_t level) { return static_cast<uint8_t>(full * level / 255u); }

}  // namespace

Rgb PhosphorColour(Phosphor phosphor, uint8_t level) {
  const Rgb full = FullGlow(phosphor);
  return {Scaled(full.r, level), Scaled(full.g, level), Scaled(full.b, level)};
}

std::optional<Phosphor> PhosphorNamed(std::string_view name) {
  if (name == "white") return Phosphor::White;
  if (name == "amber") return Phosphor::Amber;
  if (name == "green") return Phosphor::Green;
  return std::nullopt;
}
