// The GIF87a reader: opens the picked file through the DOS file layer, reads
// the header, the screen descriptor, the colour table and the first image
// descriptor, writes the picture's facts on the text screen, sizes the store,
// brings up the loading screen and runs the decoder. Bytes come from a 32 KB
// buffer, refilled block by block; past the end of the file they read as 0.
// The readers of other formats take their bytes from the same buffer.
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

#include <algorithm>
#include <cstring>
#include <string>

#include "loading/loading_screen.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_formats.h"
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

// The next block of the file into the buffer, from ReadOffset on.
void ReadNextBlock() {
  GifReaderState& r = Reader;
  r.BufferOffset = r.ReadOffset;
  r.BytesInBuffer = DosReadBlock(r.File, r.FileBuffer, FileBufferSize);
  r.BytesWritten = std::max(r.BytesWritten, r.BytesInBuffer);
  r.ReadOffset += r.BytesInBuffer;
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
      Reader.BytesWritten = 0;  // the whole buffer reads as 0 from now on
      Reader.BytesInBuffer = 0;
      Reader.BufferOffset = Reader.ReadOffset;
    } else {
      // A short last block leaves the rest of the buffer as it was.
      ReadNextBlock();
    }
    Reader.BufferPos = 0;
  }
  if (Reader.BufferPos >= Reader.BytesInBuffer && Reader.BytesPastEnd < UINT32_MAX) {
    ++Reader.BytesPastEnd;
  }
  return Reader.FileBuffer != nullptr && Reader.BufferPos < Reader.BytesWritten
             ? Reader.FileBuffer[Reader.BufferPos]
             : 0;
}

uint16_t ReadFileWord() {
  const uint16_t low = ReadFileByte();
  const uint16_t high = ReadFileByte();
  return static_cast<uint16_t>(low | (high << 8));
}

uint32_t TakeFileRun(const uint8_t*& at, uint32_t want) {
  GifReaderState& r = Reader;
  if (r.FileBuffer == nullptr || want == 0) return 0;
  uint32_t next = static_cast<uint16_t>(r.BufferPos + 1);
  if (next >= r.BytesInBuffer) {
    if (DosEof(r.File)) return 0;
    ReadNextBlock();
    next = 0;
    if (r.BytesInBuffer == 0) {
      r.BufferPos = FileBufferSize - 1;
      return 0;
    }
  }
  const uint32_t n = std::min(want, r.BytesInBuffer - next);
  at = r.FileBuffer + next;
  r.BufferPos = static_cast<uint16_t>(next + n - 1);
  return n;
}

uint64_t FileOffset() {
  const GifReaderState& r = Reader;
  const uint32_t next = static_cast<uint16_t>(r.BufferPos + 1);
  return r.BufferOffset + std::min(next, r.BytesInBuffer);
}

bool FileBufferHolds(uint64_t offset, uint32_t length) {
  const GifReaderState& r = Reader;
  return r.FileBuffer != nullptr && offset >= r.BufferOffset &&
         offset + length <= r.BufferOffset + r.BytesInBuffer;
}

void SeekFile(uint64_t offset) {
  GifReaderState& r = Reader;
  if (FileBufferHolds(offset, 1)) {
    // Position 65535 stands before byte 0: the next byte is 0.
    r.BufferPos = static_cast<uint16_t>(offset - r.BufferOffset - 1);
    return;
  }
  DosSeek(r.File, offset);
  const uint64_t size = DosFileSize(r.File);
  r.ReadOffset = offset < size ? offset : size;
  r.BufferOffset = r.ReadOffset;
  r.BytesInBuffer = 0;
  r.BufferPos = FileBufferSize - 1;
}

void StopNotGif87a() { FatalStop(Shell.FileName + ": not a GIF87a file."); }

void WritePictureFacts(int32_t width, int32_t height, uint16_t colors, std::string_view formatLine) {
  CursorTo(1, 7);
  WriteText(Shell.FileName);
  WriteLine();
  WriteText(' ');
  WriteNumber(width);
  WriteText("x");
  WriteNumber(height);
  WriteText("  ");
  WriteNumber(colors);
  WriteText(" colors");
  WriteLine();
  if (!formatLine.empty()) {
    WriteText(formatLine);
    WriteLine();
  }
  CursorTo(15, 10);
  WriteText(std::to_string(PoolFreeBytes()));
  WriteText(" bytes free");
  WriteLine();
}

void OpenGifPicture() {
  // 1. Fresh sink and an empty buffer: the first read fills it.
  ResetPixelSink();
  Reader.BufferPos = 32767;
  Reader.BytesInBuffer = 0;
  Reader.BytesPastEnd = 0;
  Reader.BytesWritten = 0;
  Reader.BufferOffset = 0;
  Reader.ReadOffset = 0;
  Reader.OtherFormat = PictureFormat::Unknown;
  ClearDecodeFailure();

  // 2. The buffer and the file.
  Reader.FileBuffer = PoolAllocate(FileBufferSize);
  // Note: the original never looked at this allocation; a budget with no
  // room for the buffer could hold no picture either, so it ends the program
  // the way too little memory always does.
  if (Reader.FileBuffer == nullptr) StopForMemory();
  // Note: the buffer reads as cleared when taken (nothing of it written yet,
  // step 1), so the bytes past the end of a short first block read as 0, the
  // same on every run.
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
  const bool gif89a = (Switches.acceptGif89a || Switches.allFormats) && isGif89a;
  if (std::memcmp(signature, "GIF87a", 6) != 0 && !gif89a) {
    // Note: with the host's --all-formats a PNG, JPEG, WebP or BMP file,
    // known by its first bytes, goes to its own reader, which starts again
    // from the file's first byte (still in the buffer).
    const PictureFormat format = Switches.allFormats ? DetectPictureFormat(Reader.FileBuffer, Reader.BytesInBuffer)
                                                 : PictureFormat::Unknown;
    if (format == PictureFormat::Unknown) {
      StopReport.refusedGif89a = isGif89a;
      // Without --all-formats, a picture the host could open with it is
      // named to the user by its kind.
      const PictureFormat other = Switches.allFormats ? PictureFormat::Unknown
                                                  : DetectPictureFormat(Reader.FileBuffer, Reader.BytesInBuffer);
      if (other != PictureFormat::Unknown) StopReport.refusedFormat = std::string(FormatName(other));
      StopNotGif87a();
    }
    Reader.OtherFormat = format;
    return;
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
  WritePictureFacts(View.PicWidth, View.PicHeight, View.ColorCount, "");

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
  Reader.BytesWritten = 0;
}

void LoadGifPicture() {
  OpenGifPicture();
  if (Reader.OtherFormat != PictureFormat::Unknown) {
    LoadOtherPicture(Reader.OtherFormat);
  } else {
    DecodeImageData();  // 15.
  }
  CloseGifPicture();
}
