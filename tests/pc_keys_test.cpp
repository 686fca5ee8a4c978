// The host's keys as the PC's codes: the window and the terminal both take
// them from here. Distinct modifier sets per key show a missing or swapped
// rule.
#include <gtest/gtest.h>

#include "host/pc_keys.h"

namespace {

// Char and Ext build the expected side of the table's rows, as Press builds the input side. The
// cast narrows the int to one byte, so a row's code has to lie within 0 to 255; a larger one would
// wrap without a warning.
PcKey Char(int code) { return {PcKeyKind::Character, static_cast<uint8_t>(code)}; }
PcKey Ext(int scan) { return {PcKeyKind::Extended, static_cast<uint8_t>(scan)}; }
// Nothing and FromText both carry code 0, so the kind alone tells a key without a code from one
// whose text is to be used.
const PcKey Nothing{PcKeyKind::Nothing, 0};
const PcKey FromText{PcKeyKind::FromText, 0};

// The sets below are filled by position, so the order of these fields matters: {false, true} is
// Ctrl alone. As all are bool, a reordering would still compile and quietly change what the rows
// test.
struct Mods {
  bool shift = false, ctrl = false, alt = false, numLock = false, viewing = false;
};

// Position and typed are separate so that a row can make them disagree. With Alt, position 'a' and
// typed 'q' must give scan code 30, A's place; with Ctrl, position 'q' and typed 'a' must give 1,
// from the letter typed. The default 0 stands for no character.
KeyPress Press(HostKey key, Mods mods = {}, char position = 0, char typed = 0) {
  KeyPress press;
  press.key = key;
  press.position = position;
  press.typed = typed;
  press.shift = mods.shift;
  press.ctrl = mods.ctrl;
  press.alt = mods.alt;
  press.numLock = mods.numLock;
  press.viewing = mods.viewing;
  return press;
}

TEST(PcKeysTest, HostKeysGiveThePcsCodes) {
  const Mods shift{true}, ctrl{false, true}, alt{false, false, true}, num{false, false, false, true};
  // Shift reverses Num Lock on the keypad: key 8 gives '8' with either one alone, but the arrow's
  // code 72 with both or neither.
  const Mods numShift{true, false, false, true};
  // A picture viewed: Shift with an arrow key is Shift with the keypad's.
  const Mods viewShift{true, false, false, false, true}, view{false, false, false, false, true};
  struct Case {
    const char* name;
    KeyPress press;
    PcKey want;
  };
  // Function keys are checked at points of their runs: F1 is 59, so F10 is 59 + 9 = 68. In the
  // Alt+digit run 0 comes after 9, so 1 is 120 and 0 is 129. Ctrl outranks the viewing rule for
  // Shift: Ctrl+Shift+Left stays 115 and does not become '4'.
  const Case cases[] = {
      {"F1", Press(HostKey::F1), Ext(59)},
      {"F10", Press(HostKey::F10), Ext(68)},
      {"Shift+F1", Press(HostKey::F1, shift), Ext(84)},
      {"Ctrl+F5", Press(HostKey::F5, ctrl), Ext(98)},
      {"Alt+F10", Press(HostKey::F10, alt), Ext(113)},
      {"F11 (enhanced keyboard)", Press(HostKey::F11), Nothing},
      {"F12 with Alt", Press(HostKey::F12, alt), Nothing},
      {"Enter", Press(HostKey::Enter), Char(13)},
      {"Ctrl+Enter", Press(HostKey::KeypadEnter, ctrl), Char(10)},
      {"Alt+Enter", Press(HostKey::Enter, alt), Nothing},
      {"Esc", Press(HostKey::Escape, ctrl), Char(27)},
      {"Tab", Press(HostKey::Tab), Char(9)},
      {"Shift+Tab", Press(HostKey::Tab, shift), Ext(15)},
      {"Ctrl+Tab", Press(HostKey::Tab, ctrl), Nothing},
      {"Backspace", Press(HostKey::Backspace), Char(8)},
      {"Ctrl+Backspace", Press(HostKey::Backspace, ctrl), Char(127)},
      {"keypad +", Press(HostKey::KeypadPlus), Char('+')},
      {"Ctrl+keypad /", Press(HostKey::KeypadDivide, ctrl), Nothing},
      {"Up", Press(HostKey::Up), Ext(72)},
      {"Shift+Up in the picker", Press(HostKey::Up, shift), Ext(72)},
      {"Shift+Up viewing", Press(HostKey::Up, viewShift), Char('8')},
      {"Shift+Down viewing", Press(HostKey::Down, viewShift), Char('2')},
      {"Shift+Left viewing", Press(HostKey::Left, viewShift), Char('4')},
      {"Shift+Right viewing", Press(HostKey::Right, viewShift), Char('6')},
      {"Up viewing", Press(HostKey::Up, view), Ext(72)},
      {"Shift+PgUp viewing stays", Press(HostKey::PageUp, viewShift), Ext(73)},
      {"Shift+End viewing stays", Press(HostKey::End, viewShift), Ext(79)},
      {"Ctrl+Shift+Left viewing", Press(HostKey::Left, Mods{true, true, false, false, true}), Ext(115)},
      {"Ctrl+Left", Press(HostKey::Left, ctrl), Ext(115)},
      {"Ctrl+PgUp", Press(HostKey::PageUp, ctrl), Ext(132)},
      {"Ctrl+Up (no PC code)", Press(HostKey::Up, ctrl), Nothing},
      {"Alt+Home", Press(HostKey::Home, alt), Nothing},
      {"Del", Press(HostKey::Delete), Ext(83)},
      {"keypad 8 with Num Lock", Press(HostKey::Keypad8, num), Char('8')},
      {"keypad 8 without", Press(HostKey::Keypad8), Ext(72)},
      {"Shift+keypad 8 (the shifted arrow)", Press(HostKey::Keypad8, shift), Char('8')},
      {"Shift+keypad 8 with Num Lock", Press(HostKey::Keypad8, numShift), Ext(72)},
      {"keypad 5 without Num Lock", Press(HostKey::Keypad5), Nothing},
      {"Ctrl+keypad 7", Press(HostKey::Keypad7, Mods{false, true, false, true}), Ext(119)},
      {"keypad point", Press(HostKey::KeypadPeriod, num), Char('.')},
      {"Alt+A by its place", Press(HostKey::Letter, alt, 'a', 'q'), Ext(30)},
      {"Alt+M", Press(HostKey::Letter, alt, 'm', 'm'), Ext(50)},
      {"Alt+1", Press(HostKey::Digit, alt, '1'), Ext(120)},
      {"Alt+0", Press(HostKey::Digit, alt, '0'), Ext(129)},
      {"Alt+-", Press(HostKey::Minus, alt), Ext(130)},
      {"Alt+=", Press(HostKey::Equals, alt), Ext(131)},
      {"Alt+other", Press(HostKey::Other, alt), Nothing},
      {"Ctrl+the letter typed", Press(HostKey::Letter, ctrl, 'q', 'a'), Char(1)},
      {"Ctrl+a letter on another key", Press(HostKey::Other, ctrl, 0, 's'), Char(19)},
      {"Ctrl+a digit", Press(HostKey::Digit, ctrl, '3'), Nothing},
      {"a letter: its text", Press(HostKey::Letter, {}, 'a', 'a'), FromText},
      {"a sign: its text", Press(HostKey::Other, shift), FromText},
  };
  // EXPECT_TRUE lets the loop go on after a mismatch, so one run reports all the wrong rows by
  // name.
  for (const Case& c : cases) {
    const PcKey have = PcKeyFor(c.press);
    // The int casts print kind and code as numbers; a byte streamed as it is would appear as a
    // character, unreadable for codes such as 8 or 27.
    EXPECT_TRUE(have == c.want) << c.name << ": have kind " << int(have.kind) << " code " << int(have.code)
                                << ", want kind " << int(c.want.kind) << " code " << int(c.want.code);
  }
}

}  // namespace
