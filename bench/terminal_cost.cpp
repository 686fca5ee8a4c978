// terminal-cost DUOSCOPE PICTURE...: what the terminal's pictures cost over a
// link. Each picture is opened by `duoscope --terminal=KIND PICTURE` in a
// pseudo-terminal of a given size (this program is the terminal and reads
// everything, and answers its questions as a sixel terminal does), until the
// program has been quiet for half a second: the
// viewed picture is then on the screen. Printed per picture, terminal size
// and kind: the bytes of the last picture sent (the one that stays), all
// bytes written, and the time from the start to the end of the last
// picture. ESC ESC ends each run.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int columns, rows, cellWidth, cellHeight;
};

struct Result {
  size_t pictureBytes = 0, totalBytes = 0;
  double msToPicture = 0;
  bool ok = false;
};

// Where the last picture of the output starts and ends: a sixel or kitty
// sequence, or for symbols the last screen cleared and drawn.
void LastPicture(const std::string& out, const std::string& kind, size_t& begin, size_t& end) {
  begin = end = std::string::npos;
  if (kind == "sixel") {
    begin = out.rfind("\x1bP");
    if (begin != std::string::npos) end = out.find("\x1b\\", begin);
    if (end != std::string::npos) end += 2;
  } else if (kind == "kitty") {
    begin = out.rfind("\x1b_Ga=d\x1b\\");
    if (begin != std::string::npos) begin += 8;
    end = out.size();
  } else {
    begin = out.rfind("\x1b[2J");
    end = out.size();
  }
}

Result Run(const char* duoscope, const std::string& picture, const Size& size, const std::string& kind) {
  Result result;
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(size.columns);
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_xpixel = static_cast<unsigned short>(size.columns * size.cellWidth);
  ws.ws_ypixel = static_cast<unsigned short>(size.rows * size.cellHeight);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return result;
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("TERM", "xterm-256color", 1);
    const std::string option = "--terminal=" + kind;
    execl(duoscope, duoscope, option.c_str(), picture.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  std::string out;
  auto lastByte = Clock::now();
  std::vector<std::pair<size_t, Clock::time_point>> arrivals;  // output size after each read
  for (;;) {
    struct pollfd in {master, POLLIN, 0};
    const int ready = poll(&in, 1, 50);
    if (ready > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      const size_t from = out.size() > 8 ? out.size() - 8 : 0;
      out.append(buffer, static_cast<size_t>(n));
      lastByte = Clock::now();
      // Answered as a sixel terminal answers: its cell size and its device
      // attributes, so that the program waits for nothing.
      if (out.find("\x1b[16t", from) != std::string::npos) {
        const std::string answer = "\x1b[6;" + std::to_string(size.cellHeight) + ";" + std::to_string(size.cellWidth) + "t";
        (void)!write(master, answer.data(), answer.size());
      }
      if (out.find("\x1b[c", from) != std::string::npos) {
        const char attributes[] = "\x1b[?62;4;22c";
        (void)!write(master, attributes, sizeof attributes - 1);
      }
      arrivals.push_back({out.size(), lastByte});
    } else if (Clock::now() - lastByte > std::chrono::milliseconds(500) && !out.empty()) {
      break;
    } else if (Clock::now() - start > std::chrono::seconds(20)) {
      break;
    }
  }
  size_t begin = 0, end = 0;
  LastPicture(out, kind, begin, end);
  if (begin != std::string::npos && end != std::string::npos && end > begin) {
    result.ok = true;
    result.pictureBytes = end - begin;
    result.totalBytes = out.size();
    for (const auto& [bytes, when] : arrivals) {
      if (bytes >= end) {
        result.msToPicture = std::chrono::duration<double, std::milli>(when - start).count();
        break;
      }
    }
  }
  (void)!write(master, "\x1b", 1);
  usleep(150000);
  (void)!write(master, "\x1b", 1);
  for (int i = 0; i < 100; ++i) {
    char buffer[4096];
    while (read(master, buffer, sizeof buffer) > 0) {
    }
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    usleep(20000);
    if (i == 99) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  close(master);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal-cost DUOSCOPE PICTURE...\n");
    return 2;
  }
  const Size sizes[] = {{80, 25, 8, 16}, {120, 40, 8, 16}, {200, 60, 9, 18}};
  std::printf("| Picture | Terminal | Kind | Last picture | All bytes | Time to the picture |\n");
  std::printf("|---|---|---|---:|---:|---:|\n");
  for (int i = 2; i < argc; ++i) {
    std::string name = argv[i];
    name = name.substr(name.find_last_of('/') + 1);
    for (const Size& size : sizes) {
      for (const char* kind : {"sixel", "symbols"}) {
        const Result r = Run(argv[1], argv[i], size, kind);
        if (!r.ok) {
          std::printf("| %s | %dx%d | %s | failed | | |\n", name.c_str(), size.columns, size.rows, kind);
          continue;
        }
        std::printf("| %s | %d x %d cells of %d x %d px | %s | %zu bytes | %zu bytes | %.0f ms |\n", name.c_str(),
                    size.columns, size.rows, size.cellWidth, size.cellHeight, kind, r.pictureBytes, r.totalBytes,
                    r.msToPicture);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
