// What the terminal is, from its names and its answers: the answers taken
// out of what it sends however they are split or mixed with typed keys, and
// the decisions made from them.
#include <gtest/gtest.h>

#include <chafa.h>

#include <string>
#include <vector>

#include "screens/terminal/terminal_probe.h"

namespace {

TEST(TerminalProbeTest, AnswersAreTakenOutOfWhatTheTerminalSends) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // as read, one after another
    QueryAnswers want;
    std::string wantTyped, wantLeft;
  };
  QueryAnswers sixelXterm;
  sixelXterm.deviceAttributes = sixelXterm.sixel = true;
  sixelXterm.cellWidth = 10;
  sixelXterm.cellHeight = 20;
  QueryAnswers kittyOnly;
  kittyOnly.kitty = true;
  QueryAnswers attributesOnly;
  attributesOnly.deviceAttributes = true;
  const Case cases[] = {
      {"all at once", {"\x1b[6;20;10t\x1b[?63;1;4;22c"}, sixelXterm, "", ""},
      {"split everywhere", {"\x1b", "[6;2", "0;10", "t\x1b[?6", "3;1;4", ";22c"}, sixelXterm, "", ""},
      {"typed keys around them", {"j\x1b[6;20;10tk", "\x1b[?63;4c\r"}, sixelXterm, "jk\r", ""},
      {"kitty's answer", {"\x1b_Gi=31;OK\x1b\\"}, kittyOnly, "", ""},
      {"kitty refuses", {"\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c"}, attributesOnly, "", ""},
      {"an answer not yet whole stays", {"x\x1b[?62;1"}, QueryAnswers{}, "x", "\x1b[?62;1"},
      {"no sixel among other fields", {"\x1b[?64;14;44c"}, attributesOnly, "", ""},
      {"a cell size of 0 is no answer", {"\x1b[6;0;0t"}, QueryAnswers{}, "", ""},
      {"a key sequence is typed", {"\x1b[A"}, QueryAnswers{}, "\x1b[A", ""},
      {"garbage is typed", {"\x01\xff\x1b[6;x;yt"}, QueryAnswers{}, "\x01\xff\x1b[6;x;yt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryAnswers answers;
    std::string input, typed;
    for (const std::string& chunk : c.chunks) {
      input += chunk;
      TakeAnswers(input, answers, typed);
    }
    EXPECT_EQ(answers.deviceAttributes, c.want.deviceAttributes);
    EXPECT_EQ(answers.sixel, c.want.sixel);
    EXPECT_EQ(answers.kitty, c.want.kitty);
    EXPECT_EQ(answers.cellWidth, c.want.cellWidth);
    EXPECT_EQ(answers.cellHeight, c.want.cellHeight);
    EXPECT_EQ(typed, c.wantTyped);
    EXPECT_EQ(input, c.wantLeft);
  }
}

TEST(TerminalProbeTest, WhichTerminalThisIs) {
  struct Case {
    TerminalEnvironment env;
    bool asked;
    ColourDepth colours;
    bool sextants, quadrants;
  };
  const Case cases[] = {
      {{"xterm-256color", "", ""}, true, ColourDepth::Indexed256, false, true},
      {{"xterm", "truecolor", ""}, true, ColourDepth::Direct, false, true},
      {{"xterm", "", ""}, true, ColourDepth::Indexed256, false, true},
      {{"xterm-kitty", "truecolor", ""}, true, ColourDepth::Direct, true, true},
      {{"foot-direct", "", ""}, true, ColourDepth::Direct, true, true},
      {{"linux", "", ""}, false, ColourDepth::Indexed16, false, false},
      {{"vt100", "", ""}, false, ColourDepth::Indexed16, false, true},
      {{"dumb", "", ""}, false, ColourDepth::Indexed16, false, true},
      {{"", "", ""}, false, ColourDepth::Indexed16, false, true},
      {{"screen", "24bit", ""}, true, ColourDepth::Direct, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("TERM=" + c.env.term + " COLORTERM=" + c.env.colorTerm);
    EXPECT_EQ(AnswersQueries(c.env), c.asked);
    EXPECT_EQ(ColoursFor(c.env), c.colours);
    const int tags = SymbolTagsFor(c.env);
    EXPECT_EQ((tags & CHAFA_SYMBOL_TAG_SEXTANT) != 0, c.sextants);
    EXPECT_EQ((tags & CHAFA_SYMBOL_TAG_QUAD) != 0, c.quadrants);
    EXPECT_NE(tags & CHAFA_SYMBOL_TAG_HALF, 0) << "every terminal gets the half blocks";
  }
}

TEST(TerminalProbeTest, GraphicsFromTheWishTheAnswersAndTheDatabase) {
  QueryAnswers none, attributes, sixel, kitty;
  attributes.deviceAttributes = true;
  sixel.deviceAttributes = sixel.sixel = true;
  kitty.kitty = kitty.deviceAttributes = kitty.sixel = true;
  struct Case {
    const char* name;
    TerminalGraphics wanted;
    QueryAnswers answers;
    bool database;
    GraphicsKind want;
  };
  const Case cases[] = {
      {"asked for symbols", TerminalGraphics::Symbols, kitty, true, GraphicsKind::Symbols},
      {"asked for sixel", TerminalGraphics::Sixel, none, false, GraphicsKind::Sixel},
      {"asked for kitty", TerminalGraphics::Kitty, none, false, GraphicsKind::Kitty},
      {"kitty answered first", TerminalGraphics::Automatic, kitty, false, GraphicsKind::Kitty},
      {"sixel in the attributes", TerminalGraphics::Automatic, sixel, false, GraphicsKind::Sixel},
      {"answered without sixel: the database is not asked", TerminalGraphics::Automatic, attributes, true,
       GraphicsKind::Symbols},
      {"no answer: the database says sixel", TerminalGraphics::Automatic, none, true, GraphicsKind::Sixel},
      {"no answer, no database", TerminalGraphics::Automatic, none, false, GraphicsKind::Symbols},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphicsFor(c.wanted, c.answers, c.database), c.want) << c.name;
}

}  // namespace
