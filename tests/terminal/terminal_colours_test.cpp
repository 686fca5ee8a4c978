// The phosphor's shades among a terminal's indexed colours: each keeps its
// hue. The wanted entries were worked out apart from this code, from the
// xterm palette and the PC's 16 colours; the names are xterm's. Of the 16,
// only black and the phosphor's dim and bright forms are taken.
#include <gtest/gtest.h>

#include <string>

#include "host/phosphor.h"
#include "screens/terminal/terminal_colours.h"

namespace {

TEST(TerminalColoursTest, ShadesKeepTheirHue) {
  struct Case {
    Phosphor phosphor;
    uint8_t level;  // 255 full, 190 normal text, 128 half, 64 dark gray text
    int want256, want16;
  };
  const Case cases[] = {
      {Phosphor::Amber, 255, 214, 11},  // orange1 #ffaf00; yellow
      {Phosphor::Amber, 190, 172, 3},   // orange3 #d78700, not dark goldenrod; brown
      {Phosphor::Amber, 128, 94, 3},    // orange4 #875f00, not olive; brown
      {Phosphor::Amber, 64, 236, 3},    // a dark gray; brown, amber's own dim form
      {Phosphor::Green, 255, 47, 10},   // spring green #00ff5f; light green
      {Phosphor::Green, 190, 41, 2},    // #00d75f; green
      {Phosphor::Green, 128, 28, 2},    // green4 #008700; green
      {Phosphor::Green, 64, 22, 2},     // dark green #005f00; green
      {Phosphor::White, 255, 231, 15},  // white; white
      {Phosphor::White, 190, 250, 7},   // gray #bcbcbc; light gray
      {Phosphor::White, 128, 244, 7},   // gray #808080; light gray, not cyan
      {Phosphor::White, 64, 238, 8},    // gray #444444; dark gray
      {Phosphor::Amber, 0, 16, 0},      // black
  };
  for (const Case& c : cases) {
    const Rgb colour = PhosphorColour(c.phosphor, c.level);
    SCOPED_TRACE("rgb " + std::to_string(colour.r) + "," + std::to_string(colour.g) + "," + std::to_string(colour.b));
    EXPECT_EQ(Nearest256(colour), c.want256);
    EXPECT_EQ(Nearest16(colour, c.phosphor), c.want16);
  }
}

// The text screen's attributes in 16 colours, amber: normal text brown,
// bright text yellow, the picker's dark-on-light cells black on brown (the
// dark gray and the light gray would both be brown), white's light gray no
// bright background.
TEST(TerminalColoursTest, AttributesStayReadableInSixteen) {
  const Rgb normal = PhosphorColour(Phosphor::Amber, 190), bright = PhosphorColour(Phosphor::Amber, 255),
            dark = PhosphorColour(Phosphor::Amber, 64);
  EXPECT_EQ(Nearest16(normal, Phosphor::Amber, true), 3);
  EXPECT_EQ(Nearest16(dark, Phosphor::Amber, false, 3), 0);
  EXPECT_EQ(Nearest16(bright, Phosphor::Amber, false, 0), 11);
  EXPECT_EQ(Nearest16(PhosphorColour(Phosphor::White, 255), Phosphor::White, true), 7);
  EXPECT_EQ(Nearest16(PhosphorColour(Phosphor::Green, 255), Phosphor::Green, true), 2);
}

// Every entry of the cube and the ramp is its own nearest; the system
// colours below 16 never come out.
TEST(TerminalColoursTest, EachEntryIsItsOwnNearest) {
  static constexpr uint8_t Levels[6] = {0, 95, 135, 175, 215, 255};
  for (int i = 0; i < 216; ++i)
    EXPECT_EQ(Nearest256({Levels[i / 36], Levels[i / 6 % 6], Levels[i % 6]}), 16 + i);
  for (int i = 0; i < 24; ++i) {
    const auto v = static_cast<uint8_t>(8 + 10 * i);
    EXPECT_EQ(Nearest256({v, v, v}), 232 + i);
  }
}

}  // namespace
