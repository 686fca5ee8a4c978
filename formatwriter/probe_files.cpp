// The probe files: libjpeg-turbo writes the many-scan JPEG from a scan
// script of its own and the large photographs from rows made one at a
// time; the holes, the huge markers and chunks and the patched sizes are
// put together here byte by byte.
#include "probe_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "picture_writer.h"

namespace {

// Builds test pictures either as whole byte strings or as a SparseFile, a total size plus a few
// pieces at offsets, which WriteSparseFile then puts on disk. The functions that add holes,
// comments or chunks and those that patch sizes take the bytes of a finished file and work at
// offsets fixed by its format, without decoding it. The three large encoders draw on PhotoRow,
// which computes each pixel from its coordinates alone. No state is kept between calls, so the
// same arguments describe the same picture.
constexpr uint64_t CommentMarkerBytes = 65537;  // FF FE, a length of 65535
// The length field counts its own two bytes, so 65535 leaves 65533 for the payload; with the two
// marker bytes in front that makes 65537 in the file.
constexpr uint32_t CommentPayload = 65533;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// The large photograph's colour channel c at (x, y): soft light across, a
// round shape, a little grain.
uint8_t PhotoSample(uint32_t x, uint32_t y, uint32_t width, uint32_t height, int c) {
  // Coordinates are scaled to 0..1023, so the shape keeps its relative place at any picture size;
  // 64 bits keep the product from overflowing.
  const int64_t u = int64_t{x} * 1024 / std::max<uint32_t>(width, 1),
                v = int64_t{y} * 1024 / std::max<uint32_t>(height, 1);
  // The two weights add up to 6 in each channel, so the light adds at most 6138 / 48 = 127. At the
  // circle's centre channel 1 gets 60 + 63 - 50 = 73 before the grain of -6..6.
  int64_t value = 60 + (u * (2 + c) + v * (4 - c)) / 48;
  const int64_t dx = u - 600, dy = v - 420;
  if (dx * dx + dy * dy < 200 * 200) value += c == 1 ? -50 : 40;
  value += static_cast<int64_t>(Hash(x, y, static_cast<uint32_t>(c)) % 13) - 6;
  return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

void PhotoRow(uint32_t y, uint32_t width, uint32_t height, std::vector<uint8_t>& rgb) {
  rgb.resize(size_t{width} * 3);
  for (uint32_t x = 0; x < width; ++x)
    for (int c = 0; c < 3; ++c) rgb[size_t{x} * 3 + c] = PhotoSample(x, y, width, height, c);
}

// The libjpeg struct holds the addresses of err, buffer and size, so an object must stay where it
// was constructed: no copying or moving. Finish is what releases the encoder and its buffer, and
// may be called once.
struct JpegOut {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  JpegOut() {
    // The error handler goes in first because jpeg_create_compress may already report through it.
    // The standard handler ends the process on a fatal error, so the callers check no results.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
  }
  std::string Finish() {
    // buffer and size are final only after this call, which flushes the last bytes to the memory
    // destination.
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
  }
};

// Each byte passes through uint8_t because a plain char may be signed, and 0xFF would then turn
// into -1. The caller makes sure at + 1 is inside the string.
uint32_t Big16(const std::string& s, size_t at) {
  return (uint32_t{static_cast<uint8_t>(s[at])} << 8) | static_cast<uint8_t>(s[at + 1]);
}

void PutBig32(std::string& out, uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The CRC of count zero bytes after the bytes whose CRC is crc.
uLong CrcOfZeros(uLong crc, uint64_t count) {
  // Works by doubling, so gigabytes of zeros cost a few dozen steps. For a count of 5, binary 101,
  // the CRCs of 1 and of 4 zeros are joined, and that result is appended to crc.
  const uLong one = crc32(0L, reinterpret_cast<const Bytef*>("\0"), 1);
  uLong zeros = 0, power = one;  // power: the CRC of 2^i zeros
  uint64_t length = 0, powerLength = 1;
  for (uint64_t left = count; left > 0; left >>= 1) {
    if (left & 1) {
      zeros = length == 0 ? power : crc32_combine64(zeros, power, static_cast<z_off64_t>(powerLength));
      length += powerLength;
    }
    // Joins a run of zeros to an equal run; powerLength must still be the old length here, since
    // it is the length of the second half.
    power = crc32_combine64(power, power, static_cast<z_off64_t>(powerLength));
    powerLength <<= 1;
  }
  return count == 0 ? crc : crc32_combine64(crc, zeros, static_cast<z_off64_t>(count));
}

// libwebp calls this with successive pieces of the output; custom_ptr must point to a std::string,
// and returning 0 would stop the encoding.
int WriteWebp(const uint8_t* data, size_t size, const WebPPicture* picture) {
  static_cast<std::string*>(picture->custom_ptr)->append(reinterpret_cast<const char*>(data), size);
  return 1;
}

}  // namespace

bool WriteSparseFile(const std::string& path, const SparseFile& file) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Setting the full size first leaves everything outside the pieces as a hole, and gives a
  // trailing hole its length though nothing is written there.
  bool ok = ftruncate(fd, static_cast<off_t>(file.size)) == 0;
  for (const auto& [offset, bytes] : file.pieces) {
    size_t done = 0;
    while (ok && done < bytes.size()) {
      // pwrite may take fewer bytes than asked, so the loop goes on from done; absolute offsets
      // let the pieces come in any order.
      const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      ok = n > 0;
      if (ok) done += static_cast<size_t>(n);
    }
  }
  // close stands first so that the descriptor is released even when a write has failed.
  return close(fd) == 0 && ok;
}

// Ten bytes with a hole of 100 at 4 give a size of 110, four bytes at 0 and six at 104. An offset
// past the end puts the hole after the last byte.
SparseFile WithHoleAt(const std::string& bytes, size_t at, uint64_t holeBytes) {
  at = std::min(at, bytes.size());
  SparseFile file;
  file.size = bytes.size() + holeBytes;
  file.pieces.emplace_back(0, bytes.substr(0, at));
  file.pieces.emplace_back(at + holeBytes, bytes.substr(at));
  return file;
}

namespace {

// Bits into JPEG entropy-coded data: first bit highest, a 0x00 after every
// 0xFF, the last byte padded with ones.
struct JpegBits {
  std::string out;
  uint32_t buffer = 0;
  int count = 0;
  // Takes the low n bits of bits, highest first; n = 0 writes nothing, which a run of a single
  // block relies on.
  void Put(uint32_t bits, int n) {
    for (int i = n - 1; i >= 0; --i) {
      buffer = (buffer << 1) | ((bits >> i) & 1);
      if (++count == 8) Flush();
    }
  }
  void Flush() {
    out.push_back(static_cast<char>(buffer));
    if ((buffer & 0xFF) == 0xFF) out.push_back('\0');
    buffer = 0;
    count = 0;
  }
  // Pads only an unfinished byte, then moves the data out, so the object is spent afterwards.
  std::string Finish() {
    while (count != 0) Put(1, 1);
    return std::move(out);
  }
};

// The body can be at most 65533 bytes, or the length would not fit its two bytes.
void PutMarker(std::string& out, uint8_t marker, const std::string& body) {
  out.push_back('\xFF');
  out.push_back(static_cast<char>(marker));
  const uint32_t length = static_cast<uint32_t>(body.size() + 2);
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out += body;
}

}  // namespace

std::string WriteManyScanJpeg(uint32_t width, uint32_t height, int scans) {
  // One 8-bit component, 1 x 1, quantised by 1; every coefficient 0, so
  // every block is gray 128.
  std::string out = "\xFF\xD8";
  PutMarker(out, 0xDB, std::string(1, '\0') + std::string(64, '\1'));
  std::string frame = "\x08";
  frame += static_cast<char>(height >> 8);
  frame += static_cast<char>(height & 0xFF);
  frame += static_cast<char>(width >> 8);
  frame += static_cast<char>(width & 0xFF);
  // The explicit length keeps the closing zero byte, the quantisation table number, which a plain
  // literal would lose.
  frame += std::string("\x01\x01\x11\x00", 4);
  PutMarker(out, 0xC2, frame);
  // The DC table: the one difference 0 as the code "0". The AC table: the
  // fifteen end-of-band runs (symbol r << 4: 2^r blocks and r bits more)
  // in 4 bits each, code r.
  std::string dc = std::string("\x00\x01", 2) + std::string(15, '\0') + std::string(1, '\0');
  PutMarker(out, 0xC4, dc);
  // Sixteen counts by code length: none of 1 to 3 bits, fifteen of 4, none longer. They take codes
  // 0000 to 1110, leaving 1111 unused, as JPEG reserves the code of all ones.
  std::string ac = std::string("\x10\x00\x00\x00\x0F", 5) + std::string(12, '\0');
  for (int r = 0; r < 15; ++r) ac.push_back(static_cast<char>(r << 4));
  PutMarker(out, 0xC4, ac);
  // Partly filled blocks count as whole ones: 9 pixels across make 2 blocks.
  const uint64_t blocks = uint64_t{(width + 7) / 8} * ((height + 7) / 8);
  auto scan = [&](int ss, int se, int ah, int al) {
    std::string header = std::string("\x01\x01\x00", 3);
    header += static_cast<char>(ss);
    header += static_cast<char>(se);
    header += static_cast<char>((ah << 4) | al);
    PutMarker(out, 0xDA, header);
    JpegBits bits;
    if (ss == 0) {
      for (uint64_t i = 0; i < blocks; ++i) bits.Put(0, 1);
    } else {
      // With 40000 blocks the first run is 32767: r = 14 and 16383 in the extra bits. The other
      // 7233 give r = 12 and 3137. As no coefficient is ever nonzero, refinement scans need no
      // correction bits and carry the same data.
      for (uint64_t left = blocks; left > 0;) {
        const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(left, 32767));
        int r = 0;
        while ((2u << r) <= run) ++r;
        bits.Put(static_cast<uint32_t>(r), 4);
        bits.Put(run - (1u << r), r);
        left -= run;
      }
    }
    out += bits.Finish();
  };
  // The DC scan, then coefficient after coefficient: first at a shift of
  // 13 bits, then refined a bit at a time.
  const int wanted = std::clamp(scans, 1, MostJpegScans);
  scan(0, 0, 0, 0);
  int written = 1;
  for (int k = 1; k <= 63 && written < wanted; ++k) {
    scan(k, k, 0, 13);
    // ++written counts the scan just made, so it must be tested before ah. With 3 wanted: the DC
    // scan, the first scan of k = 1, one refinement from 13 to 12, then the count reaches 3 and
    // both loops end.
    for (int ah = 13; ++written < wanted && ah >= 1; --ah) scan(k, k, ah, ah - 1);
  }
  return out + "\xFF\xD9";
}

