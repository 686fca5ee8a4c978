// The LZW decoder of the GIF code stream and the pixel sink it feeds. Codes
// come out of the data sub-blocks through a three-byte window, are turned
// into palette indices (walking the prefix chains, or copying a string
// decoded before), looked up as grays in the ToneTable and stored row by row,
// interlaced or not, with the live preview on page 0, a progress mark and a
// look at the keyboard per row.
#include "loading/lzw_decoder.h"

#include <algorithm>
#include <cstring>

#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

CodeReaderState CodeReader;
LzwDecoderState Lzw;
PixelSinkState Sink;

namespace {

constexpr uint8_t MaxCodeWidth = 12;
// Note: a minimum code size above 11 would make the first width exceed 12
// bits and put the clear code outside the table, so such a stream is not
// decoded at all: decoding ends at once and nothing is stored.
constexpr uint8_t MaxMinCodeSize = 11;
// Note: past the end of the file every byte reads as 0, so a stream cut short
// would never bring its end code. Decoding ends before a code once more than
// three bytes have been handed out past the end: the window looks at most
// three bytes ahead, so every code that starts inside the file is still
// decoded, and the next one could hold only the zeros past the end.
constexpr uint32_t PastEndLimit = 3;
// Note: the walk of one chain is bounded at 4096 steps, the size of the
// PixelStack. No string of a table built in this picture is longer, but a
// code beyond NextCode can lead into slots left from an earlier picture,
// whose chains may loop; a walk cut there takes FirstPixel from the code it
// stopped at.
constexpr uint32_t WalkLimit = LzwTableSize;

constexpr uint8_t RowStep[4] = {8, 8, 4, 2};   // per interlace pass
constexpr uint8_t FirstRow[4] = {0, 4, 2, 1};  // per interlace pass

// Pixels in one row as the sink counts them: x is compared with PicWidth as
// 16-bit numbers, so a width of 0 runs 65536 pixels to the row's end.
uint32_t RowLength() {
  const uint16_t width = static_cast<uint16_t>(View.PicWidth);
  return width == 0 ? 65536u : width;
}

// The row's first PixelIndex. Note: y is taken as an unsigned 16-bit row
// number, so a row past 32767 of a tall narrow picture lands at its own place
// instead of at a negative index far outside the store.
uint32_t RowStart(int16_t y) {
  return static_cast<uint32_t>(static_cast<uint16_t>(y)) * static_cast<uint32_t>(View.PicWidth);
}

// Note: a row is stored only when all of it lies inside the pages held. The
// store's sizing already keeps rows below RowsHeld inside, so this never
// changes a picture; it only keeps the sink's direct page writes in bounds
// whatever the sizing gave.
bool RowInsideStore(int16_t y) {
  const uint64_t end = uint64_t{RowStart(y)} + RowLength();
  return end <= static_cast<uint64_t>(Store.LastPage + 1) * PageSize;
}

bool RowStored(int16_t y) {
  return static_cast<int32_t>(static_cast<uint16_t>(y)) < View.RowsHeld && !Sink.StopLoading &&
         RowInsideStore(y);
}

// The end of a row: progress mark, keyboard, and the next row in file order.
// Out of line: it runs once per row, the pixels around it run once per pixel.
[[gnu::noinline]] void FinishRow() {
  PixelSinkState& sink = Sink;
  sink.RowsDone += 1;
  MarkProgress(sink.RowsDone, View.PicHeight);
  if (KeyWaiting() && GetKey() == KeyEsc) {
    sink.StopLoading = true;
    sink.StoreOpen = false;
    Beep();
  }
  sink.x = 0;
  uint32_t row = static_cast<uint16_t>(sink.y);
  if (!Reader.Interlaced) {
    row += 1;
    // Note: rows are numbered in 16 bits; a stream that runs past row 65535
    // stops storing instead of starting again at row 0.
    if (row > 0xFFFF) sink.StopLoading = true;
    sink.y = static_cast<int16_t>(row);
    sink.StoreOpen = RowStored(sink.y);
    if (!sink.StoreOpen) sink.StopLoading = true;
  } else {
    row += RowStep[sink.Pass];
    // Note: the first row of the next pass is checked against PicHeight too,
    // and a pass that starts at or below the picture's end is skipped. Without
    // it a picture of 1 to 4 rows had rows stored where they do not belong
    // (3 rows landed at 0, 4 and 2, and row 1 was never written); pictures of
    // 5 rows or more are stored exactly as before.
    while (static_cast<int64_t>(row) >= View.PicHeight) {
      if (sink.Pass == 3) {
        sink.StopLoading = true;
        break;
      }
      sink.Pass += 1;
      row = FirstRow[sink.Pass];
    }
    sink.y = static_cast<int16_t>(row);
    sink.StoreOpen = RowStored(sink.y);
  }
  Store.PixelIndex = RowStart(sink.y);
}

// The palette indices of the picture as decoded, kept a while: the decoding
// loop appends each code's string, places whole rows from here, and copies
// a string it has decoded before from where it lies instead of walking its
// chain pixel by pixel. The first 256 bytes hold the indices 0..255, the
// strings of the single-pixel codes.
constexpr uint32_t LiteralArea = 256 + 16;
constexpr uint32_t HistorySize = 1u << 18;  // past this the history slides
constexpr uint32_t HistoryKeep = 1u << 17;  // bytes kept when it slides
constexpr uint32_t CopyChunk = 16;
constexpr uint32_t MaxStringLength = WalkLimit + 1;

struct DecodeHistory {
  // Room past HistorySize for one more string and a chunk's overrun.
  uint8_t bytes[HistorySize + 2 * LzwTableSize];
  // Where each code's string lies in bytes, and how long it is; valid only
  // while its generation equals current. A string is noted only when the
  // walk of its chain gives exactly those pixels, and current moves on at
  // every clear code and every picture, so a slot made again, a chain
  // through a slot left from before, or a code beyond the table always
  // takes the walk.
  struct Noted {
    uint32_t offset = 0;
    uint16_t length = 0;
    uint16_t generation = 0;
  };
  Noted noted[LzwTableSize];
  uint16_t current = 0;
};
DecodeHistory History;

// A new generation: every noted string is forgotten but the single pixels.
uint16_t NextGeneration(uint16_t colorMask, bool noteStrings) {
  DecodeHistory& h = History;
  if (++h.current == 0) {
    for (DecodeHistory::Noted& n : h.noted) n.generation = 0;
    h.current = 1;
  }
  if (noteStrings) {
    for (uint32_t c = 0; c <= colorMask; ++c) h.noted[c] = {c, 1, h.current};
  }
  return h.current;
}

// Moves the last HistoryKeep bytes (and at least the pixels not yet placed)
// to the front; strings that fall out are forgotten. Returns the distance.
[[gnu::noinline]] uint32_t SlideHistory(uint32_t outOffset, uint32_t placedOffset) {
  DecodeHistory& h = History;
  const uint32_t keepFrom = std::max(LiteralArea, std::min(placedOffset, outOffset - HistoryKeep));
  const uint32_t distance = keepFrom - LiteralArea;
  std::memmove(h.bytes + LiteralArea, h.bytes + keepFrom, outOffset - keepFrom);
  for (DecodeHistory::Noted& n : h.noted) {
    if (n.generation != h.current || n.offset < LiteralArea) continue;
    if (n.offset >= keepFrom) {
      n.offset -= distance;
    } else {
      n.generation = 0;
    }
  }
  return distance;
}

// Copies a string decoded before, in chunks that may run past its end. The
// source lies wholly before the target (a string's bytes all precede the
// code that uses it), so each chunk reads only finished pixels or bytes
// past the string that are written over later anyway.
[[gnu::always_inline]] inline void CopyString(uint8_t* to, const uint8_t* from, uint32_t length) {
  uint32_t done = 0;
  do {
    uint8_t chunk[CopyChunk];
    std::memcpy(chunk, from + done, CopyChunk);
    std::memcpy(to + done, chunk, CopyChunk);
    done += CopyChunk;
  } while (done < length);
}

// The walk as the decoder defines it: suffixes pushed while the walk code is
// above ColorMask, at most WalkLimit of them, the first pixel in front.
// Writes the string at to and returns its length.
[[gnu::noinline]] uint32_t WalkString(uint16_t walk, uint16_t colorMask, uint8_t* to) {
  const uint16_t* const prefix = Lzw.PrefixTable;
  const uint8_t* const suffix = Lzw.SuffixTable;
  uint8_t* const stackEnd = Lzw.PixelStack + LzwTableSize;
  uint8_t* top = stackEnd;
  for (uint32_t steps = 0; walk > colorMask && steps < WalkLimit; ++steps) {
    *--top = suffix[walk];
    walk = prefix[walk];
  }
  to[0] = static_cast<uint8_t>(walk & colorMask);
  const uint32_t pushed = static_cast<uint32_t>(stackEnd - top);
  std::memcpy(to + 1, top, pushed);
  return pushed + 1;
}

// Pixels still to place before the current row ends.
uint32_t RowNeed() { return RowLength() - static_cast<uint16_t>(Sink.x); }

// Grays worked out at a time by PlacePixels: a screen row's worth and more.
constexpr uint32_t GrayChunk = 1024;

// Places count pixels (at most up to the row's end) at the sink's column,
// as count calls of EmitPixel would, and ends the row when they reach it.
// The grays are looked up once, then copied straight into the pages and
// handed to the preview: an open row lies wholly inside the pages held
// (RowInsideStore), so the copy is what WriteGray would do, without a call
// per pixel.
void PlacePixels(const uint8_t* pixels, uint32_t count) {
  if (count == 0) return;
  PixelSinkState& sink = Sink;
  const uint16_t x0 = static_cast<uint16_t>(sink.x);
  if (sink.StoreOpen) {
    const uint8_t* const tone = Tone.ToneTable;
    const int16_t y = sink.y;
    // Screen x of the first pixel, not cut to 16 bits: points beyond the
    // screen's right edge are left out, as PutPixel leaves them out. (A
    // column past 32767 wraps to a negative x in EmitPixel's 16 bits and
    // falls off the left edge: off screen either way.)
    const int32_t screenX = LoadingScreen.PreviewLeft + int32_t{x0};
    uint32_t index = Store.PixelIndex;
    for (uint32_t done = 0; done < count;) {
      uint8_t grays[GrayChunk];
      const uint32_t n = std::min(count - done, GrayChunk);
      // Eight pixels to a word: one load and one store for eight lookups.
      // Each byte goes back to the place it came from, whatever the byte
      // order of the machine.
      uint32_t i = 0;
      for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, pixels + done + i, sizeof word);
        uint64_t eight = 0;
        for (uint32_t k = 0; k < 64; k += 8) eight |= uint64_t{tone[(word >> k) & 255]} << k;
        std::memcpy(grays + i, &eight, sizeof eight);
      }
      for (; i < n; ++i) grays[i] = tone[pixels[done + i]];
      for (uint32_t at = 0; at < n;) {
        const uint32_t offset = index & 255;
        const uint32_t m = std::min(n - at, static_cast<uint32_t>(PageSize) - offset);
        std::memcpy(Store.PageTable[index >> 8] + offset, grays + at, m);
        at += m;
        index += m;
      }
      const int32_t from = screenX + static_cast<int32_t>(done);
      if (y < ScreenHeight && from < ScreenWidth) PutLightPixels(y, from, grays, n);
      done += n;
    }
  }
  sink.x = static_cast<int16_t>(x0 + count);
  Store.PixelIndex += count;
  if (static_cast<uint16_t>(sink.x) == static_cast<uint16_t>(View.PicWidth)) FinishRow();
}

