// The store read for a band, a page at a time, as grays or as tones, and the
// width of a band's drawn pixels.
#include "render/band_cells.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "loading/picture_store.h"

int PixelsOf(const BandCells& b) {
  return static_cast<int>(std::min<int64_t>(int64_t{b.shown + 1} * b.width - 1, ScreenWidth));
}

void ReadGrays(uint32_t index, int32_t count, uint8_t* out) {
  while (count > 0) {
    const uint32_t page = index >> 8, offset = index & 255;
    const int32_t run = std::min<int32_t>(count, PageSize - static_cast<int32_t>(offset));
    const uint8_t* bytes =
        static_cast<int32_t>(page) <= Store.LastPage ? Store.PageTable[page] : nullptr;
    if (bytes == nullptr) {
      std::memset(out, 0, static_cast<size_t>(run));
    } else {
      std::memcpy(out, bytes + offset, static_cast<size_t>(run));
    }
    out += run;
    index += static_cast<uint32_t>(run);
    count -= run;
  }
}

// Eight grays read by one load and their tones written by one store.
void LookUpEachTone(const uint8_t* grays, int32_t count, const uint8_t* toneTable, uint8_t* out) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, grays + i, sizeof eight);
    if constexpr (std::endian::native == std::endian::big) eight = __builtin_bswap64(eight);
    uint64_t looked = 0;
    for (int n = 0; n < 8; ++n) looked |= uint64_t{toneTable[(eight >> (8 * n)) & 255]} << (8 * n);
    if constexpr (std::endian::native == std::endian::big) looked = __builtin_bswap64(looked);
    std::memcpy(out + i, &looked, sizeof looked);
  }
  for (; i < count; ++i) out[i] = toneTable[grays[i]];
}

void ReadTones(uint32_t index, int32_t count, const uint8_t* toneTable, uint8_t* out) {
  ReadGrays(index, count, out);
  LookUpEachTone(out, count, toneTable, out);
}
