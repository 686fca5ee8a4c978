// From a host's key to the PC's: which character code or scan code a key
// with Shift, Ctrl and Alt gives, as the PC's BIOS hands it over. The window
// names its SDL keys in these terms and the terminal its key sequences, and
// both take the PC's codes from here; printable characters come from the
// host's own text (the window's text input, the terminal's bytes).
#pragma once

#include <cstdint>

// The keys the PC has a meaning for, as a host names them.
enum class HostKey : uint8_t {
  Other,  // no PC meaning of its own: its text, if any, is what it types
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Enter, KeypadEnter, Escape, Tab, Backspace,
  KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide,
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, KeypadPeriod,
  Letter,  // a letter key: `position` is its letter on a US layout, `typed` what the layout types
  Digit,   // a key of the digit row: `position` '0'..'9'
  Minus, Equals,
};

struct KeyPress {
  HostKey key = HostKey::Other;
  char position = 0;  // Letter: 'a'..'z' by the key's place; Digit: '0'..'9'
  char typed = 0;     // the letter the layout types on this key ('a'..'z'), 0 for none
  bool shift = false, ctrl = false, alt = false;
  bool numLock = false;  // the keypad types digits
  // A picture is viewed (graphics mode): Shift with the arrow keys gives
  // what Shift with the keypad's arrows gave on the PC.
  bool viewing = false;
};

enum class PcKeyKind : uint8_t {
  FromText,   // the host's own text delivers the character
  Character,  // code is the character byte
  Extended,   // code is the scan code that follows a 0 byte
  Nothing,    // no PC meaning: ignored, and its text too
};

struct PcKey {
  PcKeyKind kind = PcKeyKind::FromText;
  uint8_t code = 0;

  bool operator==(const PcKey&) const = default;
};

// What the key press gives on the PC.
PcKey PcKeyFor(const KeyPress& press);