// Places every whole row of the pixels from `from` to `end`; returns where
// the pixels not yet placed begin.
[[gnu::noinline]] const uint8_t* PlaceRows(const uint8_t* from, const uint8_t* end) {
  for (uint32_t need = RowNeed(); static_cast<uint32_t>(end - from) >= need; need = RowNeed()) {
    PlacePixels(from, need);
    from += need;
  }
  return from;
}

// The code reader as the decoding loop holds it.
struct CodeCursor {
  uint32_t window = 0;
  uint32_t bitCount = 0;
  uint32_t byteCount = 0;
  int16_t blockLeft = 0;
  uint8_t width = 0;
  uint16_t mask = 0;
};

CodeCursor LoadCodeReader() {
  CodeCursor r;
  r.window = CodeReader.CodeWindow;
  r.bitCount = CodeReader.BitCount;
  r.byteCount = CodeReader.ByteCount;
  r.blockLeft = CodeReader.BlockLeft;
  r.width = Lzw.CodeWidth;
  r.mask = Lzw.CodeMask;
  return r;
}

void SaveCodeReader(const CodeCursor& r) {
  CodeReader.CodeWindow = r.window;
  CodeReader.BitCount = r.bitCount;
  CodeReader.ByteCount = r.byteCount;
  CodeReader.BlockLeft = r.blockLeft;
}

