// Tests of the picture store: how many pages a picture gets from the pool
// budget, the rows held and the memory message, the gray bytes read and
// written across page boundaries, and the release of the pages.
#include <gtest/gtest.h>

#include <string>

#include "loading/picture_store.h"
#include "screens/headless/headless_screen.h"
#include "platform/memory_pool.h"
#include "platform/text_console.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {

constexpr const char* MemoryMessage = "There REALLY isn't enough memory... sorry.";

std::string RowText(int row) {
  return std::string(reinterpret_cast<const char*>(Console.chars[row - 1]), TextColumns);
}

class PictureStoreTest : public ViewerTest {
 protected:
  // Sizes the store for a picture within a pool of `budget` bytes; true when
  // the program stopped (with the memory message, exit code 1).
  bool Size(uint32_t budget, int32_t width, int32_t height) {
    ResetPool(budget);
    ResetPictureStore();
    View.PicWidth = width;
    View.PicHeight = height;
    try {
      SizePictureStore();
    } catch (const ProgramStopped& stop) {
      EXPECT_EQ(stop.exitCode, 1);
      return true;
    }
    return false;
  }
};

// Budgets around the 6000-byte reserve: each page is taken only while more
// than 6000 bytes are free, so 6000 + k * 256 gives exactly k pages.
struct SizingCase {
  const char* name;
  uint32_t budget;
  int32_t width, height;
  int wantPages;
  int32_t wantRowsHeld;
  bool wantMessage;
};

TEST_F(PictureStoreTest, PagesRowsHeldAndMessageFollowTheBudget) {
  const SizingCase cases[] = {
      {"320x200, ample memory", DefaultPoolBudget, 320, 200, 251, 199, false},
      {"640x480, ample memory", DefaultPoolBudget, 640, 480, 1201, 479, false},
      {"1024x768 meets the 2048-page cap", DefaultPoolBudget, 1024, 768, 2048, 511, false},
      {"65535x65535: 32-bit count, capped", 2000000, 65535, 65535, 2048, 7, false},
      {"exactly 6000 free from the start", 6000, 320, 200, 0, -1, true},
      {"less than 6000 free", 100, 320, 200, 0, -1, true},
      {"five pages are too few", 6000 + 5 * 256, 320, 200, 5, 3, true},
      {"exactly six pages are enough", 6000 + 6 * 256, 320, 200, 6, 3, false},
      {"the last page may go below the reserve", 6001 + 5 * 256, 320, 200, 6, 3, false},
      {"N = 4 and no page", 6000, 32, 32, 0, -1, false},
      {"N = 4 and one page", 6001, 32, 32, 1, 7, false},
      {"narrow picture: rows beyond its height", DefaultPoolBudget, 1, 1000, 4, 1023, false},
      {"width 0 holds no rows", DefaultPoolBudget, 0, 500, 1, 0, false},
  };
  for (const SizingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool stopped = Size(c.budget, c.width, c.height);
    EXPECT_EQ(stopped, c.wantMessage) << "have message " << stopped << ", want " << c.wantMessage;
    EXPECT_EQ(Store.LastPage + 1, c.wantPages)
        << "have " << Store.LastPage + 1 << " pages, want " << c.wantPages;
    EXPECT_EQ(PoolFreeBytes(), c.budget - uint32_t(c.wantPages) * 256) << "pages come from the pool";
    if (!c.wantMessage) {
      EXPECT_EQ(View.RowsHeld, c.wantRowsHeld)
          << "have RowsHeld " << View.RowsHeld << ", want " << c.wantRowsHeld;
    }
    for (int i = 0; i < c.wantPages; ++i) ASSERT_NE(Store.PageTable[i], nullptr) << "page " << i;
    if (c.wantPages < MaxPages) {
      EXPECT_EQ(Store.PageTable[c.wantPages], nullptr);
    }
  }
}

TEST_F(PictureStoreTest, MemoryMessageIsTheFatalStop) {
  ASSERT_TRUE(Size(6000, 320, 200));
  EXPECT_EQ(RowText(4).substr(0, std::string(MemoryMessage).size()), MemoryMessage);
  EXPECT_EQ(Console.attrs[3][0], 120) << "the message is in inverse video";
  EXPECT_EQ(Headless.transcript, "beep\n");
}

TEST_F(PictureStoreTest, PagesStartBlackAndHoldEveryByteAcrossPageBoundaries) {
  ASSERT_FALSE(Size(DefaultPoolBudget, 100, 10));  // N = 3: four pages, 1024 bytes
  ASSERT_EQ(Store.LastPage, 3);
  for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(ReadGray(i), 0) << "byte " << i << " unwritten";
  // A distinct value per byte, so a wrong page or offset shows.
  for (uint32_t i = 0; i < 1024; ++i) WriteGray(i, uint8_t(i * 7 + i / 256));
  for (uint32_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(ReadGray(i), uint8_t(i * 7 + i / 256)) << "byte " << i;
  }
  EXPECT_EQ(Store.PageTable[1][0], uint8_t(256 * 7 + 1)) << "index 256 is page 1, offset 0";
}

TEST_F(PictureStoreTest, IndexBeyondTheLastPageReadsZeroAndIsNotWritten) {
  ASSERT_FALSE(Size(DefaultPoolBudget, 16, 16));  // N = 1: two pages
  ASSERT_EQ(Store.LastPage, 1);
  const uint32_t outside[] = {512, 513, 2048u * 256, 0xFFFFFFFFu};
  for (uint32_t index : outside) {
    WriteGray(index, 200);
    EXPECT_EQ(ReadGray(index), 0) << "index " << index;
  }
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget - 512) << "nothing else was touched";
}

TEST_F(PictureStoreTest, ReleaseGivesEveryPageBackOnce) {
  ASSERT_FALSE(Size(DefaultPoolBudget, 640, 480));
  WriteGray(1000, 77);
  ReleasePictureStore();
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget);
  EXPECT_EQ(Store.LastPage, 1200) << "LastPage keeps its value until the next sizing";
  EXPECT_EQ(ReadGray(1000), 0) << "a released page is no longer read";

  ReleasePictureStore();  // a second release frees nothing twice
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget);

  SizePictureStore();  // and the next sizing starts afresh
  EXPECT_EQ(Store.LastPage, 1200);
  EXPECT_EQ(ReadGray(1000), 0) << "the new pages are cleared";
}

TEST_F(PictureStoreTest, ReleaseOfAnEmptyStoreDoesNothing) {
  ResetPool(DefaultPoolBudget);
  ResetPictureStore();
  ReleasePictureStore();
  EXPECT_EQ(Store.LastPage, -1);
  EXPECT_EQ(PoolFreeBytes(), DefaultPoolBudget);
}

}  // namespace
