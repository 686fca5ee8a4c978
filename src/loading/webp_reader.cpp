// The WebP reader: libwebp's incremental decoder is handed the chunks it
// needs block by block from the GIF reader's 32 KB buffer and decodes into
// an RGB picture of the reader's own; the rows it has finished after each
// block go to the row sink as grays, turned upright as the EXIF chunk says.
// Of a still picture the container is fed without the chunks the decoder
// only skips; of an animated one the first frame's image chunk. The
// chunks are found by a bounded walk of the container; a picture too large
// for the memory its file allows is decoded scaled down by libwebp itself.
//
//   offset  size  field
//   0       4     "RIFF"
//   4       4     size of what follows (little-endian)
//   8       4     "WEBP"
//   12            chunks: a four-letter name, a 4-byte size, the data
//                 (padded to an even length): "VP8 " (lossy), "VP8L"
//                 (lossless), or "VP8X" (flags at +8: 0x02 animation) and
//                 then ICCP, ANIM, ANMF (16 bytes of frame header, then its
//                 own ALPH and VP8/VP8L chunks), ALPH, VP8, VP8L, EXIF, XMP
#include <webp/decode.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "loading/decode_bounds.h"
#include "loading/exif_orientation.h"
#include "loading/format_readers.h"
#include "loading/gif_reader.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "shell/banner.h"

namespace {

constexpr uint32_t ChunkHeaderBytes = 8;
constexpr uint32_t FrameHeaderBytes = 16;  // of an ANMF chunk, before its image
constexpr uint8_t AnimationFlag = 0x02;
// Chunks looked at before giving up on finding the image: every chunk takes
// at least 8 bytes, so a file has at most a bounded number anyway.
constexpr int MaxChunks = 1 << 16;
// Note: an EXIF chunk is read up to the 65,533 bytes a JPEG's Exif segment
// can have, so the orientation is read alike in both.
constexpr uint32_t ExifKeptBytes = 65533;
// What libwebp's lossy decoder keeps a pixel of the width, besides the
// output: its rows of samples and the cache the filter works in.
constexpr uint64_t LossyBytesPerColumn = 64;
// What its lossless decoder keeps: the whole picture in 32-bit pixels, and
// 16 rows and one of them again for its own output.
constexpr uint64_t LosslessBytesPerPixel = 4;
constexpr uint64_t LosslessCacheRows = 17;

// A run of the file handed to the decoder: the chunks it needs, in order.
struct FeedSegment {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// A chunk found by the walk.
struct FoundChunk {
  bool found = false;
  uint64_t offset = 0;  // of its header
  uint32_t size = 0;    // of its data
  std::string name;
};

struct WebpReaderState {
  WebPIDecoder* decoder = nullptr;
  WebPDecoderConfig config{};
  uint8_t* picture = nullptr;  // RGB, width x height (scaled: as decoded), the decoder's output
  std::vector<uint8_t> gray;   // one row of grays
  uint32_t rowsPlaced = 0;     // rows of the picture handed to the sink
  std::vector<FeedSegment> feed;
  size_t feedIndex = 0;        // the segment being fed
  uint64_t feedDone = 0;       // ... and its bytes fed so far
};

WebpReaderState Webp;

void CloseWebp() {
  if (Webp.decoder != nullptr) WebPIDelete(Webp.decoder);
  Webp.decoder = nullptr;
  std::free(Webp.picture);
  Webp.picture = nullptr;
  Webp.gray = {};
  Webp.feed = {};
}

uint32_t Little32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24);
}

std::string_view StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK: return "no error";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
  }
  return "unknown error";
}

[[noreturn]] void StopWebp(std::string_view reason) {
  CloseWebp();
  StopUndecodable(reason);
}

[[noreturn]] void StopWebpForMemory() {
  CloseWebp();
  StopForMemory();
}

