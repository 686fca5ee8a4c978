// The memory pool's picture pages: taken from its arena, but counted exactly
// as 256-byte blocks of the heap are (the same free memory after every step,
// the same requests refused), given back once, and lying one after another
// when taken after a reset or after all went back last first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_pool.h"
#include "platform/platform.h"

namespace {

// One step on both sides: a page from the arena, or a block of 256 bytes
// from the heap, taken or given back.
struct Step {
  const char* what;
  bool take;
  int slot;  // which of the pages (and blocks) taken so far
};

TEST(MemoryPoolTest, PagesAreCountedAsBlocksOf256Are) {
  // A budget that runs out in the middle, steps that give back out of order,
  // a page given back twice and one given back that was never taken.
  const uint32_t budget = 5 * 256 + 100;
  const Step steps[] = {
      {"take 0", true, 0},  {"take 1", true, 1},      {"take 2", true, 2},   {"give 1", false, 1},
      {"give 1 again", false, 1}, {"take 3", true, 3}, {"take 4", true, 4},   {"take 5", true, 5},
      {"take 6: no room", true, 6}, {"give 0", false, 0}, {"take 7", true, 7}, {"give 6, never taken", false, 6},
      {"give 2", false, 2}, {"give 3", false, 3},      {"give 4", false, 4},   {"give 5", false, 5},
      {"give 7", false, 7},
  };
  std::vector<uint8_t*> pages(8, nullptr), blocks(8, nullptr);
  std::vector<uint32_t> freeWithBlocks;
  ResetPool(budget);
  for (const Step& s : steps) {
    if (s.take) {
      blocks[s.slot] = PoolAllocate(256);
    } else {
      PoolRelease(blocks[s.slot], 256);
    }
    freeWithBlocks.push_back(PoolFreeBytes());
  }
  ResetPool(budget);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(s.what);
    if (s.take) {
      pages[s.slot] = PoolAllocatePage();
      EXPECT_EQ(pages[s.slot] == nullptr, blocks[s.slot] == nullptr) << "refused the same way as a block";
    } else {
      PoolReleasePage(pages[s.slot]);
    }
    EXPECT_EQ(PoolFreeBytes(), freeWithBlocks[i])
        << "have " << PoolFreeBytes() << " free, want " << freeWithBlocks[i];
  }
  EXPECT_EQ(PoolFreeBytes(), budget) << "everything given back";
}

TEST(MemoryPoolTest, PagesLieOneAfterAnother) {
  ResetPool(DefaultPoolBudget);
  std::vector<uint8_t*> pages;
  for (int i = 0; i < 300; ++i) pages.push_back(PoolAllocatePage());
  for (int i = 1; i < 300; ++i) ASSERT_EQ(pages[i], pages[0] + i * 256) << "page " << i << " after a reset";
  for (int i = 299; i >= 0; --i) PoolReleasePage(pages[i]);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(PoolAllocatePage(), pages[i]) << "page " << i << " taken again";
  // Heap blocks between them change nothing.
  uint8_t* block = PoolAllocate(1000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget - 300 * 256 - 1000);
  ResetPool(DefaultPoolBudget);
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget);
  EXPECT_EQ(PoolAllocatePage(), pages[0]) << "a reset gives every page back";
}

TEST(MemoryPoolTest, TheArenaHoldsAsManyPagesAsTheStoreTakes) {
  ResetPool(4 * 1024 * 1024);
  for (uint32_t i = 0; i < PoolArenaPages; ++i) ASSERT_NE(PoolAllocatePage(), nullptr) << "page " << i;
  EXPECT_EQ(PoolAllocatePage(), nullptr) << "the arena is used up, though the budget has room";
  EXPECT_EQ(PoolFreeBytes(), 4u * 1024 * 1024 - PoolArenaPages * 256);
  ResetPool();
}

}  // namespace
