// The orientation a picture's EXIF block gives (tag 0x0112 of its first
// image directory), read by a parser of its own: the block comes from the
// file (a JPEG's APP1 segment, a PNG's eXIf chunk, a WebP's EXIF chunk), so
// every offset and count in it is bounded by the block before it is used.
// Pure; the readers look for the block and turn the picture upright.
#pragma once

#include <cstdint>

// The eight orientations: how the stored rows stand to the upright picture.
//   1 as stored          2 mirrored left-right   3 turned 180
//   4 mirrored top-bottom   5 transposed   6 turned 90 clockwise
//   7 transversed        8 turned 90 anticlockwise
constexpr uint8_t OrientationNormal = 1;

// Whether the upright picture's width is the stored height (5 to 8).
constexpr bool OrientationTransposes(uint8_t orientation) { return orientation >= 5 && orientation <= 8; }

// The orientation of a TIFF-structured block of size bytes (its byte order
// mark first); 1 for a block without one, a broken block, and the values
// 0 and 9 and over that no orientation has.
uint8_t ExifOrientation(const uint8_t* tiff, uint32_t size);

// The same for the payload of a segment or chunk that may begin with
// "Exif\0\0" before the TIFF structure (a WebP's EXIF chunk is written
// both ways); a JPEG's APP1 segment must begin so (requireHeader), as its
// other uses (XMP) do not.
uint8_t ExifPayloadOrientation(const uint8_t* payload, uint32_t size, bool requireHeader);
