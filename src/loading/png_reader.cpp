// The PNG reader: libpng reads the file through a read function that takes
// its bytes from the GIF reader's 32 KB buffer, counting the bytes of the
// chunks besides the picture data and keeping an eXIf chunk's for its
// orientation as they pass; every colour type and bit depth comes out as
// 8-bit gray, palette indices or RGB (16-bit samples scaled to 0..255,
// rounded; alpha and tRNS dropped), each row turned into grays for the row
// sink, which turns the picture upright. An interlaced file is read pass by
// pass, its pixels placed where they belong.
//
//   offset  size  field
//   0       8     signature 89 50 4E 47 0D 0A 1A 0A
//   8       4     length of the first chunk (13)
//   12      4     "IHDR"
//   16      4,4   width, height (big-endian)
//   24      5     bit depth, colour type, compression, filter, interlace
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "loading/decode_bounds.h"
#include "loading/exif_orientation.h"
#include "loading/format_readers.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "shell/banner.h"

namespace {

// Note: a chunk libpng reads whole may take at most 8 MB of the heap; a
// larger one is an error of the file, not a reason to allocate what its
// length says.
constexpr png_alloc_size_t ChunkMemoryLimit = png_alloc_size_t{8} << 20;
// Note: an eXIf chunk is kept up to the 65,533 bytes a JPEG's Exif segment
// can have, so the orientation is read alike in both; an orientation that
// lies past them in a longer chunk is not seen.
constexpr size_t ExifKeptBytes = 65533;
constexpr png_uint_32 ChunkIDAT = 0x49444154;  // "IDAT"
constexpr png_uint_32 ChunkeXIf = 0x65584966;  // "eXIf"

// The first eXIf chunk, as its bytes go past libpng (which skips it).
enum class ExifChunk : uint8_t { NotSeen, Reading, CrcRead, Done };

struct PngReaderState {
  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string error;                 // libpng's last error message
  std::vector<uint8_t> row;          // one row as libpng hands it
  std::vector<uint8_t> gray;         // the same row in grays
  uint8_t paletteGray[256]{};        // palette index to gray; 0 past the palette
  uint32_t channels = 1;             // bytes a pixel after the transformations
  bool palette = false;
  ExifChunk exifChunk = ExifChunk::NotSeen;
  std::vector<uint8_t> exif;         // the first eXIf chunk's data, at most ExifKeptBytes
};

PngReaderState Png;

void ClosePng() {
  if (Png.png != nullptr) png_destroy_read_struct(&Png.png, &Png.info, nullptr);
  Png.png = nullptr;
  Png.info = nullptr;
  Png.row = {};
  Png.gray = {};
  Png.exif = {};
}

[[noreturn]] void PngLongJump(png_structp png, png_const_charp message) {
  Png.error = message != nullptr ? message : "error";
  png_longjmp(png, 1);
}

// Note: libpng warns of an ancillary chunk whose checksum is wrong and
// drops it; an eXIf chunk so dropped gives no orientation either.
void PngWarning(png_structp png, png_const_charp) {
  if (Png.exifChunk == ExifChunk::CrcRead && png_get_io_chunk_type(png) == ChunkeXIf) Png.exif.clear();
}

// What passes through the read function, by where libpng stands in the
// file: the bytes of every chunk but the picture data counted against
// SkippedBytesLimit, the first eXIf chunk's data kept.
void WatchChunks(png_structp png, const uint8_t* bytes, uint32_t count) {
  const png_uint_32 state = png_get_io_state(png);
  if ((state & PNG_IO_SIGNATURE) != 0) return;
  const png_uint_32 chunk = png_get_io_chunk_type(png);
  const bool header = (state & PNG_IO_CHUNK_HDR) != 0, data = (state & PNG_IO_CHUNK_DATA) != 0;
  if (header) {
    if (Png.exifChunk == ExifChunk::CrcRead) Png.exifChunk = ExifChunk::Done;
  } else if (chunk == ChunkeXIf && Png.exifChunk != ExifChunk::Done) {
    if (data && Png.exifChunk == ExifChunk::NotSeen) Png.exifChunk = ExifChunk::Reading;
    if (data && Png.exifChunk == ExifChunk::Reading) {
      const size_t kept = std::min<size_t>(count, ExifKeptBytes - std::min(ExifKeptBytes, Png.exif.size()));
      Png.exif.insert(Png.exif.end(), bytes, bytes + kept);
    }
    if ((state & PNG_IO_CHUNK_CRC) != 0 && Png.exifChunk == ExifChunk::Reading) Png.exifChunk = ExifChunk::CrcRead;
  }
  // Note: libpng reads a chunk it skips (it checks its checksum), so the
  // chunks besides the picture data, and the headers of all, may have
  // 256 MB in all; more make the file broken.
  const bool pictureData = chunk == ChunkIDAT && !header;
  if (!pictureData && !CountSkippedBytes(count)) png_error(png, "more than 256 MB of chunks besides the picture data");
}

void PngRead(png_structp png, png_bytep data, size_t length) {
  size_t done = 0;
  while (done < length) {
    const uint32_t want = static_cast<uint32_t>(std::min<size_t>(length - done, FileBufferSize));
    const uint32_t n = CopyFileBytes(data + done, want);
    // ESC, looked for while libpng reads: decoding ends with what is stored.
    if (LoadStopped()) png_error(png, "stopped");
    if (n == 0) png_error(png, "the file ends early");
    WatchChunks(png, data + done, n);
    done += n;
  }
}

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// libpng's calls, each under its own jump buffer: false when libpng gave up.
bool PngReadInfo() {
  if (setjmp(png_jmpbuf(Png.png))) return false;
  png_read_info(Png.png, Png.info);
  const png_byte colorType = png_get_color_type(Png.png, Png.info);
  const png_byte depth = png_get_bit_depth(Png.png, Png.info);
  Png.palette = colorType == PNG_COLOR_TYPE_PALETTE;
  if (Png.palette) {
    png_set_packing(Png.png);  // an index a byte
  } else if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) {
    png_set_expand_gray_1_2_4_to_8(Png.png);
  }
  // Note: a 16-bit sample becomes 0..255 rounded, as libpng's accurate
  // scaling gives it, before the three are made gray.
  if (depth == 16) png_set_scale_16(Png.png);
  // Note: transparency is ignored, as for GIF89a: the alpha channel is
  // dropped and tRNS is not expanded, so a pixel shows its colour's gray.
  if (colorType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(Png.png);
  png_read_update_info(Png.png, Png.info);
  Png.channels = png_get_channels(Png.png, Png.info);
  return true;
}

bool PngReadRow(uint8_t* row) {
  if (setjmp(png_jmpbuf(Png.png))) return false;
  png_read_row(Png.png, row, nullptr);
  return true;
}

// The row libpng gave, width pixels, as grays.
const uint8_t* RowGrays(uint32_t width) {
  uint8_t* const gray = Png.gray.data();
  const uint8_t* const row = Png.row.data();
  if (Png.palette) {
    for (uint32_t x = 0; x < width; ++x) gray[x] = Png.paletteGray[row[x]];
  } else if (Png.channels >= 3) {
    RgbToGray(row, width, Png.channels, gray);
  } else {
    for (uint32_t x = 0; x < width; ++x) gray[x] = row[x * Png.channels];
  }
  return gray;
}

// The rows of a picture that is not interlaced, top first.
void ReadRows(uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) {
    if (!PngReadRow(Png.row.data())) return;  // what was decoded stays
    GrayRows.BytesRead = FileOffset();
    if (!PutGrayRow(RowGrays(width))) return;
  }
}

