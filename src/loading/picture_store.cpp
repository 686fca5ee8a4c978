// The picture store: sizes itself from the picture's width and height by
// taking 256-byte pages from the memory pool, holds one gray byte per pixel
// for the decoder to write and the renderer and tools to read, and gives the
// pages back when the main loop begins again.
#include "loading/picture_store.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/view_state.h"
#include "platform/reset_in_place.h"

PictureStoreState Store;

static_assert(PageSize == PoolPageBytes && MaxPages <= PoolArenaPages,
              "the store's pages come from the pool's arena");

void ResetPictureStore() {
  // The pool's own reset frees the blocks; only the table forgets them here.
  ResetInPlace(Store);
}

void SizePictureStore() {
  uint32_t bytes = 0;
  Store.LastPage = -1;
  // Pixel count plus one, in pages, with 32-bit wrap-around as on the
  // original: 65535 x 65535 wraps to a small count.
  const uint32_t pixels =
      static_cast<uint32_t>(View.PicHeight) * static_cast<uint32_t>(View.PicWidth);
  const uint32_t n = (pixels + 1u) >> 8;

  // N + 1 tries, i from 0 to n.
  // Note: the loop stops at the first try that cannot take a page (i past
  // 2047 or free memory at the reserve or below): nothing is given back
  // during sizing, so no later try could take one either and the outcome is
  // that of running all N + 1 tries, without counting up to 2^24 for nothing.
  for (uint32_t i = 0; i <= n; ++i) {
    if (i >= static_cast<uint32_t>(MaxPages) || PoolFreeBytes() <= MemoryReserve) break;
    uint8_t* page = PoolAllocatePage();
    // Note: a page the pool cannot supply although the budget has room ends
    // the sizing like a full pool, so the pages held stay without gaps.
    if (page == nullptr) break;
    Store.PageTable[i] = page;
    Store.LastPage = static_cast<int16_t>(i);
    bytes += PageSize;
  }
  // Note: pages are cleared when taken, so a byte nobody wrote (the row
  // below the last held row, rows past PicHeight, rows never decoded) reads
  // as black, the same on every run. Pages that lie one after another, as
  // the pool hands them out, are cleared in one go.
  for (int32_t i = 0; i <= Store.LastPage;) {
    int32_t run = 1;
    while (i + run <= Store.LastPage && Store.PageTable[i + run] == Store.PageTable[i] + run * PageSize) ++run;
    std::memset(Store.PageTable[i], 0, static_cast<size_t>(run) * PageSize);
    i += run;
  }

  // One row less than the whole rows that fit.
  // Note: a PicWidth of 0 (or below) holds no rows instead of dividing by zero.
  if (View.PicWidth <= 0) {
    View.RowsHeld = 0;
  } else {
    View.RowsHeld = static_cast<int32_t>(bytes) / View.PicWidth - 1;
  }

  if (n >= 5 && Store.LastPage < 5) StopForMemory();
}

void ReleasePictureStore() {
  // LastPage keeps its value, as the next sizing resets it.
  // Note: each entry is cleared as it is freed, so a second release without
  // a sizing between frees nothing twice, and a read after release sees no
  // page (it gives 0).
  for (int32_t i = Store.LastPage; i >= 0; --i) {
    PoolReleasePage(Store.PageTable[i]);
    Store.PageTable[i] = nullptr;
  }
}

// Note: an index whose page lies beyond LastPage (or was released) reads as 0
// and is not written: a defined answer instead of a wild pointer. Callers keep
// to the held rows anyway, so this costs nothing they can see.
uint8_t ReadGray(uint32_t pixelIndex) {
  const uint32_t page = pixelIndex >> 8;
  if (static_cast<int32_t>(page) > Store.LastPage) return 0;
  const uint8_t* bytes = Store.PageTable[page];
  return bytes == nullptr ? 0 : bytes[pixelIndex & 255];
}

void WriteGray(uint32_t pixelIndex, uint8_t gray) {
  const uint32_t page = pixelIndex >> 8;
  if (static_cast<int32_t>(page) > Store.LastPage) return;
  uint8_t* bytes = Store.PageTable[page];
  if (bytes != nullptr) bytes[pixelIndex & 255] = gray;
}

void WriteGrayRun(uint32_t pixelIndex, const uint8_t* grays, uint32_t count) {
  uint32_t index = pixelIndex;
  for (uint32_t at = 0; at < count;) {
    uint8_t* const to = Store.PageTable[index >> 8] + (index & 255);
    uint32_t run = static_cast<uint32_t>(PageSize) - (index & 255);
    while (run < count - at && Store.PageTable[(index + run) >> 8] == to + run) run += PageSize;
    run = std::min(run, count - at);
    std::memcpy(to, grays + at, run);
    at += run;
    index += run;
  }
}

uint32_t PagesObtainable(uint32_t freeBytes) {
  // Page i is taken while freeBytes - 256 i still exceeds the reserve.
  if (freeBytes <= MemoryReserve) return 0;
  const uint32_t pages = (freeBytes - MemoryReserve - 1) / PageSize + 1;
  return std::min<uint32_t>(pages, MaxPages);
}

bool HeldWhole(uint32_t width, uint32_t height, uint32_t pagesObtainable) {
  if (width == 0) return false;
  const uint64_t wanted = ((uint64_t{width} * (uint64_t{height} + 1) + 1) >> 8) + 1;
  const uint64_t bytes = std::min<uint64_t>(wanted, pagesObtainable) * PageSize;
  return static_cast<int64_t>(bytes / width) - 1 >= static_cast<int64_t>(height);
}

void SizeStoreForWholePicture() {
  // Note: the sizing holds one row less than the whole rows that fit, so a
  // store sized for the picture alone misses its last row (a GIF's is
  // decoded but not held); the readers of the other formats size it for
  // one row more, and every row of the picture is held.
  const int32_t height = View.PicHeight;
  View.PicHeight = height + 1;
  SizePictureStore();
  View.PicHeight = height;
}