// Starts past the SOI and steps from segment to segment by their lengths. Data that does not begin
// with a marker where one is due also gives the file's size.
size_t JpegScanOffset(const std::string& jpeg, int n) {
  size_t at = 2;
  int scan = 0;
  while (at + 4 <= jpeg.size()) {
    if (static_cast<uint8_t>(jpeg[at]) != 0xFF) return jpeg.size();
    const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD9) return jpeg.size();
    if (marker == 0xDA && ++scan == n) return at;
    // The length covers an SOS header but not the coded data behind it, which has no length of its
    // own and must be searched byte by byte.
    at += 2 + Big16(jpeg, at + 2);
    if (marker != 0xDA) continue;
    // The scan's data, up to a marker that is neither stuffing nor a restart.
    while (at + 1 < jpeg.size()) {
      const uint8_t next = static_cast<uint8_t>(jpeg[at + 1]);
      if (static_cast<uint8_t>(jpeg[at]) == 0xFF && next != 0x00 && (next < 0xD0 || next > 0xD7)) break;
      ++at;
    }
  }
  return jpeg.size();
}

std::string WithJpegSize(std::string jpeg, uint16_t width, uint16_t height) {
  // The frame header holds marker, length and precision in its first five bytes, then height
  // before width; at + 9 keeps the last patched byte in range.
  for (size_t at = 2; at + 9 <= jpeg.size(); at += 2 + Big16(jpeg, at + 2)) {
    const uint8_t marker = static_cast<uint8_t>(jpeg[at + 1]);
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[at + 5] = static_cast<char>(height >> 8);
      jpeg[at + 6] = static_cast<char>(height & 0xFF);
      jpeg[at + 7] = static_cast<char>(width >> 8);
      jpeg[at + 8] = static_cast<char>(width & 0xFF);
      break;
    }
    // The frame header comes before the first scan, and past this point lengths no longer lead to
    // the next marker. Without a header found, the bytes come back unchanged.
    if (marker == 0xDA) break;
  }
  return jpeg;
}

