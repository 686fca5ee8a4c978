// Tests of the bounds on decoding the other formats, by what the readers
// count, never by time: a progressive JPEG's blocks decoded against its
// size on disk, the bytes a decoder asks of the heap against the bytes the
// file holds, the bytes read between two looks at the keyboard while a
// library reads a hole of zeros, and the bytes of chunks and markers
// besides the picture data. The hostile files are made here (formatwriter's
// probe files); the large ones are sparse, so they take no disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "format_models.h"
#include "format_test_support.h"
#include "loading/decode_bounds.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "picture_writer.h"
#include "probe_files.h"
#include "shell/view_state.h"

namespace {

const char* const MemoryMessage = "There REALLY isn't enough memory... sorry.";

class DecodeBoundsTest : public FormatReaderTest {
 protected:
  // Loads a sparse file as NAME.
  std::string LoadSparse(const SparseFile& file, const std::string& name) {
    if (!WriteSparseFile(folder_.File(name), file)) {
      ADD_FAILURE() << "cannot write " << folder_.File(name);
      return "not written";
    }
    return LoadWritten(name);
  }
};

TEST(DecodeBoundsRulesTest, TheBoundsGrowWithTheFile) {
  struct Case {
    uint64_t fileBytes, memory, work;
  };
  const uint64_t MB = uint64_t{1} << 20;
  const Case cases[] = {
      {0, 64 * MB, uint64_t{1} << 25},
      {298, 64 * MB, uint64_t{1} << 25},
      {MB, 64 * MB, uint64_t{1} << 25},          // 64 x 1 MB: the floor itself
      {2 * MB, 128 * MB, 32 * MB},               // 16 blocks a byte: the floor itself
      {3 * MB, 192 * MB, 48 * MB},
      {8 * MB, 512 * MB, 128 * MB},              // the memory at its cap
      {100 * MB, 512 * MB, 1600 * MB},
      {UINT64_MAX, 512 * MB, UINT64_MAX},        // no sum wraps
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecoderMemoryBudget(c.fileBytes), c.memory) << c.fileBytes << " bytes";
    EXPECT_EQ(DecodeWorkLimit(c.fileBytes), c.work) << c.fileBytes << " bytes";
  }
}

// A flat 2048 x 2048 gray progressive JPEG: each scan of its one component
// is 65,536 blocks, and each pass shown is those blocks again. In 883
// scans (about 70 KB) it needs 115 million blocks, past its limit of 2^25:
// the memory message once the limit is met (near scan 256), not after all
// of them. At 1024 x 1024 in 20 scans it opens, its count the scans' and
// the passes' blocks.
TEST_F(DecodeBoundsTest, AProgressiveJpegsBlocksAreBoundedByItsSize) {
  const uint64_t blocks = 256 * 256;
  const std::string many = WriteManyScanJpeg(2048, 2048, MostJpegScans);
  ASSERT_LT(many.size(), 1u << 20);
  const uint64_t limit = DecodeWorkLimit(many.size());
  EXPECT_EQ(Load(many, "PIC.JPG"), MemoryMessage) << lastNote_;
  EXPECT_GT(DecodeBounds.blocks, limit);
  EXPECT_LE(DecodeBounds.blocks, limit + blocks) << "decoding went on past the limit";
  EXPECT_LT(DecodeBounds.scans, 300u) << "of " << MostJpegScans << " scans";

  const std::string few = WriteManyScanJpeg(1024, 1024, 20);
  ASSERT_EQ(Load(few, "PIC.JPG"), "") << lastNote_;
  EXPECT_EQ(DecodeBounds.scans, 20u);
  EXPECT_EQ(DecodeBounds.blocks, 20 * 128 * 128 + 20 * 128 * 128) << "20 scans read, 20 passes shown";
  const GrayPicture held = Held();
  EXPECT_TRUE(std::all_of(held.grays.begin(), held.grays.end(), [](uint8_t g) { return g == 128; }))
      << "the flat gray of every coefficient 0";
  ExpectNothingLeft("20 scans");
}

