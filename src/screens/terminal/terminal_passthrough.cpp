// tmux's passthrough: a DCS string whose own ESC bytes are doubled, so that
// the ESC \ ending the sequence inside is not taken for the end of the
// wrapper.
#include "screens/terminal/terminal_passthrough.h"

std::string TmuxPassthrough(std::string_view sequence) {
  std::string out = "\x1bPtmux;";
  out.reserve(sequence.size() + 16);
  for (const char c : sequence) {
    out += c;
    if (c == '\x1b') out += c;
  }
  out += "\x1b\\";
  return out;
}
