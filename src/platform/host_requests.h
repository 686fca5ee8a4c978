// The host's settings and its request to open a file, held for the system,
// and what the system noticed of a file it refused, held for the host.
#pragma once

#include <string>

#include "platform/platform.h"

struct HostRequestState {
  std::string openPath;  // DOS path of a file to open; empty: none
  bool welcome = false;  // the picker is waiting for a key
};

extern HostRequestState HostRequests;

// No settings changed from the defaults, no request pending.
void ResetHostRequests();