// What libjpeg asks of the heap is counted before it is taken: a few
// hundred bytes declaring 16000 x 16000 (512 MB of coefficients) are
// refused having asked for nothing large; a 24-megapixel progressive
// colour JPEG's 72 MB are allowed to a file of 1.5 MB and refused to one
// of 100 KB.
TEST_F(DecodeBoundsTest, AJpegDecodersMemoryIsBoundedByTheBytesPresent) {
  const SourcePicture tiny = MakeSourcePicture(16, 16, 31);
  JpegKind grayProgressive;
  grayProgressive.progressive = true;
  grayProgressive.gray = true;
  const std::string huge = WithJpegSize(EncodeJpeg(tiny, grayProgressive), 16000, 16000);
  ASSERT_LT(huge.size(), 1000u);
  EXPECT_EQ(Load(huge, "PIC.JPG"), MemoryMessage) << lastNote_;
  EXPECT_LT(DecodeBounds.bytesAsked, 1u << 20) << "taken before it was refused";

  JpegKind colourProgressive;
  colourProgressive.progressive = true;
  const std::string photo = WithJpegSize(EncodeJpeg(tiny, colourProgressive), 6000, 4000);
  const uint64_t coefficients = 750 * 500 * 128 + 2 * 375 * 250 * 128;  // 4:2:0
  struct Case {
    uint64_t fileBytes;
    bool opens;
  };
  for (const Case c : {Case{1536 << 10, true}, Case{100 << 10, false}}) {
    SCOPED_TRACE(std::to_string(c.fileBytes) + " bytes");
    // The file's own bytes, then zeros after its end.
    const std::string message = LoadSparse(WithHoleAt(photo, photo.size(), c.fileBytes - photo.size()), "PIC.JPG");
    if (c.opens) {
      EXPECT_EQ(message, "") << lastNote_;
      EXPECT_GE(DecodeBounds.bytesAsked, coefficients);
      EXPECT_LE(DecodeBounds.bytesAsked, DecoderMemoryBudget(c.fileBytes));
      EXPECT_EQ(View.PicWidth, 750) << "the 24 megapixels at 1/8";
      ExpectNothingLeft("24 megapixels");
    } else {
      EXPECT_EQ(message, MemoryMessage);
      EXPECT_LT(DecodeBounds.bytesAsked, coefficients) << "the coefficients were refused before they were made";
    }
  }
}

// A WebP's memory: a lossless picture keeps all its pixels in libwebp, so
// 8700 x 8700 from a few kilobytes is refused; a lossy picture too large to
// decode whole in its budget is decoded scaled down by libwebp to the
// store's size and opens.
TEST_F(DecodeBoundsTest, AWebpDecodersMemoryIsBoundedByTheBytesPresent) {
  const SourcePicture tiny = MakeSourcePicture(16, 16, 32);
  const std::string lossless = WithWebpSize(EncodeWebp(tiny, WebpKind{true, false, false}), 8700, 8700);
  ASSERT_LT(lossless.size(), 3000u);
  EXPECT_EQ(Load(lossless, "PIC.WEB"), MemoryMessage);
  EXPECT_TRUE(PictureReadersIdle());

  const std::string lossy = WithWebpSize(EncodeWebp(tiny, WebpKind{}), 8000, 8000);
  const std::string message = Load(lossy, "PIC.WEB");
  EXPECT_TRUE(message.empty() || message == Dos("PIC.WEB") + ": not a GIF87a file.") << message;
  EXPECT_LE(DecodeBounds.bytesAsked, DecoderMemoryFloor) << "the picture was decoded whole";
  if (message.empty()) {
    EXPECT_EQ(OtherPicture.Factor, ReduceFactorToFit(8000, 8000, MaxPages));
    ExpectNothingLeft("8000 x 8000 lossy");
  }
}

// libwebp's own scaling against the same scaling asked of it by the
// model: a 5120 x 4400 lossy picture (68 MB of RGB) in a file under 1 MB
// has a budget of 64 MB, so it is decoded scaled.
TEST_F(DecodeBoundsTest, ALossyWebpTooLargeForItsBudgetIsDecodedScaled) {
  const uint32_t width = 5120, height = 4400;
  ASSERT_GT(uint64_t{width} * height * 3, DecoderMemoryFloor);
  const std::string webp = EncodeLargeWebp(width, height, false);
  ASSERT_FALSE(webp.empty());
  ASSERT_LT(webp.size(), 1u << 20);
  ASSERT_EQ(Load(webp, "PIC.WEB"), "") << lastNote_;
  const uint32_t factor = ReduceFactorToFit(width, height, MaxPages);
  EXPECT_EQ(OtherPicture.Factor, factor);
  GrayPicture want;
  std::string error;
  ASSERT_TRUE(ModelWebpScaled(webp, ReducedSide(width, factor), ReducedSide(height, factor), want, error)) << error;
  EXPECT_TRUE(SameGrays(Held(), want, "scaled by libwebp"));
  EXPECT_LT(DecodeBounds.bytesAsked, DecoderMemoryFloor);
}

