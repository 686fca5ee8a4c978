// The EXIF orientation: the TIFF header's byte order and first directory,
// and in it the one entry that says how the picture stands. Nothing past
// the block is read, whatever its offsets and counts claim.
//
//   offset  size  field (byte order as bytes 0..1 say)
//   0       2     "II" (little-endian) or "MM" (big-endian)
//   2       2     42
//   4       4     offset of the first directory (IFD0) from byte 0
//   IFD0    2     entry count n
//   +2      12*n  entries: tag (2), type (2), count (4), value or its offset (4)
//   Orientation: tag 0x0112, type 3 (SHORT), count 1, the value in the
//   first 2 bytes of the value field
#include "loading/exif_orientation.h"

#include <cstring>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TypeShort = 3;
constexpr uint32_t TiffHeaderBytes = 8;
constexpr uint32_t EntryBytes = 12;
constexpr char ExifHeader[] = "Exif\0\0";
constexpr uint32_t ExifHeaderBytes = 6;

uint32_t Read16(const uint8_t* p, bool big) {
  return big ? (uint32_t{p[0]} << 8) | p[1] : p[0] | (uint32_t{p[1]} << 8);
}

uint32_t Read32(const uint8_t* p, bool big) {
  return big ? (Read16(p, true) << 16) | Read16(p + 2, true) : Read16(p, false) | (Read16(p + 2, false) << 16);
}

}  // namespace

uint8_t ExifOrientation(const uint8_t* tiff, uint32_t size) {
  if (tiff == nullptr || size < TiffHeaderBytes) return OrientationNormal;
  bool big = false;
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    big = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return OrientationNormal;
  }
  if (Read16(tiff + 2, big) != 42) return OrientationNormal;
  // Note: the sums are taken in 64 bits, so an offset or count near 2^32
  // cannot wrap round to a place inside the block.
  const uint64_t directory = Read32(tiff + 4, big);
  if (directory + 2 > size) return OrientationNormal;
  const uint64_t entries = Read16(tiff + directory, big);
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t at = directory + 2 + i * EntryBytes;
    if (at + EntryBytes > size) break;  // the rest of the directory lies past the block
    const uint8_t* entry = tiff + at;
    if (Read16(entry, big) != OrientationTag) continue;
    // Note: the first orientation entry decides; one of another type or
    // count is broken, and the picture stays as stored.
    if (Read16(entry + 2, big) != TypeShort || Read32(entry + 4, big) != 1) return OrientationNormal;
    const uint32_t value = Read16(entry + 8, big);
    return value >= 1 && value <= 8 ? static_cast<uint8_t>(value) : OrientationNormal;
  }
  return OrientationNormal;
}

uint8_t ExifPayloadOrientation(const uint8_t* payload, uint32_t size, bool requireHeader) {
  if (payload == nullptr) return OrientationNormal;
  const bool header = size >= ExifHeaderBytes && std::memcmp(payload, ExifHeader, ExifHeaderBytes) == 0;
  if (header) return ExifOrientation(payload + ExifHeaderBytes, size - ExifHeaderBytes);
  return requireHeader ? OrientationNormal : ExifOrientation(payload, size);
}
