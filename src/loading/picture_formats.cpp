// The other picture formats: the rules every reader keeps (size limits, the
// factor that makes a picture fit the store, the facts lines, the stops),
// and the hand-over from LoadGifPicture to the format's own reader. Each
// step that differs by format is one switch over PictureFormat; the facts
// of each format are its row in picture_format_table.h.
#include "loading/picture_formats.h"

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

// Row 9 of the facts: the format and kind, the reduction, and whether the
// picture was turned upright.
std::string FormatLine() {
  std::string line = " " + std::string(FormatName(OtherPicture.Format)) + OtherPicture.Kind;
  if (OtherPicture.Factor > 1) line += ", reduced 1/" + std::to_string(OtherPicture.Factor) + " to fit";
  if (OtherPicture.Orientation != OrientationNormal) line += ", turned upright";
  return line;
}

// Gives back what a stop left in a format's reader.
void ResetReader(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: ResetPngReader(); break;
    case PictureFormat::Jpeg: ResetJpegReader(); break;
    case PictureFormat::WebP: ResetWebpReader(); break;
    case PictureFormat::Bmp: ResetBmpReader(); break;
    case PictureFormat::Unknown: break;
  }
}

// True when a format's reader holds no library object; the project's own
// reader has none to hold.
bool ReaderIdle(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png: return PngReaderIdle();
    case PictureFormat::Jpeg: return JpegReaderIdle();
    case PictureFormat::WebP: return WebpReaderIdle();
    case PictureFormat::Bmp:
    case PictureFormat::Unknown: return true;
  }
  return true;
}

}  // namespace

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
  for (const PictureFormatRow& row : PictureFormatTable) ResetReader(row.Format);
  ResetGrayRows();
  ResetDecodeBounds();
  OtherPicture = OtherPictureState{};
}

bool PictureReadersIdle() {
  for (const PictureFormatRow& row : PictureFormatTable)
    if (!ReaderIdle(row.Format)) return false;
  return true;
}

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

  // The facts, with the format on row 9: the size is the one the file
  // declares, before any reduction, of the picture upright.
  WritePictureFacts(static_cast<int32_t>(transposes ? OtherPicture.FileHeight : OtherPicture.FileWidth),
                    static_cast<int32_t>(transposes ? OtherPicture.FileWidth : OtherPicture.FileHeight),
                    View.ColorCount, FormatLine());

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
  const std::optional<PictureLibrary> library = FormatRow(format).Library;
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
