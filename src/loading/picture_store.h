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
