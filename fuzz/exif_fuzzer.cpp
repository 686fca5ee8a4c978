// The EXIF fuzzer: every input is taken as an EXIF block and given to the
// orientation parser, bare (as a PNG's eXIf chunk holds it) and as the
// payload of a segment or chunk (a JPEG's APP1, a WebP's EXIF chunk). An
// orientation outside 1 to 8, the two ways of reading the same TIFF
// structure disagreeing, a crash or a sanitizer report is a finding. The
// input is copied to a buffer of exactly its size, so a read past it shows.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "loading/exif_orientation.h"

namespace {

[[noreturn]] void Finding(const char* what, unsigned value) {
  std::fprintf(stderr, "exif fuzzer: %s (%u)\n", what, value);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1u << 20) return 0;
  const std::vector<uint8_t> block(data, data + size);
  const uint32_t n = static_cast<uint32_t>(size);
  const uint8_t bare = ExifOrientation(block.empty() ? nullptr : block.data(), n);
  if (bare < 1 || bare > 8) Finding("an orientation no picture has", bare);
  std::vector<uint8_t> payload = {'E', 'x', 'i', 'f', 0, 0};
  payload.insert(payload.end(), block.begin(), block.end());
  for (bool requireHeader : {true, false}) {
    const uint8_t inSegment = ExifPayloadOrientation(payload.data(), n + 6, requireHeader);
    if (inSegment != bare) Finding("the block read otherwise behind its header", inSegment);
  }
  const uint8_t unlabelled = ExifPayloadOrientation(block.empty() ? nullptr : block.data(), n, true);
  const bool labelled = size >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0;
  if (!labelled && unlabelled != 1) Finding("a segment without its header gave an orientation", unlabelled);
  return 0;
}
