// The terminal while Duoscope runs in it: raw keys, the alternate screen,
// the cursor hidden, wheel reports and the title, all put back exactly as
// they were on every way out: a normal end, a fatal stop, Ctrl+C, SIGTERM,
// SIGHUP, and as far as can be done safely after a crash. Ctrl+Z gives the
// terminal back while stopped; `fg` takes it again. Where no stop can
// happen (the program leads its own session), Ctrl+Z keeps the terminal.
#pragma once

#include <string>
#include <termios.h>

#include "screens/terminal/terminal_limits.h"

// The terminal's size, bounded by terminal_limits: columns and rows 1 to
// TerminalCellsMax (80 x 25 where the terminal says nothing a screen can
// be), pixels up to TerminalPixelsMax.
struct TerminalSize {
  int columns = 80, rows = 25;
  int pixelWidth = 0, pixelHeight = 0;  // 0 when the terminal does not say
};

class TerminalSession {
 public:
  TerminalSession() = default;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession() { Close(); }

  // Takes the terminal on inFd/outFd; false with the reason when they are
  // no terminal.
  bool Open(int inFd, int outFd, std::string& reason);
  // Puts everything back (harmless when not open).
  void Close();
  bool IsOpen() const { return open_; }

  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }
  // Readable when a signal asked for attention (a resize, a return from
  // Ctrl+Z); TakeSignals reads it empty and says what came.
  int SignalFd() const;
  struct Signals {
    bool resized = false;
    bool resumed = false;  // back from Ctrl+Z: the screen must be drawn anew
  };
  Signals TakeSignals();

  TerminalSize Size() const;
  // From now on the terminal says when it gains the focus (ESC [ I), until
  // it is given back (and again after Ctrl+Z).
  void ReportFocus();

 private:
  bool open_ = false;
  int inFd_ = -1, outFd_ = -1;
};

// Writes all of text to fd, however the kernel splits it.
bool WriteAll(int fd, const std::string& text);
