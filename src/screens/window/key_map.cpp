// Host key presses to the PC's character and scan codes, as its BIOS hands
// them over: function and cursor keys as a scan code after 0, Shift, Ctrl
// and Alt combinations with the codes a PC keyboard gives for them.
#include "screens/window/key_map.h"

#include "platform/key_codes.h"

namespace {

constexpr PcKey Character(int code) { return {PcKeyKind::Character, static_cast<uint8_t>(code)}; }
constexpr PcKey Extended(int scan) { return {PcKeyKind::Extended, static_cast<uint8_t>(scan)}; }
constexpr PcKey Nothing() { return {PcKeyKind::Nothing, 0}; }

// The PC scan code of each letter key, A to Z, by its place on the keyboard.
constexpr uint8_t LetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

int CursorBlockScan(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_HOME: return ScanHome;
    case SDL_SCANCODE_UP: return ScanUp;
    case SDL_SCANCODE_PAGEUP: return ScanPgUp;
    case SDL_SCANCODE_LEFT: return ScanLeft;
    case SDL_SCANCODE_RIGHT: return ScanRight;
    case SDL_SCANCODE_END: return ScanEnd;
    case SDL_SCANCODE_DOWN: return ScanDown;
    case SDL_SCANCODE_PAGEDOWN: return ScanPgDn;
    case SDL_SCANCODE_INSERT: return ScanIns;
    case SDL_SCANCODE_DELETE: return ScanDel;
    default: return 0;
  }
}

// A keypad key that types a digit or the point with Num Lock: the character,
// and its cursor key without Num Lock (0 for the middle key, which has none).
struct KeypadKey {
  char digit;
  int scan;
};

KeypadKey KeypadDigitKey(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_7: return {'7', ScanHome};
    case SDL_SCANCODE_KP_8: return {'8', ScanUp};
    case SDL_SCANCODE_KP_9: return {'9', ScanPgUp};
    case SDL_SCANCODE_KP_4: return {'4', ScanLeft};
    case SDL_SCANCODE_KP_5: return {'5', 0};
    case SDL_SCANCODE_KP_6: return {'6', ScanRight};
    case SDL_SCANCODE_KP_1: return {'1', ScanEnd};
    case SDL_SCANCODE_KP_2: return {'2', ScanDown};
    case SDL_SCANCODE_KP_3: return {'3', ScanPgDn};
    case SDL_SCANCODE_KP_0: return {'0', ScanIns};
    case SDL_SCANCODE_KP_PERIOD: return {'.', ScanDel};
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

}  // namespace

PcKey MapKeyDown(SDL_Scancode sc, SDL_Keycode keycode, uint16_t modifiers) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  // Note: only the left Alt counts as Alt. The right one is AltGr on many
  // layouts and types signs such as < > + that the viewer needs.
  const bool alt = (modifiers & KMOD_LALT) != 0;
  const bool numLock = (modifiers & KMOD_NUM) != 0;

  // Note: F11 and F12 give nothing, as through the PC's original keyboard
  // service, which drops the keys of the enhanced keyboard.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    const int base = alt ? 104 : ctrl ? 94 : shift ? 84 : ScanF1;
    return Extended(base + (sc - SDL_SCANCODE_F1));
  }
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return alt ? Nothing() : Character(ctrl ? 10 : KeyEnter);
    case SDL_SCANCODE_ESCAPE: return Character(KeyEsc);
    case SDL_SCANCODE_TAB:
      if (alt || ctrl) return Nothing();
      return shift ? Extended(15) : Character(KeyTab);
    case SDL_SCANCODE_BACKSPACE: return alt ? Nothing() : Character(ctrl ? 127 : 8);
    case SDL_SCANCODE_KP_PLUS: return alt || ctrl ? Nothing() : Character('+');
    case SDL_SCANCODE_KP_MINUS: return alt || ctrl ? Nothing() : Character('-');
    case SDL_SCANCODE_KP_MULTIPLY: return alt || ctrl ? Nothing() : Character('*');
    case SDL_SCANCODE_KP_DIVIDE: return alt || ctrl ? Nothing() : Character('/');
    default: break;
  }

  int cursorScan = CursorBlockScan(sc);
  if (cursorScan == 0) {
    const KeypadKey keypad = KeypadDigitKey(sc);
    if (keypad.digit != 0) {
      if (alt) return Nothing();
      // Shift turns Num Lock round for the keypad, so that Shift with the
      // keypad arrows types 8, 2, 4 and 6, as on the PC.
      if (numLock != shift && !ctrl) return Character(keypad.digit);
      if (keypad.scan == 0) return Nothing();
      cursorScan = keypad.scan;
    }
  }
  if (cursorScan != 0) {
    if (alt) return Nothing();
    if (ctrl) return CtrlCursorKey(cursorScan);
    return Extended(cursorScan);
  }

  if (alt) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return Extended(LetterScan[sc - SDL_SCANCODE_A]);
    // The digit row runs 1..9 and then 0, as do the PC's Alt codes 120..129.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return Extended(120 + (sc - SDL_SCANCODE_1));
    if (sc == SDL_SCANCODE_MINUS) return Extended(130);
    if (sc == SDL_SCANCODE_EQUALS) return Extended(131);
    return Nothing();
  }
  if (ctrl) {
    if (keycode >= SDLK_a && keycode <= SDLK_z) return Character(keycode - SDLK_a + 1);
    return Nothing();
  }
  return {PcKeyKind::FromText, 0};
}
