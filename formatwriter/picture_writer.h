// The project's own writer of PNG, JPEG, WebP and BMP files for the tests,
// the fuzz seeds and the benchmarks: a made-up colour picture in every kind
// the viewer reads. PNG, JPEG and WebP go through their libraries' encoders;
// BMP (and the WebP animation's container) is written here byte by byte.
// None of it is part of the viewer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// 16-bit channels, red, green, blue, alpha a pixel, so that every bit depth
// can be cut from it; 8-bit values are the top bytes.
struct SourcePicture {
  uint32_t width = 0, height = 0;
  std::vector<uint16_t> rgba;  // 4 values a pixel, row-major
  uint16_t At(uint32_t x, uint32_t y, int channel) const { return rgba[(size_t{y} * width + x) * 4 + channel]; }
};

// Soft light, shaded round objects and grain (busy for an encoder, like a
// photograph), the same for the same arguments; alpha varies across.
SourcePicture MakeSourcePicture(uint32_t width, uint32_t height, uint32_t seed);

// The EXIF block a phone writes into a photograph, in TIFF structure: IFD0
// (make, model, the orientation, resolutions, software, time, a pointer to
// the Exif directory) right after the header, its data after it, the Exif
// directory, and the thumbnail's IFD1, whose own orientation entry holds
// another value, so that a reader of the wrong directory shows. Orientation
// is written as given, 0 and 9 and over too.
struct ExifBlock {
  std::string bytes;            // from the byte order mark on (no "Exif\0\0")
  size_t orientationEntry = 0;  // offset of IFD0's orientation entry in bytes
};
ExifBlock MakeExifBlock(int orientation, bool bigEndian);

struct PngKind {
  int colorType = 2;        // PNG_COLOR_TYPE_*: 0 gray, 2 RGB, 3 palette, 4 gray+alpha, 6 RGBA
  int bitDepth = 8;         // 1, 2, 4, 8 or 16 as the colour type allows
  bool interlaced = false;  // Adam7
  bool transparency = false;  // a tRNS chunk (palette, gray, RGB)
  int orientation = 0;      // an eXIf chunk before IDAT with this orientation; 0: none
};
std::string EncodePng(const SourcePicture& picture, const PngKind& kind);
// An 8-bit RGB PNG whose rows row(y, rgb) makes one at a time (rgb holds
// width x 3 bytes), compressed fast: for pictures too large to hold whole.
std::string EncodeRgbPngRows(uint32_t width, uint32_t height,
                             const std::function<void(uint32_t y, std::vector<uint8_t>& rgb)>& row);

struct JpegKind {
  bool progressive = false;
  bool gray = false;
  bool cmyk = false;        // with libjpeg's Adobe marker
  int quality = 85;
  int restartRows = 0;      // a restart marker every that many MCU rows
  // An APP1 "Exif" segment right after SOI, as phones write it (no JFIF
  // segment), with this orientation; 0: none, and a JFIF segment.
  int orientation = 0;
  bool bigEndianExif = true;  // "MM" as Apple writes it, else "II" as Samsung does
};
std::string EncodeJpeg(const SourcePicture& picture, const JpegKind& kind);

struct WebpKind {
  bool lossless = false;
  bool alpha = false;       // the alpha channel kept (VP8X with ALPH, or in VP8L)
  bool animated = false;    // two frames, this picture first, its negative second
  // A VP8X container with an EXIF chunk after the image holding this
  // orientation; 0: none.
  int orientation = 0;
  bool exifHeader = false;  // the chunk begins "Exif\0\0", as some writers have it
};
std::string EncodeWebp(const SourcePicture& picture, const WebpKind& kind);

struct BmpKind {
  int bitsPerPixel = 24;    // 1, 4, 8, 16, 24 or 32
  int compression = 0;      // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool topDown = false;     // a negative height
  bool coreHeader = false;  // the 12-byte OS/2 header (1, 4, 8 or 24 bits)
  bool delta = false;       // RLE: a delta code skips part of one row and the next
};
// The file, and in grays the picture a reader must give for it: the
// palette's or the colour's gray, (r + g + b) div 3, and colour 0's gray
// where a delta skips pixels.
struct BmpFile {
  std::string bytes;
  std::vector<uint8_t> grays;  // width x height, top row first
};
BmpFile EncodeBmp(const SourcePicture& picture, const BmpKind& kind);

// One file of every kind the viewer reads, made from one picture: PNG in
// every colour type and bit depth (some interlaced, some with tRNS), JPEG
// baseline, progressive, gray and CMYK, WebP lossy, lossless, with alpha
// and animated, BMP in every depth, bit fields, top-down, OS/2's header,
// RLE8 and RLE4. Named by kind, with the usual ending.
struct SampleFile {
  std::string name;            // "png-palette-4-interlaced.png"
  std::string bytes;
  std::vector<uint8_t> grays;  // BMP: the grays a reader must give; else empty
};
std::vector<SampleFile> EveryKindOfFile(const SourcePicture& picture);
// A phone-style JPEG, a PNG and a WebP with each of the 8 orientations,
// both byte orders (the fuzz seeds): "jpeg-orientation-6.jpg" and so on.
std::vector<SampleFile> EveryOrientedFile(const SourcePicture& picture);