SparseFile JpegBehindComments(const std::string& jpeg, uint64_t commentBytes) {
  // Rounds up: 100000 bytes need 2 markers, and 0 needs none, which leaves the original file.
  const uint64_t markers = (commentBytes + CommentPayload - 1) / CommentPayload;
  SparseFile file;
  file.size = jpeg.size() + markers * CommentMarkerBytes;
  file.pieces.emplace_back(0, jpeg.substr(0, 2));
  // Just the marker and its length are stored; the payload stays a hole, so each marker costs four
  // bytes here.
  for (uint64_t i = 0; i < markers; ++i) file.pieces.emplace_back(2 + i * CommentMarkerBytes, "\xFF\xFE\xFF\xFF");
  file.pieces.emplace_back(2 + markers * CommentMarkerBytes, jpeg.substr(2));
  return file;
}

SparseFile PngBehindChunks(const std::string& png, int chunks, uint32_t chunkBytes) {
  constexpr size_t HeaderEnd = 8 + 25;  // the signature and IHDR
  // A PNG checksum covers the type and the data but not the length, so one value serves all the
  // equal chunks.
  const uLong crc = CrcOfZeros(crc32(0L, reinterpret_cast<const Bytef*>("prVt"), 4), chunkBytes);
  SparseFile file;
  file.pieces.emplace_back(0, png.substr(0, HeaderEnd));
  uint64_t at = HeaderEnd;
  for (int i = 0; i < chunks; ++i) {
    std::string header;
    PutBig32(header, chunkBytes);
    header += "prVt";
    file.pieces.emplace_back(at, header);
    std::string check;
    PutBig32(check, static_cast<uint32_t>(crc));
    file.pieces.emplace_back(at + 8 + chunkBytes, check);
    // Length, type and checksum add 12 bytes to the data; the 64-bit sum lets the offsets pass 4
    // GB.
    at += 12 + uint64_t{chunkBytes};
  }
  file.pieces.emplace_back(at, png.substr(HeaderEnd));
  file.size = at + png.size() - HeaderEnd;
  return file;
}

