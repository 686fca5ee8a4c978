// From one whole key sequence the terminal sent to the PC's keys: the
// escape sequences of the xterm, VT220 and Linux console for the cursor and
// function keys, the mouse wheel as the terminal reports it, Alt with a key,
// and single bytes. TerminalInput (terminal_input) cuts the terminal's bytes
// into such sequences and hands the keys here. What comes out are the bytes
// the PC's keyboard queue holds: a character code, or 0 and a scan code.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The keys of one whole sequence: a single byte, ESC on its own (the Esc
// key), ESC and a key (Alt with it), a CSI or SS3 sequence with its final
// byte, "ESC [ [ X" (the Linux console's F1..F5) or "ESC [ M" and three
// bytes (the old mouse report). A sequence that is no key gives nothing.
// While a picture is viewed, Shift with an arrow key gives what Shift with
// the PC's keypad arrows gave (host/pc_keys).
void DecodeKeySequence(std::string_view sequence, std::vector<uint8_t>& keys, bool viewing = false);

// The numbers of a control sequence's parameters, "1;5" as 1 and 5, an
// empty one as 0, a private marker ('?', '>', '=', '<') before the first
// skipped. Note: a number is cut at ParameterMax, larger than any size or
// key a terminal means, so that no digits overflow it.
constexpr int ParameterMax = 1'000'000;
std::vector<int> ParametersOf(std::string_view parameters);
