// The terminal's key sequences, decoded to the PC's codes as the window maps
// its keys: cursor keys and F1..F10 as 0 and their scan codes, with Shift,
// Ctrl and Alt the codes a PC keyboard gives; Enter 13, Tab 9, Backspace 8,
// Esc 27; printable characters as typed; Alt with a letter or digit (ESC
// then the key) the PC's Alt codes. Sequences it does not know give
// nothing, so that no stray byte of one is taken for a key.
#include "screens/terminal/terminal_keys.h"

#include "host/pc_keys.h"
#include "platform/key_codes.h"

namespace {

constexpr uint8_t Esc = 0x1b;

// The sequence's modifiers, and (Viewing) whether a picture is viewed.
enum Modifier : uint8_t { Plain = 0, Shift = 1, Alt = 2, Ctrl = 4, Viewing = 8 };

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
uint8_t ModifiersFromParameter(int parameter) {
  return parameter >= 2 ? static_cast<uint8_t>((parameter - 1) & 7) : uint8_t{Plain};
}

void PushExtended(std::vector<uint8_t>& keys, uint8_t scan) {
  keys.push_back(0);
  keys.push_back(scan);
}

// The PC's code for a host key with the sequence's modifiers, if it has one.
void PushHostKey(std::vector<uint8_t>& keys, KeyPress press, uint8_t mods) {
  press.shift = (mods & Shift) != 0;
  press.alt = (mods & Alt) != 0;
  press.ctrl = (mods & Ctrl) != 0;
  press.viewing = (mods & Viewing) != 0;
  const PcKey pc = PcKeyFor(press);
  if (pc.kind == PcKeyKind::Character) keys.push_back(pc.code);
  if (pc.kind == PcKeyKind::Extended) PushExtended(keys, pc.code);
}

void PushCursorKey(std::vector<uint8_t>& keys, HostKey key, uint8_t mods) { PushHostKey(keys, {key}, mods); }

// F1..F10 (n 1..10) with modifiers; F11 and F12 give nothing on the PC.
void PushFunctionKey(std::vector<uint8_t>& keys, int n, uint8_t mods) {
  if (n < 1 || n > 12) return;
  PushHostKey(keys, {static_cast<HostKey>(static_cast<int>(HostKey::F1) + n - 1)}, mods);
}

// The final letter of CSI or SS3 sequences for the cursor keys and F1..F4.
bool PushLetterKey(std::vector<uint8_t>& keys, char letter, uint8_t mods) {
  switch (letter) {
    case 'A': PushCursorKey(keys, HostKey::Up, mods); return true;
    case 'B': PushCursorKey(keys, HostKey::Down, mods); return true;
    case 'C': PushCursorKey(keys, HostKey::Right, mods); return true;
    case 'D': PushCursorKey(keys, HostKey::Left, mods); return true;
    case 'H': PushCursorKey(keys, HostKey::Home, mods); return true;
    case 'F': PushCursorKey(keys, HostKey::End, mods); return true;
    case 'E': return true;  // the keypad's middle key: nothing on the PC
    case 'P': PushFunctionKey(keys, 1, mods); return true;
    case 'Q': PushFunctionKey(keys, 2, mods); return true;
    case 'R': PushFunctionKey(keys, 3, mods); return true;
    case 'S': PushFunctionKey(keys, 4, mods); return true;
    default: return false;
  }
}

// "ESC [ n ~": the VT220 keys.
void PushTildeKey(std::vector<uint8_t>& keys, int n, uint8_t mods) {
  switch (n) {
    case 1: case 7: PushCursorKey(keys, HostKey::Home, mods); break;
    case 2: PushCursorKey(keys, HostKey::Insert, mods); break;
    case 3: PushCursorKey(keys, HostKey::Delete, mods); break;
    case 4: case 8: PushCursorKey(keys, HostKey::End, mods); break;
    case 5: PushCursorKey(keys, HostKey::PageUp, mods); break;
    case 6: PushCursorKey(keys, HostKey::PageDown, mods); break;
    case 11: case 12: case 13: case 14: case 15: PushFunctionKey(keys, n - 10, mods); break;
    case 17: case 18: case 19: case 20: case 21: PushFunctionKey(keys, n - 11, mods); break;
    default: break;
  }
}

// An SGR mouse report "ESC [ < b ; x ; y M": the wheel gives Up and Down,
// with Shift (or a sideways wheel) Left and Right; buttons give nothing.
void PushMouse(std::vector<uint8_t>& keys, int button) {
  if ((button & 64) == 0) return;
  const bool shift = (button & 4) != 0;
  switch (button & 3) {
    case 0: PushExtended(keys, shift ? ScanLeft : ScanUp); break;
    case 1: PushExtended(keys, shift ? ScanRight : ScanDown); break;
    case 2: PushExtended(keys, ScanLeft); break;
    case 3: PushExtended(keys, ScanRight); break;
  }
}

// Alt with a key, as ESC and the key: letters and digits give the PC's Alt
// scan codes; other keys have none.
void PushAltKey(std::vector<uint8_t>& keys, uint8_t c) {
  KeyPress press;
  if (c >= 'a' && c <= 'z') press = {HostKey::Letter, static_cast<char>(c)};
  else if (c >= 'A' && c <= 'Z') press = {HostKey::Letter, static_cast<char>(c - 'A' + 'a')};
  else if (c >= '0' && c <= '9') press = {HostKey::Digit, static_cast<char>(c)};
  else if (c == '-') press = {HostKey::Minus};
  else if (c == '=') press = {HostKey::Equals};
  else return;
  PushHostKey(keys, press, Alt);
}

// A key that is a single byte.
void PushByte(std::vector<uint8_t>& keys, uint8_t c) {
  if (c == '\r' || c == '\n') keys.push_back(KeyEnter);
  else if (c == 0x7f || c == 0x08) keys.push_back(8);  // Backspace, whichever the terminal sends
  else if (c >= 0x80 || c == 0) return;                  // no key of the PC types these
  else keys.push_back(c);
}

}  // namespace

