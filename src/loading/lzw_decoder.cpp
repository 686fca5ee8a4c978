// The LZW decoder of the GIF code stream and the pixel sink it feeds. Codes
// come out of the data sub-blocks through a three-byte window, are turned
// into palette indices by walking the prefix chains, looked up as grays in
// the ToneTable and stored row by row, interlaced or not, with the live
// preview on page 0, a progress mark and a look at the keyboard per row.
#include "loading/lzw_decoder.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

CodeReaderState CodeReader;
LzwDecoderState Lzw;
PixelSinkState Sink;

namespace {

constexpr uint8_t EscKey = 27;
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
  if (KeyWaiting() && GetKey() == EscKey) {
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

// Palette indices decoded but not yet placed: the rest of the current row
// and at most one string (4097 pixels) beyond it. The decoding loop adds a
// string at a time and places whole rows, so the per-pixel work is a tight
// loop over a row and the row end runs between rows as it does pixel by
// pixel: every pixel of a row is placed before its row end reads the keys.
constexpr uint32_t PendingSize = 65536 + 2 * LzwTableSize;
uint8_t PendingPixels[PendingSize];

// The length of each table entry's string as it was made: the length of
// PrevCode's string then, plus one. A walk checks it, so a length that no
// longer fits the chain (a slot made again, or left from an earlier
// picture) only sends that walk the slow way. Kept with the tables.
uint16_t StringLength[LzwTableSize];
uint32_t PrevStringLength = 1;  // pixels of the string decoded last

// Pixels still to place before the current row ends.
uint32_t RowNeed() { return RowLength() - static_cast<uint16_t>(Sink.x); }

// Places count pixels (at most up to the row's end) at the sink's column,
// as count calls of EmitPixel would, and ends the row when they reach it.
// The store is written straight into its pages: an open row lies wholly
// inside the pages held (RowInsideStore), so this is what WriteGray would
// do, without a call per pixel.
void PlacePixels(const uint8_t* pixels, uint32_t count) {
  if (count == 0) return;
  PixelSinkState& sink = Sink;
  const uint8_t* const tone = Tone.ToneTable;
  const uint16_t x0 = static_cast<uint16_t>(sink.x);
  if (sink.StoreOpen) {
    uint32_t index = Store.PixelIndex;
    const uint8_t* from = pixels;
    for (uint32_t left = count; left > 0;) {
      const uint32_t offset = index & 255;
      const uint32_t n = std::min(left, static_cast<uint32_t>(PageSize) - offset);
      uint8_t* const to = Store.PageTable[index >> 8] + offset;
      for (uint32_t i = 0; i < n; ++i) to[i] = tone[from[i]];
      from += n;
      index += n;
      left -= n;
    }
    // The live preview, a dot for every light pixel. Points beyond the
    // screen's right or bottom edge are left out: the surface drops them.
    // The light columns are listed first without a branch per pixel, as
    // light and dark pixels of a picture alternate at random.
    const int16_t y = sink.y;
    const int32_t left = LoadingScreen.PreviewLeft;
    if (y < ScreenHeight) {
      uint32_t shown = count;
      if (uint32_t{x0} + count <= 32768) {
        const int32_t room = ScreenWidth - left - x0;
        shown = room <= 0 ? 0 : std::min(count, static_cast<uint32_t>(room));
      }
      for (uint32_t done = 0; done < shown;) {
        uint16_t light[ScreenWidth];
        const uint32_t n = std::min<uint32_t>(shown - done, ScreenWidth);
        uint32_t lit = 0;
        for (uint32_t i = 0; i < n; ++i) {
          light[lit] = static_cast<uint16_t>(i);
          lit += tone[pixels[done + i]] >> 7;
        }
        for (uint32_t j = 0; j < lit; ++j) PutPixel(left + static_cast<int16_t>(x0 + done + light[j]), y, 1);
        done += n;
      }
    }
  }
  sink.x = static_cast<int16_t>(x0 + count);
  Store.PixelIndex += count;
  if (static_cast<uint16_t>(sink.x) == static_cast<uint16_t>(View.PicWidth)) FinishRow();
}

// Places every whole row of the pending pixels, moves the rest to the front
// and returns how many are left.
[[gnu::noinline]] uint32_t PlaceRows(uint32_t pendingCount) {
  const uint8_t* from = PendingPixels;
  for (uint32_t need = RowNeed(); pendingCount >= need; need = RowNeed()) {
    PlacePixels(from, need);
    from += need;
    pendingCount -= need;
  }
  std::memmove(PendingPixels, from, pendingCount);
  return pendingCount;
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

}  // namespace

void ResetLzwDecoder() {
  std::fill(std::begin(StringLength), std::end(StringLength), uint16_t{0});
  PrevStringLength = 1;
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
  const uint16_t colorMask = Reader.ColorMask;
  const uint16_t clearCode = lzw.ClearCode;
  const uint16_t endCode = lzw.EndCode;
  uint16_t nextCode = lzw.NextCode;
  uint16_t widthLimit = lzw.WidthLimit;
  uint16_t prevCode = lzw.PrevCode;
  uint8_t firstPixel = lzw.FirstPixel;
  uint16_t* const prefix = lzw.PrefixTable;
  uint8_t* const suffix = lzw.SuffixTable;
  // The walk fills the stack from its end, so the string lies in order.
  uint8_t* const stackEnd = lzw.PixelStack + LzwTableSize;
  CodeCursor r = LoadCodeReader();
  uint8_t* const pending = PendingPixels;
  uint8_t* out = pending;
  uint32_t rowNeed = RowNeed();
  uint32_t prevLength = PrevStringLength;

  for (;;) {
    if (FileUsedUp()) break;
    uint16_t code = TakeCode(r);
    if (code == endCode) break;

    if (code == clearCode) {
      r.width = lzw.StartWidth;
      widthLimit = static_cast<uint16_t>(1u << r.width);
      r.mask = static_cast<uint16_t>(widthLimit - 1);
      nextCode = lzw.FirstFreeCode;
      if (FileUsedUp()) break;
      code = TakeCode(r);
      prevCode = code;
      firstPixel = static_cast<uint8_t>(code & colorMask);
      prevLength = 1;
      *out++ = firstPixel;
      if (static_cast<uint32_t>(out - pending) >= rowNeed) {
        out = pending + PlaceRows(static_cast<uint32_t>(out - pending));
        rowNeed = RowNeed();
      }
      if (Sink.StopLoading || code == endCode) break;
      continue;
    }

    // Codes are at most 12 bits, so every table index below is < 4096.
    const bool beyondTable = code >= nextCode;
    const uint16_t start = beyondTable ? prevCode : code;
    uint32_t length = 1;
    if (start <= colorMask) {
      firstPixel = static_cast<uint8_t>(start);
      *out = firstPixel;
    } else {
      // The string is written from its end straight into place, when its
      // chain is as long as the length noted for it; otherwise (slots left
      // from an earlier picture, chains through codes beyond the table) the
      // walk goes through the stack.
      length = StringLength[start];
      uint16_t walk = start;
      uint8_t* at = out + length;
      if (length >= 2 && length <= WalkLimit + 1) {
        do {
          *--at = suffix[walk];
          walk = prefix[walk];
        } while (at != out + 1 && walk > colorMask);
      }
      if (at == out + 1 && walk <= colorMask) {
        firstPixel = static_cast<uint8_t>(walk);
        *out = firstPixel;
      } else {
        walk = start;
        uint8_t* top = stackEnd;
        for (uint32_t steps = 0; walk > colorMask && steps < WalkLimit; ++steps) {
          *--top = suffix[walk];
          walk = prefix[walk];
        }
        firstPixel = static_cast<uint8_t>(walk & colorMask);
        length = static_cast<uint32_t>(stackEnd - top) + 1;
        *out = firstPixel;
        std::memcpy(out + 1, top, length - 1);
      }
    }
    if (beyondTable) out[length++] = firstPixel;
    out += length;
    if (static_cast<uint32_t>(out - pending) >= rowNeed) {
      out = pending + PlaceRows(static_cast<uint32_t>(out - pending));
      rowNeed = RowNeed();
    }

    if (nextCode < LzwTableSize) {
      prefix[nextCode] = prevCode;
      suffix[nextCode] = firstPixel;
      StringLength[nextCode] = static_cast<uint16_t>(std::min<uint32_t>(prevLength + 1, 0xFFFF));
      ++nextCode;
    }
    prevCode = code;
    prevLength = length;
    if (nextCode >= widthLimit && r.width < MaxCodeWidth) {
      r.width += 1;
      widthLimit = static_cast<uint16_t>(widthLimit << 1);
      r.mask = static_cast<uint16_t>(widthLimit - 1);
    }
  }

  // The pixels of a row that decoding did not finish.
  PlacePixels(pending, static_cast<uint32_t>(out - pending));
  SaveCodeReader(r);
  lzw.CodeWidth = r.width;
  lzw.CodeMask = r.mask;
  lzw.WidthLimit = widthLimit;
  lzw.NextCode = nextCode;
  lzw.PrevCode = prevCode;
  lzw.FirstPixel = firstPixel;
  PrevStringLength = prevLength;
  lzw.StackTop = 0;
}
