// The terminal's key sequences, decoded to the PC's codes as the window maps
// its keys: cursor keys and F1..F10 as 0 and their scan codes, with Shift,
// Ctrl and Alt the codes a PC keyboard gives; Enter 13, Tab 9, Backspace 8,
// Esc 27; printable characters as typed; Alt with a letter or digit (ESC
// then the key) the PC's Alt codes. Sequences it does not know are dropped
// whole, so that no stray byte of one is taken for a key.
#include "screens/terminal/terminal_keys.h"

#include <cstdlib>

#include "platform/key_codes.h"

namespace {

constexpr uint8_t Esc = 0x1b;

// The PC scan code of each letter key, A to Z, by its place on the keyboard.
constexpr uint8_t LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

enum Modifier : uint8_t { Plain = 0, Shift = 1, Alt = 2, Ctrl = 4 };

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4).
uint8_t ModifiersFromParameter(int parameter) {
  return parameter >= 2 ? static_cast<uint8_t>((parameter - 1) & 7) : uint8_t{Plain};
}

void PushExtended(std::vector<uint8_t>& keys, uint8_t scan) {
  keys.push_back(0);
  keys.push_back(scan);
}

// A cursor-block key with modifiers, as the PC gives it: Alt gives nothing,
// Ctrl the PC's Ctrl codes where it has them, Shift the plain key.
void PushCursorKey(std::vector<uint8_t>& keys, uint8_t scan, uint8_t mods) {
  if (mods & Alt) return;
  if (mods & Ctrl) {
    switch (scan) {
      case ScanLeft: PushExtended(keys, 115); break;
      case ScanRight: PushExtended(keys, 116); break;
      case ScanEnd: PushExtended(keys, 117); break;
      case ScanPgDn: PushExtended(keys, 118); break;
      case ScanHome: PushExtended(keys, 119); break;
      case ScanPgUp: PushExtended(keys, 132); break;
      default: break;  // the PC has no Ctrl code for Up, Down, Ins, Del
    }
    return;
  }
  PushExtended(keys, scan);
}

// F1..F10 (n 1..10) with modifiers: 59.., Shift 84.., Ctrl 94.., Alt 104..
void PushFunctionKey(std::vector<uint8_t>& keys, int n, uint8_t mods) {
  if (n < 1 || n > 10) return;  // F11 and F12 give nothing on the PC
  const int base = (mods & Alt) ? 104 : (mods & Ctrl) ? 94 : (mods & Shift) ? 84 : ScanF1;
  PushExtended(keys, static_cast<uint8_t>(base + n - 1));
}

// The final letter of CSI or SS3 sequences for the cursor keys and F1..F4.
bool PushLetterKey(std::vector<uint8_t>& keys, char letter, uint8_t mods) {
  switch (letter) {
    case 'A': PushCursorKey(keys, ScanUp, mods); return true;
    case 'B': PushCursorKey(keys, ScanDown, mods); return true;
    case 'C': PushCursorKey(keys, ScanRight, mods); return true;
    case 'D': PushCursorKey(keys, ScanLeft, mods); return true;
    case 'H': PushCursorKey(keys, ScanHome, mods); return true;
    case 'F': PushCursorKey(keys, ScanEnd, mods); return true;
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
    case 1: case 7: PushCursorKey(keys, ScanHome, mods); break;
    case 2: PushCursorKey(keys, ScanIns, mods); break;
    case 3: PushCursorKey(keys, ScanDel, mods); break;
    case 4: case 8: PushCursorKey(keys, ScanEnd, mods); break;
    case 5: PushCursorKey(keys, ScanPgUp, mods); break;
    case 6: PushCursorKey(keys, ScanPgDn, mods); break;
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
  if (c >= 'a' && c <= 'z') PushExtended(keys, LetterScan[c - 'a']);
  else if (c >= 'A' && c <= 'Z') PushExtended(keys, LetterScan[c - 'A']);
  else if (c >= '1' && c <= '9') PushExtended(keys, static_cast<uint8_t>(120 + c - '1'));
  else if (c == '0') PushExtended(keys, 129);
  else if (c == '-') PushExtended(keys, 130);
  else if (c == '=') PushExtended(keys, 131);
}

// A key that is a single byte.
void PushByte(std::vector<uint8_t>& keys, uint8_t c) {
  if (c == '\r' || c == '\n') keys.push_back(KeyEnter);
  else if (c == 0x7f || c == 0x08) keys.push_back(8);  // Backspace, whichever the terminal sends
  else if (c >= 0x80 || c == 0) return;                  // no key of the PC types these
  else keys.push_back(c);
}

}  // namespace

