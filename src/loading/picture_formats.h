// The other picture formats the host's --all-formats lets in: PNG, JPEG,
// WebP and BMP, known by their first bytes (the rows of
// picture_format_table.h). Each has a reader of its own
// (png_reader.cpp, jpeg_reader.cpp, webp_reader.cpp, bmp_reader.cpp) that
// takes its bytes from the GIF reader's 32 KB buffer and hands whole gray
// rows to the row sink (gray_rows.*); the steps they share are here: the
// size limits, the factor a picture is reduced by to fit the store, the
// facts on the text screen and the answers to a file that cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "loading/picture_format_table.h"

// A picture declaring a side over 65,535 or more than 2^28 pixels is
// refused with the memory message before anything is allocated for it.
constexpr uint64_t MaxPictureSide = 65535;
constexpr uint64_t MaxPicturePixels = uint64_t{1} << 28;
bool SizeRefused(uint64_t width, uint64_t height);
// What a decoding library may take from the host's heap besides the store
// (libjpeg's coefficient buffers, libwebp's output) at most, however large
// the file; a smaller file is allowed less (DecoderMemoryBudget). More is
// the memory message too.
constexpr uint64_t DecoderMemoryLimit = uint64_t{512} << 20;

// A side of a picture reduced by factor: whole blocks and a part block.
uint32_t ReducedSide(uint32_t side, uint32_t factor);
// The smallest whole factor at which width x height reduced is held whole
// by pages (PagesObtainable) of the store; 0 when none is.
uint32_t ReduceFactorToFit(uint32_t width, uint32_t height, uint32_t pages);
// The same two for a picture of width x height as the file stores it,
// turned upright by the orientation first: the store's rules apply to the
// upright picture's sides.
bool HeldUpright(uint32_t width, uint32_t height, uint8_t orientation, uint32_t pages);
uint32_t UprightFactorToFit(uint32_t width, uint32_t height, uint8_t orientation, uint32_t pages);

struct OtherPictureState {
  PictureFormat Format = PictureFormat::Unknown;
  std::string Kind;             // the facts' words after the format's name: " interlaced", " progressive gray"
  uint32_t FileWidth = 0;       // the size the file declares, as stored
  uint32_t FileHeight = 0;
  uint8_t Orientation = 1;      // its EXIF orientation (1 to 8; 1 without one)
  uint32_t Factor = 1;          // reduced 1/Factor to fit (a JPEG's DCT scaling included)
  uint64_t FileBytes = 0;       // the file's size: the whole of the progress bar
};

extern OtherPictureState OtherPicture;

// Every reader back to power-on: a library object left by a stop given back.
void ResetPictureReaders();
// True when no reader holds a library object or a buffer of its own.
bool PictureReadersIdle();
// Loads a file of another format whose buffer and file LoadGifPicture has
// opened: facts, store, loading screen, decoding. May end the program.
void LoadOtherPicture(PictureFormat format);

// ---- Steps the readers share ---------------------------------------------------
// The "not a GIF87a file." stop for a file the reader cannot decode at all,
// its format and the library's reason noted for the host first.
[[noreturn]] void StopUndecodable(std::string_view reason);
// The memory message when the declared size is refused.
void RefuseAbsurdSize(uint64_t width, uint64_t height);
// Pages the store can take now (after the file buffer is taken).
uint32_t PagesForPicture();
// What follows the header of every format: the facts on the text screen,
// the store sized for the picture (sourceWidth x sourceHeight as the
// library gives it, reduced by sinkFactor, turned upright by
// OtherPicture.Orientation), the loading screen and the row sink, and from
// then on the keyboard looked at while the library reads. ColorCount is
// colorCount.
void BeginOtherPicture(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t sinkFactor, uint16_t colorCount);
