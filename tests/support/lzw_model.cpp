// The plain LZW decoder: the loop as the decoder is defined, with every rule
// the viewer keeps for files that stretch it (a code size above 11 decodes
// nothing, a height of 0 stores nothing, a row outside the pages is not
// stored, decoding ends once more than three bytes past the end of the file
// have been taken or once nothing more can be shown, a walk ends after 4096
// steps). No speed at all: it is here to be compared with.
#include "lzw_model.h"

#include <cstdint>

#include "loading/gif_reader.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_store.h"
#include "render/tone_curve.h"
#include "shell/view_state.h"

namespace {

bool FileUsedUp() { return Reader.BytesPastEnd > 3; }

bool NothingMoreToShow() { return Sink.StopLoading && Sink.RowsDone >= View.PicHeight; }

bool RowInsideStore(int16_t y) {
  const uint16_t width = static_cast<uint16_t>(View.PicWidth);
  const uint64_t rowLength = width == 0 ? 65536u : width;
  const uint64_t start = uint64_t{static_cast<uint16_t>(y)} * static_cast<uint32_t>(View.PicWidth);
  return start + rowLength <= static_cast<uint64_t>(Store.LastPage + 1) * PageSize;
}

void Emit(uint8_t index) { EmitPixel(Tone.ToneTable[index]); }

}  // namespace

void ModelDecodeImageData() {
  if (Reader.MinCodeSize > 11) return;
  if (View.PicHeight <= 0) {
    Sink.StopLoading = true;
    Sink.StoreOpen = false;
  }
  if (Sink.StoreOpen && !RowInsideStore(Sink.y)) Sink.StoreOpen = false;

  LzwDecoderState& lzw = Lzw;
  const uint16_t colorMask = Reader.ColorMask;
  for (;;) {
    if (FileUsedUp() || NothingMoreToShow()) break;
    uint16_t code = ReadCode();
    if (code == lzw.EndCode) break;
    if (code == lzw.ClearCode) {
      lzw.CodeWidth = lzw.StartWidth;
      lzw.WidthLimit = static_cast<uint16_t>(1u << lzw.CodeWidth);
      lzw.CodeMask = static_cast<uint16_t>(lzw.WidthLimit - 1);
      lzw.NextCode = lzw.FirstFreeCode;
      if (FileUsedUp()) break;
      code = ReadCode();
      lzw.PrevCode = code;
      lzw.FirstPixel = static_cast<uint8_t>(code & colorMask);
      Emit(lzw.FirstPixel);
      if (Sink.StopLoading || code == lzw.EndCode) break;
      continue;
    }
    const bool defined = code < lzw.NextCode;
    uint16_t walk = defined ? code : lzw.PrevCode;
    uint8_t stack[4096];
    uint32_t pushed = 0;
    while (walk > colorMask && pushed < 4096) {
      stack[pushed++] = lzw.SuffixTable[walk];
      walk = lzw.PrefixTable[walk];
    }
    lzw.FirstPixel = static_cast<uint8_t>(walk & colorMask);
    Emit(lzw.FirstPixel);
    while (pushed > 0) Emit(stack[--pushed]);
    if (!defined) Emit(lzw.FirstPixel);
    if (lzw.NextCode < 4096) {
      lzw.PrefixTable[lzw.NextCode] = lzw.PrevCode;
      lzw.SuffixTable[lzw.NextCode] = lzw.FirstPixel;
      lzw.NextCode += 1;
    }
    lzw.PrevCode = code;
    if (lzw.NextCode >= lzw.WidthLimit && lzw.CodeWidth < 12) {
      lzw.CodeWidth += 1;
      lzw.WidthLimit = static_cast<uint16_t>(lzw.WidthLimit << 1);
      lzw.CodeMask = static_cast<uint16_t>(lzw.WidthLimit - 1);
    }
  }
  lzw.StackTop = 0;
}
