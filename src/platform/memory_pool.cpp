// The memory pool: every block the system takes is counted against the
// budget, so free memory is exactly the budget less what is in use.
#include "platform/memory_pool.h"

#include <new>

PoolState Pool;

PoolState::~PoolState() {
  for (uint8_t* block : live) delete[] block;
}

void ResetPool(uint32_t budget) {
  for (uint8_t* block : Pool.live) delete[] block;
  Pool.live.clear();
  Pool.inUse = 0;
  Pool.budget = budget;
}

uint8_t* PoolAllocate(uint32_t bytes) {
  if (bytes > Pool.budget - Pool.inUse) return nullptr;
  uint8_t* block = new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes];
  if (block == nullptr) return nullptr;
  Pool.inUse += bytes;
  Pool.live.insert(block);
  return block;
}

void PoolRelease(uint8_t* block, uint32_t bytes) {
  if (block == nullptr || Pool.live.erase(block) == 0) return;
  delete[] block;
  Pool.inUse = bytes > Pool.inUse ? 0 : Pool.inUse - bytes;
}

uint32_t PoolFreeBytes() { return Pool.budget - Pool.inUse; }
