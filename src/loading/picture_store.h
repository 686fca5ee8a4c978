// The picture store: one gray byte per pixel, row after row, in 256-byte pages
// taken from the memory pool while more than 6000 bytes stay free, never more
// than 2048 of them. A picture that does not fit is held in part: its first
// RowsHeld rows (View.RowsHeld, with View.PicWidth and View.PicHeight).
#pragma once

#include <cstdint>

constexpr int32_t PageSize = 256;
constexpr int32_t MaxPages = 2048;
constexpr uint32_t MemoryReserve = 6000;

struct PictureStoreState {
  uint8_t* PageTable[MaxPages]{};  // entries 0..LastPage are valid
  int16_t LastPage = -1;           // highest page held, -1 for none
  uint32_t PixelIndex = 0;         // the shared index: row * PicWidth + column
};

extern PictureStoreState Store;

void ResetPictureStore();  // program start: no pages (the pool reset frees them)
void SizePictureStore();   // may end the program with the memory message
void ReleasePictureStore();
uint8_t ReadGray(uint32_t pixelIndex);
void WriteGray(uint32_t pixelIndex, uint8_t gray);
// Writes count grays from pixelIndex on, as count calls of WriteGray would,
// in one copy for pages that lie one after another. The caller keeps the run
// inside the pages held.
void WriteGrayRun(uint32_t pixelIndex, const uint8_t* grays, uint32_t count);

// The sizing's rule as plain numbers, for a reader that shrinks a picture to
// fit: the pages SizePictureStore takes from freeBytes of free memory for a
// picture as large as the table, and whether a picture of width x height,
// the store sized for one row more than it has (SizeStoreForWholePicture),
// is then held whole: RowsHeld at least its height.
uint32_t PagesObtainable(uint32_t freeBytes);
bool HeldWhole(uint32_t width, uint32_t height, uint32_t pagesObtainable);
// SizePictureStore for PicHeight + 1 rows, PicHeight kept: the picture's
// last row is held too.
void SizeStoreForWholePicture();
