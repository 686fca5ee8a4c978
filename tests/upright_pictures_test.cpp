// Tests of pictures turned upright by their EXIF orientation (--all-formats):
// phone-style JPEGs, PNGs and WebPs with each of the 8 orientations are
// stored as the same file without its orientation, turned by the tests' own
// model (format_models.h); the store's size rules take the upright sides;
// the preview grows where the rows belong, and ESC or a file cut short
// keeps what arrived there; the facts give the upright size and say the
// picture was turned; files without an orientation, or with 1 or a value
// no orientation has, are held exactly as before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "format_models.h"
#include "format_test_support.h"
#include "loading/gray_rows.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "picture_writer.h"
#include "platform/graphics_surface.h"
#include "platform/platform.h"
#include "probe_files.h"
#include "shell/view_state.h"

namespace {

// A kind of file, written with an orientation (0: no EXIF at all).
struct OrientedKind {
  const char* name;
  std::function<std::string(const SourcePicture&, int orientation)> make;
};

JpegKind PhoneJpeg(bool progressive, int orientation, bool bigEndian = true) {
  JpegKind kind;
  kind.progressive = progressive;
  kind.orientation = orientation;
  kind.bigEndianExif = bigEndian;
  return kind;
}

std::vector<OrientedKind> OrientedKinds() {
  using P = const SourcePicture&;
  return {
      {"JPEG", [](P p, int o) { return EncodeJpeg(p, PhoneJpeg(false, o)); }},
      {"JPEG II", [](P p, int o) { return EncodeJpeg(p, PhoneJpeg(false, o, false)); }},
      {"JPEG progressive", [](P p, int o) { return EncodeJpeg(p, PhoneJpeg(true, o)); }},
      {"PNG",
       [](P p, int o) {
         return EncodePng(p, PngKind{2, 8, false, false, o});
       }},
      {"PNG interlaced",
       [](P p, int o) {
         return EncodePng(p, PngKind{2, 8, true, false, o});
       }},
      {"WebP",
       [](P p, int o) {
         return EncodeWebp(p, WebpKind{false, false, false, o});
       }},
      {"WebP lossless, EXIF header",
       [](P p, int o) {
         return EncodeWebp(p, WebpKind{true, false, false, o, true});
       }},
      {"WebP animated",
       [](P p, int o) {
         return EncodeWebp(p, WebpKind{false, false, true, o});
       }},
  };
}

// The live preview on page 0 against the store: every pixel lit where the
// store is light, dark elsewhere (the frame's left and top sides aside).
int PreviewPixelsNotTheStores() {
  const int left = LoadingScreen.PreviewLeft;
  int wrong = 0;
  for (int y = 1; y < std::min(View.PicHeight, ScreenHeight); ++y)
    for (int x = 1; x < View.PicWidth && left + x < ScreenWidth; ++x)
      if (PixelLit(0, left + x, y) != (ReadGray(uint32_t(y * View.PicWidth + x)) >= 128)) ++wrong;
  return wrong;
}

class UprightPictureTest : public FormatReaderTest {};

TEST_F(UprightPictureTest, EveryOrientationIsTheFileTurnedAsItSays) {
  // 61 x 43: odd sides, so a mirror that is off by one shows, and the
  // quarter turns change the store's width.
  const SourcePicture source = MakeSourcePicture(61, 43, 21);
  for (const OrientedKind& kind : OrientedKinds()) {
    const std::string ending = kind.name[0] == 'J' ? ".JPG" : kind.name[0] == 'P' ? ".PNG" : ".WEB";
    ASSERT_EQ(Load(kind.make(source, 0), "PIC" + ending), "") << kind.name << ": " << lastNote_;
    const GrayPicture stored = Held();
    for (int o = 1; o <= 8; ++o) {
      const std::string label = std::string(kind.name) + " orientation " + std::to_string(o);
      SCOPED_TRACE(label);
      const std::string bytes = kind.make(source, o);
      ASSERT_EQ(Load(bytes, "PIC" + ending), "") << lastNote_;
      EXPECT_EQ(OtherPicture.Orientation, o);
      EXPECT_TRUE(SameGrays(Held(), Upright(stored, o), label));
      EXPECT_GE(View.RowsHeld, View.PicHeight) << "every row held";
      const bool quarter = o >= 5;
      EXPECT_EQ(Trimmed(RowText(8)), std::string(quarter ? " 43x61" : " 61x43") + "  256 colors");
      EXPECT_EQ(RowText(9).find(", turned upright") != std::string::npos, o != 1) << RowText(9);
      ExpectNothingLeft(label);
    }
  }
}

// The libraries know nothing of the orientation: their decode, turned by
// the model, is what the viewer stores, reduced or not.
TEST_F(UprightPictureTest, ReducedPicturesAreTurnedAfterTheirReduction) {
  struct Case {
    const char* name;
    std::string bytes;
    int orientation;
    uint32_t factor;
    unsigned jpegDenominator;  // 0: the block means of the whole decode
  };
  const SourcePicture big = MakeSourcePicture(1400, 900, 22);
  const SourcePicture photo = MakeSourcePicture(2400, 1800, 23);
  const Case cases[] = {
      {"PNG", EncodePng(big, PngKind{2, 8, false, false, 6}), 6, 2, 0},
      {"PNG interlaced", EncodePng(big, PngKind{2, 8, true, false, 5}), 5, 2, 0},
      {"JPEG", EncodeJpeg(photo, PhoneJpeg(false, 8)), 8, 4, 4},
      {"JPEG progressive", EncodeJpeg(photo, PhoneJpeg(true, 7)), 7, 4, 4},
      {"WebP", EncodeWebp(big, WebpKind{false, false, false, 3}), 3, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GrayPicture decoded;
    std::string error;
    if (c.jpegDenominator != 0) {
      ASSERT_TRUE(ModelJpeg(c.bytes, c.jpegDenominator, decoded, error)) << error;
    } else {
      ASSERT_TRUE(ModelPicture(c.bytes, decoded, error)) << error;
      decoded = BlockMeans(decoded, c.factor);
    }
    ASSERT_EQ(Load(c.bytes), "") << lastNote_;
    EXPECT_EQ(OtherPicture.Factor, c.factor);
    EXPECT_TRUE(SameGrays(Held(), Upright(decoded, c.orientation), std::string("turned ") + c.name));
    EXPECT_NE(RowText(9).find(", reduced 1/" + std::to_string(c.factor) + " to fit, turned upright"), std::string::npos)
        << RowText(9);
    ExpectNothingLeft(c.name);
  }
}

// The store's rule of the whole rows and the one after them is not the
// same both ways round: 749 x 699 as stored needs 1/2, upright (699 x 749)
// it is held whole.
TEST_F(UprightPictureTest, TheUprightSidesDecideTheReduction) {
  const SourcePicture source = MakeSourcePicture(749, 699, 24);
  ASSERT_EQ(ReduceFactorToFit(749, 699, MaxPages), 2u);
  ASSERT_EQ(ReduceFactorToFit(699, 749, MaxPages), 1u);
  for (int o : {1, 6}) {
    ASSERT_EQ(Load(EncodePng(source, PngKind{0, 8, false, false, o})), "") << lastNote_;
    EXPECT_EQ(OtherPicture.Factor, o == 1 ? 2u : 1u) << "orientation " << o;
    EXPECT_GE(View.RowsHeld, View.PicHeight) << "orientation " << o;
  }
}

// Files that say nothing, say 1, or give a value no orientation has are
// held exactly as before: the same store and the same preview.
TEST_F(UprightPictureTest, NoOrientationOneAndValuesPastEightLeaveThePictureAsStored) {
  const SourcePicture source = MakeSourcePicture(70, 50, 25);
  auto jpegWith = [&](int o) { return EncodeJpeg(source, PhoneJpeg(true, o)); };
  auto pngWith = [&](int o) { return EncodePng(source, PngKind{2, 8, true, false, o}); };
  for (const auto& make : {std::function<std::string(int)>(jpegWith), std::function<std::string(int)>(pngWith)}) {
    ASSERT_EQ(Load(make(0)), "");
    const GrayPicture plain = Held();
    std::vector<bool> preview;
    for (int y = 0; y < View.StatusTop; ++y)
      for (int x = 0; x < ScreenWidth; ++x) preview.push_back(PixelLit(0, x, y));
    const std::string facts = RowText(9);
    for (int o : {1, 0xFFFF, 9}) {
      SCOPED_TRACE("orientation " + std::to_string(o));
      ASSERT_EQ(Load(make(o)), "");
      EXPECT_EQ(OtherPicture.Orientation, 1);
      EXPECT_TRUE(SameGrays(Held(), plain, "as stored"));
      std::vector<bool> shown;
      for (int y = 0; y < View.StatusTop; ++y)
        for (int x = 0; x < ScreenWidth; ++x) shown.push_back(PixelLit(0, x, y));
      EXPECT_TRUE(shown == preview) << "the preview differs";
      EXPECT_EQ(RowText(9), facts);
    }
  }
}

// A progressive JPEG and an interlaced PNG turned a quarter: each pass is
// drawn afresh into the columns the rows turn to.
TEST_F(UprightPictureTest, PreviewShowsEveryPassWhereItBelongs) {
  const SourcePicture source = MakeSourcePicture(90, 60, 26);
  const std::string cases[] = {EncodeJpeg(source, PhoneJpeg(true, 6)), EncodePng(source, PngKind{2, 8, true, false, 8}),
                               EncodeJpeg(source, PhoneJpeg(true, 3))};
  for (const std::string& bytes : cases) {
    ASSERT_EQ(Load(bytes), "") << lastNote_;
    EXPECT_EQ(PreviewPixelsNotTheStores(), 0) << "orientation " << int{OtherPicture.Orientation};
  }
}

// The rows of whole (as stored) that came, turned: the one count of the
// file's first rows for which the store is them, where they belong, and
// black elsewhere; -1 for none.
int RowsThatCame(const GrayPicture& whole, const GrayPicture& held, int orientation) {
  for (uint32_t rows = 1; rows < whole.height; ++rows) {
    GrayPicture part = whole;
    for (size_t i = size_t{rows} * whole.width; i < part.grays.size(); ++i) part.grays[i] = 0;
    if (Upright(part, orientation) == held) return int(rows);
  }
  return -1;
}

// ESC partway, or a file cut short: the rows decoded so far are in the
// store where they belong (for a quarter turn, columns at one side), the
// rest black; the preview shows exactly them, and RowsHeld is the upright
// picture's.
TEST_F(UprightPictureTest, EscOrAFileCutShortKeepsWhatArrivedWhereItBelongs) {
  const SourcePicture source = MakeSourcePicture(200, 120, 27);
  GrayPicture whole;
  std::string error;
  ASSERT_TRUE(ModelJpeg(EncodeJpeg(source, JpegKind{}), 1, whole, error)) << error;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("ESC, orientation " + std::to_string(o));
    escAtLook_ = 40;
    ASSERT_EQ(Load(EncodeJpeg(source, PhoneJpeg(false, o))), "") << lastNote_;
    EXPECT_TRUE(GrayRows.Stopped);
    EXPECT_EQ(beeps_, 1) << "ESC sounds the bell";
    EXPECT_GE(View.RowsHeld, View.PicHeight) << "the upright picture's rows are held";
    const int came = RowsThatCame(whole, Held(), o);
    EXPECT_GT(came, 0) << "the store is not the picture's first rows, turned";
    EXPECT_LT(came, 120);
    EXPECT_EQ(PreviewPixelsNotTheStores(), 0);
  }
  escAtLook_ = 0;
  // A PNG's rows come whole until the file ends.
  const std::string plain = EncodePng(source, PngKind{});
  ASSERT_TRUE(ModelPng(plain, whole, error)) << error;
  for (int o = 1; o <= 8; ++o) {
    SCOPED_TRACE("cut short, orientation " + std::to_string(o));
    const std::string png = EncodePng(source, PngKind{2, 8, false, false, o});
    ASSERT_EQ(Load(png.substr(0, png.size() * 3 / 5)), "") << lastNote_;
    EXPECT_GE(View.RowsHeld, View.PicHeight);
    const int came = RowsThatCame(whole, Held(), o);
    EXPECT_GT(came, 0) << "the store is not the picture's first rows, turned";
    EXPECT_LT(came, 120);
    EXPECT_EQ(PreviewPixelsNotTheStores(), 0);
  }
}

// The phone's photograph: 4032 x 3024 stored, orientation 6.
TEST_F(UprightPictureTest, FactsGiveTheUprightSizeAndSayItWasTurned) {
  const std::string photo = EncodeLargeJpeg(4032, 3024, true, 80, 6);
  ASSERT_EQ(Load(photo, "PIC.JPG"), "") << lastNote_;
  EXPECT_EQ(Trimmed(RowText(8)), " 3024x4032  256 colors");
  EXPECT_EQ(Trimmed(RowText(9)), " JPEG progressive, reduced 1/8 to fit, turned upright");
  EXPECT_EQ(View.PicWidth, 378);
  EXPECT_EQ(View.PicHeight, 504);
}

}  // namespace
