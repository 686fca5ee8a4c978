// The host's settings and its request to open a file, held for the system,
// and the note of a file the system could not decode, held for the host.
#pragma once

#include <string>

#include "platform/platform.h"

struct HostRequestState {
  std::string openPath;  // DOS path of a file to open; empty: none
  bool welcome = false;  // the picker is waiting for a key
  bool failureNoted = false;      // a decode failure waits for the host
  DecodeFailureNote failure;      // the last one noted
};

extern HostRequestState HostRequests;

// No settings changed from the defaults, no request pending.
void ResetHostRequests();
