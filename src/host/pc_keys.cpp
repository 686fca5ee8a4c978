// The PC's keyboard codes for host keys: function and cursor keys as a scan
// code after 0, Shift, Ctrl and Alt combinations with the codes a PC
// keyboard gives for them through the keyboard service the viewer reads.
#include "host/pc_keys.h"

#include "platform/key_codes.h"

namespace {

constexpr PcKey Character(int code) { return {PcKeyKind::Character, static_cast<uint8_t>(code)}; }
constexpr PcKey Extended(int scan) { return {PcKeyKind::Extended, static_cast<uint8_t>(scan)}; }
constexpr PcKey Nothing() { return {PcKeyKind::Nothing, 0}; }

// The PC scan code of each letter key, A to Z, by its place on the keyboard.
constexpr uint8_t LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int CursorBlockScan(HostKey key) {
  switch (key) {
    case HostKey::Home: return ScanHome;
    case HostKey::Up: return ScanUp;
    case HostKey::PageUp: return ScanPgUp;
    case HostKey::Left: return ScanLeft;
    case HostKey::Right: return ScanRight;
    case HostKey::End: return ScanEnd;
    case HostKey::Down: return ScanDown;
    case HostKey::PageDown: return ScanPgDn;
    case HostKey::Insert: return ScanIns;
    case HostKey::Delete: return ScanDel;
    default: return 0;
  }
}

// A keypad key that types a digit or the point with Num Lock: the character,
// and its cursor key without Num Lock (0 for the middle key, which has none).
struct KeypadKey {
  char digit;
  int scan;
};

KeypadKey KeypadDigitKey(HostKey key) {
  switch (key) {
    case HostKey::Keypad7: return {'7', ScanHome};
    case HostKey::Keypad8: return {'8', ScanUp};
    case HostKey::Keypad9: return {'9', ScanPgUp};
    case HostKey::Keypad4: return {'4', ScanLeft};
    case HostKey::Keypad5: return {'5', 0};
    case HostKey::Keypad6: return {'6', ScanRight};
    case HostKey::Keypad1: return {'1', ScanEnd};
    case HostKey::Keypad2: return {'2', ScanDown};
    case HostKey::Keypad3: return {'3', ScanPgDn};
    case HostKey::Keypad0: return {'0', ScanIns};
    case HostKey::KeypadPeriod: return {'.', ScanDel};
    default: return {0, 0};
  }
}

// Ctrl with a cursor key; the PC gives no code for Ctrl with Up, Down, Ins
// or Del through the keyboard service the viewer reads.
PcKey CtrlCursorKey(int scan) {
  switch (scan) {
    case ScanLeft: return Extended(115);
    case ScanRight: return Extended(116);
    case ScanEnd: return Extended(117);
    case ScanPgDn: return Extended(118);
    case ScanHome: return Extended(119);
    case ScanPgUp: return Extended(132);
    default: return Nothing();
  }
}

bool IsFunctionKey(HostKey key) { return key >= HostKey::F1 && key <= HostKey::F12; }

}  // namespace

PcKey PcKeyFor(const KeyPress& press) {
  const bool shift = press.shift, ctrl = press.ctrl, alt = press.alt;
  // Note: F11 and F12 give nothing, as through the PC's original keyboard
  // service, which drops the keys of the enhanced keyboard.
  if (IsFunctionKey(press.key)) {
    const int n = static_cast<int>(press.key) - static_cast<int>(HostKey::F1) + 1;
    if (n > 10) return Nothing();
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : ScanF1;
    return Extended(base + n - 1);
  }
  switch (press.key) {
    case HostKey::Enter:
    case HostKey::KeypadEnter: return alt ? Nothing() : Character(ctrl ? 10 : KeyEnter);
    case HostKey::Escape: return Character(KeyEsc);
    case HostKey::Tab:
      if (alt || ctrl) return Nothing();
      return shift ? Extended(15) : Character(KeyTab);
    case HostKey::Backspace: return alt ? Nothing() : Character(ctrl ? 127 : 8);
    case HostKey::KeypadPlus: return alt || ctrl ? Nothing() : Character('+');
    case HostKey::KeypadMinus: return alt || ctrl ? Nothing() : Character('-');
    case HostKey::KeypadMultiply: return alt || ctrl ? Nothing() : Character('*');
    case HostKey::KeypadDivide: return alt || ctrl ? Nothing() : Character('/');
    default: break;
  }

  int cursorScan = CursorBlockScan(press.key);
  if (cursorScan == 0) {
    const KeypadKey keypad = KeypadDigitKey(press.key);
    if (keypad.digit != 0) {
      if (alt) return Nothing();
      // Shift turns Num Lock round for the keypad, so that Shift with the
      // keypad arrows types 8, 2, 4 and 6, as on the PC.
      if (press.numLock != shift && !ctrl) return Character(keypad.digit);
      if (keypad.scan == 0) return Nothing();
      cursorScan = keypad.scan;
    }
  }
  if (cursorScan != 0) {
    if (alt) return Nothing();
    if (ctrl) return CtrlCursorKey(cursorScan);
    // Note: the help box's "arrow keys with SHIFT" were the keypad's, which
    // give 8, 2, 4 and 6 with Shift; a keyboard without a keypad gives the
    // same with Shift and its arrow keys while a picture is viewed (in the
    // picker the digits choose entries, and Shift with an arrow stays an
    // arrow there).
    if (shift && press.viewing) {
      switch (press.key) {
        case HostKey::Up: return Character('8');
        case HostKey::Down: return Character('2');
        case HostKey::Left: return Character('4');
        case HostKey::Right: return Character('6');
        default: break;
      }
    }
    return Extended(cursorScan);
  }

  if (alt) {
    if (press.key == HostKey::Letter && press.position >= 'a' && press.position <= 'z')
      return Extended(LetterScan[press.position - 'a']);
    // The digit row runs 1..9 and then 0, as do the PC's Alt codes 120..129.
    if (press.key == HostKey::Digit && press.position >= '1' && press.position <= '9')
      return Extended(120 + (press.position - '1'));
    if (press.key == HostKey::Digit && press.position == '0') return Extended(129);
    if (press.key == HostKey::Minus) return Extended(130);
    if (press.key == HostKey::Equals) return Extended(131);
    return Nothing();
  }
  if (ctrl) {
    // The letter the layout types, wherever its key lies.
    if (press.typed >= 'a' && press.typed <= 'z') return Character(press.typed - 'a' + 1);
    return Nothing();
  }
  return {PcKeyKind::FromText, 0};
}
