// The writer of test pictures in the other formats: libpng, libjpeg-turbo
// and libwebp encode into memory; BMP files, the WebP containers and the
// phone's EXIF block are put together here.
#include "picture_writer.h"

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Keeps the high byte and drops the low one without rounding: 65535 gives 255, 256 gives 1 and 255
// gives 0.
uint8_t Top(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

// Appends the lowest byte first and drops whatever lies above the given count, so the caller must
// choose a width that holds the value. 300 in 2 bytes becomes 2C 01.
void PutLittle(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// ---- PNG ---------------------------------------------------------------------------

void WriteToString(png_structp png, png_bytep data, size_t length) {
  // The io pointer is the string that WritePng handed to png_set_write_fn, so each piece libpng
  // emits lands at its end.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// A string has nothing to flush. Passing a null function instead would make libpng use its
// default, which takes the io pointer for a FILE.
void FlushNothing(png_structp) {}

// Palette entry i of n: a colour whose gray climbs with i, so that indices
// taken from the gray show the picture.
png_color PaletteColour(uint32_t i, uint32_t n) {
  // Spreads the levels evenly from 0 to 255: four entries give 0, 85, 170 and 255. The test for n
  // <= 1 keeps the division from having a zero divisor.
  const uint32_t level = n <= 1 ? 0 : i * 255 / (n - 1);
  // Red is 20 above and blue 20 below, so the mean stays at the level in the middle: 105, 85, 65
  // for level 85. Clamping shifts it at the ends, where level 0 has a gray of 6 and level 255 one
  // of 248. Expected grays therefore have to come from the stored colour, not from the level.
  return png_color{static_cast<png_byte>(std::min<uint32_t>(255, level + 20)), static_cast<png_byte>(level),
                   static_cast<png_byte>(level > 20 ? level - 20 : 0)};
}

uint32_t Gray16(const SourcePicture& p, uint32_t x, uint32_t y) {
  // The sum is formed in 32 bits, so three full channels do not overflow and the mean stays within
  // 0 to 65535.
  return (uint32_t{p.At(x, y, 0)} + p.At(x, y, 1) + p.At(x, y, 2)) / 3;
}

// ---- EXIF --------------------------------------------------------------------------

// Numbers of a TIFF structure in its byte order.
struct TiffBytes {
  bool big = true;
  std::string Number(uint32_t value, int bytes) const {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
      // Big-endian starts with the highest byte, little-endian with the lowest: 42 in 2 bytes is
      // 00 2A or 2A 00.
      const int shift = big ? 8 * (bytes - 1 - i) : 8 * i;
      out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
  }
  // Overwrites bytes already written without changing the length, so offsets recorded earlier
  // remain valid. The field must already exist at that position.
  void Put(std::string& out, size_t at, uint32_t value, int bytes) const { out.replace(at, bytes, Number(value, bytes)); }
};

struct TiffEntry {
  uint16_t tag, type;
  uint32_t count;
  // Its length must agree with type and count, which WriteDirectory writes as given and does not
  // compare. For text the count includes the closing NUL, so "Apple" has 6.
  std::string data;  // the value in the block's byte order
};

constexpr uint16_t TiffAscii = 2, TiffShort = 3, TiffLong = 4, TiffRational = 5;

// One directory appended to out, its values longer than 4 bytes after it;
// the offsets of each entry and of its next-directory field.
struct WrittenDirectory {
  // Offset of each 12-byte entry's start, in the order given. Its value field lies 8 bytes further
  // on, after tag, type and count.
  std::vector<size_t> entries;
  // Offset of the 4-byte link, which stays 0, meaning no further directory, unless the caller
  // patches it.
  size_t next = 0;
};
// Offsets are written relative to the start of out, so out must begin with the TIFF header.
// Entries are not sorted here; the caller lists them by ascending tag, as TIFF wants them.
WrittenDirectory WriteDirectory(std::string& out, const TiffBytes& tiff, const std::vector<TiffEntry>& entries) {
  WrittenDirectory written;
  const size_t start = out.size();
  // Where the long values will begin: after the 2-byte count, 12 bytes an entry and the 4-byte
  // link. Nine entries starting at offset 8 put it at 8 + 2 + 108 + 4 = 122.
  size_t data = start + 2 + entries.size() * 12 + 4;
  out += tiff.Number(static_cast<uint32_t>(entries.size()), 2);
  std::string area;
  for (const TiffEntry& e : entries) {
    written.entries.push_back(out.size());
    out += tiff.Number(e.tag, 2) + tiff.Number(e.type, 2) + tiff.Number(e.count, 4);
    // A value of up to 4 bytes sits in the entry itself, left-aligned and filled with zeros: a
    // big-endian short 6 is 00 06 00 00.
    if (e.data.size() <= 4) {
      out += e.data + std::string(4 - e.data.size(), '\0');
    } else {
      // The long values are gathered in area and appended after the link, so their final offset is
      // known before they are written.
      out += tiff.Number(static_cast<uint32_t>(data + area.size()), 4);
      area += e.data;
      // The 15 bytes of the model name take 16 here, while the entry's count still says 15.
      if (area.size() & 1) area.push_back('\0');  // values start on a word
    }
  }
  written.next = out.size();
  out += tiff.Number(0, 4);
  out += area;
  return written;
}

}  // namespace

// Builds the block front to back. Pointers to parts that do not exist yet are written as 0 and
// patched once out.size() is the position where the part will start, so each patch must come
// directly before its target is appended.
ExifBlock MakeExifBlock(int orientation, bool bigEndian) {
  const TiffBytes tiff{bigEndian};
  // The NUL is added explicitly because std::string(text) stops before it, and the counts in the
  // tables include it.
  auto ascii = [](const char* text) { return std::string(text) + '\0'; };
  auto rational = [&](uint32_t n, uint32_t d) { return tiff.Number(n, 4) + tiff.Number(d, 4); };
  auto shortValue = [&](uint32_t v) { return tiff.Number(v, 2); };
  auto longValue = [&](uint32_t v) { return tiff.Number(v, 4); };
  ExifBlock block;
  std::string& out = block.bytes;
  // The 8-byte TIFF header: byte order mark, the number 42 and the offset of the first directory,
  // which follows at once at 8.
  out = std::string(bigEndian ? "MM" : "II") + tiff.Number(42, 2) + tiff.Number(8, 4);
  // No range check, so that odd orientations can be written; the short field keeps the low 16
  // bits.
  const uint32_t value = static_cast<uint32_t>(orientation);
  const std::vector<TiffEntry> ifd0 = {
      {0x010F, TiffAscii, 6, ascii("Apple")},
      {0x0110, TiffAscii, 15, ascii("iPhone 13 mini")},
      {0x0112, TiffShort, 1, shortValue(value)},
      {0x011A, TiffRational, 1, rational(72, 1)},
      {0x011B, TiffRational, 1, rational(72, 1)},
      {0x0128, TiffShort, 1, shortValue(2)},
      {0x0131, TiffAscii, 7, ascii("17.4.1")},
      {0x0132, TiffAscii, 20, ascii("2024:04:20 16:02:11")},
      {0x8769, TiffLong, 1, longValue(0)},  // the Exif directory, set below
  };
  const WrittenDirectory first = WriteDirectory(out, tiff, ifd0);
  // Index 2 is the orientation's place in ifd0, as index 8 below is the Exif pointer's. Adding or
  // moving entries in the list means changing these indices too. Here the offset is 8 + 2 + 2 * 12
  // = 34.
  block.orientationEntry = first.entries[2];
  // The + 8 steps over tag, type and count to the value field. The Exif directory is appended
  // next, so the current size is its offset.
  tiff.Put(out, first.entries[8] + 8, static_cast<uint32_t>(out.size()), 4);
  WriteDirectory(out, tiff,
                 {{0x829A, TiffRational, 1, rational(1, 120)},
                  {0x829D, TiffRational, 1, rational(16, 10)},
                  {0x8827, TiffShort, 1, shortValue(50)},
                  {0x9003, TiffAscii, 20, ascii("2024:04:20 16:02:11")},
                  {0xA002, TiffLong, 1, longValue(4032)},
                  {0xA003, TiffLong, 1, longValue(3024)}});
  // The thumbnail's directory, with an orientation of its own.
  tiff.Put(out, first.next, static_cast<uint32_t>(out.size()), 4);
  // Just a JPEG's start and end markers, enough for the directory's offset and length entries to
  // point at something.
  const std::string thumbnail = "\xFF\xD8\xFF\xD9";
  // The second orientation is the given one moved on by one within 1 to 8, so it differs from the
  // first: 6 gives 7 and 8 gives 1.
  const WrittenDirectory second =
      WriteDirectory(out, tiff,
                     {{0x0103, TiffShort, 1, shortValue(6)},
                      {0x0112, TiffShort, 1, shortValue(value % 8 + 1)},
                      {0x011A, TiffRational, 1, rational(72, 1)},
                      {0x011B, TiffRational, 1, rational(72, 1)},
                      {0x0128, TiffShort, 1, shortValue(2)},
                      {0x0201, TiffLong, 1, longValue(0)},
                      {0x0202, TiffLong, 1, longValue(static_cast<uint32_t>(thumbnail.size()))}});
  // Index 5 is the thumbnail's offset entry (0x0201) in the list above; the thumbnail's bytes are
  // appended right after this patch.
  tiff.Put(out, second.entries[5] + 8, static_cast<uint32_t>(out.size()), 4);
  out += thumbnail;
  return block;
}

SourcePicture MakeSourcePicture(uint32_t width, uint32_t height, uint32_t seed) {
  SourcePicture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(size_t{width} * height * 4);
  // Unsigned arithmetic wraps the same way everywhere, so a seed gives the same noise on each run.
  uint32_t noise = 2463534242u ^ (seed * 2654435761u);
  auto next = [&noise] {
    noise ^= noise << 13;
    noise ^= noise >> 17;
    noise ^= noise << 5;
    return noise;
  };
  // At least 1, so that the divisors are never zero; with an empty side the loops below do not run
  // at all.
  const double w = std::max<uint32_t>(width, 1), h = std::max<uint32_t>(height, 1);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const double u = x / w, v = y / h;
      for (int c = 0; c < 3; ++c) {
        // The two waves alone stay between 0.05 and 0.95. The channel number shifts their phase,
        // so the three colours vary apart from each other.
        double value = 0.5 + 0.3 * std::sin(6.0 * u + 4.0 * v + c * 1.9 + seed) + 0.15 * std::cos(9.0 * v - 3.0 * u + c);
        const double dx = u - 0.6, dy = v - 0.4;
        // A disc around (0.6, 0.4) with a radius of about 0.22 in relative units, hence an ellipse
        // where the sides differ. Green falls while red and blue rise, which can leave 0 to 1 and
        // makes the clamp below necessary.
        if (dx * dx + dy * dy < 0.05) value += c == 1 ? -0.3 : 0.25;
        // Grain from -0.05 to +0.05. One number is drawn for each channel in loop order, so
        // reordering the loops or adding a draw changes the whole picture.
        value += (static_cast<double>(next() % 2001) - 1000.0) / 20000.0;
        p.rgba[(size_t{y} * width + x) * 4 + c] = static_cast<uint16_t>(std::clamp(value, 0.0, 1.0) * 65535.0);
      }
      // Alpha climbs from 0 in the left column and stays short of full at the right: a width of 4
      // gives 0, 16383, 32767 and 49151.
      p.rgba[(size_t{y} * width + x) * 4 + 3] = static_cast<uint16_t>(u * 65535.0);
    }
  }
  return p;
}