[[gnu::always_inline]] inline uint16_t TakeCode(CodeCursor& r) {
  const uint16_t code = static_cast<uint16_t>((r.window >> (r.bitCount & 7)) & r.mask);
  r.bitCount += r.width;
  // The bytes the window moves on by: 0, 1 or 2, as a code is at most 12
  // bits and the window's first byte still holds an unread bit.
  const uint32_t due = (r.bitCount - (r.byteCount << 3)) >> 3;
  // While they lie inside the current sub-block and inside the file's part
  // of the buffer, they are taken from the buffer directly, with no branch
  // per byte: exactly what ReadFileByte would hand out (no refill, nothing
  // past the end). Anywhere else the loop below takes them one at a time.
  GifReaderState& reader = Reader;
  if (r.blockLeft >= static_cast<int32_t>(due) && reader.FileBuffer != nullptr &&
      uint32_t{reader.BufferPos} + 2 < reader.BytesInBuffer) {
    const uint8_t* const next = reader.FileBuffer + reader.BufferPos + 1;
    const uint64_t ahead = uint64_t{next[0]} | (uint64_t{next[1]} << 8);
    r.window = (r.window >> (8 * due)) |
               static_cast<uint32_t>(((ahead << 24) >> (8 * due)) & 0xFFFFFF);
    reader.BufferPos = static_cast<uint16_t>(reader.BufferPos + due);
    r.blockLeft = static_cast<int16_t>(r.blockLeft - static_cast<int16_t>(due));
    r.byteCount += due;
    return code;
  }
  // Note: "BitCount shr 3 > ByteCount" is tested as a difference of the two
  // counts, the same for any stream below 512 MB, so a count that wraps
  // around 32 bits cannot stall the window.
  while (r.bitCount - (r.byteCount << 3) >= 8) {
    if (r.blockLeft == 0) {
      // A length byte; the byte shifted in next already counts, and a length
      // of 0 met here stands for a block of 256 bytes.
      r.blockLeft = static_cast<int16_t>((ReadFileByte() - 1) & 255);
    } else {
      r.blockLeft = static_cast<int16_t>(r.blockLeft - 1);
    }
    r.window = (r.window >> 8) | (uint32_t{ReadFileByte()} << 16);
    r.byteCount += 1;
  }
  return code;
}

