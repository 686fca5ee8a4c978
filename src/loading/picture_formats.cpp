// The other picture formats: which one a file's first bytes name, the rules
// every reader keeps (size limits, the factor that makes a picture fit the
// store, the facts lines, the stops) and the hand-over from LoadGifPicture
// to the format's own reader.
//
//   format  first bytes
//   PNG     89 50 4E 47 0D 0A 1A 0A
//   JPEG    FF D8 FF
//   WebP    "RIFF", 4 bytes of size, "WEBP"
//   BMP     "BM", 12 bytes, then a header size of 12, 40, 52, 56, 64, 108 or 124
#include "loading/picture_formats.h"

#include <cstring>
#include <optional>
#include <string>

#include "loading/decode_bounds.h"
#include "loading/exif_orientation.h"
#include "loading/format_readers.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/loading_screen.h"
#include "loading/picture_store.h"
#include "libraries/picture_libraries.h"
#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/view_state.h"

OtherPictureState OtherPicture;

namespace {

bool StartsWith(const uint8_t* bytes, uint32_t count, uint32_t at, std::string_view text) {
  return count >= at + text.size() && std::memcmp(bytes + at, text.data(), text.size()) == 0;
}

bool KnownBmpHeaderSize(uint32_t size) {
  for (uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
    if (size == known) return true;
  return false;
}

// Row 9 of the facts: the format and kind, the reduction, and whether the
// picture was turned upright.
void WriteFormatLine() {
  WriteText(' ');
  WriteText(OtherPicture.Kind);
  if (OtherPicture.Factor > 1) {
    WriteText(", reduced 1/");
    WriteText(std::to_string(OtherPicture.Factor));
    WriteText(" to fit");
  }
  if (OtherPicture.Orientation != OrientationNormal) WriteText(", turned upright");
  WriteLine();
}

// The library a format's reader needs; none for the project's own readers.
std::optional<PictureLibrary> LibraryOf(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return PictureLibrary::Png;
    case PictureFormat::Jpeg: return PictureLibrary::Jpeg;
    case PictureFormat::WebP: return PictureLibrary::WebP;
    case PictureFormat::Bmp:
    case PictureFormat::Unknown: break;
  }
  return std::nullopt;
}

}  // namespace

PictureFormat DetectPictureFormat(const uint8_t* bytes, uint32_t count) {
  if (bytes == nullptr) return PictureFormat::Unknown;
  if (StartsWith(bytes, count, 0, "\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (StartsWith(bytes, count, 0, "\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  if (StartsWith(bytes, count, 0, "RIFF") && StartsWith(bytes, count, 8, "WEBP")) return PictureFormat::WebP;
  // Note: "BM" alone is two letters any text may begin with; the size of the
  // header after the file header must be one a BMP has as well.
  if (StartsWith(bytes, count, 0, "BM") && count >= 18) {
    const uint32_t size = bytes[14] | (bytes[15] << 8) | (bytes[16] << 16) | (uint32_t{bytes[17]} << 24);
    if (KnownBmpHeaderSize(size)) return PictureFormat::Bmp;
  }
  return PictureFormat::Unknown;
}

std::string_view FormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return "PNG";
    case PictureFormat::Jpeg: return "JPEG";
    case PictureFormat::WebP: return "WebP";
    case PictureFormat::Bmp: return "BMP";
    case PictureFormat::Unknown: break;
  }
  return "GIF";
}

bool SizeRefused(uint64_t width, uint64_t height) {
  return width > MaxPictureSide || height > MaxPictureSide || width * height > MaxPicturePixels;
}

uint32_t ReducedSide(uint32_t side, uint32_t factor) {
  return factor == 0 ? side : static_cast<uint32_t>((uint64_t{side} + factor - 1) / factor);
}

uint32_t ReduceFactorToFit(uint32_t width, uint32_t height, uint32_t pages) {
  if (width == 0 || height == 0) return 1;
  // Note: the factors are tried from 1 up, so the first that fits is the
  // smallest; a picture one pixel across and down is held by one page, so
  // past the larger side no factor can help.
  const uint32_t largest = width > height ? width : height;
  for (uint32_t k = 1; k <= largest; ++k) {
    if (HeldWhole(ReducedSide(width, k), ReducedSide(height, k), pages)) return k;
  }
  return 0;
}

