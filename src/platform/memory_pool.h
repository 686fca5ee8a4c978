// The memory pool that stands in for the free memory DOS leaves the program:
// a budget in bytes, every allocation counted against it.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "platform/platform.h"

struct PoolState {
  uint32_t budget = DefaultPoolBudget;
  uint32_t inUse = 0;
  std::unordered_set<uint8_t*> live;  // blocks not yet given back

  // The program never gives its last blocks back; the host takes them at the
  // end, here, so a leak checker sees nothing lost.
  ~PoolState();
};

extern PoolState Pool;

// Gives back every live block (whoever held it) and sets the budget.
void ResetPool(uint32_t budget = DefaultPoolBudget);
