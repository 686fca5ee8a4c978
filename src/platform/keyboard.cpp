// The keyboard queue. The screen fills it; the system reads it one byte at a
// time, an extended key as 0 and then its scan code.
#include "platform/keyboard.h"

#include "platform/screen.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

KeyboardState Keyboard;

void ResetKeyboard() { Keyboard = KeyboardState{}; }

void PushKey(uint8_t code) { Keyboard.queue.push_back(code); }

void PushExtendedKey(uint8_t scanCode) {
  Keyboard.queue.push_back(0);
  Keyboard.queue.push_back(scanCode);
}

// Note: a PC's type-ahead buffer held 15 keys; keys typed beyond this (a
// held key repeating while a picture draws) are dropped, so the viewer never
// lags far behind the keyboard. A scripted keyboard (the headless runner)
// pushes past it on purpose.
constexpr size_t TypeAheadBytes = 32;

bool TypeKey(uint8_t code) {
  if (Keyboard.queue.size() + 1 > TypeAheadBytes) return false;
  PushKey(code);
  return true;
}

bool TypeExtendedKey(uint8_t scanCode) {
  if (Keyboard.queue.size() + 2 > TypeAheadBytes) return false;
  PushExtendedKey(scanCode);
  return true;
}

void TypeKeyBytes(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bytes[i] == 0 && i + 1 < count) {
      TypeExtendedKey(bytes[i + 1]);
      ++i;
    } else {
      TypeKey(bytes[i]);
    }
  }
}

bool KeysQueued() { return !Keyboard.queue.empty(); }

// Note: whatever the screen did (the user's wait, a screenshot written, a
// suspension), the host's folders may have changed in it.
bool KeyWaiting() {
  CurrentScreen().Polled();
  DosRecheckFolders();
  return !Keyboard.queue.empty();
}

void WaitUntilKeyWaiting() {
  while (Keyboard.queue.empty()) {
    CurrentScreen().WaitForKey();
    DosRecheckFolders();
  }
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
