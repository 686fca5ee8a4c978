// The memory pool that stands in for the free memory DOS leaves the program:
// a budget in bytes, every allocation counted against it. Picture pages come
// from one arena of the pool's own; other blocks from the host's heap.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "platform/platform.h"

struct PoolState {
  uint32_t budget = DefaultPoolBudget;
  uint32_t inUse = 0;                  // bytes taken, pages included
  std::unordered_set<uint8_t*> live;   // heap blocks not yet given back
  // The arena: pages given back wait on a stack (the last one on top);
  // pages never taken since the reset follow from freshPage on. So pages
  // taken after a reset, or after every page went back last first, lie one
  // after another from page 0.
  uint16_t givenBack[PoolArenaPages]{};
  uint32_t givenBackCount = 0;
  uint32_t freshPage = 0;                    // 0..2048
  uint64_t pageLive[PoolArenaPages / 64]{};  // a bit per page taken

  // The program never gives its last blocks back; the host takes them at the
  // end, here, so a leak checker sees nothing lost.
  ~PoolState();
};

extern PoolState Pool;

// Gives back every live block and page (whoever held it) and sets the budget.
void ResetPool(uint32_t budget = DefaultPoolBudget);
