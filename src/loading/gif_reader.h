// The GIF87a reader: opens the chosen file, checks its signature, turns the
// palette into gray levels, reads the first image descriptor, writes the
// picture's facts on the text screen and runs the decoder. It is also the
// decoder's byte source.
#pragma once

#include <cstdint>

#include "platform/dos_files.h"

constexpr uint32_t FileBufferSize = 32768;

struct GifReaderState {
  uint8_t* FileBuffer = nullptr;  // taken from the pool for one load
  uint16_t BufferPos = 32767;     // position of the last byte returned
  uint32_t BytesInBuffer = 0;     // bytes of the file in the buffer
  uint32_t BytesPastEnd = 0;      // bytes handed out beyond the end of the file
  DosFile File;
  bool Interlaced = false;
  uint8_t MinCodeSize = 0;
  uint8_t ColorMask = 1;          // ColorCount - 1
};

extern GifReaderState Reader;

void ResetGifReader();
void LoadGifPicture();  // may end the program through FatalStop
// LoadGifPicture's two halves around DecodeImageData: everything up to the
// loading screen (may end the program), and closing the file and giving the
// buffer back. Tests run their own model decoder between them.
void OpenGifPicture();
void CloseGifPicture();
uint8_t ReadFileByte();
uint16_t ReadFileWord();
