// From the terminal's bytes to the PC's keys: the escape sequences of the
// xterm, VT220 and Linux console for the cursor and function keys, the mouse
// wheel as the terminal reports it, and Esc on its own once a short pause
// has shown that no sequence follows. What comes out are the bytes the PC's
// keyboard queue holds: a character code, or 0 and a scan code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TerminalKeyDecoder {
 public:
  // Decodes what arrived; an unfinished sequence (a lone ESC too) is kept
  // for the next bytes or for Flush.
  void Feed(std::string_view bytes, std::vector<uint8_t>& keys);
  // True while bytes wait to learn what they are.
  bool Pending() const { return !pending_.empty(); }
  // After the pause: a waiting ESC is the Esc key, and whatever else waits
  // is taken as typed.
  void Flush(std::vector<uint8_t>& keys);

 private:
  // Decodes one key from the front of pending_; false when more bytes are
  // needed to tell.
  bool DecodeOne(std::vector<uint8_t>& keys, bool final);
  std::string pending_;
};

// How long a lone ESC waits for the rest of a sequence.
constexpr int EscapePauseMs = 40;