// A progressive JPEG with 4 GB of zeros after its first scan (libjpeg reads
// them, looking for the next marker; it does so before it gives the first
// pass's last rows, whose smoothing waits for the next scan): the keyboard
// is looked at at least every 64 KB, and ESC stops the load at that very
// look, the rows shown so far kept.
TEST_F(DecodeBoundsTest, EscIsSeenWhileLibjpegReadsAHoleOfZeros) {
  const SourcePicture source = MakeSourcePicture(256, 200, 33);
  JpegKind progressive;
  progressive.progressive = true;
  const std::string jpeg = EncodeJpeg(source, progressive);
  const size_t secondScan = JpegScanOffset(jpeg, 2);
  ASSERT_LT(secondScan, jpeg.size());
  // The first pass's rows are looked at once each, the zeros once a 64 KB.
  escAtLook_ = 200 + 40;
  ASSERT_EQ(LoadSparse(WithHoleAt(jpeg, secondScan, uint64_t{4} << 30), "PIC.JPG"), "") << lastNote_;
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(looks_, escAtLook_) << "looked at the keyboard after ESC";
  EXPECT_TRUE(GrayRows.Stopped);
  EXPECT_LE(DecodeBounds.mostBetweenLooks, KeyLookBytes);
  EXPECT_LT(DecodeBounds.bytesRead, uint64_t{8} << 20) << "of the 4 GB";
  // The rows stored are the first pass's top rows, the rest black.
  GrayPicture firstPass;
  std::string error;
  ASSERT_TRUE(ModelJpeg(jpeg.substr(0, secondScan), 1, firstPass, error)) << error;
  const GrayPicture held = Held();
  ASSERT_EQ(held.grays.size(), firstPass.grays.size());
  uint32_t own = 0;
  while (own < 200 && std::equal(held.grays.begin() + own * 256, held.grays.begin() + (own + 1) * 256,
                                 firstPass.grays.begin() + own * 256))
    ++own;
  EXPECT_GT(own, 100u);
  EXPECT_TRUE(std::all_of(held.grays.begin() + own * 256, held.grays.end(), [](uint8_t g) { return g == 0; }))
      << "rows after row " << own << " are neither the first pass's nor black";
  ExpectNothingLeft("hole");
}

// Bytes besides the picture data past 256 MB make the file broken: a PNG
// behind twenty unknown chunks of 2 GB (40 GB, read by libpng to check
// them, so stopped after 256 MB), a JPEG behind 300 MB of comments (sought
// over, mostly). Under the limit both open as they would without them.
TEST_F(DecodeBoundsTest, ChunksAndMarkersBesidesThePictureAreBounded) {
  const SourcePicture source = MakeSourcePicture(40, 30, 34);
  const std::string notGif = HostDos("PIC.PNG") + ": not a GIF87a file.";
  EXPECT_EQ(LoadSparse(PngBehindChunks(EncodePng(source, PngKind{}), 20, 0x7FFFFFFF), "PIC.PNG"), notGif);
  EXPECT_NE(lastNote_.find("256 MB"), std::string::npos) << lastNote_;
  EXPECT_LE(DecodeBounds.bytesRead, SkippedBytesLimit + (1u << 20));
  EXPECT_TRUE(PictureReadersIdle());

  EXPECT_EQ(LoadSparse(JpegBehindComments(EncodeJpeg(source, JpegKind{}), 300u << 20), "PIC.PNG"), notGif);
  EXPECT_NE(lastNote_.find("256 MB"), std::string::npos) << lastNote_;
  EXPECT_LT(DecodeBounds.bytesRead, SkippedBytesLimit * 3 / 4) << "the comments were read, not sought over";
  EXPECT_TRUE(PictureReadersIdle());

  GrayPicture want;
  std::string error;
  const std::string png = EncodePng(source, PngKind{});
  ASSERT_TRUE(ModelPng(png, want, error)) << error;
  ASSERT_EQ(LoadSparse(PngBehindChunks(png, 2, 40u << 20), "PIC.PNG"), "") << lastNote_;
  EXPECT_TRUE(SameGrays(Held(), want, "behind 80 MB of chunks"));
  const std::string jpeg = EncodeJpeg(source, JpegKind{});
  ASSERT_TRUE(ModelJpeg(jpeg, 1, want, error)) << error;
  ASSERT_EQ(LoadSparse(JpegBehindComments(jpeg, 100u << 20), "PIC.PNG"), "") << lastNote_;
  EXPECT_TRUE(SameGrays(Held(), want, "behind 100 MB of comments"));
}

}  // namespace