std::vector<int> ParametersOf(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  size_t at = 0;
  if (at < parameters.size() && parameters[at] >= '<' && parameters[at] <= '?') ++at;
  for (; at < parameters.size(); ++at) {
    const char c = parameters[at];
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      int& n = numbers.back();
      n = n >= ParameterMax / 10 ? ParameterMax : n * 10 + (c - '0');
    }
  }
  return numbers;
}

void DecodeKeySequence(std::string_view s, std::vector<uint8_t>& keys, bool viewing) {
  if (s.empty()) return;
  const auto byte = static_cast<uint8_t>(s[0]);
  if (byte != Esc) {
    PushByte(keys, byte);
    return;
  }
  if (s.size() == 1) {
    keys.push_back(KeyEsc);
    return;
  }
  const char kind = s[1];
  if (s.size() == 2) {
    PushAltKey(keys, static_cast<uint8_t>(kind));
    return;
  }
  if (kind != 'O' && kind != '[') return;
  // Linux console F1..F5: ESC [ [ A .. E.
  if (kind == '[' && s[2] == '[') {
    if (s.size() == 4 && s[3] >= 'A' && s[3] <= 'E') PushFunctionKey(keys, s[3] - 'A' + 1, Plain);
    return;
  }
  // The old mouse report: ESC [ M and three bytes (button + 32, x, y).
  if (kind == '[' && s[2] == 'M' && s.size() == 6) {
    PushMouse(keys, static_cast<uint8_t>(s[3]) - 32);
    return;
  }
  // Parameters, then the final byte.
  const std::string_view params = s.substr(2, s.size() - 3);
  const char last = s.back();
  const std::vector<int> numbers = ParametersOf(params);
  if (kind == '[' && !params.empty() && params[0] == '<') {
    if (last == 'M') PushMouse(keys, numbers[0]);
    return;
  }
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') return;  // a private sequence is no key
  const int first = numbers[0];
  const bool twoOrMore = numbers.size() > 1;
  const int second = twoOrMore ? numbers[1] : 0;
  // SS3 keys carry their modifiers in the only parameter ("ESC O 2 P").
  const uint8_t mods = static_cast<uint8_t>(ModifiersFromParameter(twoOrMore ? second : kind == 'O' ? first : 0) |
                                            (viewing ? Viewing : Plain));
  if (last == '~') {
    PushTildeKey(keys, first, mods);
  } else {
    PushLetterKey(keys, last, mods);
  }
}
