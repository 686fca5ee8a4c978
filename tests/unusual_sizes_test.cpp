// Pictures of unusual size through every command of the viewer: each run must
// end with the program's own exit, never a crash, a hang or a read outside the
// store (the sanitizer build runs these too).
#include <gtest/gtest.h>

#include <string>

#include "gif87a_writer.h"
#include "test_support.h"

namespace {

GifPicture GrayPicture(uint16_t width, uint16_t height) {
  return GrayGif(width, height, 16, [width](int x, int y) { return (y * width + x) * 7 % 16; });
}

// Every command once or more, with the map and its keys, the histogram, the
// help box, magnification to both ends, scrolling to every edge, reduce until
// nothing is left and mirror in between. SPACE leaves the map, and where the
// map is skipped (no row held) it only redraws.
const char* const EveryCommand =
    "DOWN ENTER "
    "S SPACE N SPACE D SPACE H SPACE O SPACE T SPACE L SPACE P SPACE I + - > < / / "
    "M RIGHT DOWN END 2 6 4 8 HOME PGDN ? x SPACE "
    "G x ? x TAB TAB "
    "END RIGHT DOWN LEFT UP HOME PGDN PGUP "
    "8 8 4 4 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 6 END RIGHT DOWN "
    "F R F R R R R R R R R R R R R R R R R M SPACE G x SPACE "
    "@state s ESC ESC";

struct SizeCase {
  const char* name;
  uint16_t width, height;
};

TEST(UnusualSizesTest, EveryCommandEndsInTheProgramsOwnAnswer) {
  const SizeCase cases[] = {
      {"1 x 1", 1, 1},     {"1 x 4000", 1, 4000}, {"4000 x 1", 4000, 1},
      {"2 x 3", 2, 3},     {"721 x 339", 721, 339}, {"3 x 700", 3, 700},
  };
  for (const SizeCase& c : cases) {
    TempFolder folder, out;
    ASSERT_TRUE(WriteGif87aFile(folder.File("pic.gif"), GrayPicture(c.width, c.height))) << c.name;
    const ScriptRun run = RunScript(EveryCommand, folder.path, out.path);
    ASSERT_FALSE(run.Transcript().empty()) << c.name;
    EXPECT_EQ(run.Transcript().back(), "exit 0") << c.name;
    EXPECT_EQ(run.result.exitStatus, 0) << c.name;
    const auto state = ParseStateFile(run.Read("s.state"));
    ASSERT_FALSE(state.empty()) << c.name;
    EXPECT_EQ(state.at("PicWidth"), "0") << c.name << ": reduced until nothing is left";
  }
}

}  // namespace
