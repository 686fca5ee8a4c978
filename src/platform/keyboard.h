// The keyboard queue: bytes as the PC BIOS hands them over, an extended key as
// 0 followed by its scan code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

struct KeyboardState {
  std::deque<uint8_t> queue;
};

extern KeyboardState Keyboard;

void ResetKeyboard();
void PushKey(uint8_t code);
void PushExtendedKey(uint8_t scanCode);

// Whether a byte waits in the queue; unlike KeyWaiting, the screen is not
// asked (it is the screen that asks).
bool KeysQueued();

// A key typed at the host's keyboard (the window's, the terminal's): queued
// while the PC's type-ahead has room for it, an extended key whole or not
// at all. False when it was dropped.
bool TypeKey(uint8_t code);
bool TypeExtendedKey(uint8_t scanCode);
// The keyboard queue bytes of TypeKey and TypeExtendedKey in order: a 0 and
// the scan code after it are one key.
void TypeKeyBytes(const uint8_t* bytes, size_t count);