// The chunks from offset to end, each handed to visit (its name, offset and
// size) until visit answers false; a bounded walk, by MaxChunks.
template <typename Visit>
void WalkChunks(uint64_t offset, uint64_t end, Visit visit) {
  for (int i = 0; i < MaxChunks && offset + ChunkHeaderBytes <= end; ++i) {
    uint8_t header[ChunkHeaderBytes];
    SeekFile(offset);
    if (CopyFileBytes(header, ChunkHeaderBytes) < ChunkHeaderBytes) return;
    const std::string_view name(reinterpret_cast<const char*>(header), 4);
    const uint32_t size = Little32(header + 4);
    if (!visit(name, offset, size)) return;
    offset += ChunkHeaderBytes + uint64_t{size} + (size & 1);
  }
}

// The first chunk named as one of names among those from offset to end.
FoundChunk FindChunk(uint64_t offset, uint64_t end, std::initializer_list<std::string_view> names) {
  FoundChunk chunk;
  WalkChunks(offset, end, [&](std::string_view name, uint64_t at, uint32_t size) {
    if (std::find(names.begin(), names.end(), name) == names.end()) return true;
    chunk = {true, at, size, std::string(name)};
    return false;
  });
  return chunk;
}

void Remember(FoundChunk& chunk, std::string_view name, uint64_t at, uint32_t size) {
  if (!chunk.found) chunk = {true, at, size, std::string(name)};
}

// The orientation of the EXIF chunk: its first ExifKeptBytes read.
uint8_t ChunkOrientation(const FoundChunk& exif, uint64_t end) {
  if (!exif.found || exif.offset + ChunkHeaderBytes >= end) return OrientationNormal;
  const uint64_t present = std::min<uint64_t>(exif.size, end - exif.offset - ChunkHeaderBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(present, ExifKeptBytes)));
  SeekFile(exif.offset + ChunkHeaderBytes);
  const uint32_t got = CopyFileBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return ExifPayloadOrientation(bytes.data(), got, false);
}

// A run of the file for the decoder, joined to the one before where they
// meet.
void AddFeed(uint64_t offset, uint64_t end) {
  if (end <= offset) return;
  if (!Webp.feed.empty() && Webp.feed.back().offset + Webp.feed.back().length == offset) {
    Webp.feed.back().length += end - offset;
    return;
  }
  Webp.feed.push_back({offset, end - offset});
}

// The offset of the next byte to feed; false when all is fed.
bool NextFeedOffset(uint64_t& offset) {
  while (Webp.feedIndex < Webp.feed.size() && Webp.feedDone == Webp.feed[Webp.feedIndex].length) {
    ++Webp.feedIndex;
    Webp.feedDone = 0;
  }
  if (Webp.feedIndex == Webp.feed.size()) return false;
  offset = Webp.feed[Webp.feedIndex].offset + Webp.feedDone;
  return true;
}

// The rows the decoder has finished since the last call, to the sink.
bool PlaceFinishedRows() {
  int lastRow = 0, width = 0, height = 0, stride = 0;
  const uint8_t* const rgb = WebPIDecGetRGB(Webp.decoder, &lastRow, &width, &height, &stride);
  if (rgb == nullptr) return true;
  for (; Webp.rowsPlaced < static_cast<uint32_t>(std::max(lastRow, 0)); ++Webp.rowsPlaced) {
    RgbToGray(rgb + size_t{Webp.rowsPlaced} * static_cast<size_t>(stride), static_cast<uint32_t>(width), 3,
              Webp.gray.data());
    if (!PutGrayRow(Webp.gray.data())) return false;
  }
  return true;
}

// The next run of the feed to the decoder (up to the end of the buffer or
// of its segment): its answer, or VP8_STATUS_NOT_ENOUGH_DATA when the file
// has ended, all was fed or ESC stopped the load.
VP8StatusCode FeedRun() {
  uint64_t offset = 0;
  if (!NextFeedOffset(offset)) return VP8_STATUS_NOT_ENOUGH_DATA;
  if (FileOffset() != offset) SeekFile(offset);
  const uint64_t left = Webp.feed[Webp.feedIndex].length - Webp.feedDone;
  const uint8_t* at = nullptr;
  const uint32_t n = TakeSourceRun(at, static_cast<uint32_t>(std::min<uint64_t>(left, FileBufferSize)));
  if (n == 0) return VP8_STATUS_NOT_ENOUGH_DATA;
  Webp.feedDone += n;
  return WebPIAppend(Webp.decoder, at, n);
}

