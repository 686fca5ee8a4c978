// The picture store a page at a time, for the tools that walk whole rows
// (histogram, reduce, mirror): runs of consecutive pixel indices within one
// 256-byte page, read and written as ReadGray and WriteGray treat single
// pixels, so that a row costs a few page look-ups instead of one a pixel.
#pragma once

#include <cstdint>

#include "loading/picture_store.h"

// The run of pixels from pixelIndex to the end of its page, at most count
// (1 and up) of them: its length, and its bytes, or null when the page is not
// held (its pixels read as 0 and take no writes).
uint8_t* HeldRun(const PictureStoreState& store, uint32_t pixelIndex, uint32_t count,
                 uint32_t& length);

// count pixels from pixelIndex on, as ReadGray and WriteGray would take them
// one by one; the 32-bit index goes on from 0 after its largest value.
void ReadGrayRun(const PictureStoreState& store, uint32_t pixelIndex, uint8_t* grays,
                 uint32_t count);
void WriteGrayRun(PictureStoreState& store, uint32_t pixelIndex, const uint8_t* grays,
                  uint32_t count);
