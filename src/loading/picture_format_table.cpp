// A file's format from its first bytes, and the formats' names, read from
// the table (picture_format_table.h).
//
//   format  first bytes
//   PNG     89 50 4E 47 0D 0A 1A 0A
//   JPEG    FF D8 FF
//   WebP    "RIFF", 4 bytes of size, "WEBP"
//   BMP     "BM", 12 bytes, then a header size of 12, 40, 52, 56, 64, 108 or 124
#include "loading/picture_format_table.h"

#include <cstring>
#include <iterator>

namespace {

bool StartsWith(const uint8_t* bytes, uint32_t count, uint32_t at, std::string_view text) {
  return count >= at + text.size() && std::memcmp(bytes + at, text.data(), text.size()) == 0;
}

bool KnownBmpHeaderSize(uint32_t size) {
  for (uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (size == known) return true;
  return false;
}

// What a format's first bytes must show besides the row's: true for a
// format whose row says all.
bool FirstBytesConfirmed(PictureFormat format, const uint8_t* bytes, uint32_t count) {
  switch (format) {
    case PictureFormat::Bmp: {
      // Note: "BM" alone is two letters any text may begin with; the size of
      // the header after the file header must be one a BMP has as well.
      if (count < 18) return false;
      const uint32_t size = bytes[14] | (bytes[15] << 8) | (bytes[16] << 16) | (uint32_t{bytes[17]} << 24);
      return KnownBmpHeaderSize(size);
    }
    case PictureFormat::Unknown:
    case PictureFormat::Png:
    case PictureFormat::Jpeg:
    case PictureFormat::WebP: return true;
  }
  return true;
}

}  // namespace

PictureFormat DetectPictureFormat(const uint8_t* bytes, uint32_t count) {
  if (bytes == nullptr) return PictureFormat::Unknown;
  for (const PictureFormatRow& row : PictureFormatTable) {
    if (row.FirstBytes.empty() || !StartsWith(bytes, count, 0, row.FirstBytes)) continue;
    if (!row.ThenBytes.empty() && !StartsWith(bytes, count, row.ThenAt, row.ThenBytes)) continue;
    if (FirstBytesConfirmed(row.Format, bytes, count)) return row.Format;
  }
  return PictureFormat::Unknown;
}

std::string_view FormatName(PictureFormat format) { return FormatRow(format).Name; }

std::string OtherFormatNames() {
  std::string names;
  const size_t last = std::size(PictureFormatTable) - 1;
  for (size_t i = 1; i <= last; ++i) {
    if (i > 1) names += i == last ? " and " : ", ";
    names += PictureFormatTable[i].Name;
  }
  return names;
}