bool FileUsedUp() { return Reader.BytesPastEnd > PastEndLimit; }

// Note: once storing has stopped and every row of the picture has been
// decoded, nothing more the stream holds can be stored or shown, so decoding
// ends there. Without it a stream that never sends its end code (a 1-pixel
// wide picture with codes that each make a row of their own, say) kept the
// loader busy for seconds per 64 KB, one progress mark and keyboard poll per
// row, and ESC could not stop it. A well-formed file ends at that point anyway.
bool NothingMoreToShow() { return Sink.StopLoading && Sink.RowsDone >= View.PicHeight; }

}  // namespace

void ResetLzwDecoder() {
  for (DecodeHistory::Noted& n : History.noted) n = {};
  History.current = 0;
  CodeReader = CodeReaderState{};
  Lzw = LzwDecoderState{};
  Sink = PixelSinkState{};
}

void ResetPixelSink() {
  Sink.x = 0;
  Sink.y = 0;
  Store.PixelIndex = 0;
  Sink.Pass = 0;
  Sink.RowsDone = 0;
  Sink.StopLoading = false;
}

void StartDecoder() {
  // A size above 11 is never decoded (MaxMinCodeSize); 12 keeps the fields
  // defined for it.
  const uint8_t size = std::min<uint8_t>(Reader.MinCodeSize, MaxCodeWidth);
  LzwDecoderState& lzw = Lzw;
  lzw.ClearCode = static_cast<uint16_t>(1u << size);
  lzw.EndCode = static_cast<uint16_t>(lzw.ClearCode + 1);
  lzw.FirstFreeCode = static_cast<uint16_t>(lzw.ClearCode + 2);
  lzw.StartWidth = static_cast<uint8_t>(size + 1);
  lzw.NextCode = lzw.FirstFreeCode;
  lzw.CodeWidth = lzw.StartWidth;
  lzw.WidthLimit = static_cast<uint16_t>(1u << lzw.CodeWidth);
  lzw.CodeMask = static_cast<uint16_t>(lzw.WidthLimit - 1);
  lzw.StackTop = 0;
}

