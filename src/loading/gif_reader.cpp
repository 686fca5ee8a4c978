// The GIF87a reader: opens the picked file through the DOS file layer, reads
// the header, the screen descriptor, the colour table and the first image
// descriptor, writes the picture's facts on the text screen, sizes the store,
// brings up the loading screen and runs the decoder. Bytes come from a 32 KB
// buffer, refilled block by block; past the end of the file they read as 0.
//
//   offset  size  field
//   0       6     "GIF87a"
//   6       2     screen width (not used)
//   8       2     screen height (not used)
//   10      1     flags: bit 7 global table, bits 0..2 bits per pixel - 1
//   11      1     background index (not used)
//   12      1     reserved
//   13      3*n   global colour table (when flag bit 7 is set)
//   then          extension blocks (0x21 ...), skipped
//   then    1     image separator (0x2C, not checked)
//   +1      2,2   image left, top (not used)
//   +5      2,2   image width, height
//   +9      1     flags: bit 7 local table, bit 6 interlaced, bits 0..2 size
//   (+10    3*m   local colour table, when its flag is set)
//   then    1     LZW minimum code size, then the data sub-blocks
#include "loading/gif_reader.h"

#include <cstring>
#include <string>

#include "loading/loading_screen.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_store.h"
#include "platform/platform.h"
#include "render/tone_curve.h"
#include "shell/banner.h"
#include "shell/view_state.h"

GifReaderState Reader;

namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;

// Reads `count` palette entries into the ToneTable as grays.
void ReadColourTable(uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    const uint32_t red = ReadFileByte();
    const uint32_t green = ReadFileByte();
    const uint32_t blue = ReadFileByte();
    Tone.ToneTable[i] = static_cast<uint8_t>((red + green + blue) / 3);
  }
}

// Data sub-blocks up to the zero-length one that ends them. Past the end of
// the file every byte reads as 0, so a truncated file ends the walk too.
void SkipSubBlocks() {
  for (;;) {
    const uint8_t length = ReadFileByte();
    if (length == 0) return;
    for (uint8_t i = 0; i < length; ++i) ReadFileByte();
  }
}

}  // namespace

void ResetGifReader() {
  // Note: a load that ended in a fatal stop leaves its file open; the reset
  // closes it so that runs in one process do not pile up open files. The
  // buffer itself goes back with the pool's reset.
  DosClose(Reader.File);
  Reader = GifReaderState{};
}

uint8_t ReadFileByte() {
  Reader.BufferPos = static_cast<uint16_t>(Reader.BufferPos + 1);
  if (Reader.BufferPos >= FileBufferSize) {
    if (Reader.FileBuffer == nullptr) {
      // Note: outside a load there is no buffer; such a read is a byte past
      // the end of a file, 0.
      Reader.BytesInBuffer = 0;
    } else if (DosEof(Reader.File)) {
      std::memset(Reader.FileBuffer, 0, FileBufferSize);
      Reader.BytesInBuffer = 0;
    } else {
      // A short last block leaves the rest of the buffer as it was.
      Reader.BytesInBuffer = DosReadBlock(Reader.File, Reader.FileBuffer, FileBufferSize);
    }
    Reader.BufferPos = 0;
  }
  if (Reader.BufferPos >= Reader.BytesInBuffer && Reader.BytesPastEnd < UINT32_MAX) {
    ++Reader.BytesPastEnd;
  }
  return Reader.FileBuffer == nullptr ? 0 : Reader.FileBuffer[Reader.BufferPos];
}

uint16_t ReadFileWord() {
  const uint16_t low = ReadFileByte();
  const uint16_t high = ReadFileByte();
  return static_cast<uint16_t>(low | (high << 8));
}

