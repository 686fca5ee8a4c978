// The presented screen's state, and the title's notice with its time.
#include "host/presented_screen.h"

#include "host/screenshot.h"

// Compares the latch with what was last presented, then overwrites that record, so each call uses
// up the change it reports: a caller that drops the result loses it.
PresentedScreen::Due PresentedScreen::Next(const ShownScreen& shown, const PresentSize& size, Phosphor phosphor,
                                           bool force) {
  Due due;
  due.resized = !(size == size_);
  due.forced = force || forced_ || due.resized;
  due.whole = due.forced || version_ == 0 || graphics_ != shown.graphics || phosphor_ != phosphor;
  due.any = due.whole || shown.version != version_;
  // Must be read before version_ is overwritten: with 7 presented and the latch at 9, since is 7
  // and rows of version 8 or 9 are due.
  due.since = version_;
  version_ = shown.version;
  graphics_ = shown.graphics;
  size_ = size;
  phosphor_ = phosphor;
  forced_ = false;
  return due;
}

void PresentedScreen::ShowNotice(const std::string& text, uint64_t nowMs) {
  notice_ = text;
  noticeUntilMs_ = nowMs + ScreenshotNoticeMs;
  titleSet_ = false;
}

// Clearing titleSet_ makes TitleDue give the screen's own title again, though its version may not
// have moved.
bool PresentedScreen::EndNoticeWhenDue(uint64_t nowMs) {
  if (notice_.empty() || nowMs < noticeUntilMs_) return false;
  notice_.clear();
  titleSet_ = false;
  return true;
}

int PresentedScreen::NoticeLeftMs(uint64_t nowMs) const {
  if (notice_.empty()) return -1;
  // Comparing first keeps the unsigned subtraction from wrapping once the time is past.
  return nowMs >= noticeUntilMs_ ? 0 : static_cast<int>(noticeUntilMs_ - nowMs);
}

const std::string* PresentedScreen::TitleDue(const ShownScreen& shown) {
  if (titleSet_ && titleVersion_ == shown.titleVersion) return nullptr;
  titleSet_ = true;
  titleVersion_ = shown.titleVersion;
  return notice_.empty() ? &shown.title : &notice_;
}