namespace {

// libpng's writer into out; write() calls it, under libpng's jump buffer:
// the file, or empty where libpng gave up.
template <typename Write>
std::string WritePng(Write write) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 the first time through. An error inside libpng jumps back here with another
  // value, and the partly filled out is dropped in favour of an empty string.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Must come before write(), whose first libpng output already goes through these functions.
  png_set_write_fn(png, &out, WriteToString, FlushNothing);
  // The callback has to do everything from the IHDR to the last row; only the end of the file is
  // written after it.
  write(png, info);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

std::string EncodeRgbPngRows(uint32_t width, uint32_t height,
                             const std::function<void(uint32_t y, std::vector<uint8_t>& rgb)>& row) {
  return WritePng([&](png_structp png, png_infop info) {
    // The lowest level that still compresses, trading size for speed. It has to be set before the
    // first data is written.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // One buffer serves all rows, so the callback finds the previous row's bytes in it and must
    // leave its size unchanged.
    std::vector<uint8_t> rgb(size_t{width} * 3);
    for (uint32_t y = 0; y < height; ++y) {
      // Called once a row from top to bottom, which works because the file is not interlaced and
      // needs a single pass.
      row(y, rgb);
      png_write_row(png, rgb.data());
    }
  });
}

std::string EncodePng(const SourcePicture& picture, const PngKind& kind) {
  return WritePng([&](png_structp png, png_infop info) {
    const uint32_t w = picture.width, h = picture.height;
    png_set_IHDR(png, info, w, h, kind.bitDepth, kind.colorType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    const uint32_t depth = static_cast<uint32_t>(kind.bitDepth);
    // Number of palette entries, capped at 8 bits: depth 1 gives 2, depth 4 gives 16. The shift
    // also stays harmless for depth 16.
    const uint32_t levels = 1u << std::min<uint32_t>(depth, 8);
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
      std::vector<png_color> palette(levels);
      for (uint32_t i = 0; i < levels; ++i) palette[i] = PaletteColour(i, levels);
      png_set_PLTE(png, info, palette.data(), static_cast<int>(levels));
      if (kind.transparency) {
        // Opaque except for the first entry, fully transparent, and the last, about half. With a
        // 1-bit palette these two are all there is.
        std::vector<png_byte> alpha(levels, 255);
        alpha[0] = 0;
        alpha[levels - 1] = 128;
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(levels), nullptr);
      }
    } else if (kind.transparency) {
      png_color_16 colour{};
      // The transparent colour is given in samples of the file's own depth, and only pixels that
      // match it exactly become transparent.
      colour.gray = 1;
      colour.red = colour.green = colour.blue = 1;
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    // Attached before png_write_info, which writes the chunks held in info ahead of the image
    // data. The PNG's block is big-endian in each case.
    const std::string exif = kind.orientation != 0 ? MakeExifBlock(kind.orientation, true).bytes : std::string();
    if (!exif.empty()) {
      png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()),
                     reinterpret_cast<png_bytep>(const_cast<char*>(exif.data())));
    }
    png_write_info(png, info);
    // The rows below hold one sample a byte even at 1, 2 and 4 bits; libpng packs them together
    // while writing.
    if (depth < 8) png_set_packing(png);
    if (depth == 16) png_set_swap(png);  // the rows below are little-endian
    // The palette type has the colour bit set as well, so it is excluded by name; its pixels are a
    // single index.
    const int channels = (kind.colorType & PNG_COLOR_MASK_COLOR) && kind.colorType != PNG_COLOR_TYPE_PALETTE ? 3 : 1;
    const int alpha = (kind.colorType & PNG_COLOR_MASK_ALPHA) ? 1 : 0;
    const size_t bytesPerSample = depth == 16 ? 2 : 1;
    // The whole picture is held in memory because Adam7 passes over the rows several times.
    std::vector<png_byte> rows(size_t{h} * w * (channels + alpha) * bytesPerSample);
    std::vector<png_bytep> rowPointers(h);
    for (uint32_t y = 0; y < h; ++y) {
      png_byte* row = rows.data() + size_t{y} * w * (channels + alpha) * bytesPerSample;
      rowPointers[y] = row;
      for (uint32_t x = 0; x < w; ++x) {
        uint32_t samples[4];
        int n = 0;
        if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
          // Maps the gray's top byte onto the entries: 200 with 16 levels is 200 * 16 / 256 = 12,
          // and 255 gives 15, so the index stays inside the palette.
          samples[n++] = (Gray16(picture, x, y) >> 8) * levels / 256;
        } else if (channels == 3) {
          for (int c = 0; c < 3; ++c) samples[n++] = picture.At(x, y, c);
        } else {
          samples[n++] = Gray16(picture, x, y);
        }
        if (alpha) samples[n++] = picture.At(x, y, 3);
        for (int i = 0; i < n; ++i) {
          uint32_t s = samples[i];
          // Cuts the sample down to its top bits: 40000 becomes 156 at 8 bits and 2 at 2 bits. A
          // palette index is already in its final range and must not be shifted.
          if (kind.colorType != PNG_COLOR_TYPE_PALETTE && depth < 16) s >>= 16 - depth;
          if (bytesPerSample == 2) {
            *row++ = static_cast<png_byte>(s & 0xFF);
            *row++ = static_cast<png_byte>(s >> 8);
          } else {
            *row++ = static_cast<png_byte>(s);
          }
        }
      }
    }
    // Runs all the interlace passes itself, so the rows are passed once for either kind.
    png_write_image(png, rowPointers.data());
  });
}