// The seven passes of an interlaced picture, each row placed pixel by pixel.
void ReadPasses(uint32_t width, uint32_t height) {
  for (int pass = 0; pass < 7; ++pass) {
    const uint32_t passWidth = PNG_PASS_COLS(width, pass);
    const uint32_t passRows = PNG_PASS_ROWS(height, pass);
    if (passWidth == 0 || passRows == 0) continue;
    const uint32_t x0 = PNG_PASS_START_COL(pass), xStep = 1u << PNG_PASS_COL_SHIFT(pass);
    const uint32_t y0 = PNG_PASS_START_ROW(pass), yShift = PNG_PASS_ROW_SHIFT(pass);
    for (uint32_t r = 0; r < passRows; ++r) {
      if (!PngReadRow(Png.row.data())) return;
      GrayRows.BytesRead = FileOffset();
      if (!PutScatteredRow(y0 + (r << yShift), x0, xStep, RowGrays(passWidth), passWidth)) return;
    }
  }
}

[[noreturn]] void StopPng(const std::string& reason) {
  ClosePng();
  StopUndecodable(reason);
}

}  // namespace

void ResetPngReader() {
  ClosePng();
  Png.error.clear();
  Png.exifChunk = ExifChunk::NotSeen;
}

bool PngReaderIdle() { return Png.png == nullptr; }

