// What the readers of the other formats may spend on a file, in proportion
// to what the file holds: the byte source that hands the libraries the
// file's bytes (seeking over what they skip, looking at the keyboard while
// they read), and the limits on a decoder's memory, its work and the bytes
// it skips. The counts are kept for every load, so tests can read them.
#pragma once

#include <cstdint>

// Once the loading screen is up, the keyboard is looked at before more than
// this many bytes are read since the last look (a row stored is a look too).
constexpr uint32_t KeyLookBytes = uint32_t{64} << 10;
// The bytes a file may hold besides its picture data (a PNG's chunks other
// than IDAT, a JPEG's skipped markers and whatever comes before its first
// scan); more make the file broken.
constexpr uint64_t SkippedBytesLimit = uint64_t{256} << 20;

// What a decoding library may take from the heap besides the store: the
// larger of 64 MB and 64 bytes for each byte of the file, never more than
// DecoderMemoryLimit. Pure.
constexpr uint64_t DecoderMemoryFloor = uint64_t{64} << 20;
constexpr uint64_t DecoderMemoryPerFileByte = 64;
uint64_t DecoderMemoryBudget(uint64_t fileBytes);

// The blocks a progressive JPEG may have decoded in all (each scan's blocks
// as it is read, every block again for each pass shown): the larger of 2^25
// and 16 for each byte of the file. Pure.
// Note: the memory budget keeps a progressive picture's blocks at no more
// than the larger of 2^19 and half the file's bytes, and a scan and its pass
// cost two blocks each, so every picture it lets in may have 16 scans
// decoded whole (the usual progression has 10), and a file of a few
// megabytes that asks for more is stopped in a second or two.
constexpr uint64_t DecodeWorkFloor = uint64_t{1} << 25;
constexpr uint64_t DecodeWorkPerFileByte = 16;
uint64_t DecodeWorkLimit(uint64_t fileBytes);

struct DecodeBoundsState {
  bool looking = false;           // the loading screen is up: ESC is looked for
  uint32_t bytesSinceLook = 0;    // read since the last look at the keyboard
  uint32_t mostBetweenLooks = 0;  // the most read between two looks in this load
  uint32_t keyLooks = 0;          // looks at the keyboard in this load
  uint64_t bytesRead = 0;         // handed out by the source in this load
  uint64_t bytesSkipped = 0;      // besides the picture data (SkippedBytesLimit)
  uint32_t scans = 0;             // a JPEG's scans read
  uint64_t blocks = 0;            // ... and its blocks decoded (DecodeWorkLimit)
  uint64_t bytesAsked = 0;        // taken from the heap by the decoder in this load (a refused ask not counted)
};

extern DecodeBoundsState DecodeBounds;

// Every count back to 0, the keyboard not looked at: the start of a load.
void ResetDecodeBounds();
// The loading screen is up: from now on the source looks at the keyboard.
void StartLookingAtKeys();
// One look at the keyboard while loading: true for ESC (the bell sounds),
// and then nothing more is stored (GrayRows.Stopped).
bool LookForEsc();
// ESC has stopped this load: the source hands out nothing more.
bool LoadStopped();

// The readers' byte source over the GIF reader's buffer: the bytes from the
// next one on, at most want and never past the buffer's end; 0 at the end
// of the file and once ESC has stopped the load.
uint32_t TakeSourceRun(const uint8_t*& at, uint32_t want);
// Copies up to count bytes from the next one on; the number copied (fewer
// only at the end of the file or after ESC).
uint32_t CopyFileBytes(uint8_t* to, uint32_t count);
// Counts bytes besides the picture data; false once they pass
// SkippedBytesLimit, which makes the file broken.
bool CountSkippedBytes(uint64_t count);
