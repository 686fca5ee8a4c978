// The WebP reader: libwebp's incremental decoder is handed the file block by
// block from the GIF reader's 32 KB buffer and decodes into an RGB picture
// of the reader's own; the rows it has finished after each block go to the
// row sink as grays. Still pictures are fed whole (container and all); of
// an animated one the first frame's image chunk is fed, found by walking
// the container's chunks.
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

struct WebpReaderState {
  WebPIDecoder* decoder = nullptr;
  WebPDecoderConfig config{};
  uint8_t* picture = nullptr;  // RGB, width x height, the decoder's output
  std::vector<uint8_t> gray;   // one row of grays
  uint32_t rowsPlaced = 0;     // rows of the picture handed to the sink
};

WebpReaderState Webp;

void CloseWebp() {
  if (Webp.decoder != nullptr) WebPIDelete(Webp.decoder);
  Webp.decoder = nullptr;
  std::free(Webp.picture);
  Webp.picture = nullptr;
  Webp.gray = {};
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

// The first chunk named as one of names among those from offset to end:
// its offset and the size of its data.
bool FindChunk(uint64_t offset, uint64_t end, std::initializer_list<std::string_view> names, uint64_t& at,
               std::string& name, uint32_t& size) {
  for (int i = 0; i < MaxChunks && offset + ChunkHeaderBytes <= end; ++i) {
    uint8_t header[ChunkHeaderBytes];
    SeekFile(offset);
    if (CopyFileBytes(header, ChunkHeaderBytes) < ChunkHeaderBytes) return false;
    const std::string_view found(reinterpret_cast<const char*>(header), 4);
    size = Little32(header + 4);
    if (std::find(names.begin(), names.end(), found) != names.end()) {
      at = offset;
      name = std::string(found);
      return true;
    }
    offset += ChunkHeaderBytes + uint64_t{size} + (size & 1);
  }
  return false;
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

// The next block of the image's bytes to the decoder: its answer, or
// VP8_STATUS_NOT_ENOUGH_DATA when the file has ended.
VP8StatusCode FeedBlock(uint64_t& left) {
  const uint8_t* at = nullptr;
  const uint32_t n = TakeFileRun(at, static_cast<uint32_t>(std::min<uint64_t>(left, FileBufferSize)));
  if (n == 0) return VP8_STATUS_NOT_ENOUGH_DATA;
  left -= n;
  return WebPIAppend(Webp.decoder, at, n);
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
  const bool animated = first == "VP8X" && (head[20] & AnimationFlag) != 0;

  // Where the image's bytes are: the whole file for a still picture; the
  // first frame's image chunk for an animated one.
  // Note: an animated file shows its first frame, as for GIF89a, in its own
  // size.
  uint64_t imageAt = 0, feedFrom = 0, feedEnd = fileEnd;
  std::string imageName;
  uint32_t imageSize = 0;
  if (animated) {
    uint64_t frameAt = 0;
    std::string frameName;
    uint32_t frameSize = 0;
    if (!FindChunk(12, fileEnd, {"ANMF"}, frameAt, frameName, frameSize)) StopWebp("no frame in the animation");
    const uint64_t frameEnd = std::min(fileEnd, frameAt + ChunkHeaderBytes + frameSize);
    if (!FindChunk(frameAt + ChunkHeaderBytes + FrameHeaderBytes, frameEnd, {"VP8 ", "VP8L"}, imageAt, imageName,
                   imageSize))
      StopWebp("no image in the first frame");
    feedFrom = imageAt;
    feedEnd = std::min(frameEnd, imageAt + ChunkHeaderBytes + imageSize);
  } else if (!FindChunk(12, fileEnd, {"VP8 ", "VP8L"}, imageAt, imageName, imageSize)) {
    StopWebp("no image chunk");
  }

  // The image's size and kind from the start of its chunk.
  uint8_t image[64] = {};
  SeekFile(imageAt);
  const uint32_t imageBytes = CopyFileBytes(image, sizeof image);
  WebPBitstreamFeatures features{};
  const VP8StatusCode headerStatus = WebPGetFeatures(image, imageBytes, &features);
  if (headerStatus != VP8_STATUS_OK) StopWebp(StatusText(headerStatus));
  const uint32_t width = static_cast<uint32_t>(features.width);
  const uint32_t height = static_cast<uint32_t>(features.height);
  const bool lossless = imageName == "VP8L";
  RefuseAbsurdSize(width, height);
  // The decoder's output and, for a lossless picture, its own picture of
  // 32-bit pixels.
  const uint64_t needed = uint64_t{width} * height * (lossless ? 7 : 3);
  if (width == 0 || height == 0) StopWebp("no pixels");
  if (needed > DecoderMemoryLimit) StopWebpForMemory();

  const size_t stride = size_t{width} * 3;
  Webp.picture = static_cast<uint8_t*>(std::malloc(stride * height));
  if (Webp.picture == nullptr || !WebPInitDecoderConfig(&Webp.config)) StopWebpForMemory();
  WebPDecBuffer& output = Webp.config.output;
  output.colorspace = MODE_RGB;
  output.is_external_memory = 1;
  output.u.RGBA.rgba = Webp.picture;
  output.u.RGBA.stride = static_cast<int>(stride);
  output.u.RGBA.size = stride * height;
  Webp.decoder = WebPINewDecoder(&output);
  if (Webp.decoder == nullptr) StopWebpForMemory();
  Webp.gray.assign(width, 0);
  Webp.rowsPlaced = 0;

  // The first block before the facts: a file the decoder refuses at once
  // gets the stop; rows it decodes wait in the picture for the sink.
  SeekFile(feedFrom);
  uint64_t left = feedEnd > feedFrom ? feedEnd - feedFrom : 0;
  VP8StatusCode status = FeedBlock(left);
  if (status == VP8_STATUS_OUT_OF_MEMORY) StopWebpForMemory();
  if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED && status != VP8_STATUS_NOT_ENOUGH_DATA)
    StopWebp(StatusText(status));

  std::string kind = lossless ? "WebP lossless" : "WebP";
  if (animated) kind += " animated, first frame";
  OtherPicture.Kind = kind;
  OtherPicture.FileWidth = width;
  OtherPicture.FileHeight = height;
  uint32_t factor = ReduceFactorToFit(width, height, PagesForPicture());
  if (factor == 0) factor = 1;
  OtherPicture.Factor = factor;
  try {
    BeginOtherPicture(width, height, factor, 256);
    GrayRows.BytesRead = FileOffset();
    // Note: a decoder error after the first block ends the picture with the
    // rows decoded before it, as a file cut short does.
    bool more = PlaceFinishedRows();
    while (more && status == VP8_STATUS_SUSPENDED) {
      status = FeedBlock(left);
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
