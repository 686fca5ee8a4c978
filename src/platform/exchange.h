// What passes between the system and the program around it: the PC's
// switches (Switches, in platform.h), a request to open a file as if it
// were chosen (OpenRequests), and the stop's report of a file refused
// (StopReport, in platform.h).
#pragma once

#include <string>

#include "platform/platform.h"

struct OpenRequestState {
  std::string openPath;  // DOS path of a file to open; empty: none
  bool welcome = false;  // the picker is waiting for a key
};

extern OpenRequestState OpenRequests;

// No settings changed from the defaults, no request pending.
void ResetExchange();
