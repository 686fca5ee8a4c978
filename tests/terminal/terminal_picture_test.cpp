// The terminal's pictures, read off what duoscope writes to a pseudo-terminal
// that answers as xterm or kitty: a busy photograph opened from the picker
// within its budget of bytes and a mode key after it within a tenth of that (an
// eighth where the picture fills the terminal),
// every dot painted, iTerm2's PNG, the page's texts as characters among the
// symbols, and names with control bytes that never reach the terminal raw.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "../bench/photo_gif.h"
#include "pty_run.h"
#include "test_support.h"

namespace {

// Opens the folder's last picture from the picker (End, Enter), and returns
// the bytes from Enter to the end of the drawing; a mode key after it in
// modeBytes.
std::string OpenLast(PtyRun& run, size_t& modeBytes) {
  run.WaitQuiet(600);
  run.Type("\x1b[F");
  run.WaitQuiet(300);
  run.Mark();
  run.Type("\r");
  run.WaitQuiet(800);
  const std::string opened = run.Since();
  run.Mark();
  run.Type("o");
  run.WaitQuiet(500);
  modeBytes = run.Since().size();
  return opened;
}

std::vector<uint8_t> Base64Decode(const std::string& text) {
  std::vector<uint8_t> out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else break;
    bits = bits << 6 | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<uint8_t>(bits >> count));
    }
  }
  return out;
}

class TerminalPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A busy 256-colour photograph that fills the screen at the opening cells.
    const BenchPicture photo = MakePicture(310, 440, 8, 8, 4);
    pics.Write("photo.gif", std::string(photo.file.begin(), photo.file.end()));
  }
  TempFolder pics;
};

