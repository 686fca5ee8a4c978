// The backend calls of `duoscope`, passed to the window or the terminal,
// whichever the program's main chose. Each is built in only where its
// library (SDL2, libchafa) was found.
#include "host/duoscope_backends.h"

#include "platform/backend.h"

#ifdef DUOSCOPE_HAS_WINDOW
#include "platform/window/window_backend.h"
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
#include "platform/terminal/terminal_backend.h"
#endif

#ifdef DUOSCOPE_HAS_WINDOW
ActiveScreen Active = ActiveScreen::Window;
#else
ActiveScreen Active = ActiveScreen::Terminal;
#endif

void BackendWaitForKey() {
  switch (Active) {
#ifdef DUOSCOPE_HAS_WINDOW
    case ActiveScreen::Window: WindowWaitForKey(); break;
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
    case ActiveScreen::Terminal: TerminalWaitForKey(); break;
#endif
    default: break;
  }
}

void BackendPolled() {
  switch (Active) {
#ifdef DUOSCOPE_HAS_WINDOW
    case ActiveScreen::Window: WindowPolled(); break;
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
    case ActiveScreen::Terminal: TerminalPolled(); break;
#endif
    default: break;
  }
}

void BackendBeep() {
  switch (Active) {
#ifdef DUOSCOPE_HAS_WINDOW
    case ActiveScreen::Window: WindowBeep(); break;
#endif
#ifdef DUOSCOPE_HAS_TERMINAL
    case ActiveScreen::Terminal: TerminalBeep(); break;
#endif
    default: break;
  }
}

void BackendTextDrawn(int, int, std::string_view) {}
