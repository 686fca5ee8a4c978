// Folds a tone table into thresholds on the stored gray: for a table that
// never falls, the tones of at least a level are those of the grays from the
// first one that reaches it; for one that never rises, of the grays up to the
// last one that does. Any other table keeps its tones, compared as they are.
#include "render/tone_fold.h"

namespace {

ToneOrder OrderOf(const uint8_t* t) {
  bool rises = true, falls = true;
  for (int g = 0; g + 1 < 256; ++g) {
    rises = rises && t[g] <= t[g + 1];
    falls = falls && t[g] >= t[g + 1];
  }
  if (rises) return ToneOrder::Rising;
  return falls ? ToneOrder::Falling : ToneOrder::Neither;
}

}  // namespace

ToneFold FoldToneTable(const uint8_t* toneTable) {
  ToneFold fold;
  fold.order = OrderOf(toneTable);
  int g = 0;
  for (int level = 0; level < FoldLevels; ++level) {
    switch (fold.order) {
      case ToneOrder::Rising:
        // The first gray whose tone reaches the level; later levels start on.
        while (g < 256 && toneTable[g] < level) ++g;
        fold.least[level] = static_cast<uint16_t>(g);
        break;
      case ToneOrder::Falling:
        // Grays 0 .. 255 - g reach the level: the value 255 - gray is at
        // least g. g counts the grays from 255 down that fall short.
        while (g < 256 && toneTable[255 - g] < level) ++g;
        fold.least[level] = static_cast<uint16_t>(g);
        break;
      case ToneOrder::Neither:
        fold.least[level] = static_cast<uint16_t>(level);
        break;
    }
  }
  return fold;
}
