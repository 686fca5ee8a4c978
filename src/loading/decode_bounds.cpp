// The bounds on decoding the other formats: the limits as plain numbers of
// the file's size, and the byte source that counts what it hands out and
// looks at the keyboard between the rows, as the GIF decoder does at every
// row, while a library reads on without giving any.
#include "loading/decode_bounds.h"

#include <algorithm>
#include <cstring>

#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/loading_screen.h"
#include "loading/picture_formats.h"

DecodeBoundsState DecodeBounds;

uint64_t DecoderMemoryBudget(uint64_t fileBytes) {
  const uint64_t proportional = fileBytes > DecoderMemoryLimit / DecoderMemoryPerFileByte
                                    ? DecoderMemoryLimit
                                    : fileBytes * DecoderMemoryPerFileByte;
  return std::min(DecoderMemoryLimit, std::max(DecoderMemoryFloor, proportional));
}

uint64_t DecodeWorkLimit(uint64_t fileBytes) {
  // Note: 16 times a file's size could wrap; past 2^60 bytes the limit
  // stays at its largest.
  const uint64_t proportional =
      fileBytes > (UINT64_MAX / DecodeWorkPerFileByte) ? UINT64_MAX : fileBytes * DecodeWorkPerFileByte;
  return std::max(DecodeWorkFloor, proportional);
}

void ResetDecodeBounds() { DecodeBounds = DecodeBoundsState{}; }

void StartLookingAtKeys() {
  DecodeBounds.looking = true;
  DecodeBounds.bytesSinceLook = 0;
}

bool LookForEsc() {
  DecodeBoundsState& b = DecodeBounds;
  b.mostBetweenLooks = std::max(b.mostBetweenLooks, b.bytesSinceLook);
  b.bytesSinceLook = 0;
  b.keyLooks += 1;
  if (!EscPressedWhileLoading()) return false;
  GrayRows.Stopped = true;
  return true;
}

bool LoadStopped() { return DecodeBounds.looking && GrayRows.Stopped; }

uint32_t TakeSourceRun(const uint8_t*& at, uint32_t want) {
  DecodeBoundsState& b = DecodeBounds;
  if (LoadStopped()) return 0;
  // Note: the look comes before the bytes that would take the count past
  // KeyLookBytes, so no more than that is ever read between two looks; a
  // picture whose rows come more often than that is looked at by its rows
  // alone, as before.
  const uint32_t most = std::min(want, FileBufferSize);
  if (b.looking && b.bytesSinceLook + most > KeyLookBytes && LookForEsc()) return 0;
  const uint32_t n = TakeFileRun(at, most);
  b.bytesRead += n;
  if (b.looking) b.bytesSinceLook += n;
  return n;
}

uint32_t CopyFileBytes(uint8_t* to, uint32_t count) {
  uint32_t done = 0;
  while (done < count) {
    const uint8_t* at = nullptr;
    const uint32_t n = TakeSourceRun(at, count - done);
    if (n == 0) break;
    std::memcpy(to + done, at, n);
    done += n;
  }
  return done;
}

bool CountSkippedBytes(uint64_t count) {
  DecodeBoundsState& b = DecodeBounds;
  // The count stops one past the limit, so that no sum of counts can wrap.
  b.bytesSkipped += std::min(count, SkippedBytesLimit + 1 - b.bytesSkipped);
  return b.bytesSkipped <= SkippedBytesLimit;
}
