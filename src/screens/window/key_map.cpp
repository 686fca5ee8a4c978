// SDL's scancodes and modifiers as host keys: which key it is by its place,
// the letter the layout puts on it, and Shift, Ctrl, the left Alt and Num
// Lock.
#include "screens/window/key_map.h"

namespace {

HostKey HostKeyOf(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<HostKey>(static_cast<int>(HostKey::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return HostKey::Letter;
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return HostKey::Digit;
  switch (sc) {
    case SDL_SCANCODE_RETURN: return HostKey::Enter;
    case SDL_SCANCODE_KP_ENTER: return HostKey::KeypadEnter;
    case SDL_SCANCODE_ESCAPE: return HostKey::Escape;
    case SDL_SCANCODE_TAB: return HostKey::Tab;
    case SDL_SCANCODE_BACKSPACE: return HostKey::Backspace;
    case SDL_SCANCODE_KP_PLUS: return HostKey::KeypadPlus;
    case SDL_SCANCODE_KP_MINUS: return HostKey::KeypadMinus;
    case SDL_SCANCODE_KP_MULTIPLY: return HostKey::KeypadMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return HostKey::KeypadDivide;
    case SDL_SCANCODE_HOME: return HostKey::Home;
    case SDL_SCANCODE_UP: return HostKey::Up;
    case SDL_SCANCODE_PAGEUP: return HostKey::PageUp;
    case SDL_SCANCODE_LEFT: return HostKey::Left;
    case SDL_SCANCODE_RIGHT: return HostKey::Right;
    case SDL_SCANCODE_END: return HostKey::End;
    case SDL_SCANCODE_DOWN: return HostKey::Down;
    case SDL_SCANCODE_PAGEDOWN: return HostKey::PageDown;
    case SDL_SCANCODE_INSERT: return HostKey::Insert;
    case SDL_SCANCODE_DELETE: return HostKey::Delete;
    case SDL_SCANCODE_KP_0: return HostKey::Keypad0;
    case SDL_SCANCODE_KP_1: return HostKey::Keypad1;
    case SDL_SCANCODE_KP_2: return HostKey::Keypad2;
    case SDL_SCANCODE_KP_3: return HostKey::Keypad3;
    case SDL_SCANCODE_KP_4: return HostKey::Keypad4;
    case SDL_SCANCODE_KP_5: return HostKey::Keypad5;
    case SDL_SCANCODE_KP_6: return HostKey::Keypad6;
    case SDL_SCANCODE_KP_7: return HostKey::Keypad7;
    case SDL_SCANCODE_KP_8: return HostKey::Keypad8;
    case SDL_SCANCODE_KP_9: return HostKey::Keypad9;
    case SDL_SCANCODE_KP_PERIOD: return HostKey::KeypadPeriod;
    case SDL_SCANCODE_MINUS: return HostKey::Minus;
    case SDL_SCANCODE_EQUALS: return HostKey::Equals;
    default: return HostKey::Other;
  }
}

}  // namespace

KeyPress KeyPressOf(SDL_Scancode sc, SDL_Keycode keycode, uint16_t modifiers) {
  KeyPress press;
  press.key = HostKeyOf(sc);
  if (press.key == HostKey::Letter) press.position = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
  // The digit row runs 1..9 and then 0.
  if (press.key == HostKey::Digit) press.position = sc == SDL_SCANCODE_0 ? '0' : static_cast<char>('1' + (sc - SDL_SCANCODE_1));
  if (keycode >= SDLK_a && keycode <= SDLK_z) press.typed = static_cast<char>('a' + (keycode - SDLK_a));
  press.shift = (modifiers & KMOD_SHIFT) != 0;
  press.ctrl = (modifiers & KMOD_CTRL) != 0;
  // Note: only the left Alt counts as Alt. The right one is AltGr on many
  // layouts and types signs such as < > + that the viewer needs.
  press.alt = (modifiers & KMOD_LALT) != 0;
  press.numLock = (modifiers & KMOD_NUM) != 0;
  return press;
}
