// The LZW decoder of the GIF code stream and the pixel sink it feeds. The
// data sub-blocks are gathered into a contiguous stage (code_stage.*), codes
// are taken from it 64 bits at a time, and each code's string comes out of a
// table of packed entries as gray bytes at once, ready for the store; the
// sink copies whole rows into the pages, lights the live preview on page 0,
// marks progress and looks at the keyboard once per row. Anything the table
// cannot answer takes the walk of the prefix chains, as the plain decoder
// does (ReadCode, the walk and EmitPixel are that plain form).
#include "loading/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "loading/code_stage.h"
#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"
#include "platform/reset_in_place.h"

CodeReaderState CodeReader;
LzwDecoderState Lzw;
PixelSinkState Sink;

namespace {

constexpr uint8_t MaxCodeWidth = 12;
// Note: a minimum code size above 11 would make the first width exceed 12
// bits and put the clear code outside the table, so such a stream is not
// decoded at all: decoding ends at once and nothing is stored.
constexpr uint8_t MaxMinCodeSize = 11;
// Note: the walk of one chain is bounded at 4096 steps, the size of the
// PixelStack. No string of a table built in this picture is longer, but a
// code beyond NextCode can lead into slots left from an earlier picture,
// whose chains may loop; a walk cut there takes FirstPixel from the code it
// stopped at.
constexpr uint32_t WalkLimit = LzwTableSize;
constexpr uint32_t MaxStringLength = WalkLimit + 1;

constexpr uint8_t RowStep[4] = {8, 8, 4, 2};   // per interlace pass
constexpr uint8_t FirstRow[4] = {0, 4, 2, 1};  // per interlace pass

// ---- The pixel sink ----------------------------------------------------------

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
  if (EscPressedWhileLoading()) {
    sink.StopLoading = true;
    sink.StoreOpen = false;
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

// Pixels still to place before the current row ends.
uint32_t RowNeed() { return RowLength() - static_cast<uint16_t>(Sink.x); }

// Places count grays (at most up to the row's end) at the sink's column, as
// count calls of EmitPixel would, and ends the row when they reach it. An
// open row lies wholly inside the pages held (RowInsideStore), so the grays
// are copied straight into the pages, and the preview gets them in one call.
void PlaceGrays(const uint8_t* grays, uint32_t count) {
  if (count == 0) return;
  PixelSinkState& sink = Sink;
  const uint16_t x0 = static_cast<uint16_t>(sink.x);
  if (sink.StoreOpen) {
    WriteGrayRun(Store.PixelIndex, grays, count);
    // Screen x of the first pixel, not cut to 16 bits: points beyond the
    // screen's right edge are left out, as PutPixel leaves them out. (A
    // column past 32767 wraps to a negative x in EmitPixel's 16 bits and
    // falls off the left edge: off screen either way.)
    const int32_t screenX = LoadingScreen.PreviewLeft + int32_t{x0};
    if (sink.y < ScreenHeight && screenX < ScreenWidth) PutLightPixels(sink.y, screenX, grays, count);
  }
  sink.x = static_cast<int16_t>(x0 + count);
  Store.PixelIndex += count;
  if (static_cast<uint16_t>(sink.x) == static_cast<uint16_t>(View.PicWidth)) FinishRow();
}

// Places every whole row of the grays from `from` to `end`; returns where the
// grays not yet placed begin.
[[gnu::noinline]] const uint8_t* PlaceRows(const uint8_t* from, const uint8_t* end) {
  for (uint32_t need = RowNeed(); static_cast<uint32_t>(end - from) >= need; need = RowNeed()) {
    PlaceGrays(from, need);
    from += need;
  }
  return from;
}

// Note: once storing has stopped and every row of the picture has been
// decoded, nothing more the stream holds can be stored or shown, so decoding
// ends there. Without it a stream that never sends its end code (a 1-pixel
// wide picture with codes that each make a row of their own, say) kept the
// loader busy for seconds per 64 KB, one progress mark and keyboard poll per
// row, and ESC could not stop it. A well-formed file ends at that point anyway.
bool NothingMoreToShow() { return Sink.StopLoading && Sink.RowsDone >= View.PicHeight; }

// ---- The decoded grays, waiting for their rows --------------------------------

// Grays are written here string by string and placed from here row by row.
// Past PendingLimit whatever waits is placed (as part of its row, for rows
// wider than that) and writing starts again at the front; the room behind
// takes the longest string and the 8-byte stores that run past its end.
constexpr uint32_t PendingLimit = 8192;
struct PendingGrays {
  uint8_t bytes[PendingLimit + MaxStringLength + 1 + 16];
};
PendingGrays Pending;

// Where placing is next due: the row's end, or the end of the room.
const uint8_t* PlacingDue(const uint8_t* placed) {
  const uint32_t room = PendingLimit - static_cast<uint32_t>(placed - Pending.bytes);
  return placed + std::min(RowNeed(), room);
}

// Places the whole rows waiting, and at the end of the room the rest as part
// of its row. When there is nothing more to show, the limit sends the
// decoding loop to its check before the next code, where the plain loop
// looks.
[[gnu::always_inline]] inline void PlaceDue(uint8_t*& out, const uint8_t*& placed, const uint8_t*& due,
                                            uint32_t& limit) {
  placed = PlaceRows(placed, out);
  if (out >= Pending.bytes + PendingLimit) [[unlikely]] {
    PlaceGrays(placed, static_cast<uint32_t>(out - placed));
    out = Pending.bytes;
    placed = out;
  }
  due = PlacingDue(placed);
  if (NothingMoreToShow()) limit = 0;
}

// ---- The string table ----------------------------------------------------------

// Note: beside the prefix and suffix tables, which stay exactly as the plain
// decoder keeps them (they carry over to the next picture), each code has a
// packed entry with its string as gray bytes: the last 1 to 8 grays of the
// string, and in one word the length, the code that holds the rest of the
// string in whole chunks of 8, and its first pixel. An entry counts only
// while its generation is the current one; the generation moves on at every
// clear code and every picture, and an entry is made current only when its
// string is exactly what the walk of its chain gives: PrevCode's string was
// current too. So a slot made again, a chain through a slot left from
// before, or a code beyond the table always takes the walk.
//
//   facts bits  0..15  length in pixels, 1..4096
//              16..31  chunk prefix: the code whose string is this one
//                      without its last chunk
//              32..39  palette index of the first pixel
//              40..47  its gray
//              48..63  generation (0: never current)
struct alignas(16) StringEntry {
  uint64_t chunk = 0;  // grays of the last 1..8 pixels, first lowest; the rest 0
  uint64_t facts = 0;
};

constexpr uint64_t MakeFacts(uint32_t length, uint32_t chunkPrefix, uint32_t first, uint32_t firstGray,
                             uint32_t generation) {
  return uint64_t{length} | (uint64_t{chunkPrefix} << 16) | (uint64_t{first} << 32) |
         (uint64_t{firstGray} << 40) | (uint64_t{generation} << 48);
}
constexpr uint32_t LengthOf(uint64_t facts) { return static_cast<uint16_t>(facts); }
constexpr uint16_t ChunkPrefixOf(uint64_t facts) { return static_cast<uint16_t>(facts >> 16); }
constexpr uint8_t FirstOf(uint64_t facts) { return static_cast<uint8_t>(facts >> 32); }
constexpr uint8_t FirstGrayOf(uint64_t facts) { return static_cast<uint8_t>(facts >> 40); }
constexpr uint16_t GenerationOf(uint64_t facts) { return static_cast<uint16_t>(facts >> 48); }

struct StringTableState {
  StringEntry entries[LzwTableSize];
  uint16_t current = 0;  // the generation now; entries of others count for nothing
};
StringTableState Strings;

// A new generation: every entry is forgotten but the single pixels, which
// are made current when entries are used at all (single pixels and table
// entries then never share a code).
uint16_t NextGeneration(uint16_t colorMask, bool noteStrings) {
  StringTableState& t = Strings;
  if (++t.current == 0) {
    for (StringEntry& e : t.entries) e.facts = 0;
    t.current = 1;
  }
  if (noteStrings) {
    const uint8_t* const tone = Tone.ToneTable;
    for (uint32_t c = 0; c <= colorMask; ++c) t.entries[c] = {tone[c], MakeFacts(1, 0, c, tone[c], t.current)};
  }
  return t.current;
}

// The entry a code makes: the string decoded before it (prevChunk and
// prevFacts, of prevCode) and the first gray of its own string, which goes
// into the last chunk or into a chunk of its own. It is current when that
// string was (prevFacts is 0 when it was not).
// Note: a current string is at most 4096 - FirstFreeCode + 1 pixels long
// (each entry of a generation adds one), so one more always fits.
[[gnu::always_inline]] inline StringEntry Extend(uint64_t prevChunk, uint64_t prevFacts, uint16_t prevCode,
                                                 uint8_t gray) {
  const uint32_t k = prevFacts & 7u;
  const uint64_t chunk = (k != 0 ? prevChunk : 0) | (uint64_t{gray} << (8 * k));
  uint64_t facts = prevFacts + 1;
  if (k == 0) facts = (facts & ~(uint64_t{0xFFFF} << 16)) | (uint64_t{prevCode} << 16);
  return {chunk, facts};
}

void StoreChunk(uint8_t* to, uint64_t chunk) {
  if constexpr (std::endian::native == std::endian::big) chunk = __builtin_bswap64(chunk);
  std::memcpy(to, &chunk, sizeof chunk);
}

// Writes a current entry's string at to, last chunk first. Writes up to 7
// bytes past its end, which the next string writes over.
[[gnu::always_inline]] inline void WriteString(uint8_t* to, const StringEntry& e, const StringEntry* table) {
  const uint32_t length = LengthOf(e.facts);
  if (length <= 8) [[likely]] {
    StoreChunk(to, e.chunk);
    return;
  }
  uint32_t at = (length - 1u) & ~7u;
  StoreChunk(to + at, e.chunk);
  for (uint16_t code = ChunkPrefixOf(e.facts); at != 0;) {
    at -= 8;
    const StringEntry& f = table[code];
    StoreChunk(to + at, f.chunk);
    code = ChunkPrefixOf(f.facts);
  }
}

// The walk as the decoder defines it: suffixes pushed while the walk code is
// above ColorMask, at most WalkLimit of them, the first pixel in front.
// Writes the string's grays at to and returns its length; first is set to
// the first pixel's palette index.
[[gnu::noinline]] uint32_t WalkString(uint16_t walk, uint16_t colorMask, uint8_t* to, uint8_t& first) {
  const uint16_t* const prefix = Lzw.PrefixTable;
  const uint8_t* const suffix = Lzw.SuffixTable;
  const uint8_t* const tone = Tone.ToneTable;
  uint8_t* const stackEnd = Lzw.PixelStack + LzwTableSize;
  uint8_t* top = stackEnd;
  for (uint32_t steps = 0; walk > colorMask && steps < WalkLimit; ++steps) {
    *--top = suffix[walk];
    walk = prefix[walk];
  }
  first = static_cast<uint8_t>(walk & colorMask);
  to[0] = tone[first];
  const uint32_t pushed = static_cast<uint32_t>(stackEnd - top);
  for (uint32_t i = 0; i < pushed; ++i) to[1 + i] = tone[top[i]];
  return pushed + 1;
}

// ---- The plain code reader -------------------------------------------------------

// One code, the window moved on byte by byte through ReadFileByte.
uint16_t TakeCode(CodeReaderState& r, uint8_t width, uint16_t mask) {
  const uint16_t code = static_cast<uint16_t>((r.CodeWindow >> (r.BitCount & 7)) & mask);
  r.BitCount += width;
  // Note: "BitCount shr 3 > ByteCount" is tested as a difference of the two
  // counts, the same for any stream below 512 MB, so a count that wraps
  // around 32 bits cannot stall the window.
  while (r.BitCount - (r.ByteCount << 3) >= 8) {
    if (r.BlockLeft == 0) {
      // A length byte; the byte shifted in next already counts, and a length
      // of 0 met here stands for a block of 256 bytes.
      r.BlockLeft = static_cast<int16_t>((ReadFileByte() - 1) & 255);
    } else {
      r.BlockLeft = static_cast<int16_t>(r.BlockLeft - 1);
    }
    r.CodeWindow = (r.CodeWindow >> 8) | (uint32_t{ReadFileByte()} << 16);
    r.ByteCount += 1;
  }
  return code;
}

// ---- The staged code reader --------------------------------------------------------

// The code at bit p of the stage: its first three bytes are staged, the
// other five of the load are read but masked off.
[[gnu::always_inline]] inline uint32_t StagedCode(const uint8_t* bytes, uint32_t p, uint32_t mask) {
  uint64_t word;
  std::memcpy(&word, bytes + (p >> 3), sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return static_cast<uint32_t>(word >> (p & 7)) & mask;
}

}  // namespace

void ResetLzwDecoder() {
  // Note: the string table is left as it is: its generation only moves on,
  // so no entry made before the reset is ever current again, and a reset
  // (at every program start) does not touch its 64 KB.
  ResetCodeStage();
  CodeReader = CodeReaderState{};
  ResetInPlace(Lzw);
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
  // zero, and no length byte is recognised until the 16-bit count has come
  // round to 0; every byte still comes through the reader's buffer, so
  // nothing is read outside it.
  reader.BlockLeft = static_cast<int16_t>(ReadFileByte() - 3);
  const uint32_t b0 = ReadFileByte();
  const uint32_t b1 = ReadFileByte();
  const uint32_t b2 = ReadFileByte();
  reader.CodeWindow = b0 | (b1 << 8) | (b2 << 16);
}

uint16_t ReadCode() { return TakeCode(CodeReader, Lzw.CodeWidth, Lzw.CodeMask); }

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
  // String entries are used only where single pixels and table entries
  // cannot share a code.
  const bool noteStrings = colorMask < clearCode;
  const uint8_t* const tone = Tone.ToneTable;
  uint16_t* const prefix = lzw.PrefixTable;
  uint8_t* const suffix = lzw.SuffixTable;
  StringEntry* const table = Strings.entries;
  uint16_t nextCode = lzw.NextCode;
  uint16_t widthLimit = lzw.WidthLimit;
  uint32_t prevCode = lzw.PrevCode;
  uint8_t firstPixel = lzw.FirstPixel;
  uint32_t width = lzw.CodeWidth;
  uint32_t mask = lzw.CodeMask;
  uint16_t generation = NextGeneration(colorMask, noteStrings);
  // Where the width grows: nextCode at or past it.
  uint32_t growAt = width < MaxCodeWidth ? widthLimit : UINT32_MAX;
  // The string decoded last, when it is current; 0 when it is not (a stream
  // that does not begin with a clear code starts from the previous picture's
  // PrevCode, which is never current).
  uint64_t prevChunk = 0, prevFacts = 0;

  const uint8_t* const bytes = StartCodeStage();
  uint32_t p = Stage.startBit;
  uint32_t limit = StageLimit();

  uint8_t* out = Pending.bytes;  // where the next string goes
  const uint8_t* placed = out;   // the first gray not yet placed
  const uint8_t* due = PlacingDue(placed);
  if (NothingMoreToShow()) limit = 0;  // to the loop's check, as in PlaceDue

  for (;;) {
    // The stage's end, the end of the file (more than three bytes past it
    // taken), or nothing more to show.
    if (p >= limit) [[unlikely]] {
      if (NothingMoreToShow() || !RefillCodeStage(p)) break;
      p &= 7;
      limit = StageLimit();
    }
    uint32_t code = StagedCode(bytes, p, mask);
    p += width;
    // Codes are at most 12 bits, so every table index below is < 4096.
    const StringEntry e = table[code];
    if (GenerationOf(e.facts) == generation) [[likely]] {
      // A string of this generation, single pixels included.
      firstPixel = FirstOf(e.facts);
      if (nextCode < LzwTableSize) {
        prefix[nextCode] = static_cast<uint16_t>(prevCode);
        suffix[nextCode] = firstPixel;
        table[nextCode] = Extend(prevChunk, prevFacts, static_cast<uint16_t>(prevCode), FirstGrayOf(e.facts));
        ++nextCode;
      }
      WriteString(out, e, table);
      out += LengthOf(e.facts);
      prevChunk = e.chunk;
      prevFacts = e.facts;
    } else if (code == endCode) {
      break;
    } else if (code == clearCode) {
      width = lzw.StartWidth;
      widthLimit = static_cast<uint16_t>(1u << width);
      mask = widthLimit - 1u;
      growAt = width < MaxCodeWidth ? widthLimit : UINT32_MAX;
      nextCode = lzw.FirstFreeCode;
      generation = NextGeneration(colorMask, noteStrings);
      if (p >= limit) {
        if (!RefillCodeStage(p)) break;
        p &= 7;
        limit = StageLimit();
      }
      code = StagedCode(bytes, p, mask);
      p += width;
      prevCode = code;
      firstPixel = static_cast<uint8_t>(code & colorMask);
      *out++ = tone[firstPixel];
      const bool current = noteStrings && code <= colorMask;
      prevChunk = table[firstPixel].chunk;
      prevFacts = current ? table[firstPixel].facts : 0;
      if (out >= due) [[unlikely]] PlaceDue(out, placed, due, limit);
      if (Sink.StopLoading || code == endCode) break;
      continue;
    } else if (code == nextCode && GenerationOf(prevFacts) == generation) {
      // The code just being defined: PrevCode's string and its first pixel
      // once more, which is the entry made now.
      firstPixel = FirstOf(prevFacts);
      const StringEntry n = Extend(prevChunk, prevFacts, static_cast<uint16_t>(prevCode), FirstGrayOf(prevFacts));
      prefix[nextCode] = static_cast<uint16_t>(prevCode);
      suffix[nextCode] = firstPixel;
      table[nextCode] = n;
      ++nextCode;
      WriteString(out, n, table);
      out += LengthOf(n.facts);
      prevChunk = n.chunk;
      prevFacts = n.facts;
    } else {
      // The walk: the code's own string, or (the code just being defined, or
      // any code beyond it) PrevCode's string and its first pixel once more.
      uint32_t length;
      if (code < nextCode) {
        length = WalkString(code, colorMask, out, firstPixel);
      } else {
        length = WalkString(prevCode, colorMask, out, firstPixel);
        out[length++] = tone[firstPixel];
      }
      if (nextCode < LzwTableSize) {
        prefix[nextCode] = static_cast<uint16_t>(prevCode);
        suffix[nextCode] = firstPixel;
        table[nextCode] = Extend(prevChunk, prevFacts, static_cast<uint16_t>(prevCode), tone[firstPixel]);
        ++nextCode;
      }
      out += length;
      prevFacts = 0;
    }
    prevCode = code;
    if (nextCode >= growAt) [[unlikely]] {
      width += 1;
      widthLimit = static_cast<uint16_t>(widthLimit << 1);
      mask = widthLimit - 1u;
      growAt = width < MaxCodeWidth ? widthLimit : UINT32_MAX;
    }
    if (out >= due) [[unlikely]] PlaceDue(out, placed, due, limit);
  }

  // The grays of a row that decoding did not finish.
  PlaceGrays(placed, static_cast<uint32_t>(out - placed));
  FinishCodeStage(p);
  lzw.CodeWidth = static_cast<uint8_t>(width);
  lzw.CodeMask = static_cast<uint16_t>(mask);
  lzw.WidthLimit = widthLimit;
  lzw.NextCode = nextCode;
  lzw.PrevCode = static_cast<uint16_t>(prevCode);
  lzw.FirstPixel = firstPixel;
  lzw.StackTop = 0;
}
