// Descriptors 0 to 2 looked at once, before anything else is opened: open
// gives the lowest free number, so each closed one is filled in turn.
#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool Closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

}  // namespace

ClosedStreams OpenClosedStandardStreams() {
  ClosedStreams closed;
  bool* flags[3] = {&closed.input, &closed.output, &closed.error};
  for (int fd = 0; fd <= 2; ++fd) {
    if (!Closed(fd)) continue;
    *flags[fd] = true;
    // Note: where even /dev/null cannot be opened, nothing can take the
    // number either, and the descriptor stays closed.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  return closed;
}
