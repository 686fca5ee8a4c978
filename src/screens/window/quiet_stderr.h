// Libraries the window probes (SDL's video drivers, Wayland, ALSA) write
// their complaints straight to the process's stderr. While one is probed,
// stderr is /dev/null, so nothing but the viewer's own one-line messages
// reaches the terminal the user started it from.
#pragma once

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // the real stderr, put back at the end
};