void StartCodeReader() {
  CodeReaderState& reader = CodeReader;
  reader.BitCount = 0;
  reader.ByteCount = 0;
  // Note: a first sub-block shorter than three bytes starts BlockLeft below
  // zero, and no later length byte is recognised; every byte still comes
  // through ReadFileByte, so nothing is read outside a buffer.
  reader.BlockLeft = static_cast<int16_t>(ReadFileByte() - 3);
  const uint32_t b0 = ReadFileByte();
  const uint32_t b1 = ReadFileByte();
  const uint32_t b2 = ReadFileByte();
  reader.CodeWindow = b0 | (b1 << 8) | (b2 << 16);
}

uint16_t ReadCode() {
  CodeCursor r = LoadCodeReader();
  const uint16_t code = TakeCode(r);
  SaveCodeReader(r);
  return code;
}

void EmitPixel(uint8_t gray) {
  if (Sink.StoreOpen) {
    WriteGray(Store.PixelIndex, gray);
    if (gray & 0x80) PutPixel(LoadingScreen.PreviewLeft + Sink.x, Sink.y, 1);
  }
  Sink.x = static_cast<int16_t>(Sink.x + 1);
  Store.PixelIndex += 1;
  if (static_cast<uint16_t>(Sink.x) == static_cast<uint16_t>(View.PicWidth)) FinishRow();
}

