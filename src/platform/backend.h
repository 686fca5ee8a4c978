// What a backend (the window or the headless runner) supplies to the platform
// layer. Exactly one backend is linked into each program; the core never
// includes this header, only the platform layer's own files do.
#pragma once

#include <cstdint>
#include <string_view>

// The program waits for a key and none is queued: put at least one byte into
// the keyboard queue (PushKey), post an open request while they are welcome
// (RequestOpen), or end the program by throwing.
void BackendWaitForKey();
// Called at every KeyWaiting, before the queue is looked at.
void BackendPolled();
// The bell.
void BackendBeep();
// Every OutTextXY, with its arguments as given.
void BackendTextDrawn(int x, int y, std::string_view text);
