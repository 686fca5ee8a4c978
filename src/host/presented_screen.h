// What a screen last presented of the shown screen, kept the way a frame
// dirty tracker keeps it: the latch's version, the mode (page or text), the
// screen's size and the phosphor. From them the next present learns whether
// it draws everything or only the rows changed since, and the title learns
// whether it is to be set again. The title's notice ("saved ...") and the
// time it stands are kept here too, so that every screen shows it alike.
#pragma once

#include <cstdint>
#include <string>

#include "host/phosphor.h"
#include "host/shown_screen.h"

// A screen's size in its own units (the window's pixels; the terminal's
// cells) and in pixels where they are not the same (0 where unknown).
struct PresentSize {
  int width = 0, height = 0;
  int pixelWidth = 0, pixelHeight = 0;
  bool operator==(const PresentSize&) const = default;
};

class PresentedScreen {
 public:
  // What the next present is to draw.
  struct Due {
    bool any = false;      // something changed, or everything is to be drawn
    bool whole = false;    // everything: the first present, another mode, size or phosphor, or forced
    bool resized = false;  // the size is not the one last presented
    bool forced = false;   // asked for, or resized: what the screen shows is not known
    uint32_t since = 0;    // not whole: the rows that changed after this version
  };

  // The next present draws everything (the screen's contents were lost,
  // or what it can show has changed).
  void ForceWhole() { forced_ = true; }
  // Decides the next present of shown at that size and phosphor, and
  // takes it as presented.
  Due Next(const ShownScreen& shown, const PresentSize& size, Phosphor phosphor, bool force);

  // A notice in the title instead of the screen's own, for
  // ScreenshotNoticeMs from nowMs.
  void ShowNotice(const std::string& text, uint64_t nowMs);
  // The notice leaves the title once its time is up; true when it did.
  bool EndNoticeWhenDue(uint64_t nowMs);
  // The milliseconds until the notice is due to go (0: now); -1 without one.
  int NoticeLeftMs(uint64_t nowMs) const;
  // The title to set now (the notice while it stands, else the screen's
  // own), or nullptr when the one set last still holds.
  const std::string* TitleDue(const ShownScreen& shown);
  // The title was set by someone else (the shell after Ctrl+Z): the next
  // TitleDue gives it again.
  void TitleLost() { titleSet_ = false; }

 private:
  uint32_t version_ = 0;  // the latch's version last presented; 0: none
  bool graphics_ = false;
  PresentSize size_;
  Phosphor phosphor_ = Phosphor::Amber;
  bool forced_ = false;
  bool titleSet_ = false;
  uint32_t titleVersion_ = 0;  // the latch's title version last set
  std::string notice_;
  uint64_t noticeUntilMs_ = 0;
};
