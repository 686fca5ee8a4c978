// The latch: the shown page or the console's cells copied row by row, each
// row compared with its copy as it goes, so a change is found once, here,
// whichever screen asks.
#include "host/shown_screen.h"

#include <cstring>
#include <memory>

#include "host/screen_title.h"
#include "platform/text_console.h"

namespace {

struct LatchState {
  ShownScreen screen;
  bool latched = false;
  uint32_t dosChanges = 0;  // ScreenTitleVersion() at the last latch
};

// Held on the heap: a page and a screen of cells, too large to sit in a
// program's static data for nothing. Made at its first use: a headless run
// that never saves a PNG never needs it.
std::unique_ptr<LatchState> Latch;

LatchState& TheLatch() {
  if (!Latch) Latch = std::make_unique<LatchState>();
  return *Latch;
}

}  // namespace

void ResetShownScreen() {
  if (Latch) *Latch = LatchState{};
}

const ShownScreen& LatchedScreen() { return TheLatch().screen; }

const ShownScreen& LatchShownScreen() {
  LatchState& latch = TheLatch();
  ShownScreen& shown = latch.screen;
  const uint32_t next = shown.version + 1;
  const bool modeChanged = !latch.latched || shown.graphics != Surface.graphicsMode;
  bool changed = modeChanged;
  shown.graphics = Surface.graphicsMode;
  if (shown.graphics) {
    const auto& page = Surface.pages[Surface.visualPage & 1];
    for (int row = 0; row < ScreenHeight; ++row) {
      if (!modeChanged && std::memcmp(shown.page[row], page[row], PageRowBytes) == 0) continue;
      std::memcpy(shown.page[row], page[row], PageRowBytes);
      shown.pageRowVersion[row] = next;
      changed = true;
    }
  } else {
    for (int row = 0; row < TextRows; ++row) {
      if (!modeChanged && std::memcmp(shown.chars[row], Console.chars[row], TextColumns) == 0 &&
          std::memcmp(shown.attrs[row], Console.attrs[row], TextColumns) == 0)
        continue;
      std::memcpy(shown.chars[row], Console.chars[row], TextColumns);
      std::memcpy(shown.attrs[row], Console.attrs[row], TextColumns);
      shown.textRowVersion[row] = next;
      changed = true;
    }
  }
  if (changed) shown.version = next;
  if (!latch.latched || latch.dosChanges != ScreenTitleVersion()) {
    latch.dosChanges = ScreenTitleVersion();
    shown.title = ScreenTitle();
    ++shown.titleVersion;
  }
  latch.latched = true;
  return shown;
}
