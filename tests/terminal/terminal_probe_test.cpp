// What the terminal is, from its names and its answers (taken out of what
// it sends by terminal_input, tested there): the decisions made from them.
#include <gtest/gtest.h>

#include <chafa.h>

#include <optional>
#include <string>
#include <vector>

#include "screens/terminal/terminal_probe.h"

namespace {

// Feeds made-up environments, answers and cell sizes to the probe's decision functions, so no
// terminal is needed and each expectation stands in a table or a single line. The environment
// comes first: it settles whether the terminal is queried, the colour depth its names promise, the
// symbols it can show and whether a multiplexer is in between. The answers then refine this,
// ColoursAnswered raising the depth and GraphicsFor weighing them against the user's wish and the
// database. The tests share no state and can run in any order.
TEST(TerminalProbeTest, WhichTerminalThisIs) {
  struct Case {
    TerminalEnvironment env;
    bool asked;
    ColourDepth colours;
    bool sextants, quadrants;
    bool multiplexer;  // inside tmux or screen
  };
  // The environment's fields go by position: TERM, COLORTERM, the terminal program, then two
  // flags, the first of them for tmux. The xterm-256color row with that flag set counts as inside
  // a multiplexer although its TERM does not say so, and the two mlterm rows differ in the last
  // flag alone, which moves the depth from Indexed16 to Direct.
  const Case cases[] = {
      {{"xterm-256color", "", ""}, true, ColourDepth::Indexed256, false, true, false},
      {{"xterm", "truecolor", ""}, true, ColourDepth::Direct, false, true, false},
      {{"xterm", "", ""}, true, ColourDepth::Indexed256, false, true, false},
      {{"xterm-kitty", "truecolor", ""}, true, ColourDepth::Direct, true, true, false},
      {{"foot-direct", "", ""}, true, ColourDepth::Direct, true, true, false},
      {{"linux", "", ""}, false, ColourDepth::Indexed16, false, false, false},
      {{"vt100", "", ""}, false, ColourDepth::Indexed16, false, true, false},
      {{"dumb", "", ""}, false, ColourDepth::Indexed16, false, true, false},
      {{"", "", ""}, false, ColourDepth::Indexed16, false, true, false},
      {{"screen", "24bit", ""}, true, ColourDepth::Direct, false, true, true},
      {{"tmux-256color", "", "tmux", true}, true, ColourDepth::Indexed256, false, true, true},
      {{"screen.xterm-256color", "", ""}, true, ColourDepth::Indexed256, false, true, true},
      {{"xterm-256color", "", "", true}, true, ColourDepth::Indexed256, false, true, true},
      {{"mlterm", "", "", false, true}, true, ColourDepth::Direct, false, true, false},
      {{"mlterm", "", "", false, false}, true, ColourDepth::Indexed16, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM=" + c.env.term + " COLORTERM=" + c.env.colorTerm + (c.env.tmux ? " TMUX" : ""));
    EXPECT_EQ(AnswersQueries(c.env), c.asked);
    EXPECT_EQ(ColoursFor(c.env), c.colours);
    // The tags are a set of bits, so each kind of symbol is masked out and tested by itself. The
    // linux row expects the sextant and quadrant bits clear and the half-block bit still set.
    const int tags = SymbolTagsFor(c.env);
    EXPECT_EQ((tags & CHAFA_SYMBOL_TAG_SEXTANT) != 0, c.sextants);
    EXPECT_EQ((tags & CHAFA_SYMBOL_TAG_QUAD) != 0, c.quadrants);
    EXPECT_NE(tags & CHAFA_SYMBOL_TAG_HALF, 0) << "every terminal gets the half blocks";
    EXPECT_EQ(InsideMultiplexer(c.env), c.multiplexer);
  }
}

// A terminal whose names promise 16 colours is asked whether it keeps a
// 24-bit one (never inside tmux or screen, nor the Linux console), and gets
// 24-bit colour where it read it back or named itself as one that has it.
TEST(TerminalProbeTest, TwentyFourBitColourWhereTheTerminalShowsIt) {
  // By its names alone this mlterm gets Indexed16 in the table above, so the question can gain
  // something; xterm-256color already has 256 colours and is not asked.
  EXPECT_TRUE(AsksForDirectColour({"mlterm", "", ""}));
  EXPECT_FALSE(AsksForDirectColour({"xterm-256color", "", ""}));
  EXPECT_FALSE(AsksForDirectColour({"screen", "", ""}));
  EXPECT_FALSE(AsksForDirectColour({"xterm", "", "", true}));
  EXPECT_FALSE(AsksForDirectColour({"linux", "", ""}));
  // Each answer has a single field set, so the two ways to 24-bit colour, the colour read back and
  // the known name, are proved separately.
  QueryAnswers readBack, named, other;
  readBack.directColour = true;
  named.name = "mlterm(3.9.0)";
  other.name = "XTerm(379)";
  EXPECT_EQ(ColoursAnswered(ColourDepth::Indexed16, readBack), ColourDepth::Direct);
  EXPECT_EQ(ColoursAnswered(ColourDepth::Indexed16, named), ColourDepth::Direct);
  // A name that promises nothing leaves the depth as it came in, whether 16 colours, 256 or
  // direct.
  EXPECT_EQ(ColoursAnswered(ColourDepth::Indexed16, other), ColourDepth::Indexed16);
  EXPECT_EQ(ColoursAnswered(ColourDepth::Indexed256, other), ColourDepth::Indexed256);
  EXPECT_EQ(ColoursAnswered(ColourDepth::Direct, other), ColourDepth::Direct);
}

// The cases fix an order of precedence: the user's wish, even inside tmux; symbols inside tmux or
// screen; kitty's answer; iTerm2 or WezTerm by program or name; sixel in the attributes; and last
// the database, for a terminal that gave no answer.
TEST(TerminalProbeTest, GraphicsFromTheWishTheAnswersAndTheDatabase) {
  QueryAnswers none, attributes, sixel, kitty, wezTerm, iTerm2;
  // deviceAttributes without sixel stands for a terminal that did answer and has no sixel, which
  // must be told apart from none, where nothing came back.
  attributes.deviceAttributes = true;
  sixel.deviceAttributes = sixel.sixel = true;
  // Sixel is set here as well, so the kitty cases also show that kitty is preferred when both are
  // offered.
  kitty.kitty = kitty.deviceAttributes = kitty.sixel = true;
  // Copied from sixel so that only the name differs: the same answers give Sixel without it and
  // ITerm2 with it.
  wezTerm = sixel;
  wezTerm.name = "WezTerm 20240203-110809-5046fc22";
  iTerm2 = attributes;
  iTerm2.name = "iTerm2 3.5.0";
  const TerminalEnvironment xterm{"xterm-256color", "", ""}, iTermApp{"xterm-256color", "truecolor", "iTerm.app"},
      wezTermProgram{"xterm-256color", "truecolor", "WezTerm"}, tmux{"tmux-256color", "", "tmux", true},
      screen{"screen", "", ""};
  struct Case {
    const char* name;
    std::optional<GraphicsKind> wanted;
    TerminalEnvironment env;
    QueryAnswers answers;
    bool database;
    GraphicsKind want;
  };
  // The database flag matters in one pair of rows: with it true, none gives Sixel but attributes
  // gives Symbols, because a real answer outweighs what the database says.
  const Case cases[] = {
      {"asked for symbols", GraphicsKind::Symbols, xterm, kitty, true, GraphicsKind::Symbols},
      {"asked for sixel", GraphicsKind::Sixel, xterm, none, false, GraphicsKind::Sixel},
      {"asked for kitty", GraphicsKind::Kitty, xterm, none, false, GraphicsKind::Kitty},
      {"asked for iTerm2", GraphicsKind::ITerm2, xterm, none, false, GraphicsKind::ITerm2},
      {"asked for sixel inside tmux", GraphicsKind::Sixel, tmux, none, false, GraphicsKind::Sixel},
      {"kitty answered first", std::nullopt, xterm, kitty, false, GraphicsKind::Kitty},
      {"kitty answered in WezTerm", std::nullopt, wezTermProgram, kitty, false, GraphicsKind::Kitty},
      {"iTerm2 by its program", std::nullopt, iTermApp, attributes, false, GraphicsKind::ITerm2},
      {"WezTerm by its program, before sixel", std::nullopt, wezTermProgram, sixel, false,
       GraphicsKind::ITerm2},
      {"WezTerm by its name, before sixel", std::nullopt, xterm, wezTerm, false, GraphicsKind::ITerm2},
      {"iTerm2 by its name", std::nullopt, xterm, iTerm2, false, GraphicsKind::ITerm2},
      {"sixel in the attributes", std::nullopt, xterm, sixel, false, GraphicsKind::Sixel},
      {"answered without sixel: the database is not asked", std::nullopt, xterm, attributes, true,
       GraphicsKind::Symbols},
      {"no answer: the database says sixel", std::nullopt, xterm, none, true, GraphicsKind::Sixel},
      {"no answer, no database", std::nullopt, xterm, none, false, GraphicsKind::Symbols},
      {"inside tmux, whatever answers", std::nullopt, tmux, kitty, true, GraphicsKind::Symbols},
      {"inside screen, whatever answers", std::nullopt, screen, sixel, true, GraphicsKind::Symbols},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphicsFor(c.wanted, c.env, c.answers, c.database), c.want) << c.name;
}

// A cell size counts only where a font can have it and a screen of that
// many cells too.
TEST(TerminalProbeTest, CellSizesAScreenCanHave) {
  struct Case {
    int cellWidth, cellHeight, columns, rows;
    bool want;
  };
  // Most rows sit at a limit or just past it. Cells 20 pixels wide make 8180 pixels in 409
  // columns, which fits, and 8200 in 410, which does not; 256 x 256 in 32 x 32 cells makes exactly
  // 8192 and passes, so the limit is inclusive. The 1 x 4 cell is refused for its width, as its
  // shape is still within four to one.
  const Case cases[] = {
      {8, 16, 120, 40, true},     {CellPixelsMin, CellPixelsMin, 80, 25, true},
      {1, 4, 80, 25, false},      {8, 1, 80, 25, false},
      {256, 256, 32, 32, true},   {257, 16, 10, 10, false},
      {20, 40, 409, 204, true},   {20, 40, 410, 204, false},  // 8200 pixels across
      {20, 40, 409, 205, false},  // 8200 pixels down
      {2, 8, 80, 25, true},       {2, 9, 80, 25, false},      // at most four times as tall as wide
      {16, 8, 80, 25, true},      {17, 8, 80, 25, false},     // at most twice as wide as tall
  };
  for (const Case& c : cases) {
    TerminalSize size;
    size.columns = c.columns;
    size.rows = c.rows;
    EXPECT_EQ(CellSizeFits(c.cellWidth, c.cellHeight, size), c.want)
        << c.cellWidth << " x " << c.cellHeight << " pixels in " << c.columns << " x " << c.rows << " cells";
  }
}

}  // namespace
