// The LZW decoder of the GIF code stream and the pixel sink it feeds: codes
// are taken from the data sub-blocks, turned into palette indices, looked up
// as grays and stored row by row, interlaced or not, with the live preview,
// the progress bar and ESC to stop loading.
#pragma once

#include <cstdint>

constexpr int LzwTableSize = 4096;

struct CodeReaderState {
  uint32_t CodeWindow = 0;  // the next three bytes of code data, first lowest
  uint32_t BitCount = 0;    // code bits consumed
  uint32_t ByteCount = 0;   // bytes shifted out of the window
  int16_t BlockLeft = 0;    // data bytes of the sub-block not yet in the window
};

// Lives as long as the program: tables, PrevCode and FirstPixel carry over
// from one picture to the next.
struct LzwDecoderState {
  uint16_t ClearCode = 0, EndCode = 0, FirstFreeCode = 0;
  uint8_t StartWidth = 0, CodeWidth = 0;
  uint16_t WidthLimit = 0, CodeMask = 0;
  uint16_t NextCode = 0;
  uint16_t PrefixTable[LzwTableSize]{};
  uint8_t SuffixTable[LzwTableSize]{};
  uint16_t PrevCode = 0;
  uint8_t FirstPixel = 0;
  uint8_t PixelStack[LzwTableSize]{};
  uint16_t StackTop = 0;
};

struct PixelSinkState {
  int16_t x = 0, y = 0;     // next pixel's column and row
  bool StoreOpen = false;   // the current row is stored and previewed
  bool StopLoading = false; // nothing more is stored
  uint8_t Pass = 0;         // interlace pass 0..3
  int32_t RowsDone = 0;     // rows completed, for the progress bar
};

extern CodeReaderState CodeReader;
extern LzwDecoderState Lzw;
extern PixelSinkState Sink;

void ResetLzwDecoder();  // program start
void ResetPixelSink();   // x, y, PixelIndex, Pass, RowsDone := 0; StopLoading := false
void StartDecoder();
void StartCodeReader();
uint16_t ReadCode();
void DecodeImageData();
void EmitPixel(uint8_t gray);
