// first-frame QUIET_MS PROGRAM [ARG...]: the milliseconds from starting the
// program to its first complete frame on the X display, found from the
// DAMAGE extension on the root window: every change a program draws into
// any window is reported there, and the frame is complete at the last
// change before the screen stays unchanged for QUIET_MS. Prints
// "first-frame MS damages N"; the program is then ended.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: first-frame QUIET_MS PROGRAM [ARG...]\n");
    return 2;
  }
  const double quietMs = std::atof(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
    std::fprintf(stderr, "first-frame: the display has no DAMAGE extension\n");
    return 2;
  }
  XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double last = -1;
  int damages = 0;
  const double giveUp = start + 20000;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damageEvent + XDamageNotify) {
        last = NowMs();
        ++damages;
      }
    }
    const double now = NowMs();
    if ((last >= 0 && now - last >= quietMs) || now > giveUp) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 5);
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (last < 0) return 1;
  std::printf("first-frame %.2f damages %d\n", last - start, damages);
  return 0;
}