void OpenGifPicture() {
  // 1. Fresh sink and an empty buffer: the first read fills it.
  ResetPixelSink();
  Reader.BufferPos = 32767;
  Reader.BytesInBuffer = 0;
  Reader.BytesPastEnd = 0;

  // 2. The buffer and the file.
  Reader.FileBuffer = PoolAllocate(FileBufferSize);
  // Note: the original never looked at this allocation; a budget with no
  // room for the buffer could hold no picture either, so it ends the program
  // the way too little memory always does.
  if (Reader.FileBuffer == nullptr) StopForMemory();
  // Note: the buffer is cleared when taken, so the bytes past the end of a
  // short first block read as 0, the same on every run.
  std::memset(Reader.FileBuffer, 0, FileBufferSize);
  if (!DosOpenFile(Shell.FileName, Reader.File)) FatalStop("Error opening file " + Shell.FileName);

  // 3.
  ShowBanner();

  // 4. The signature; a file of fewer than six bytes reads zeros and fails.
  char signature[6];
  for (char& c : signature) c = static_cast<char>(ReadFileByte());
  // Note: with the host's --gif89a a GIF89a file is read the same way: its
  // first image, its extension blocks skipped like any others, transparency
  // ignored.
  const bool isGif89a = std::memcmp(signature, "GIF89a", 6) == 0;
  const bool gif89a = Host.acceptGif89a && isGif89a;
  if (std::memcmp(signature, "GIF87a", 6) != 0 && !gif89a) {
    HostReport.refusedGif89a = isGif89a;
    FatalStop(Shell.FileName + ": not a GIF87a file.");
  }

  // 5. The screen descriptor.
  ReadFileWord();  // screen width
  ReadFileWord();  // screen height
  const uint8_t screenFlags = ReadFileByte();
  ReadFileByte();  // background colour index
  ReadFileByte();  // reserved
  View.ColorCount = static_cast<uint16_t>(1u << ((screenFlags & 7) + 1));
  Reader.ColorMask = static_cast<uint8_t>(View.ColorCount - 1);

  // 6. The global colour table.
  if (screenFlags & 0x80) {
    ReadColourTable(View.ColorCount);
  } else {
    // Note: without a global colour table the palette grays run in an even
    // ramp from black to white, so the picture still shows instead of taking
    // whatever the ToneTable held.
    for (uint16_t i = 0; i < View.ColorCount; ++i) {
      Tone.ToneTable[i] = static_cast<uint8_t>(i * 255u / (View.ColorCount - 1u));
    }
  }

  // 7. Separator and image descriptor.
  uint8_t separator = ReadFileByte();
  // Note: extension blocks (comments, graphic control, application data) are
  // skipped: the function code, then sub-blocks up to a zero-length one. The
  // byte after them is taken as the separator, unchecked as before, so a file
  // without extensions reads exactly as it always did.
  while (separator == ExtensionIntroducer) {
    ReadFileByte();  // function code
    SkipSubBlocks();
    separator = ReadFileByte();
  }
  ReadFileWord();  // image left
  ReadFileWord();  // image top
  View.PicWidth = ReadFileWord();
  View.PicHeight = ReadFileWord();
  const uint8_t imageFlags = ReadFileByte();
  Reader.Interlaced = (imageFlags & 0x40) != 0;
  // Note: a local colour table is read and its colours used (ColorCount,
  // ColorMask and the palette grays), so the picture shows in its own
  // colours; its bytes are no longer taken as the code size and code data.
  if (imageFlags & 0x80) {
    View.ColorCount = static_cast<uint16_t>(1u << ((imageFlags & 7) + 1));
    Reader.ColorMask = static_cast<uint8_t>(View.ColorCount - 1);
    ReadColourTable(View.ColorCount);
  }

  // 8. Note: the code size is passed on as read, unchecked; the decoder
  // deals with sizes it cannot use (above 11).
  Reader.MinCodeSize = ReadFileByte();

  // 9. The facts, in the attribute the banner left.
  CursorTo(1, 7);
  WriteText(Shell.FileName);
  WriteLine();
  WriteText(' ');
  WriteNumber(View.PicWidth);
  WriteText("x");
  WriteNumber(View.PicHeight);
  WriteText("  ");
  WriteNumber(View.ColorCount);
  WriteText(" colors");
  WriteLine();
  CursorTo(15, 10);
  WriteText(std::to_string(PoolFreeBytes()));
  WriteText(" bytes free");
  WriteLine();

  // 10 to 14.
  StartDecoder();
  StartCodeReader();
  SizePictureStore();
  ShowLoadingScreen();
  Sink.StoreOpen = 0 < View.RowsHeld;
}

void CloseGifPicture() {
  // 16.
  DosClose(Reader.File);
  PoolRelease(Reader.FileBuffer, FileBufferSize);
  Reader.FileBuffer = nullptr;
}

void LoadGifPicture() {
  OpenGifPicture();
  DecodeImageData();  // 15.
  CloseGifPicture();
}
