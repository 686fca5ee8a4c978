// The PC's switches as both programs take them from their command lines
// (--gif89a, --all-formats) into their options, and set for the system
// once, the same way, before it runs.
#pragma once

#include <string_view>

#include "platform/platform.h"

// Whether option is one of the switches' flags; if so, it is set.
bool TakeSwitchOption(std::string_view option, PcSwitches& switches);
// The system's switches from now on.
void SetSwitches(const PcSwitches& switches);
