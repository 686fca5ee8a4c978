// The keyboard queue: bytes as the PC BIOS hands them over, an extended key as
// 0 followed by its scan code.
#pragma once

#include <cstdint>
#include <deque>

struct KeyboardState {
  std::deque<uint8_t> queue;
};

extern KeyboardState Keyboard;

void ResetKeyboard();
void PushKey(uint8_t code);
void PushExtendedKey(uint8_t scanCode);