TEST_F(TerminalPictureTest, APhotographStaysWithinItsBudget) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    PtySetup setup;
    size_t budget;
    // A mode key sends at most this share of the opening's bytes: the
    // status line's band. Note: at 80 x 25 of 16-pixel cells the picture
    // fills the rows above the free last one, and its last band is three
    // cell rows, whole six-row strips that paint nothing below it.
    size_t modeShare = 10;
  };
  PtySetup xterm80;
  xterm80.columns = 80, xterm80.rows = 25, xterm80.pixelWidth = 640, xterm80.pixelHeight = 400;
  xterm80.answers = PtyAnswers::Xterm;
  PtySetup xterm160;
  xterm160.columns = 160, xterm160.rows = 50, xterm160.pixelWidth = 1600, xterm160.pixelHeight = 1000;
  xterm160.answers = PtyAnswers::Xterm;
  PtySetup kitty160 = xterm160;
  kitty160.answers = PtyAnswers::Kitty;
  kitty160.term = "xterm-kitty";
  PtySetup iterm160 = xterm160;
  iterm160.answers = PtyAnswers::None;
  iterm160.termProgram = "iTerm.app";
  PtySetup truecolor160 = xterm160;
  truecolor160.colorTerm = "truecolor";
  const Case cases[] = {
      {"sixel, 80 x 25 cells of 8 x 16", {"--terminal"}, xterm80, 90'000, 8},
      {"sixel, 160 x 50 cells of 10 x 20", {"--terminal"}, xterm160, 300'000},
      {"kitty, 160 x 50", {"--terminal"}, kitty160, 150'000},
      {"iTerm2, 160 x 50", {"--terminal"}, iterm160, 150'000},
      {"symbols, 160 x 50, 24-bit colour", {"--terminal=symbols"}, truecolor160, 150'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyRun run(pics.path, c.args, c.setup);
    size_t mode = 0;
    const std::string opened = OpenLast(run, mode);
    EXPECT_GT(opened.size(), 1000u) << "no picture came";
    EXPECT_LE(opened.size(), c.budget) << "opening the photograph wrote " << opened.size() << " bytes";
    EXPECT_LE(mode * c.modeShare, opened.size()) << "a mode key wrote " << mode << " bytes";
    LeavePictureAndProgram(run);
  }
}

// Sixel: every six-row strip of every band is first filled whole, so that
// no dot is left to the terminal's background.
TEST_F(TerminalPictureTest, SixelPaintsEveryDot) {
  PtySetup xterm;
  xterm.answers = PtyAnswers::Xterm;
  PtyRun run(pics.path, {"--terminal"}, xterm);
  size_t mode = 0;
  const std::string opened = OpenLast(run, mode);
  int images = 0;
  for (size_t at = opened.find("\x1bP0;1;0q"); at != std::string::npos; at = opened.find("\x1bP0;1;0q", at + 1)) {
    ++images;
    const size_t end = opened.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    const std::string image = opened.substr(at, end - at);
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(image.c_str() + 8, "\"1;1;%d;%d", &width, &height), 2) << image.substr(0, 40);
    // Strips are separated by '-'; each begins "#N!W~" after the palette.
    size_t strips = 0;
    for (size_t s = image.find('-'); s != std::string::npos; s = image.find('-', s + 1)) ++strips;
    ++strips;
    EXPECT_EQ(strips, static_cast<size_t>((height + 5) / 6));
    const std::string fill = "!" + std::to_string(width) + "~";
    size_t fills = 0;
    for (size_t f = image.find(fill); f != std::string::npos; f = image.find(fill, f + 1)) ++fills;
    EXPECT_GE(fills, strips) << "a strip not filled first";
  }
  EXPECT_GT(images, 5) << "the page comes in bands";
  LeavePictureAndProgram(run);
}

// iTerm2: the bands come as inline PNG pictures of the band's size.
TEST_F(TerminalPictureTest, ITerm2GetsPngBands) {
  PtySetup iterm;
  iterm.termProgram = "iTerm.app";
  PtyRun run(pics.path, {"--terminal"}, iterm);
  size_t mode = 0;
  const std::string opened = OpenLast(run, mode);
  const std::string start = "\x1b]1337;File=inline=1;";
  const size_t at = opened.find(start);
  ASSERT_NE(at, std::string::npos) << "no iTerm2 picture";
  const size_t colon = opened.find(':', at);
  const size_t end = opened.find('\a', colon);
  ASSERT_NE(end, std::string::npos);
  int width = 0, height = 0;
  const std::string header = opened.substr(at, colon - at);
  const size_t w = header.find("width="), h = header.find("height=");
  ASSERT_TRUE(w != std::string::npos && h != std::string::npos) << header;
  width = std::atoi(header.c_str() + w + 6);
  height = std::atoi(header.c_str() + h + 7);
  const std::vector<uint8_t> png = Base64Decode(opened.substr(colon + 1, end - colon - 1));
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size())) << image.message;
  EXPECT_EQ(static_cast<int>(image.width), width);
  EXPECT_EQ(static_cast<int>(image.height), height);
  png_image_free(&image);
  LeavePictureAndProgram(run);
}

// In symbols the status line is characters, in the phosphor, over the
// symbols: its words can be read in what the terminal gets.
TEST_F(TerminalPictureTest, SymbolsShowThePagesTextAsCharacters) {
  PtyRun run(pics.path, {"--terminal=symbols"});
  size_t mode = 0;
  const std::string opened = OpenLast(run, mode);
  EXPECT_NE(opened.find("photo.gif  310x440,256"), std::string::npos) << "the status line is not readable";
  EXPECT_NE(opened.find("HALFTONE"), std::string::npos);
  // The mode key's new name goes out as characters too.
  run.Mark();
  run.Type("n");
  run.WaitQuiet(400);
  EXPECT_NE(run.Since().find("NORMAL"), std::string::npos);
  LeavePictureAndProgram(run);
}

// Names that hold ESC, OSC, CSI, BEL and the C1 CSI reach the terminal only
// as the DOS names made of them (their aliases), never as the controls.
TEST_F(TerminalPictureTest, NamesWithControlBytesNeverReachTheTerminalRaw) {
  const BenchPicture small = MakePicture(40, 30, 4, 2, 2);
  const std::string bytes(small.file.begin(), small.file.end());
  for (const char* name : {"a\x1b]2;PWN\a.gif", "b\x1b[31mred.gif", "c\xc2\x9b" "31m.gif", "d\x9b" "2J.gif"})
    pics.Write(name, bytes);
  for (const char* kind : {"--terminal=symbols", "--terminal=sixel"}) {
    SCOPED_TRACE(kind);
    PtyRun run(pics.path, {kind});
    run.WaitQuiet(600);
    // Each of the four pictures viewed in turn from the picker.
    for (int i = 0; i < 4; ++i) {
      run.Type("\x1b[H");
      for (int down = 0; down <= i + 1; ++down) run.Type("\x1b[B");
      run.Type("\r");
      run.WaitQuiet(500);
      run.Type("\x1b");
      run.WaitQuiet(400);
    }
    const std::string& out = run.Output();
    for (const char* raw : {"]2;PWN", "\x1b[31mred", "\xc2\x9b" "31m", "\x9b" "2J", "\a.gif"})
      EXPECT_EQ(out.find(raw), std::string::npos) << "written raw: " << raw;
    run.Type("\x1b");  // the picker's Esc: goodbye
    const int status = run.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ExpectTerminalGivenBack(run);
  }
}

}  // namespace