std::string WithWebpSize(std::string webp, uint32_t width, uint32_t height) {
  // Byte 29 is the last one touched below, so shorter input is returned as it is, as is a file
  // whose first chunk is of another type.
  if (webp.size() < 30) return webp;
  if (webp.compare(12, 4, "VP8L") == 0) {
    // 14 bits of width - 1, 14 of height - 1, then alpha and version.
    uint32_t bits = static_cast<uint8_t>(webp[21]) | (static_cast<uint8_t>(webp[22]) << 8) |
                    (static_cast<uint8_t>(webp[23]) << 16) | (uint32_t{static_cast<uint8_t>(webp[24])} << 24);
    // The mask keeps the alpha bit and the three version bits. A width of 16384 is stored as
    // 0x3FFF, the largest this field holds.
    bits = (bits & 0xF0000000u) | ((height - 1) & 0x3FFF) << 14 | ((width - 1) & 0x3FFF);
    for (int i = 0; i < 4; ++i) webp[21 + static_cast<size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  } else if (webp.compare(12, 4, "VP8 ") == 0) {
    // After the 3-byte frame tag and the start code: 14 bits of width and
    // 2 of scaling, the same for the height.
    webp[26] = static_cast<char>(width & 0xFF);
    webp[27] = static_cast<char>((webp[27] & 0xC0) | ((width >> 8) & 0x3F));
    webp[28] = static_cast<char>(height & 0xFF);
    webp[29] = static_cast<char>((webp[29] & 0xC0) | ((height >> 8) & 0x3F));
  }
  return webp;
}

std::string EncodeLargeJpeg(uint32_t width, uint32_t height, bool progressive, int quality, int orientation) {
  JpegOut out;
  jpeg_compress_struct& c = out.cinfo;
  c.image_width = width;
  c.image_height = height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before; quality and progression
  // come after, or they would be overwritten.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  // Must be set before jpeg_start_compress, which writes the JFIF segment.
  if (orientation != 0) c.write_JFIF_header = FALSE;
  jpeg_start_compress(&c, TRUE);
  if (orientation != 0) {
    const std::string app1 = std::string("Exif\0\0", 6) + MakeExifBlock(orientation, true).bytes;
    // libjpeg accepts extra markers only between the start and the first scanline, which also puts
    // this one ahead of the tables.
    jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(app1.data()),
                      static_cast<unsigned>(app1.size()));
  }
  std::vector<uint8_t> rgb;
  // jpeg_write_scanlines advances next_scanline, so the loop has no counter of its own.
  while (c.next_scanline < height) {
    PhotoRow(c.next_scanline, width, height, rgb);
    JSAMPROW rows[1] = {rgb.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  return out.Finish();
}

std::string EncodeLargePng(uint32_t width, uint32_t height) {
  return EncodeRgbPngRows(width, height,
                          [&](uint32_t y, std::vector<uint8_t>& rgb) { PhotoRow(y, width, height, rgb); });
}

// Unlike the other two encoders this one holds the whole picture, three bytes a pixel. A side over
// 16383 is beyond what WebP can hold, so encoding fails and the result is empty.
std::string EncodeLargeWebp(uint32_t width, uint32_t height, bool lossless) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) return {};
  config.lossless = lossless ? 1 : 0;
  // For lossless output quality means effort, not loss, so 0 with method 0 is the quickest
  // setting.
  config.quality = lossless ? 0 : 80;
  config.method = lossless ? 0 : 2;
  // Set before the import, which converts the pixels to ARGB or to YUV according to it.
  picture.use_argb = lossless ? 1 : 0;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  // A lossless one is flat: the few kilobytes a huge flat picture takes.
  std::vector<uint8_t> rgb(size_t{width} * height * 3, 128);
  if (!lossless) {
    std::vector<uint8_t> row;
    for (uint32_t y = 0; y < height; ++y) {
      PhotoRow(y, width, height, row);
      std::copy(row.begin(), row.end(), rgb.begin() + static_cast<long>(size_t{y} * width * 3));
    }
  }
  std::string out;
  const bool imported = WebPPictureImportRGB(&picture, rgb.data(), static_cast<int>(width * 3)) != 0;
  rgb = {};
  picture.writer = WriteWebp;
  picture.custom_ptr = &out;
  const bool ok = imported && WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  // A failed encoding may already have appended some bytes to out, so those are dropped.
  return ok ? out : std::string();
}
