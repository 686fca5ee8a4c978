// The memory pool: every block the system takes is counted against the
// budget, so free memory is exactly the budget less what is in use. Picture
// pages are handed out from an arena of 2048 pages: taking one is a step
// along the arena or a pop from the pages given back, not a heap allocation
// and a set insert.
#include "platform/memory_pool.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DUOSCOPE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUOSCOPE_ASAN 1
#endif
#endif
#if defined(DUOSCOPE_ASAN)
#include <sanitizer/asan_interface.h>
#define DUOSCOPE_POISON(at, bytes) ASAN_POISON_MEMORY_REGION(at, bytes)
#define DUOSCOPE_UNPOISON(at, bytes) ASAN_UNPOISON_MEMORY_REGION(at, bytes)
#else
#define DUOSCOPE_POISON(at, bytes) static_cast<void>(0)
#define DUOSCOPE_UNPOISON(at, bytes) static_cast<void>(0)
#endif

PoolState Pool;

namespace {

// Note: the arena is a zero-initialised static block, so it costs the host
// memory only for the pages a picture actually touches. A page not taken is
// poisoned under AddressSanitizer, so a write past the store's last page is
// still caught as it was when every page was a heap block of its own.
alignas(64) uint8_t PageArena[PoolArenaPages * PoolPageBytes];

bool PageIsLive(uint32_t page) { return (Pool.pageLive[page / 64] >> (page % 64)) & 1; }

void SetPageLive(uint32_t page, bool live) {
  const uint64_t bit = uint64_t{1} << (page % 64);
  Pool.pageLive[page / 64] = live ? (Pool.pageLive[page / 64] | bit) : (Pool.pageLive[page / 64] & ~bit);
}

void FreeAllPages() {
  Pool.givenBackCount = 0;
  Pool.freshPage = 0;
  for (uint64_t& word : Pool.pageLive) word = 0;
  DUOSCOPE_POISON(PageArena, sizeof PageArena);
}

#if defined(DUOSCOPE_ASAN)
// Only the sanitizer build needs work at start-up: the arena poisoned.
struct PoisonArena {
  PoisonArena() { DUOSCOPE_POISON(PageArena, sizeof PageArena); }
} Poisoned;
#endif

}  // namespace

PoolState::~PoolState() {
  for (uint8_t* block : live) delete[] block;
}

void ResetPool(uint32_t budget) {
  for (uint8_t* block : Pool.live) delete[] block;
  Pool.live.clear();
  FreeAllPages();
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

uint8_t* PoolAllocatePage() {
  // The same rule as PoolAllocate(256); the arena holds every page the store
  // can take, so it runs out only where the heap would have.
  if (PoolPageBytes > Pool.budget - Pool.inUse) return nullptr;
  uint32_t page;
  if (Pool.givenBackCount > 0) {
    page = Pool.givenBack[--Pool.givenBackCount];
  } else if (Pool.freshPage < PoolArenaPages) {
    page = Pool.freshPage++;
  } else {
    return nullptr;
  }
  SetPageLive(page, true);
  Pool.inUse += PoolPageBytes;
  uint8_t* const at = PageArena + page * PoolPageBytes;
  DUOSCOPE_UNPOISON(at, PoolPageBytes);
  return at;
}

void PoolReleasePage(uint8_t* page) {
  // A pointer that is not a live page of the arena is ignored, as
  // PoolRelease ignores a block it does not hold.
  if (page < PageArena || page >= PageArena + sizeof PageArena) return;
  const uint32_t offset = static_cast<uint32_t>(page - PageArena);
  if (offset % PoolPageBytes != 0 || !PageIsLive(offset / PoolPageBytes)) return;
  SetPageLive(offset / PoolPageBytes, false);
  Pool.givenBack[Pool.givenBackCount++] = static_cast<uint16_t>(offset / PoolPageBytes);
  Pool.inUse = PoolPageBytes > Pool.inUse ? 0 : Pool.inUse - PoolPageBytes;
  DUOSCOPE_POISON(page, PoolPageBytes);
}

uint32_t PoolFreeBytes() { return Pool.budget - Pool.inUse; }
