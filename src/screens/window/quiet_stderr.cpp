// QuietStderr: descriptor 2 pointed at /dev/null and back.
#include "screens/window/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

QuietStderr::QuietStderr() {
  std::fflush(stderr);
  // Numbered 3 or higher, so the copy never fills a closed standard descriptor.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // Without a saved copy the destructor could not undo this.
  if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
}

QuietStderr::~QuietStderr() {
  if (saved_ < 0) return;
  // Flushed before the switch, or text buffered meanwhile would reach the real stderr.
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
