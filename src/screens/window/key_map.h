// From the host keyboard to the PC's: which character code or scan code a
// key press gives. Printable characters come from the host's text input, so
// that every layout types its own signs; this decides the rest.
#pragma once

#include <SDL.h>

#include <cstdint>

enum class PcKeyKind : uint8_t {
  FromText,   // the host's text input delivers the character
  Character,  // code is the character byte
  Extended,   // code is the scan code that follows a 0 byte
  Nothing,    // no PC meaning: ignored, and its text input too
};

struct PcKey {
  PcKeyKind kind = PcKeyKind::FromText;
  uint8_t code = 0;
};

// What a key press with the given modifiers gives on the PC.
PcKey MapKeyDown(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);
