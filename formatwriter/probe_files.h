// The files the loading bounds are tried on: hostile ones (a progressive
// JPEG of hundreds of scans, a hole of zeros in a file, chunks or markers of
// gigabytes, a few bytes that declare a huge picture) and large ordinary
// photographs. Large files are sparse: their holes take no disk. None of it
// is part of the viewer; the tests and the cost script make them here.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A file given as the bytes at a few offsets and its size; the rest reads
// as zeros and is written as a hole (ftruncate), so a file of gigabytes
// takes a few kilobytes of disk.
struct SparseFile {
  uint64_t size = 0;
  std::vector<std::pair<uint64_t, std::string>> pieces;  // offset, bytes
};
bool WriteSparseFile(const std::string& path, const SparseFile& file);
// The bytes with a hole of holeBytes zeros put in at offset at.
SparseFile WithHoleAt(const std::string& bytes, size_t at, uint64_t holeBytes);

// The most scans a gray progressive JPEG can have: its DC scan, then each
// of the 63 AC coefficients in a scan of its own at a shift of 13 bits (the
// most a decoder takes) and 13 refinements of it.
constexpr int MostJpegScans = 1 + 63 * 14;
// A flat gray progressive JPEG of width x height in scans scans (1 to
// MostJpegScans), written here without an encoder, so that a picture of
// any size takes no time: its DC scan a bit a block, every other scan a few
// bytes of end-of-band runs of 32,767 blocks.
std::string WriteManyScanJpeg(uint32_t width, uint32_t height, int scans);
// The offset of the marker that begins scan n (1 for the first) of a JPEG;
// the file's size when it has fewer.
size_t JpegScanOffset(const std::string& jpeg, int n);
// A JPEG's frame header made to declare width x height.
std::string WithJpegSize(std::string jpeg, uint16_t width, uint16_t height);
// A JPEG with markers of comment after its SOI, each of 65,533 zero bytes,
// commentBytes in all (rounded up to whole markers).
SparseFile JpegBehindComments(const std::string& jpeg, uint64_t commentBytes);
// A PNG with chunks private ancillary chunks ("prVt") of chunkBytes zeros
// each (checksums right) between its IHDR and the rest.
SparseFile PngBehindChunks(const std::string& png, int chunks, uint32_t chunkBytes);
// A WebP (RIFF, then a VP8 or VP8L chunk at 12) made to declare width x
// height in its image chunk's header.
std::string WithWebpSize(std::string webp, uint32_t width, uint32_t height);

// Large ordinary photographs, made row by row (the sources of a 100-megapixel
// picture are never held): a smooth colour picture with soft shapes.
// The JPEG as a phone writes it where orientation is not 0: its APP1 Exif
// segment first, no JFIF segment.
std::string EncodeLargeJpeg(uint32_t width, uint32_t height, bool progressive, int quality, int orientation = 0);
std::string EncodeLargePng(uint32_t width, uint32_t height);
std::string EncodeLargeWebp(uint32_t width, uint32_t height, bool lossless);
