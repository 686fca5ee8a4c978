// The picture store a page at a time: the page that holds a pixel index, and
// runs of grays copied out of the store and into it across page boundaries,
// with the store's own rules for pages it does not hold.
#include "tools/store_runs.h"

#include <algorithm>
#include <cstring>

uint8_t* HeldRun(const PictureStoreState& store, uint32_t pixelIndex, uint32_t count,
                 uint32_t& length) {
  const uint32_t page = pixelIndex >> 8;
  const uint32_t offset = pixelIndex & (PageSize - 1);
  length = std::min<uint32_t>(count, PageSize - offset);
  if (static_cast<int32_t>(page) > store.LastPage) return nullptr;
  uint8_t* bytes = store.PageTable[page];
  return bytes == nullptr ? nullptr : bytes + offset;
}

void ReadGrayRun(const PictureStoreState& store, uint32_t pixelIndex, uint8_t* grays,
                 uint32_t count) {
  while (count > 0) {
    uint32_t length = 0;
    const uint8_t* bytes = HeldRun(store, pixelIndex, count, length);
    if (bytes == nullptr) {
      std::memset(grays, 0, length);
    } else {
      std::memcpy(grays, bytes, length);
    }
    grays += length;
    pixelIndex += length;  // a page never straddles the wrap of the index
    count -= length;
  }
}

void WriteGrayRun(PictureStoreState& store, uint32_t pixelIndex, const uint8_t* grays,
                  uint32_t count) {
  while (count > 0) {
    uint32_t length = 0;
    uint8_t* bytes = HeldRun(store, pixelIndex, count, length);
    if (bytes != nullptr) std::memcpy(bytes, grays, length);
    grays += length;
    pixelIndex += length;
    count -= length;
  }
}