// Whether the next byte to feed is in the block the buffer holds, so the
// first feed ends where the file's first block does, as a feed of the
// whole container would.
bool FeedGoesOnInBlock() {
  uint64_t offset = 0;
  return NextFeedOffset(offset) && FileBufferHolds(offset, 1);
}

}  // namespace

void ResetWebpReader() { CloseWebp(); }

bool WebpReaderIdle() { return Webp.decoder == nullptr && Webp.picture == nullptr; }

void LoadWebpPicture() {
  CloseWebp();
  uint8_t head[30] = {};
  CopyFileBytes(head, sizeof head);
  const uint64_t fileEnd = std::min<uint64_t>(OtherPicture.FileBytes, uint64_t{Little32(head + 4)} + 8);
  const std::string_view first(reinterpret_cast<const char*>(head) + 12, 4);
  const bool extended = first == "VP8X";
  const bool animated = extended && (head[20] & AnimationFlag) != 0;

  // The orientation, from the EXIF chunk (only a VP8X file has one).
  // Note: the walk to it (it follows the image, and every frame) moves the
  // buffer; the file's first block is then read again, so that the chunks
  // are found and fed in the blocks they always were.
  if (extended) {
    FoundChunk exif;
    WalkChunks(12, fileEnd, [&](std::string_view name, uint64_t at, uint32_t size) {
      if (name != "EXIF") return true;
      Remember(exif, name, at, size);
      return false;
    });
    OtherPicture.Orientation = ChunkOrientation(exif, fileEnd);
    SeekFile(0);
    CopyFileBytes(head, sizeof head);
  }
  const uint8_t orientation = OtherPicture.Orientation;

  // The image (of an animation, its first frame), and the alpha chunk
  // before a still image.
  FoundChunk image, alpha, frame;
  if (animated) {
    frame = FindChunk(12, fileEnd, {"ANMF"});
  } else if (extended) {
    WalkChunks(12, fileEnd, [&](std::string_view name, uint64_t at, uint32_t size) {
      if (name == "ALPH") Remember(alpha, name, at, size);
      if (name == "VP8 " || name == "VP8L") Remember(image, name, at, size);
      return !image.found;
    });
  } else {
    image = FindChunk(12, fileEnd, {"VP8 ", "VP8L"});
  }

  // What the decoder is fed: the whole file for a still picture without
  // VP8X; with VP8X its header, the alpha and the image chunk, the others
  // (ICCP, EXIF, XMP, unknown ones) sought over; the first frame's image
  // chunk for an animated one.
  // Note: an animated file shows its first frame, as for GIF89a, in its own
  // size.
  if (animated) {
    if (!frame.found) StopWebp("no frame in the animation");
    const uint64_t frameEnd = std::min(fileEnd, frame.offset + ChunkHeaderBytes + frame.size);
    image = FindChunk(frame.offset + ChunkHeaderBytes + FrameHeaderBytes, frameEnd, {"VP8 ", "VP8L"});
    if (!image.found) StopWebp("no image in the first frame");
    AddFeed(image.offset, std::min(frameEnd, image.offset + ChunkHeaderBytes + image.size));
  } else if (!image.found) {
    StopWebp("no image chunk");
  } else if (extended) {
    AddFeed(0, 12 + ChunkHeaderBytes + uint64_t{Little32(head + 16)});
    if (alpha.found) AddFeed(alpha.offset, alpha.offset + ChunkHeaderBytes + alpha.size + (alpha.size & 1));
    AddFeed(image.offset, fileEnd);
  } else {
    AddFeed(0, fileEnd);
  }

  // The image's size and kind from the start of its chunk.
  uint8_t bytes[64] = {};
  SeekFile(image.offset);
  const uint32_t imageBytes = CopyFileBytes(bytes, sizeof bytes);
  WebPBitstreamFeatures features{};
  const VP8StatusCode headerStatus = WebPGetFeatures(bytes, imageBytes, &features);
  if (headerStatus != VP8_STATUS_OK) StopWebp(StatusText(headerStatus));
  const uint32_t width = static_cast<uint32_t>(features.width);
  const uint32_t height = static_cast<uint32_t>(features.height);
  const bool lossless = image.name == "VP8L";
  RefuseAbsurdSize(width, height);
  if (width == 0 || height == 0) StopWebp("no pixels");

  // Note: the decoder's memory is its output, what it keeps of its own (a
  // lossless picture whole in 32-bit pixels, a few rows of a lossy one)
  // and the image's bytes it is fed. Where the whole picture would take
  // more than the file's budget, libwebp scales it down itself to the
  // store's size while it decodes (a lossy picture then needs next to
  // nothing); past the budget even so, the memory message.
  uint32_t factor = UprightFactorToFit(width, height, orientation, PagesForPicture());
  if (factor == 0) factor = 1;  // nothing fits: the store's own rule
  const uint64_t budget = DecoderMemoryBudget(OtherPicture.FileBytes);
  const uint64_t fed = std::min<uint64_t>(image.size, fileEnd - image.offset);
  const uint64_t own = (lossless ? uint64_t{width} * height * LosslessBytesPerPixel +
                                       uint64_t{width} * LosslessCacheRows * LosslessBytesPerPixel
                                 : uint64_t{width} * LossyBytesPerColumn) +
                       fed;
  uint32_t outWidth = width, outHeight = height;
  if (uint64_t{width} * height * 3 + own > budget) {
    outWidth = ReducedSide(width, factor);
    outHeight = ReducedSide(height, factor);
  }
  const bool scaled = outWidth != width || outHeight != height;
  const uint64_t asked = uint64_t{outWidth} * outHeight * 3 + own;
  if (asked > budget) StopWebpForMemory();
  DecodeBounds.bytesAsked = asked;

  const size_t stride = size_t{outWidth} * 3;
  Webp.picture = static_cast<uint8_t*>(std::malloc(stride * outHeight));
  if (Webp.picture == nullptr || !WebPInitDecoderConfig(&Webp.config)) StopWebpForMemory();
  WebPDecBuffer& output = Webp.config.output;
  output.colorspace = MODE_RGB;
  output.is_external_memory = 1;
  output.u.RGBA.rgba = Webp.picture;
  output.u.RGBA.stride = static_cast<int>(stride);
  output.u.RGBA.size = stride * outHeight;
  if (scaled) {
    Webp.config.options.use_scaling = 1;
    Webp.config.options.scaled_width = static_cast<int>(outWidth);
    Webp.config.options.scaled_height = static_cast<int>(outHeight);
    Webp.decoder = WebPIDecode(nullptr, 0, &Webp.config);
  } else {
    Webp.decoder = WebPINewDecoder(&output);
  }
  if (Webp.decoder == nullptr) StopWebpForMemory();
  Webp.gray.assign(outWidth, 0);
  Webp.rowsPlaced = 0;

  // The first block before the facts: a file the decoder refuses at once
  // gets the stop; rows it decodes wait in the picture for the sink.
  Webp.feedIndex = 0;
  Webp.feedDone = 0;
  VP8StatusCode status = FeedRun();
  while (status == VP8_STATUS_SUSPENDED && FeedGoesOnInBlock()) status = FeedRun();
  if (status == VP8_STATUS_OUT_OF_MEMORY) StopWebpForMemory();
  if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED && status != VP8_STATUS_NOT_ENOUGH_DATA)
    StopWebp(StatusText(status));

  std::string kind = lossless ? " lossless" : "";
  if (animated) kind += " animated, first frame";
  OtherPicture.Kind = kind;
  OtherPicture.FileWidth = width;
  OtherPicture.FileHeight = height;
  OtherPicture.Factor = factor;
  try {
    // Scaled, the decoder's rows are the store's already.
    BeginOtherPicture(outWidth, outHeight, scaled ? 1 : factor, 256);
    GrayRows.BytesRead = FileOffset();
    // Note: a decoder error after the first block ends the picture with the
    // rows decoded before it, as a file cut short does.
    bool more = PlaceFinishedRows();
    while (more && status == VP8_STATUS_SUSPENDED) {
      status = FeedRun();
      GrayRows.BytesRead = FileOffset();
      more = PlaceFinishedRows();
    }
    FinishGrayRows();
  } catch (...) {
    CloseWebp();
    throw;
  }
  CloseWebp();
}
