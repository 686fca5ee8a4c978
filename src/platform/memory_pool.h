// The memory pool that stands in for the free memory DOS leaves the program:
// a budget in bytes, every allocation counted against it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct PoolState {
  uint32_t budget = DefaultPoolBudget;
  uint32_t inUse = 0;
};

extern PoolState Pool;

void ResetPool(uint32_t budget = DefaultPoolBudget);
