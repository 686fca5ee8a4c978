// The code stage: gathers the data bytes of the image's sub-blocks into one
// contiguous run, between the GIF reader's 32 KB buffer and the LZW
// decoder's code reader. Inside a sub-block and inside the file's part of
// the buffer the bytes go over as one copy; a length byte, a buffer refill
// and the end of the file go byte by byte through ReadFileByte, exactly as
// the plain code reader's window takes them.
#include "loading/code_stage.h"

#include <algorithm>
#include <cstring>

#include "loading/gif_reader.h"
#include "loading/lzw_decoder.h"

CodeStageState Stage;
StagedBytes Staged;

namespace {

// A new run of bytes, unless it goes on from the last one.
void AddSegment(uint32_t first, int16_t blockLeft, uint32_t pastEnd) {
  CodeStageState& s = Stage;
  if (s.segmentCount > 0) {
    const StageSegment& last = Staged.segments[s.segmentCount - 1];
    const int16_t expected = static_cast<int16_t>(last.blockLeft - static_cast<int32_t>(first - last.first));
    if (last.pastEnd == pastEnd && expected == blockLeft) return;
  }
  Staged.segments[s.segmentCount++] = {first, blockLeft, pastEnd};
}

// The run that holds byte index (the last one starting at or before it).
const StageSegment& SegmentOf(uint32_t index) {
  const CodeStageState& s = Stage;
  uint32_t k = s.segmentCount - 1;
  while (k > 0 && Staged.segments[k].first > index) --k;
  return Staged.segments[k];
}

// The first bit at which the file is used up: a code there is not decoded.
uint32_t EndBit() {
  const CodeStageState& s = Stage;
  return s.endIndex >= 2 ? 8 * (s.endIndex - 2) : 0;
}

// Stages bytes until the stage is full, or until the bytes after the end of
// the file that the last decoded code's window can still reach are in.
void PullBytes() {
  CodeStageState& s = Stage;
  GifReaderState& reader = Reader;
  while (s.count < StageCapacity && !(s.endSeen && s.count >= s.endIndex + 2)) {
    const uint32_t next = uint32_t{reader.BufferPos} + 1;
    const uint32_t inFile = reader.FileBuffer == nullptr ? 0 : std::min(reader.BytesInBuffer, FileBufferSize);
    // Data bytes before the next length byte: a BlockLeft below zero counts
    // down through -32768 and wraps, as the window's 16-bit count does.
    const uint32_t untilLength = static_cast<uint16_t>(s.blockLeft);
    if (untilLength > 0 && next < inFile) {
      const uint32_t n = std::min({untilLength, inFile - next, StageCapacity - s.count});
      std::memcpy(Staged.bytes + s.count, reader.FileBuffer + next, n);
      AddSegment(s.count, static_cast<int16_t>(s.blockLeft - 1), reader.BytesPastEnd);
      reader.BufferPos = static_cast<uint16_t>(reader.BufferPos + n);
      s.blockLeft = static_cast<int16_t>(s.blockLeft - static_cast<int32_t>(n));
      s.count += n;
      continue;
    }
    if (untilLength == 0 && next < inFile) {
      // A length byte inside the file's part of the buffer, read where it
      // lies: its block's bytes (256 for a 0) then go over as one copy, with
      // the counts the plain reader has after each.
      s.blockLeft = static_cast<int16_t>(((reader.FileBuffer[next] - 1) & 255) + 1);
      reader.BufferPos = static_cast<uint16_t>(next);
      continue;
    }
    // One byte the plain way: a length byte first where the block is done.
    if (s.blockLeft == 0) {
      s.blockLeft = static_cast<int16_t>((ReadFileByte() - 1) & 255);
    } else {
      s.blockLeft = static_cast<int16_t>(s.blockLeft - 1);
    }
    const uint8_t byte = ReadFileByte();
    AddSegment(s.count, s.blockLeft, reader.BytesPastEnd);
    if (!s.endSeen && reader.BytesPastEnd > PastEndLimit) {
      s.endSeen = true;
      s.endIndex = s.count;
    }
    Staged.bytes[s.count++] = byte;
  }
}

// Drops the bytes before keepFrom.
void DropBytes(uint32_t keepFrom) {
  CodeStageState& s = Stage;
  std::memmove(Staged.bytes, Staged.bytes + keepFrom, s.count - keepFrom);
  s.count -= keepFrom;
  s.dropped += keepFrom;
  if (s.endSeen) s.endIndex -= keepFrom;
  uint32_t k = 0;
  while (k + 1 < s.segmentCount && Staged.segments[k + 1].first <= keepFrom) ++k;
  StageSegment& kept = Staged.segments[k];
  if (kept.first < keepFrom) {
    kept.blockLeft = static_cast<int16_t>(kept.blockLeft - static_cast<int32_t>(keepFrom - kept.first));
    kept.first = keepFrom;
  }
  for (uint32_t i = k; i < s.segmentCount; ++i) {
    Staged.segments[i - k] = Staged.segments[i];
    Staged.segments[i - k].first -= keepFrom;
  }
  s.segmentCount -= k;
}

}  // namespace

void ResetCodeStage() { Stage = CodeStageState{}; }

const uint8_t* StartCodeStage() {
  CodeStageState& s = Stage;
  const CodeReaderState& r = CodeReader;
  Staged.bytes[0] = static_cast<uint8_t>(r.CodeWindow);
  Staged.bytes[1] = static_cast<uint8_t>(r.CodeWindow >> 8);
  Staged.bytes[2] = static_cast<uint8_t>(r.CodeWindow >> 16);
  s.count = 3;
  s.segmentCount = 0;
  // Byte 2 is the last one the window has taken; what came before it no
  // longer matters.
  AddSegment(2, r.BlockLeft, Reader.BytesPastEnd);
  s.blockLeft = r.BlockLeft;
  s.endSeen = Reader.BytesPastEnd > PastEndLimit;
  s.endIndex = 2;
  s.dropped = 0;
  s.startBitCount = r.BitCount;
  s.startByteCount = r.ByteCount;
  // Note: decoding starts where StartCodeReader or a code read left the
  // window, with fewer than 8 of its bits used.
  s.startBit = r.BitCount - (r.ByteCount << 3);
  PullBytes();
  return Staged.bytes;
}

uint32_t StageLimit() {
  const CodeStageState& s = Stage;
  // A code below it, and the two bytes the window takes after it, are staged.
  const uint32_t staged = s.count >= 4 ? 8 * (s.count - 4) : 0;
  return s.endSeen ? std::min(staged, EndBit()) : staged;
}

bool RefillCodeStage(uint32_t p) {
  CodeStageState& s = Stage;
  if (s.endSeen && p >= EndBit()) return false;
  DropBytes(p >> 3);
  PullBytes();
  return true;
}

void FinishCodeStage(uint32_t p) {
  const CodeStageState& s = Stage;
  CodeReaderState& r = CodeReader;
  const uint32_t first = p >> 3;
  // The window's last byte, as the plain reader has it after this code.
  const uint32_t last = first + 2;
  const StageSegment& segment = SegmentOf(last);
  r.BlockLeft = static_cast<int16_t>(segment.blockLeft - static_cast<int32_t>(last - segment.first));
  Reader.BytesPastEnd = segment.pastEnd;
  const uint8_t* const window = Staged.bytes + first;
  r.CodeWindow = uint32_t{window[0]} | (uint32_t{window[1]} << 8) | (uint32_t{window[2]} << 16);
  r.ByteCount = s.startByteCount + s.dropped + first;
  r.BitCount = s.startBitCount + 8 * s.dropped + p - s.startBit;
}