bool TerminalKeyDecoder::DecodeOne(std::vector<uint8_t>& keys, bool final) {
  const std::string& p = pending_;
  const auto byte = static_cast<uint8_t>(p[0]);
  if (byte != Esc) {
    PushByte(keys, byte);
    pending_.erase(0, 1);
    return true;
  }
  if (p.size() == 1) {
    if (!final) return false;
    keys.push_back(KeyEsc);
    pending_.erase(0, 1);
    return true;
  }
  const char kind = p[1];
  if (kind == 'O' || kind == '[') {
    // Linux console F1..F5: ESC [ [ A .. E.
    if (kind == '[' && p.size() >= 3 && p[2] == '[') {
      if (p.size() < 4) {
        if (final) pending_.clear();
        return final;
      }
      if (p[3] >= 'A' && p[3] <= 'E') PushFunctionKey(keys, p[3] - 'A' + 1, Plain);
      pending_.erase(0, 4);
      return true;
    }
    // The old mouse report: ESC [ M and three bytes (button + 32, x, y).
    if (kind == '[' && p.size() >= 3 && p[2] == 'M') {
      if (p.size() < 6) {
        if (final) pending_.clear();
        return final;
      }
      PushMouse(keys, static_cast<uint8_t>(p[3]) - 32);
      pending_.erase(0, 6);
      return true;
    }
    // Parameters, then the final byte (0x40..0x7e).
    size_t end = 2;
    while (end < p.size() && (static_cast<uint8_t>(p[end]) < 0x40 || static_cast<uint8_t>(p[end]) > 0x7e)) ++end;
    if (end >= p.size()) {
      // Note: a sequence cut off by the pause is dropped whole.
      if (final) pending_.clear();
      return final;
    }
    const std::string params = p.substr(2, end - 2);
    const char last = p[end];
    pending_.erase(0, end + 1);
    if (kind == '[' && !params.empty() && params[0] == '<') {
      if (last == 'M') PushMouse(keys, std::atoi(params.c_str() + 1));
      return true;
    }
    int first = 0, second = 0;
    const size_t semicolon = params.find(';');
    first = std::atoi(params.c_str());
    if (semicolon != std::string::npos) second = std::atoi(params.c_str() + semicolon + 1);
    // SS3 keys carry their modifiers in the only parameter ("ESC O 2 P").
    const uint8_t mods = ModifiersFromParameter(semicolon != std::string::npos ? second : kind == 'O' ? first : 0);
    if (last == '~') {
      PushTildeKey(keys, first, mods);
    } else {
      PushLetterKey(keys, last, mods);
    }
    return true;
  }
  // ESC and another key: Alt with that key. ESC ESC is the Esc key, and the
  // second one starts anew.
  if (static_cast<uint8_t>(kind) == Esc) {
    keys.push_back(KeyEsc);
    pending_.erase(0, 1);
    return true;
  }
  PushAltKey(keys, static_cast<uint8_t>(kind));
  pending_.erase(0, 2);
  return true;
}

void TerminalKeyDecoder::Feed(std::string_view bytes, std::vector<uint8_t>& keys) {
  pending_.append(bytes);
  while (!pending_.empty() && DecodeOne(keys, false)) {
  }
}

void TerminalKeyDecoder::Flush(std::vector<uint8_t>& keys) {
  while (!pending_.empty()) DecodeOne(keys, true);
}
