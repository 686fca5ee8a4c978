// The PNG export, as the headless runner's "@png" and the window's PrtSc
// write it: the shown page pixel for pixel as a one-bit picture, the text
// screen as the window draws it, screenshots numbered without replacing.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/png_export.h"
#include "host/screen_frame.h"
#include "picture_diff.h"
#include "platform/graphics_surface.h"
#include "shell/main_loop.h"
#include "test_support.h"

namespace {

struct PngFacts {
  int width = 0, height = 0, bitDepth = 0, colourType = 0;
  std::vector<uint8_t> rgb;  // decoded, three bytes a pixel
};

// The header fields straight from the IHDR chunk, then the pixels through
// libpng's own reader, so the test does not trust the writer's view of them.
bool ReadPng(const std::string& path, PngFacts& facts, std::string& error) {
  const std::string bytes = ReadFileBytes(path);
  if (bytes.size() < 33 || bytes.compare(1, 3, "PNG") != 0 || bytes.compare(12, 4, "IHDR") != 0) {
    error = path + " is no PNG";
    return false;
  }
  facts.bitDepth = static_cast<uint8_t>(bytes[24]);
  facts.colourType = static_cast<uint8_t>(bytes[25]);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  facts.width = static_cast<int>(image.width);
  facts.height = static_cast<int>(image.height);
  facts.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, facts.rgb.data(), 0, nullptr)) {
    error = image.message;
    return false;
  }
  return true;
}

Rgb PixelAt(const PngFacts& png, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * png.width + x) * 3;
  return {png.rgb[at], png.rgb[at + 1], png.rgb[at + 2]};
}

bool SameRgb(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class PngExportTest : public ViewerTest {
 protected:
  TempFolder pics;
  TempFolder out;
};

// Every page pixel of a viewed picture (and of the loading page, shown after
// TAB) comes out lit exactly where the PBM snapshot has it lit.
TEST_F(PngExportTest, PngOfThePageEqualsThePbmPixelForPixel) {
  pics.Write("spheres.gif", ReadFileBytes(std::string(DUOSCOPE_SOURCE_DIR) + "/samples/spheres.gif"));
  const ScriptRun run = RunScript("END ENTER @snap view @png view TAB @snap other @png other", pics.path, out.path);
  for (const char* name : {"view", "other"}) {
    SCOPED_TRACE(name);
    std::string error;
    const std::optional<Picture> pbm = ParsePbm(run.Read(std::string(name) + ".pbm"), &error);
    ASSERT_TRUE(pbm) << name << ".pbm: " << error;
    PngFacts png;
    ASSERT_TRUE(ReadPng(run.outDir + "/" + name + ".png", png, error)) << error;
    EXPECT_EQ(png.bitDepth, 1) << "one bit a pixel";
    EXPECT_EQ(png.colourType, 3) << "a palette of black and the phosphor";
    ASSERT_EQ(png.width, pbm->width);
    ASSERT_EQ(png.height, pbm->height);
    const Rgb lit = PhosphorColour(Phosphor::Amber, 255);
    int differing = 0, litCount = 0;
    for (int y = 0; y < pbm->height; ++y) {
      for (int x = 0; x < pbm->width; ++x) {
        const Rgb have = PixelAt(png, x, y);
        const bool pngLit = SameRgb(have, lit);
        if (!pngLit && !SameRgb(have, Rgb{})) ++differing;  // neither colour
        if (pngLit != pbm->At(x, y)) ++differing;
        litCount += pngLit;
      }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(litCount, 1000) << "the page shows a picture";
  }
  // The window's frame of the page shown last holds the same dots, with a
  // black row above and below.
  std::string error;
  const std::optional<Picture> shown = ParsePbm(run.Read("other.pbm"), &error);
  ASSERT_TRUE(shown) << "other.pbm: " << error;
  ScreenFrame frame;
  ComposePageFrame(LatchShownScreen(), frame);
  int differing = 0;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x) {
      const int pageRow = y - FramePageTop;
      const bool lit = pageRow >= 0 && pageRow < ScreenHeight && shown->At(x, pageRow);
      differing += frame.colours[y][x] != (lit ? FrameLit : FrameDark);
    }
  EXPECT_EQ(differing, 0) << "the window's frame of the page";
  EXPECT_EQ(run.result.transcript, "snap view\nsnap view\nsnap other\nsnap other\nend of script\n");
}

// In text mode the PNG is the screen as the window draws it: 720 x 350, every
// pixel the phosphor's colour of its cell's glyph and attribute.
TEST_F(PngExportTest, PngOfTheTextScreenIsTheWindowsFrame) {
  const ScriptRun run = RunScript("@png pick", pics.path, out.path);
  PngFacts png;
  std::string error;
  ASSERT_TRUE(ReadPng(run.outDir + "/pick.png", png, error)) << error;
  EXPECT_EQ(png.colourType, 3);
  ASSERT_EQ(png.width, 720);
  ASSERT_EQ(png.height, 350);
  ScreenFrame frame;
  ComposeTextFrame(LatchShownScreen(), frame);  // the picker is still on the console
  const FramePalette palette = PaletteFor(Phosphor::Amber);
  int differing = 0;
  for (int y = 0; y < FrameHeight; ++y)
    for (int x = 0; x < FrameWidth; ++x)
      differing += !SameRgb(PixelAt(png, x, y), palette.colours[frame.colours[y][x]]);
  EXPECT_EQ(differing, 0);
}

TEST_F(PngExportTest, ScreenshotsAreNumberedAndNeverReplaceAFile) {
  ResetAllState();
  out.Write("duoscope-001.png", "mine");
  out.Write("duoscope-003.png", "mine too");
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    std::string name, error;
    ASSERT_TRUE(SaveScreenshot(out.path, Phosphor::Green, name, error)) << error;
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"duoscope-002.png", "duoscope-004.png", "duoscope-005.png"}));
  EXPECT_EQ(ReadFileBytes(out.File("duoscope-001.png")), "mine");
  EXPECT_EQ(ReadFileBytes(out.File("duoscope-003.png")), "mine too");

  std::string name, error;
  EXPECT_FALSE(SaveScreenshot(out.File("missing"), Phosphor::Green, name, error));
  EXPECT_NE(error.find("missing/duoscope-001.png"), std::string::npos) << error;
}

}  // namespace
