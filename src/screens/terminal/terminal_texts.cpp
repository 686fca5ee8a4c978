// Laying out the page's texts among the symbols: each text's cell from its
// first character's centre, then the nearest row where it overlaps nothing
// placed before it.
#include "screens/terminal/terminal_texts.h"

#include <algorithm>
#include <cstdint>

#include "host/screen_frame.h"

namespace {

bool SpansMeet(int column, int width, const PlacedText& placed) {
  return column < placed.column + static_cast<int>(placed.text.size()) && placed.column < column + width;
}

}  // namespace

std::vector<PlacedText> PlaceTexts(std::vector<PageText> texts, const TextArea& area) {
  std::vector<PlacedText> placed;
  if (area.columns <= 0 || area.rows <= 0 || area.pictureColumns <= 0 || area.pictureRows <= 0) return placed;
  std::stable_sort(texts.begin(), texts.end(),
                   [](const PageText& a, const PageText& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  std::vector<int> pageRows;  // the page row of each placed text
  for (const PageText& text : texts) {
    std::string line = text.text;
    // Trailing spaces are the text's own dark; they never push another
    // text away.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) continue;
    if (static_cast<int>(line.size()) > area.columns) line.resize(static_cast<size_t>(area.columns));
    const int width = static_cast<int>(line.size());
    // The cell under the centre of the text's first character.
    const int64_t centreX = text.x + 4, centreY = text.y + FramePageTop + 4;
    const int column = std::clamp(
        area.pictureLeft + static_cast<int>(std::clamp<int64_t>(centreX * area.pictureColumns / FrameWidth, -area.columns,
                                                                 area.columns)),
        0, area.columns - width);
    const int wanted = std::clamp(
        area.pictureTop + static_cast<int>(std::clamp<int64_t>(centreY * area.pictureRows / FrameHeight, -area.rows,
                                                                area.rows)),
        0, area.rows - 1);
    // Note: a text never goes above one that stands higher on the page and
    // shares its columns (the help box's lines keep their order), unless
    // there is no room for it below that one.
    int below = -1;
    for (size_t i = 0; i < placed.size(); ++i)
      if (pageRows[i] < text.y && SpansMeet(column, width, placed[i])) below = std::max(below, placed[i].row);
    const auto free = [&](int row) {
      if (row < 0 || row >= area.rows) return false;
      for (const PlacedText& other : placed)
        if (other.row == row && SpansMeet(column, width, other)) return false;
      return true;
    };
    int row = -1;
    for (const bool keepOrder : {true, false}) {
      // The nearest free row; of two as near, the lower one.
      for (int distance = 0; row < 0 && distance < 2 * area.rows; ++distance) {
        for (const int candidate : {wanted + distance, wanted - distance}) {
          if ((!keepOrder || candidate > below) && free(candidate)) {
            row = candidate;
            break;
          }
        }
      }
      if (row >= 0) break;
    }
    if (row < 0) continue;
    placed.push_back({row, column, std::move(line)});
    pageRows.push_back(text.y);
  }
  return placed;
}