// ---- JPEG --------------------------------------------------------------------------

std::string EncodeJpeg(const SourcePicture& picture, const JpegKind& kind) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // Set before jpeg_create_compress, which may already report through it. The standard handler
  // ends the process on a fatal error, so no empty result comes back as it does from WritePng.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the memory and enlarges it as needed; the final
  // pointer and size arrive with jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = picture.width;
  cinfo.image_height = picture.height;
  // Gray wins where both gray and cmyk are set, here, in the colour space and in the row loop,
  // which must agree on the number of components.
  cinfo.input_components = kind.gray ? 1 : kind.cmyk ? 4 : 3;
  cinfo.in_color_space = kind.gray ? JCS_GRAYSCALE : kind.cmyk ? JCS_CMYK : JCS_RGB;
  // Takes its choices from in_color_space, so that is set first. Quality, progression and restarts
  // come after it, since it would reset them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kind.quality, TRUE);
  if (kind.progressive) jpeg_simple_progression(&cinfo);
  cinfo.restart_in_rows = kind.restartRows;
  // A phone writes its APP1 Exif segment first, and no JFIF segment.
  if (kind.orientation != 0) cinfo.write_JFIF_header = FALSE;
  jpeg_start_compress(&cinfo, TRUE);
  if (kind.orientation != 0) {
    // The explicit length 6 keeps the two NULs, at which a plain conversion of the literal would
    // stop.
    const std::string app1 = std::string("Exif\0\0", 6) + MakeExifBlock(kind.orientation, kind.bigEndianExif).bytes;
    // A marker can only be written between jpeg_start_compress and the first scanline.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  std::vector<JSAMPLE> row(size_t{picture.width} * cinfo.input_components);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
  // row.
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t y = cinfo.next_scanline;
    for (uint32_t x = 0; x < picture.width; ++x) {
      if (kind.gray) {
        row[x] = static_cast<JSAMPLE>(Gray16(picture, x, y) >> 8);
      } else if (kind.cmyk) {
        // The channels are stored as they are, without a conversion: red, green and blue act as C,
        // M and Y, and alpha as K.
        for (int c = 0; c < 3; ++c) row[4 * x + c] = Top(picture.At(x, y, c));
        row[4 * x + 3] = Top(picture.At(x, y, 3));
      } else {
        for (int c = 0; c < 3; ++c) row[3 * x + c] = Top(picture.At(x, y, c));
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Copied only after jpeg_finish_compress, which flushes the remaining data and sets buffer and
  // size.
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  // jpeg_destroy_compress leaves the memory destination's buffer to the caller, and it came from
  // malloc.
  std::free(buffer);
  return out;
}

// ---- WebP --------------------------------------------------------------------------

namespace {

std::string EncodeStillWebp(const SourcePicture& picture, bool lossless, bool alpha, bool negative) {
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> pixels(size_t{picture.width} * picture.height * channels);
  for (size_t i = 0, n = size_t{picture.width} * picture.height; i < n; ++i)
    for (int c = 0; c < channels; ++c) {
      const uint8_t v = Top(picture.rgba[i * 4 + c]);
      // Only the colours are inverted, 200 becoming 55; alpha keeps its value in the negative too.
      pixels[i * channels + c] = negative && c < 3 ? static_cast<uint8_t>(255 - v) : v;
    }
  uint8_t* data = nullptr;
  const int w = static_cast<int>(picture.width), h = static_cast<int>(picture.height), stride = w * channels;
  size_t size = 0;
  if (lossless) {
    // These simple calls run with libwebp's "exact" setting off, so the colours of fully
    // transparent pixels, such as the left column, may change even in a lossless file.
    size = alpha ? WebPEncodeLosslessRGBA(pixels.data(), w, h, stride, &data)
                 : WebPEncodeLosslessRGB(pixels.data(), w, h, stride, &data);
  } else {
    size = alpha ? WebPEncodeRGBA(pixels.data(), w, h, stride, 80, &data)
                 : WebPEncodeRGB(pixels.data(), w, h, stride, 80, &data);
  }
  std::string out(reinterpret_cast<const char*>(data), size);
  // The encoder allocated data, so it goes back through libwebp's own function once copied.
  WebPFree(data);
  return out;
}

// Name must have at least 4 characters, as exactly 4 are taken. The size field leaves out the
// padding byte: 11 bytes of data are recorded as 11 but occupy 8 + 11 + 1 = 20.
void PutChunk(std::string& out, const char* name, const std::string& data) {
  out.append(name, 4);
  PutLittle(out, static_cast<uint32_t>(data.size()), 4);
  out += data;
  if (data.size() & 1) out.push_back('\0');
}

}  // namespace

namespace {

// The EXIF chunk with the orientation added to a WebP file: its chunks
// after the 12-byte RIFF header in a VP8X container (one made for it where
// the file had none), the EXIF chunk after them and its flag set.
std::string WithExifChunk(const std::string& file, const SourcePicture& picture, const WebpKind& kind) {
  constexpr uint8_t ExifFlag = 0x08, AlphaFlag = 0x10;
  // Needs a complete file: substr throws if it is shorter than 12 bytes.
  std::string chunks = file.substr(12);
  // A lossy file with alpha or an animation already starts with VP8X and keeps its own flags. A
  // lossless file with alpha does not, so the alpha flag is set for it here.
  if (chunks.compare(0, 4, "VP8X") != 0) {
    std::string vp8x;
    vp8x.push_back(static_cast<char>(kind.alpha ? AlphaFlag : 0));
    vp8x.append(3, '\0');
    // The container stores sides less one in 3 bytes: a width of 4032 is written as 4031, BF 0F
    // 00.
    PutLittle(vp8x, picture.width - 1, 3);
    PutLittle(vp8x, picture.height - 1, 3);
    std::string header;
    PutChunk(header, "VP8X", vp8x);
    chunks = header + chunks;
  }
  // The flags are the first data byte of VP8X, after its 4-byte name and 4-byte size. The OR keeps
  // the alpha or animation flag already there.
  chunks[8] = static_cast<char>(chunks[8] | ExifFlag);
  const std::string block = MakeExifBlock(kind.orientation, false).bytes;
  PutChunk(chunks, "EXIF", kind.exifHeader ? std::string("Exif\0\0", 6) + block : block);
  std::string out = "RIFF";
  // The RIFF size covers "WEBP" and the chunks but not "RIFF" or the size itself, hence the 4.
  PutLittle(out, static_cast<uint32_t>(chunks.size() + 4), 4);
  return out + "WEBP" + chunks;
}

}  // namespace

std::string EncodeWebp(const SourcePicture& picture, const WebpKind& kind) {
  // Encodes the same picture without an orientation and wraps the result. The copy's 0 ends the
  // recursion after one step, and animations take this path too.
  if (kind.orientation != 0) {
    WebpKind plain = kind;
    plain.orientation = 0;
    return WithExifChunk(EncodeWebp(picture, plain), picture, kind);
  }
  if (!kind.animated) return EncodeStillWebp(picture, kind.lossless, kind.alpha, false);
  // Two frames: the chunks of each still picture after its 12-byte RIFF
  // header, in an ANMF chunk each.
  std::string body = "WEBP";
  std::string vp8x;
  vp8x.push_back(0x02);  // animation
  vp8x.append(3, '\0');
  PutLittle(vp8x, picture.width - 1, 3);
  PutLittle(vp8x, picture.height - 1, 3);
  PutChunk(body, "VP8X", vp8x);
  std::string anim;
  // Stored as blue, green, red, alpha, so the bytes 00 00 00 FF are opaque black.
  PutLittle(anim, 0xFF000000u, 4);  // background colour
  PutLittle(anim, 0, 2);            // loop for ever
  PutChunk(body, "ANIM", anim);
  for (bool negative : {false, true}) {
    // Frames are encoded without alpha whatever kind.alpha says, which agrees with the flags above
    // holding animation alone.
    const std::string still = EncodeStillWebp(picture, kind.lossless, false, negative);
    std::string frame;
    PutLittle(frame, 0, 3);  // x / 2
    PutLittle(frame, 0, 3);  // y / 2
    PutLittle(frame, picture.width - 1, 3);
    PutLittle(frame, picture.height - 1, 3);
    PutLittle(frame, 100, 3);  // duration in ms
    frame.push_back('\0');     // flags
    // The image chunk goes in with its own name, size and padding, after the 16 bytes of frame
    // fields.
    frame += still.substr(12);
    PutChunk(body, "ANMF", frame);
  }
  std::string out = "RIFF";
  // No 4 is added here as in WithExifChunk, because body already begins with "WEBP".
  PutLittle(out, static_cast<uint32_t>(body.size()), 4);
  return out + body;
}

// ---- BMP ---------------------------------------------------------------------------

namespace {

struct BmpPalette {
  std::vector<png_color> colours;
  // Divides without rounding, as the other expected grays do: entry 0 is 20, 0, 0 and gives 6.
  uint8_t Gray(uint32_t i) const {
    const png_color& c = colours[i];
    return static_cast<uint8_t>((c.red + c.green + c.blue) / 3);
  }
};

// RLE codes of one row of indices from column `from` to `to`.
void EncodeRleRun(std::string& out, const std::vector<uint8_t>& idx, uint32_t from, uint32_t to, bool four) {
  // Follows the row greedily. At 8 bits the indices 7 7 7 1 2 3 3 become 03 07, 01 01, 01 02, 02
  // 03: a run, two single pixels because only two stand before the next pair, and a run.
  uint32_t x = from;
  while (x < to) {
    uint32_t run = 1;
    while (x + run < to && run < 255 && idx[x + run] == idx[x]) ++run;
    // With fewer than 3 pixels left an absolute run is impossible, so they go out as encoded runs,
    // even of length 1.
    if (run >= 2 || to - x < 3) {
      out.push_back(static_cast<char>(run));
      // An RLE4 run alternates between the two halves of its byte, so both hold the same index: 5
      // gives 0x55.
      out.push_back(static_cast<char>(four ? (idx[x] << 4) | idx[x] : idx[x]));
      x += run;
      continue;
    }
    // An absolute run up to the next pair of equal pixels.
    uint32_t n = 1;
    while (x + n < to && n < 255 && !(x + n + 1 < to && idx[x + n] == idx[x + n + 1])) ++n;
    // After a zero byte the counts 0, 1 and 2 mean end of row, end of bitmap and delta, so an
    // absolute run needs at least 3 pixels. One pixel is written as a run of 1 and the search
    // starts again after it.
    if (n < 3) {
      out.push_back(1);
      out.push_back(static_cast<char>(four ? (idx[x] << 4) | idx[x] : idx[x]));
      x += 1;
      continue;
    }
    out.push_back(0);
    out.push_back(static_cast<char>(n));
    std::string bytes;
    for (uint32_t i = 0; i < n; ++i) {
      if (!four) {
        bytes.push_back(static_cast<char>(idx[x + i]));
      } else if (i % 2 == 0) {
        // The first pixel of a pair takes the high half, the second is ORed into the low half: 1 2
        // 3 4 5 becomes 12 34 50, and then a padding byte.
        bytes.push_back(static_cast<char>(idx[x + i] << 4));
      } else {
        bytes.back() = static_cast<char>(bytes.back() | idx[x + i]);
      }
    }
    // Absolute data must fill whole 16-bit words; the count in front still gives the pixels alone.
    if (bytes.size() & 1) bytes.push_back('\0');
    out += bytes;
    x += n;
  }
}

}  // namespace

BmpFile EncodeBmp(const SourcePicture& picture, const BmpKind& kind) {
  BmpFile file;
  const uint32_t w = picture.width, h = picture.height, bits = static_cast<uint32_t>(kind.bitsPerPixel);
  const bool rle = kind.compression == 1 || kind.compression == 2;
  const bool fields = kind.compression == 3;
  BmpPalette palette;
  // Zero above 8 bits, which leaves the palette empty and marks direct colour in the steps below.
  const uint32_t levels = bits <= 8 ? 1u << bits : 0;
  for (uint32_t i = 0; i < levels; ++i) palette.colours.push_back(PaletteColour(i, levels));

  // Each pixel: its palette index, or its stored value and its gray.
  std::vector<uint8_t> indices(size_t{w} * h);
  file.grays.assign(size_t{w} * h, 0);
  auto index = [&](uint32_t x, uint32_t y) { return static_cast<uint8_t>((Gray16(picture, x, y) >> 8) * levels / 256); };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = size_t{y} * w + x;
      if (levels > 0) {
        indices[i] = index(x, y);
        file.grays[i] = palette.Gray(indices[i]);
      }
    }

  std::string pixels;
  // Each row is rounded up to 4 bytes: 5 pixels of 24 bits are 120 bits and take 16 bytes.
  const uint32_t stride = (w * bits + 31) / 32 * 4;
  if (rle) {
    const bool four = kind.compression == 2;
    // Rows go bottom-up; the delta, when asked for, leaves file row 1 at its
    // middle and comes back three pixels into file row 2.
    for (uint32_t fileRow = 0; fileRow < h; ++fileRow) {
      // File row 0 is the picture's bottom row. RLE rows are written this way regardless of
      // kind.topDown.
      const uint32_t y = h - 1 - fileRow;
      std::vector<uint8_t> row(indices.begin() + long(size_t{y} * w), indices.begin() + long(size_t{y + 1} * w));
      // File rows 1 and 2 must both exist, and the row must be wide enough to resume inside it: 13
      // pixels resume at 6 + 3 = 9. Smaller pictures silently get plain RLE.
      const bool delta = kind.delta && h > 2 && w > 12;
      const uint32_t from = delta && fileRow == 2 ? w / 2 + 3 : 0;
      // At a width of 20, file row 1 stops after column 9 and file row 2 resumes at column 13.
      const uint32_t to = delta && fileRow == 1 ? w / 2 : w;
      EncodeRleRun(pixels, row, from, to, four);
      if (to < w) {
        // Three pixels right and one row up: the skipped pixels show colour 0.
        pixels.push_back(0);
        pixels.push_back(2);
        pixels.push_back(3);
        pixels.push_back(1);
        for (uint32_t x = to; x < w; ++x) file.grays[size_t{y} * w + x] = palette.Gray(0);
        // The delta has already moved to the next row; an end-of-row code as well would move the
        // reader one row too far.
        continue;
      }
      if (from > 0) {
        // All columns left of the resuming point are never drawn, not just the three stepped over,
        // so their expected gray changes as well.
        for (uint32_t x = 0; x < from; ++x) file.grays[size_t{y} * w + x] = palette.Gray(0);
      }
      pixels.push_back(0);
      // Ends the row with 0 0, or the bitmap with 0 1 after the last one. The delta row is never
      // the last, so the end code is not skipped.
      pixels.push_back(fileRow + 1 == h ? 1 : 0);
    }
  } else {
    for (uint32_t fileRow = 0; fileRow < h; ++fileRow) {
      const uint32_t y = kind.topDown ? fileRow : h - 1 - fileRow;
      std::string row;
      uint32_t accumulator = 0, filled = 0;
      for (uint32_t x = 0; x < w; ++x) {
        const size_t i = size_t{y} * w + x;
        const uint32_t r = picture.At(x, y, 0), g = picture.At(x, y, 1), b = picture.At(x, y, 2);
        if (bits <= 8) {
          // The leftmost pixel ends up in the highest bits: the 4-bit indices 3 and 10 make 0x3A.
          // Depths of 1, 4 and 8 divide 8, so filled meets it exactly.
          accumulator = (accumulator << bits) | indices[i];
          filled += bits;
          if (filled == 8) {
            row.push_back(static_cast<char>(accumulator));
            accumulator = filled = 0;
          }
        } else if (bits == 16) {
          // Without masks a 16-bit pixel is 5-5-5; with them it is 5-6-5, and these shifts must
          // match the masks written in the header.
          const uint32_t shiftG = 5, shiftR = fields ? 11 : 10, gBits = fields ? 6 : 5;
          const uint32_t r5 = r >> 11, g5 = g >> (16 - gBits), b5 = b >> 11;
          PutLittle(row, (r5 << shiftR) | (g5 << shiftG) | b5, 2);
          const uint32_t gTop = (1u << gBits) - 1;
          // Scales each cut channel back to 0 to 255 with rounding before the mean: a red of 16
          // becomes (16 * 255 + 15) / 31 = 132.
          file.grays[i] = static_cast<uint8_t>(((r5 * 255 + 15) / 31 + (g5 * 255 + gTop / 2) / gTop + (b5 * 255 + 15) / 31) / 3);
        } else if (bits == 24) {
          row.push_back(static_cast<char>(b >> 8));
          row.push_back(static_cast<char>(g >> 8));
          row.push_back(static_cast<char>(r >> 8));
          file.grays[i] = static_cast<uint8_t>(((r >> 8) + (g >> 8) + (b >> 8)) / 3);
        } else if (fields) {
          // 10 bits a channel, red highest.
          const uint32_t r10 = r >> 6, g10 = g >> 6, b10 = b >> 6;
          PutLittle(row, (r10 << 20) | (g10 << 10) | b10, 4);
          file.grays[i] =
              static_cast<uint8_t>(((r10 * 255 + 511) / 1023 + (g10 * 255 + 511) / 1023 + (b10 * 255 + 511) / 1023) / 3);
        } else {
          // Without masks the fourth byte carries no colour. It is filled with a nonzero value and
          // left out of the expected gray.
          PutLittle(row, ((r >> 8) << 16) | ((g >> 8) << 8) | (b >> 8) | 0xAB000000u, 4);
          file.grays[i] = static_cast<uint8_t>(((r >> 8) + (g >> 8) + (b >> 8)) / 3);
        }
      }
      // Moves a partial last byte's pixels to the top: 5 pixels of 1 bit are shifted up by 3.
      if (filled > 0) row.push_back(static_cast<char>(accumulator << (8 - filled)));
      row.resize(stride, '\0');
      pixels += row;
    }
  }

  std::string header;
  const uint32_t headerSize = kind.coreHeader ? 12 : 40;
  const uint32_t entryBytes = kind.coreHeader ? 3 : 4;
  const uint32_t masksBytes = fields ? 12 : 0;
  // Must equal the length of everything written to header below, masks and palette included: 14 +
  // 40 + 256 * 4 = 1078 for 8 bits, or 14 + 12 = 26 for 24 bits with the short header.
  const uint32_t dataOffset = 14 + headerSize + masksBytes + levels * entryBytes;
  header += "BM";
  PutLittle(header, dataOffset + static_cast<uint32_t>(pixels.size()), 4);
  PutLittle(header, 0, 4);
  PutLittle(header, dataOffset, 4);
  PutLittle(header, headerSize, 4);
  if (kind.coreHeader) {
    // The short header has 16-bit sides, so both must stay below 65536.
    PutLittle(header, w, 2);
    PutLittle(header, h, 2);
    PutLittle(header, 1, 2);
    PutLittle(header, bits, 2);
  } else {
    PutLittle(header, w, 4);
    // Top-down is marked by a negative height in two's complement: 3 rows give FD FF FF FF.
    PutLittle(header, kind.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(h)) : h, 4);
    PutLittle(header, 1, 2);
    PutLittle(header, bits, 2);
    PutLittle(header, static_cast<uint32_t>(kind.compression), 4);
    PutLittle(header, static_cast<uint32_t>(pixels.size()), 4);
    PutLittle(header, 2835, 4);
    PutLittle(header, 2835, 4);
    PutLittle(header, levels, 4);
    PutLittle(header, 0, 4);
  }
  if (fields && bits == 16) {
    PutLittle(header, 0xF800, 4);
    PutLittle(header, 0x07E0, 4);
    PutLittle(header, 0x001F, 4);
  } else if (fields) {
    // These masks mirror the shifts by 20, 10 and 0 used for the 32-bit pixels.
    PutLittle(header, 0x3FF00000, 4);
    PutLittle(header, 0x000FFC00, 4);
    PutLittle(header, 0x000003FF, 4);
  }
  // Blue comes first, and the short header has no fourth byte. The bytes written for an entry must
  // agree with entryBytes, or the pixel offset would be wrong.
  for (const png_color& c : palette.colours) {
    header.push_back(static_cast<char>(c.blue));
    header.push_back(static_cast<char>(c.green));
    header.push_back(static_cast<char>(c.red));
    if (!kind.coreHeader) header.push_back('\0');
  }
  file.bytes = header + pixels;
  return file;
}

