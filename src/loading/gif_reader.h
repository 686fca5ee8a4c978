// The GIF87a reader: opens the chosen file, checks its signature, turns the
// palette into gray levels, reads the first image descriptor, writes the
// picture's facts on the text screen and runs the decoder. It is also the
// decoder's byte source.
#pragma once

#include <cstdint>
#include <string_view>

#include "loading/picture_formats.h"
#include "platform/dos_files.h"

constexpr uint32_t FileBufferSize = 32768;

struct GifReaderState {
  uint8_t* FileBuffer = nullptr;  // taken from the pool for one load
  uint16_t BufferPos = 32767;     // position of the last byte returned
  uint32_t BytesInBuffer = 0;     // bytes of the file in the buffer
  // Bytes of the buffer written since it was taken or last cleared; every
  // byte from here on reads as 0 without ever being written, so a small
  // file touches only the memory it fills.
  uint32_t BytesWritten = 0;
  uint32_t BytesPastEnd = 0;      // bytes handed out beyond the end of the file
  uint64_t BufferOffset = 0;      // file offset of FileBuffer[0]
  uint64_t ReadOffset = 0;        // file offset of the next block read
  DosFile File;
  bool Interlaced = false;
  uint8_t MinCodeSize = 0;
  uint8_t ColorMask = 1;          // ColorCount - 1
  // With the host's --all-formats: the format of a file that is no GIF,
  // found by its first bytes, whose own reader then loads it.
  PictureFormat OtherFormat = PictureFormat::Unknown;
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

// The same buffer as a byte source for the readers of other formats, which
// hand runs of it to their libraries. The end of the file is an end here:
// nothing is handed out past it.
// The bytes from the next one on, at most `want` and never past the
// buffer's end (the next block is read when it is used up); 0 at the end.
uint32_t TakeFileRun(const uint8_t*& at, uint32_t want);
// Offset in the file of the byte TakeFileRun hands out next.
uint64_t FileOffset();
// Makes offset the next byte: inside the buffer by its position, else by a
// move of the file's read position, the next block read from there.
void SeekFile(uint64_t offset);
// Whether the buffer holds the file's bytes offset .. offset + length - 1.
bool FileBufferHolds(uint64_t offset, uint32_t length);
// The file's "not a GIF87a file." stop.
[[noreturn]] void StopNotGif87a();
// The picture's facts on the text screen, as every reader writes them:
// row 7 the file's name, row 8 its size and colours, row 9 formatLine
// (another format's kind; nothing for a GIF), row 10 the memory left.
void WritePictureFacts(int32_t width, int32_t height, uint16_t colors, std::string_view formatLine);