void LoadPngPicture() {
  // The declared size, from the IHDR chunk in the first block, before
  // libpng allocates anything for it.
  const uint8_t* const head = Reader.FileBuffer;
  if (FileBufferHolds(0, 24) && std::string_view(reinterpret_cast<const char*>(head) + 12, 4) == "IHDR") {
    RefuseAbsurdSize(BigEndian32(head + 16), BigEndian32(head + 20));
  }

  Png.error.clear();
  Png.exifChunk = ExifChunk::NotSeen;
  Png.exif.clear();
  Png.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngLongJump, PngWarning);
  if (Png.png != nullptr) Png.info = png_create_info_struct(Png.png);
  if (Png.info == nullptr) {
    ClosePng();
    StopForMemory();
  }
  png_set_read_fn(Png.png, nullptr, PngRead);
  png_set_user_limits(Png.png, MaxPictureSide, MaxPictureSide);
  png_set_chunk_malloc_max(Png.png, ChunkMemoryLimit);
  // Note: the chunks the picture does not need (text, profiles, times,
  // transparency, which is ignored anyway) are skipped unread: libpng takes
  // a text chunk's length on trust and allocates it whole before reading
  // it, so a file that declares 1.8 GB of text made it ask for 1.8 GB.
  static const png_byte skipped[] =
      "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0tRNS\0zTXt";
  png_set_keep_unknown_chunks(Png.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(Png.png, PNG_HANDLE_CHUNK_NEVER, skipped, static_cast<int>(sizeof skipped / 5));
  if (!PngReadInfo()) StopPng(Png.error);

  const uint32_t width = png_get_image_width(Png.png, Png.info);
  const uint32_t height = png_get_image_height(Png.png, Png.info);
  const bool interlaced = png_get_interlace_type(Png.png, Png.info) != PNG_INTERLACE_NONE;
  // Note: an eXIf chunk after the first IDAT comes too late to turn the
  // picture, which is sized before its rows are read; writers put it before.
  OtherPicture.Orientation = ExifOrientation(Png.exif.data(), static_cast<uint32_t>(Png.exif.size()));
  Png.exif = {};
  uint16_t colours = 256;
  if (Png.palette) {
    png_colorp palette = nullptr;
    int count = 0;
    png_get_PLTE(Png.png, Png.info, &palette, &count);
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i) Png.paletteGray[i] = GrayOf(palette[i].red, palette[i].green, palette[i].blue);
    std::fill(Png.paletteGray + count, Png.paletteGray + 256, uint8_t{0});
    // Note: ColorCount keeps its range of 2 to 256: a palette of one colour
    // counts as two.
    colours = static_cast<uint16_t>(std::max(count, 2));
  }
  if (SizeRefused(width, height)) {
    ClosePng();
    StopForMemory();
  }
  Png.row.assign(png_get_rowbytes(Png.png, Png.info), 0);
  Png.gray.assign(width, 0);

  OtherPicture.Kind = interlaced ? " interlaced" : "";
  OtherPicture.FileWidth = width;
  OtherPicture.FileHeight = height;
  uint32_t factor = UprightFactorToFit(width, height, OtherPicture.Orientation, PagesForPicture());
  if (factor == 0) factor = 1;  // nothing fits: the store's own rule
  OtherPicture.Factor = factor;
  try {
    BeginOtherPicture(width, height, factor, colours);
    if (interlaced) {
      ReadPasses(width, height);
    } else {
      ReadRows(width, height);
    }
    FinishGrayRows();
  } catch (...) {
    ClosePng();
    throw;
  }
  ClosePng();
}
