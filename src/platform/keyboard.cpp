// The keyboard queue. The backend fills it; the system reads it one byte at a
// time, an extended key as 0 and then its scan code.
#include "platform/keyboard.h"

#include "platform/backend.h"
#include "platform/platform.h"

KeyboardState Keyboard;

void ResetKeyboard() { Keyboard = KeyboardState{}; }

void PushKey(uint8_t code) { Keyboard.queue.push_back(code); }

void PushExtendedKey(uint8_t scanCode) {
  Keyboard.queue.push_back(0);
  Keyboard.queue.push_back(scanCode);
}

bool KeyWaiting() {
  BackendPolled();
  return !Keyboard.queue.empty();
}

void WaitUntilKeyWaiting() {
  while (Keyboard.queue.empty()) BackendWaitForKey();
}

uint8_t GetKey() {
  WaitUntilKeyWaiting();
  const uint8_t code = Keyboard.queue.front();
  Keyboard.queue.pop_front();
  return code;
}

void WaitForAnyKey() {
  while (GetKey() == 0) {
  }
}
