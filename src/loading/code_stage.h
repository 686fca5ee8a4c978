// The code stage: the data bytes of the image's sub-blocks, their length
// bytes taken out, gathered into one contiguous run for the LZW decoder's
// code reader, which takes its codes from it 64 bits at a time. Bytes come
// through the GIF reader's buffer by the plain code reader's rules, so the
// stage holds exactly the bytes its window would have held, in order.
#pragma once

#include <cstdint>

// Note: decoding ends before a code once more than three bytes have been
// handed out past the end of the file. The window looks at most three bytes
// ahead, so every code that starts inside the file is still decoded, and the
// next one could hold only the bytes past the end.
constexpr uint32_t PastEndLimit = 3;

constexpr uint32_t StageCapacity = 4096;

// Where the file reading stood after a staged byte, for a run of staged
// bytes read one after another: BlockLeft after byte `first`, one less for
// each byte after it, and the bytes handed out past the end of the file.
struct StageSegment {
  uint32_t first = 0;
  int16_t blockLeft = 0;
  uint32_t pastEnd = 0;
};

// The staged bytes and their runs; written before they are read, so no
// reset touches them.
struct StagedBytes {
  // Room for a 64-bit load at the last code's first byte.
  uint8_t bytes[StageCapacity + 16]{};
  StageSegment segments[StageCapacity + 2]{};
};

struct CodeStageState {
  uint32_t count = 0;             // bytes staged
  uint32_t segmentCount = 0;
  int16_t blockLeft = 0;          // BlockLeft after the last staged byte
  // The first staged byte whose reading took more than PastEndLimit bytes
  // past the end: codes from 8 bits before it on are not decoded.
  bool endSeen = false;
  uint32_t endIndex = 0;
  uint32_t dropped = 0;           // bytes dropped from the front since the start
  uint32_t startBit = 0;          // bit of byte 0 where decoding began, 0..7
  uint32_t startBitCount = 0;     // CodeReader.BitCount and ByteCount then
  uint32_t startByteCount = 0;
};

extern CodeStageState Stage;
extern StagedBytes Staged;

void ResetCodeStage();
// Stages the code reader's window and the bytes after it; returns the bytes.
const uint8_t* StartCodeStage();
// Codes starting below this bit of the stage are staged whole, and the
// reader's state after them is known; at or past it, RefillCodeStage.
uint32_t StageLimit();
// Drops the bytes before the one that holds bit p (which is then bit p & 7)
// and stages more; false, with nothing changed, when the file is used up at
// p, so decoding ends there.
bool RefillCodeStage(uint32_t p);
// Leaves CodeReader (and the reader's count of bytes past the end) as the
// plain code reader leaves them after the code that ended at bit p.
void FinishCodeStage(uint32_t p);
