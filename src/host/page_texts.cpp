// The texts kept per page, each checked against the font when asked for: a
// character counts as shown where its 8 x 8 cell on the page equals its
// glyph, or its glyph's inverse.
#include "host/page_texts.h"

#include <algorithm>

#include "platform/font8x8.h"
#include "platform/graphics_surface.h"

namespace {

// More texts than a screen can hold are no screen's; the oldest go first.
constexpr size_t MaxTextsPerPage = 256;

std::vector<PageText> Texts[2];

bool Overlaps(const PageText& a, const PageText& b) {
  const int aRight = a.x + 8 * static_cast<int>(a.text.size()), bRight = b.x + 8 * static_cast<int>(b.text.size());
  return a.x < bRight && b.x < aRight && a.y < b.y + 8 && b.y < a.y + 8;
}

bool CellShowsGlyph(const ShownScreen& shown, int x, int y, int code) {
  if (code < FontFirstChar || code > FontLastChar) return false;
  if (x < 0 || y < 0 || x + 8 > ScreenWidth || y + 8 > ScreenHeight) return false;
  const uint8_t* glyph = Font8x8[code - FontFirstChar];
  bool same = true, inverse = true;
  for (int row = 0; row < 8 && (same || inverse); ++row) {
    const uint8_t* bytes = shown.page[y + row];
    const unsigned two = static_cast<unsigned>(bytes[x >> 3]) << 8 | (x + 8 < ScreenWidth ? bytes[(x >> 3) + 1] : 0u);
    const auto cell = static_cast<uint8_t>(two >> (8 - (x & 7)));
    same = same && cell == glyph[row];
    inverse = inverse && cell == static_cast<uint8_t>(~glyph[row]);
  }
  return same || inverse;
}

}  // namespace

void ResetPageTexts() {
  for (auto& texts : Texts) texts.clear();
}

void NoteTextDrawn(int x, int y, std::string_view text) {
  PageText drawn;
  drawn.x = x + Surface.view.left;
  drawn.y = y + Surface.view.top;
  drawn.text.assign(text);
  if (drawn.text.empty()) return;
  std::vector<PageText>& texts = Texts[Surface.activePage & 1];
  texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const PageText& t) { return Overlaps(t, drawn); }),
              texts.end());
  if (texts.size() >= MaxTextsPerPage) texts.erase(texts.begin());
  texts.push_back(std::move(drawn));
}

std::vector<PageText> TextsShown(const ShownScreen& shown) {
  std::vector<PageText> result;
  if (!shown.graphics) return result;
  for (const PageText& text : Texts[Surface.visualPage & 1]) {
    PageText kept = text;
    // Characters no longer shown become spaces, so that the rest keep
    // their places; a text with none left is gone.
    bool any = false;
    for (size_t i = 0; i < kept.text.size(); ++i) {
      const int code = static_cast<uint8_t>(kept.text[i]);
      if (code == ' ') continue;
      if (CellShowsGlyph(shown, kept.x + 8 * static_cast<int>(i), kept.y, code)) {
        any = true;
      } else {
        kept.text[i] = ' ';
      }
    }
    if (any) result.push_back(std::move(kept));
  }
  return result;
}
