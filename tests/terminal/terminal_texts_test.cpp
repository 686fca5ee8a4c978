// The page's texts among the symbols: each whole on one row, in the page's
// order, moved to the nearest free row where it would overlap another, and
// moved left or cut only at the terminal's right edge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/terminal/terminal_texts.h"

namespace {

// A terminal of 100 x 30 usable cells with the picture on 72 x 24 of them
// from (14, 3): a cell row holds 350 / 24, about 14.6, frame rows, and a
// cell 10 page columns, so the 8 x 8 glyphs crowd.
TextArea Area() {
  TextArea area;
  area.columns = 100;
  area.rows = 30;
  area.pictureLeft = 14;
  area.pictureTop = 3;
  area.pictureColumns = 72;
  area.pictureRows = 24;
  return area;
}

std::string Show(const std::vector<PlacedText>& placed) {
  std::string out;
  for (const PlacedText& p : placed)
    out += std::to_string(p.row) + "," + std::to_string(p.column) + " \"" + p.text + "\"\n";
  return out;
}

TEST(TerminalTextsTest, TextsStandWholeInOrder) {
  struct Case {
    const char* name;
    std::vector<PageText> texts;
    std::vector<PlacedText> want;
  };
  const Case cases[] = {
      // Page row 120 (frame 121, centre 125): cell row 125 * 24 / 350 = 8;
      // column (70 + 4) * 72 / 720 = 7 from the picture's left.
      {"a text at its own cell", {{70, 120, "Use INS"}}, {{11, 21, "Use INS"}}},
      // Ten page rows apart, the first two fall into cell row 9; the second
      // goes below, the third (its own row 10 taken) below that.
      {"lines ten rows apart",
       {{70, 128, "To switch"}, {70, 138, "F1 [S]parse"}, {70, 148, "F5 [H]alftone"}},
       {{12, 21, "To switch"}, {13, 21, "F1 [S]parse"}, {14, 21, "F5 [H]alftone"}}},
      // Texts side by side in one row stay there when they do not meet.
      {"side by side", {{1, 340, "Reading:x"}, {240, 340, "0%"}}, {{26, 14, "Reading:x"}, {26, 38, "0%"}}},
      // A text that meets another in its row moves down; the given order
      // of texts in one page row does not matter (left to right).
      {"meeting in a row",
       {{100, 340, "0123456789"}, {1, 340, "Reading:spheres.gif"}},
       {{26, 14, "Reading:spheres.gif"}, {27, 24, "0123456789"}}},
      // Longer than the room right of its cell: moved left to end at the
      // right edge; trailing spaces are no part of its width.
      {"moved left at the right edge",
       {{600, 200, std::string(40, 'x') + "   "}},
       {{17, 60, std::string(40, 'x')}}},
      // Longer than the terminal: from the left edge, cut at the right.
      {"cut at the right edge", {{0, 200, std::string(130, 'y')}}, {{17, 0, std::string(100, 'y')}}},
      // Only spaces: nothing to show.
      {"spaces only", {{0, 200, "    "}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Show(PlaceTexts(c.texts, Area())), Show(c.want));
  }
}

// A box of 17 lines ten page rows apart over 12 cell rows spills below
// into the picture, in its order; at the foot of the page, where there is
// no room below, it spills above, every line still whole on a row of its
// own.
TEST(TerminalTextsTest, ABoxTallerThanItsRowsSpills) {
  for (const int top : {35, 185}) {
    SCOPED_TRACE("box from page row " + std::to_string(top));
    std::vector<PageText> box;
    for (int i = 0; i < 17; ++i) box.push_back({70, top + 10 * i, "line " + std::to_string(i)});
    const std::vector<PlacedText> placed = PlaceTexts(box, Area());
    ASSERT_EQ(placed.size(), 17u) << Show(placed);
    std::vector<bool> taken(30, false);
    for (size_t i = 0; i < placed.size(); ++i) {
      ASSERT_TRUE(placed[i].row >= 0 && placed[i].row < 30) << Show(placed);
      EXPECT_FALSE(taken[static_cast<size_t>(placed[i].row)]) << "two lines in row " << placed[i].row << "\n"
                                                               << Show(placed);
      taken[static_cast<size_t>(placed[i].row)] = true;
      if (i > 0 && top == 35) {
        EXPECT_GT(placed[i].row, placed[i - 1].row) << Show(placed);
      }
    }
  }
}

// With every row taken, a text that meets them all is left out, never put
// over another.
TEST(TerminalTextsTest, NoRoomLeavesATextOut) {
  TextArea area = Area();
  area.rows = 3;
  area.pictureTop = 0;
  area.pictureRows = 3;
  std::vector<PageText> texts;
  for (int i = 0; i < 4; ++i) texts.push_back({0, 100 + i, "row " + std::to_string(i)});
  const std::vector<PlacedText> placed = PlaceTexts(texts, area);
  ASSERT_EQ(placed.size(), 3u) << Show(placed);
  for (const PlacedText& p : placed) EXPECT_NE(p.text, "row 3");
}

}  // namespace