void DecodeImageData() {
  if (Reader.MinCodeSize > MaxMinCodeSize) return;
  // Note: a picture of height 0 has no row to store: storing stops before
  // the first pixel, and decoding ends as it does after ESC.
  if (View.PicHeight <= 0) {
    Sink.StopLoading = true;
    Sink.StoreOpen = false;
  }
  if (Sink.StoreOpen && !RowInsideStore(Sink.y)) Sink.StoreOpen = false;

  LzwDecoderState& lzw = Lzw;
  DecodeHistory& history = History;
  const uint16_t colorMask = Reader.ColorMask;
  const uint16_t clearCode = lzw.ClearCode;
  const uint16_t endCode = lzw.EndCode;
  // Strings are noted only where single pixels and table entries cannot
  // share a code.
  const bool noteStrings = colorMask < clearCode;
  uint16_t nextCode = lzw.NextCode;
  uint16_t widthLimit = lzw.WidthLimit;
  uint16_t prevCode = lzw.PrevCode;
  uint8_t firstPixel = lzw.FirstPixel;
  uint16_t* const prefix = lzw.PrefixTable;
  uint8_t* const suffix = lzw.SuffixTable;
  CodeCursor r = LoadCodeReader();

  uint8_t* const bytes = history.bytes;
  for (uint32_t i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  uint8_t* out = bytes + LiteralArea;  // where the next string goes
  const uint8_t* placed = out;         // the first pixel not yet placed
  uint32_t rowNeed = RowNeed();
  uint16_t generation = NextGeneration(colorMask, noteStrings);
  // The string decoded last: where it lies, its length, and whether it is
  // what a walk of PrevCode gives (a stream that does not begin with a clear
  // code starts from the previous picture's PrevCode: a walk).
  uint32_t prevOffset = 0, prevLength = 1;
  bool prevNoted = false;

  for (;;) {
    if (FileUsedUp() || NothingMoreToShow()) break;
    if (out > bytes + HistorySize) {
      const uint32_t distance =
          SlideHistory(static_cast<uint32_t>(out - bytes), static_cast<uint32_t>(placed - bytes));
      out -= distance;
      placed -= distance;
      prevOffset -= distance;
    }
    uint16_t code = TakeCode(r);
    if (code == endCode) break;
    uint8_t* const start = out;

    if (code == clearCode) {
      r.width = lzw.StartWidth;
      widthLimit = static_cast<uint16_t>(1u << r.width);
      r.mask = static_cast<uint16_t>(widthLimit - 1);
      nextCode = lzw.FirstFreeCode;
      generation = NextGeneration(colorMask, noteStrings);
      if (FileUsedUp()) break;
      code = TakeCode(r);
      prevCode = code;
      firstPixel = static_cast<uint8_t>(code & colorMask);
      *out++ = firstPixel;
      prevOffset = static_cast<uint32_t>(start - bytes);
      prevLength = 1;
      prevNoted = noteStrings && code <= colorMask;
      if (static_cast<uint32_t>(out - placed) >= rowNeed) {
        placed = PlaceRows(placed, out);
        rowNeed = RowNeed();
      }
      if (Sink.StopLoading || code == endCode) break;
      continue;
    }

    // Codes are at most 12 bits, so every table index below is < 4096.
    uint32_t length;
    bool noted;
    if (code < nextCode) {
      // The code's own string.
      const DecodeHistory::Noted entry = history.noted[code];
      if (entry.generation == generation) {
        const uint8_t* const from = bytes + entry.offset;
        length = entry.length;
        firstPixel = *from;
        CopyString(out, from, length);
        noted = true;
      } else {
        length = WalkString(code, colorMask, out);
        firstPixel = *out;
        noted = false;
      }
    } else {
      // PrevCode's string and its first pixel once more. The string decoded
      // last lies right before, so it is copied from there when it is what
      // the walk gives. The entry made below is this very string only when
      // the code is NextCode itself.
      if (prevNoted) {
        firstPixel = *(out - prevLength);
        CopyString(out, out - prevLength, prevLength);
        length = prevLength;
      } else {
        length = WalkString(prevCode, colorMask, out);
        firstPixel = *out;
      }
      out[length++] = firstPixel;
      noted = prevNoted && code == nextCode;
    }
    out += length;
    if (static_cast<uint32_t>(out - placed) >= rowNeed) {
      placed = PlaceRows(placed, out);
      rowNeed = RowNeed();
    }

    if (nextCode < LzwTableSize) {
      prefix[nextCode] = prevCode;
      suffix[nextCode] = firstPixel;
      // PrevCode's string and this string's first pixel lie side by side.
      const bool fits = prevNoted && prevLength < MaxStringLength;
      history.noted[nextCode] = {prevOffset, static_cast<uint16_t>(prevLength + 1),
                                 static_cast<uint16_t>(fits ? generation : 0)};
      ++nextCode;
    }
    prevCode = code;
    prevOffset = static_cast<uint32_t>(start - bytes);
    prevLength = length;
    prevNoted = noted;
    if (nextCode >= widthLimit && r.width < MaxCodeWidth) {
      r.width += 1;
      widthLimit = static_cast<uint16_t>(widthLimit << 1);
      r.mask = static_cast<uint16_t>(widthLimit - 1);
    }
  }

  // The pixels of a row that decoding did not finish.
  PlacePixels(placed, static_cast<uint32_t>(out - placed));
  SaveCodeReader(r);
  lzw.CodeWidth = r.width;
  lzw.CodeMask = r.mask;
  lzw.WidthLimit = widthLimit;
  lzw.NextCode = nextCode;
  lzw.PrevCode = prevCode;
  lzw.FirstPixel = firstPixel;
  lzw.StackTop = 0;
}
