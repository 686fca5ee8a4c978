// What the terminal shows: the text screen as 80 x 25 character cells (code
// page 437 in Unicode, the attributes as colours of the phosphor), or the
// shown graphics page as terminal graphics (terminal_picture), fitted to
// the terminal with the tall pixels kept. Only what changed since the last
// latch it presented is sent, in one large write.
#pragma once

#include <chafa.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/phosphor.h"
#include "host/presented_screen.h"
#include "host/shown_screen.h"
#include "screens/terminal/terminal_picture.h"
#include "screens/terminal/terminal_probe.h"
#include "screens/terminal/terminal_session.h"

class TerminalDisplay {
 public:
  TerminalDisplay(TerminalSession& session, const TerminalAbilities& abilities, Phosphor phosphor);
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // Sends what changed since the last call; with force everything, as after
  // a resize or a return from Ctrl+Z. Returns the bytes written.
  size_t Present(bool force);
  // The bell.
  void Bell();
  // The shell has had the terminal (Ctrl+Z, fg) and set its own title: the
  // next Present sends the title again.
  void TitleLost() { presented_.TitleLost(); }
  // A notice in the title instead of the screen's own ("saved ..."), for a
  // while from nowMs; EndNoticeWhenDue takes it away once its time is up
  // (true when it did), NoticeLeftMs says when (-1: no notice).
  void ShowNotice(const std::string& notice, uint64_t nowMs) { presented_.ShowNotice(notice, nowMs); }
  bool EndNoticeWhenDue(uint64_t nowMs) { return presented_.EndNoticeWhenDue(nowMs); }
  int NoticeLeftMs(uint64_t nowMs) const { return presented_.NoticeLeftMs(nowMs); }
  // What the terminal can show has changed (tmux's passthrough allowed or
  // not, the pane moved): the next Present draws everything anew.
  void ChangeAbilities(const TerminalAbilities& abilities);
  const TerminalAbilities& Abilities() const { return abilities_; }
  // How many bytes the last picture of the graphics page took.
  size_t LastPictureBytes() const { return lastPictureBytes_; }
  // A frame is still on its way out; Flush writes what the terminal takes
  // now, true once all is out. WriteFd is what to wait on for that.
  bool Busy() const { return outboxSent_ < outbox_.size(); }
  bool Flush();
  int WriteFd() const { return writeFd_; }
  // Before the terminal is given back: what is left of a frame is dropped
  // and the terminal's pictures are taken away.
  void FinishOutput();

 private:
  void DrawTooSmall(const TerminalSize& size, std::string& out);
  void DrawText(const ShownScreen& shown, bool whole, std::string& out);
  void DrawPage(const ShownScreen& shown, const PresentedScreen::Due& due, std::string& out);
  void DrawSymbolRows(const ShownScreen& shown, bool force, std::string& out);
  void LeavePage(std::string& out);
  void DrawTitle(const ShownScreen& shown, std::string& out);
  void DrawNotice(std::string& out);
  std::string Passed(const std::string& image, int row, int column) const;
  void MoveTo(std::string& out, int row, int column) const;
  void ResetAttributes(std::string& out) const;
  void Clear(std::string& out) const;
  std::string Colours(uint8_t attribute) const;

  TerminalSession& session_;
  TerminalAbilities abilities_;
  Phosphor phosphor_;
  ChafaTermInfo* termInfo_ = nullptr;  // every sequence libchafa may need, whatever the terminal's name
  TerminalSize size_{};
  enum class Shown { Nothing, Text, Page, TooSmall } shown_ = Shown::Nothing;
  std::vector<uint8_t> cells_;    // chars then attributes as last sent
  PresentedScreen presented_;     // the latch's version, mode and size last sent; the title
  uint32_t renderedVersion_ = 0;  // the latch's version last drawn into the picture
  uint32_t textsVersion_ = 0;     // ... whose texts were last put in
  std::vector<uint32_t> bandVersion_;   // the version each band was sent at; 0: not sent
  std::vector<char32_t> sentCells_;  // symbols: each cell of each row (but the last) as sent
  std::string outbox_;            // the frame on its way out
  size_t outboxSent_ = 0;         // how much of it the terminal has taken
  int writeFd_ = -1;              // the terminal, for frames, without waiting
  bool ownWriteFd_ = false;
  size_t lastPictureBytes_ = 0;
  std::unique_ptr<TerminalPicture> picture_;
};
