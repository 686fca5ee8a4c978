// What the monitor shows, latched once for every screen that presents it:
// the mode, the shown graphics page or the text cells, and the title. The
// latch answers "did it change, and where" for all of them: a version that
// moves whenever the picture changes, the version at which each row last
// changed, and the title's own version. A screen keeps the version it last
// presented and draws again only what moved past it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/graphics_surface.h"
#include "platform/platform.h"

struct ShownScreen {
  bool graphics = false;                           // the page is shown, else the text cells
  uint8_t page[ScreenHeight][PageRowBytes]{};      // the shown page (graphics)
  uint8_t chars[TextRows][TextColumns]{};          // code page 437 (text)
  uint8_t attrs[TextRows][TextColumns]{};
  uint32_t version = 0;                            // moves when the picture changes; 0: never latched
  uint32_t pageRowVersion[ScreenHeight]{};         // when each page row last changed
  uint32_t textRowVersion[TextRows]{};             // when each text row last changed
  std::string title;                               // "Duoscope - C:\PICS", "Duoscope - NAME.GIF"
  uint32_t titleVersion = 0;                       // moves whenever the title may have changed
};

// Latches what the PC shows now and returns it; nothing the system draws
// later changes it until the next latch.
const ShownScreen& LatchShownScreen();
// The last latch, without a new one.
const ShownScreen& LatchedScreen();
// Nothing latched yet (power-on).
void ResetShownScreen();
