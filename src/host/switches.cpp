// The switches' flags, named once for both programs.
#include "host/switches.h"

bool TakeSwitchOption(std::string_view option, PcSwitches& switches) {
  if (option == "--gif89a") {
    switches.acceptGif89a = true;
  } else if (option == "--all-formats") {
    switches.allFormats = true;
  } else {
    return false;
  }
  return true;
}

void SetSwitches(const PcSwitches& switches) { Switches = switches; }