bool HeldUpright(uint32_t width, uint32_t height, uint8_t orientation, uint32_t pages) {
  return OrientationTransposes(orientation) ? HeldWhole(height, width, pages) : HeldWhole(width, height, pages);
}

uint32_t UprightFactorToFit(uint32_t width, uint32_t height, uint8_t orientation, uint32_t pages) {
  return OrientationTransposes(orientation) ? ReduceFactorToFit(height, width, pages)
                                            : ReduceFactorToFit(width, height, pages);
}

void ResetPictureReaders() {
  ResetPngReader();
  ResetJpegReader();
  ResetWebpReader();
  ResetBmpReader();
  ResetGrayRows();
  ResetDecodeBounds();
  OtherPicture = OtherPictureState{};
}

bool PictureReadersIdle() { return PngReaderIdle() && JpegReaderIdle() && WebpReaderIdle(); }

void StopUndecodable(std::string_view reason) {
  NoteDecodeFailure(FormatName(OtherPicture.Format), reason);
  StopNotGif87a();
}

void RefuseAbsurdSize(uint64_t width, uint64_t height) {
  if (SizeRefused(width, height)) StopForMemory();
}

uint32_t PagesForPicture() { return PagesObtainable(PoolFreeBytes()); }

void BeginOtherPicture(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sinkFactor, uint16_t colorCount) {
  const uint8_t orientation = OtherPicture.Orientation;
  const bool transposes = OrientationTransposes(orientation);
  const uint32_t width = ReducedSide(sourceWidth, sinkFactor), height = ReducedSide(sourceHeight, sinkFactor);
  View.PicWidth = static_cast<int32_t>(transposes ? height : width);
  View.PicHeight = static_cast<int32_t>(transposes ? width : height);
  View.ColorCount = colorCount;

  // The facts, as the GIF reader writes them, with the format on row 9:
  // the size is the one the file declares, before any reduction, of the
  // picture upright.
  CursorTo(1, 7);
  WriteText(Shell.FileName);
  WriteLine();
  WriteText(' ');
  WriteNumber(static_cast<int32_t>(transposes ? OtherPicture.FileHeight : OtherPicture.FileWidth));
  WriteText("x");
  WriteNumber(static_cast<int32_t>(transposes ? OtherPicture.FileWidth : OtherPicture.FileHeight));
  WriteText("  ");
  WriteNumber(View.ColorCount);
  WriteText(" colors");
  WriteLine();
  WriteFormatLine();
  CursorTo(15, 10);
  WriteText(std::to_string(PoolFreeBytes()));
  WriteText(" bytes free");
  WriteLine();

  SizeStoreForWholePicture();
  ShowLoadingScreen();
  StartGrayRows(sourceWidth, sourceHeight, sinkFactor, orientation);
  StartLookingAtKeys();
}

void LoadOtherPicture(PictureFormat format) {
  OtherPicture = OtherPictureState{};
  ResetDecodeBounds();
  OtherPicture.Format = format;
  OtherPicture.FileBytes = DosFileSize(Reader.File);
  // Every reader starts at the file's first byte.
  SeekFile(0);
  // A library that cannot be loaded leaves its files undecodable, with the
  // reason on stderr, as for a file the library refuses.
  const std::optional<PictureLibrary> library = LibraryOf(format);
  std::string why;
  if (library && !LoadPictureLibrary(*library, why)) StopUndecodable(why);
  switch (format) {
    case PictureFormat::Png: LoadPngPicture(); break;
    case PictureFormat::Jpeg: LoadJpegPicture(); break;
    case PictureFormat::WebP: LoadWebpPicture(); break;
    case PictureFormat::Bmp: LoadBmpPicture(); break;
    case PictureFormat::Unknown: StopNotGif87a();
  }
}
