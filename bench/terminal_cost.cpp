// terminal-cost DUOSCOPE FOLDER: what the terminal's pictures cost over a
// link. `duoscope --terminal=KIND` runs in FOLDER (one picture in it, the
// last entry of the picker) in a pseudo-terminal of a given size; this
// program is the terminal: it reads everything, answers the program's
// questions as xterm or kitty does, and types the keys. Measured per kind and
// size, in bytes written:
//   open    End in the picker, then all from Enter to the end of the drawing
//   mode    a mode key after the drawing (only the status line changes)
//   scroll  a step to the right
// and, with the reader held to 100 kB/s, ten mode keys typed 50 ms apart:
// all their bytes, and the time from the last key until the screen is
// complete (the program quiet and its output drained).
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

// How the pseudo-terminal answers: as xterm started as a VT340 (sixel, the
// largest graphic 1000 x 1000), as kitty, as iTerm2, or as a plain xterm.
enum class Answers { Xterm, Kitty, ITerm2, Plain };

struct Kind {
  const char* name;     // --terminal=NAME
  Answers answers;
  const char* term;     // TERM
  const char* program;  // TERM_PROGRAM, or nullptr
};

class Terminal {
 public:
  Terminal(const char* duoscope, const char* folder, const Kind& kind, const Size& size)
      : kind_(kind), size_(size) {
    struct winsize ws {};
    ws.ws_col = static_cast<unsigned short>(size.columns);
    ws.ws_row = static_cast<unsigned short>(size.rows);
    ws.ws_xpixel = static_cast<unsigned short>(size.columns * size.cellWidth);
    ws.ws_ypixel = static_cast<unsigned short>(size.rows * size.cellHeight);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
      dup2(slave, 1);
      dup2(slave, 2);
      close(master_);
      close(slave);
      if (chdir(folder) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("TMUX");
      setenv("TERM", kind.term, 1);
      setenv("COLORTERM", "truecolor", 1);
      if (kind.program != nullptr) setenv("TERM_PROGRAM", kind.program, 1);
      else unsetenv("TERM_PROGRAM");
      const std::string option = std::string("--terminal=") + kind.name;
      execl(duoscope, duoscope, option.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(slave);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }

  ~Terminal() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool Ok() const { return master_ >= 0 && pid_ > 0; }
  void Type(const std::string& keys) { (void)!write(master_, keys.data(), keys.size()); }
  // All the program wrote so far.
  size_t Bytes() const { return out_.size(); }
  // Reads (at most `rate` bytes a second; 0: as fast as it comes) until the
  // program has written nothing for quietMs; the time of the last byte.
  Clock::time_point ReadUntilQuiet(int quietMs, size_t rate = 0, int limitMs = 30000) {
    const auto start = Clock::now();
    auto last = start;
    size_t taken = 0;
    while (Clock::now() - last < std::chrono::milliseconds(quietMs) &&
           Clock::now() - start < std::chrono::milliseconds(limitMs)) {
      size_t room = 65536;
      if (rate != 0) {
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const size_t allowed = static_cast<size_t>(seconds * static_cast<double>(rate));
        room = allowed > taken ? std::min(allowed - taken, room) : 0;
      }
      if (room == 0) {
        usleep(2000);
        continue;
      }
      struct pollfd in {master_, POLLIN, 0};
      if (poll(&in, 1, 5) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, room);
      if (n <= 0) continue;
      const size_t from = out_.size() > 16 ? out_.size() - 16 : 0;
      out_.append(buffer, static_cast<size_t>(n));
      taken += static_cast<size_t>(n);
      last = Clock::now();
      Answer(from);
    }
    return last;
  }

 private:
  void Reply(const std::string& answer) { (void)!write(master_, answer.data(), answer.size()); }

  // The answers to the program's questions, as the terminal played gives them.
  void Answer(size_t from) {
    auto asked = [&](const char* query) { return out_.find(query, from) != std::string::npos; };
    if (asked("\x1b[16t"))
      Reply("\x1b[6;" + std::to_string(size_.cellHeight) + ";" + std::to_string(size_.cellWidth) + "t");
    if (kind_.answers == Answers::Kitty && asked("\x1b_Gi=31,")) Reply("\x1b_Gi=31;OK\x1b\\");
    if (kind_.answers == Answers::Xterm && asked("\x1b[?2;1;0S")) Reply("\x1b[?2;0;1000;1000S");
    if (kind_.answers == Answers::Xterm && asked("\x1b[?1;1;0S")) Reply("\x1b[?1;0;1024S");
    if (asked("\x1b[>0q")) {
      if (kind_.answers == Answers::Xterm) Reply("\x1bP>|XTerm(379)\x1b\\");
      if (kind_.answers == Answers::Kitty) Reply("\x1bP>|kitty(0.26.5)\x1b\\");
      if (kind_.answers == Answers::ITerm2) Reply("\x1bP>|iTerm2 3.5.0\x1b\\");
    }
    if (asked("\x1b[c")) Reply(kind_.answers == Answers::Xterm ? "\x1b[?63;1;4;22c" : "\x1b[?62;22c");
  }

  Kind kind_;
  Size size_;
  int master_ = -1;
  pid_t pid_ = -1;
  std::string out_;
};

struct Costs {
  bool ok = false;
  size_t open = 0, mode = 0, scroll = 0, tenKeys = 0;
  double msAfterLastKey = 0;
};

Costs Measure(const char* duoscope, const char* folder, const Kind& kind, const Size& size) {
  Costs costs;
  Terminal t(duoscope, folder, kind, size);
  if (!t.Ok()) return costs;
  t.ReadUntilQuiet(600);
  t.Type("\x1b[F");  // End: the picture, the last entry
  t.ReadUntilQuiet(300);
  size_t mark = t.Bytes();
  t.Type("\r");
  t.ReadUntilQuiet(600);
  costs.open = t.Bytes() - mark;
  mark = t.Bytes();
  t.Type("o");  // OLD-HT: the status line says so; the drawing stays
  t.ReadUntilQuiet(400);
  costs.mode = t.Bytes() - mark;
  mark = t.Bytes();
  t.Type("\x1b[C");
  t.ReadUntilQuiet(400);
  costs.scroll = t.Bytes() - mark;
  // Ten mode keys 50 ms apart over a link of 100 kB/s.
  mark = t.Bytes();
  const char keys[] = "hohohohoho";
  Clock::time_point lastKey;
  for (int i = 0; i < 10; ++i) {
    t.Type(std::string(1, keys[i]));
    lastKey = Clock::now();
    t.ReadUntilQuiet(50, 100000, 50);
  }
  const auto done = t.ReadUntilQuiet(400, 100000);
  costs.tenKeys = t.Bytes() - mark;
  costs.msAfterLastKey = std::chrono::duration<double, std::milli>(done - lastKey).count();
  t.Type("\x1b");
  t.ReadUntilQuiet(200);
  t.Type("\x1b");
  t.ReadUntilQuiet(200);
  costs.ok = costs.open > 0;
  return costs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: terminal-cost DUOSCOPE FOLDER\n");
    return 2;
  }
  const Kind kinds[] = {{"sixel", Answers::Xterm, "xterm-256color", nullptr},
                        {"kitty", Answers::Kitty, "xterm-kitty", nullptr},
                        {"iterm2", Answers::ITerm2, "xterm-256color", "iTerm.app"},
                        {"symbols", Answers::Plain, "xterm-256color", nullptr}};
  const Size sizes[] = {{80, 25, 8, 16},  {100, 36, 6, 13}, {120, 40, 8, 16},
                        {132, 50, 9, 18}, {160, 50, 10, 20}, {200, 60, 10, 20}};
  std::printf("| Kind | Terminal | Open | Mode key | Scroll step | Ten mode keys at 100 kB/s | Complete after the last |\n");
  std::printf("|---|---|---:|---:|---:|---:|---:|\n");
  for (const Kind& kind : kinds) {
    for (const Size& size : sizes) {
      const Costs c = Measure(argv[1], argv[2], kind, size);
      if (!c.ok) {
        std::printf("| %s | %d x %d | failed | | | | |\n", kind.name, size.columns, size.rows);
        continue;
      }
      std::printf("| %s | %d x %d cells of %d x %d | %.1f kB | %.1f kB | %.1f kB | %.1f kB | %.0f ms |\n", kind.name,
                  size.columns, size.rows, size.cellWidth, size.cellHeight, c.open / 1000.0, c.mode / 1000.0,
                  c.scroll / 1000.0, c.tenKeys / 1000.0, c.msAfterLastKey);
      std::fflush(stdout);
    }
  }
  return 0;
}