std::vector<SampleFile> EveryKindOfFile(const SourcePicture& picture) {
  std::vector<SampleFile> files;
  struct PngCase {
    const char* name;
    PngKind kind;
  };
  // Values in PngKind's order: colour type, bit depth, interlaced, transparency. Orientation keeps
  // its default 0, so none of these files has an EXIF chunk.
  const PngCase pngs[] = {
      {"gray-1", {0, 1, false, false}},          {"gray-2", {0, 2, false, false}},
      {"gray-4-interlaced", {0, 4, true, false}}, {"gray-8-trns", {0, 8, false, true}},
      {"gray-16", {0, 16, false, false}},         {"rgb-8", {2, 8, false, false}},
      {"rgb-8-interlaced", {2, 8, true, false}},  {"rgb-16-trns", {2, 16, false, true}},
      {"palette-1", {3, 1, false, false}},        {"palette-2-interlaced", {3, 2, true, false}},
      {"palette-4", {3, 4, false, false}},        {"palette-8-trns", {3, 8, false, true}},
      {"gray-alpha-8", {4, 8, false, false}},     {"gray-alpha-16-interlaced", {4, 16, true, false}},
      {"rgba-8", {6, 8, false, false}},           {"rgba-16-interlaced", {6, 16, true, false}},
  };
  // The grays stay empty for this format. Where libpng gave up, the entry is still listed, with
  // empty bytes.
  for (const PngCase& c : pngs) files.push_back({std::string("png-") + c.name + ".png", EncodePng(picture, c.kind), {}});
  struct JpegCase {
    const char* name;
    JpegKind kind;
  };
  const JpegCase jpegs[] = {
      {"baseline", {false, false, false, 85, 0}}, {"progressive", {true, false, false, 85, 0}},
      {"gray", {false, true, false, 85, 0}},      {"cmyk", {false, false, true, 85, 0}},
      {"restarts", {false, false, false, 60, 1}}, {"gray-progressive", {true, true, false, 85, 0}},
  };
  for (const JpegCase& c : jpegs) files.push_back({std::string("jpeg-") + c.name + ".jpg", EncodeJpeg(picture, c.kind), {}});
  struct WebpCase {
    const char* name;
    WebpKind kind;
  };
  const WebpCase webps[] = {
      {"lossy", {false, false, false}},         {"lossless", {true, false, false}},
      {"lossy-alpha", {false, true, false}},    {"lossless-alpha", {true, true, false}},
      {"animated", {false, false, true}},       {"animated-lossless", {true, false, true}},
  };
  for (const WebpCase& c : webps) files.push_back({std::string("webp-") + c.name + ".webp", EncodeWebp(picture, c.kind), {}});
  struct BmpCase {
    const char* name;
    BmpKind kind;
  };
  // Values in BmpKind's order: bits, compression, top-down, short header, delta. Compression has
  // to fit the depth, 1 with 8 bits and 2 with 4, since EncodeBmp does not check the pair.
  const BmpCase bmps[] = {
      {"1", {1, 0, false, false, false}},          {"4", {4, 0, false, false, false}},
      {"8", {8, 0, false, false, false}},          {"8-top-down", {8, 0, true, false, false}},
      {"16", {16, 0, false, false, false}},        {"16-fields", {16, 3, false, false, false}},
      {"24", {24, 0, false, false, false}},        {"24-top-down", {24, 0, true, false, false}},
      {"24-os2", {24, 0, false, true, false}},     {"8-os2", {8, 0, false, true, false}},
      {"32", {32, 0, false, false, false}},        {"32-fields", {32, 3, false, false, false}},
      {"rle8", {8, 1, false, false, false}},       {"rle8-delta", {8, 1, false, false, true}},
      {"rle4", {4, 2, false, false, false}},       {"rle4-delta", {4, 2, false, false, true}},
  };
  for (const BmpCase& c : bmps) {
    BmpFile bmp = EncodeBmp(picture, c.kind);
    files.push_back({std::string("bmp-") + c.name + ".bmp", std::move(bmp.bytes), std::move(bmp.grays)});
  }
  return files;
}

std::vector<SampleFile> EveryOrientedFile(const SourcePicture& picture) {
  std::vector<SampleFile> files;
  for (int orientation = 1; orientation <= 8; ++orientation) {
    const std::string n = std::to_string(orientation);
    JpegKind jpeg;
    jpeg.orientation = orientation;
    // Even orientations are big-endian and odd ones little-endian, so the JPEGs cover both orders.
    // PNG files are always big-endian and WebP files little-endian.
    jpeg.bigEndianExif = orientation % 2 == 0;
    files.push_back({"jpeg-orientation-" + n + ".jpg", EncodeJpeg(picture, jpeg), {}});
    PngKind png;
    png.orientation = orientation;
    files.push_back({"png-orientation-" + n + ".png", EncodePng(picture, png), {}});
    WebpKind webp;
    webp.orientation = orientation;
    // Odd orientations get the "Exif" prefix in the chunk and even ones do not, so both forms
    // occur.
    webp.exifHeader = orientation % 2 == 1;
    files.push_back({"webp-orientation-" + n + ".webp", EncodeWebp(picture, webp), {}});
  }
  return files;
}
