// duoscope run for real in a pseudo-terminal: the test is the terminal,
// reads everything the program writes, types its keys and (where it plays
// xterm or kitty) answers its questions.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

// The pseudo-terminal's size, and how the program is started in it.
// How the test answers the program's questions: not at all, as xterm as a
// VT340 (sixel, the largest graphic 1000 x 1000) or as kitty.
// Or as tmux in a VT340 xterm: tmux's own answers, and the terminal's to
// what comes through tmux's passthrough where `passthrough` lets it (the
// pane standing at row 5, column 7 of the terminal).
enum class PtyAnswers { None, Xterm, Kitty, Tmux };

struct PtySetup {
  unsigned short columns = 120, rows = 40, pixelWidth = 960, pixelHeight = 640;
  PtyAnswers answers = PtyAnswers::None;
  const char* term = "xterm-256color";
  const char* colorTerm = nullptr;    // COLORTERM, unset when nullptr
  const char* termProgram = nullptr;  // TERM_PROGRAM, unset when nullptr
  // Started by a shell without job control (`sh -c`), which stays its
  // parent in its process group, rather than leading the session itself.
  bool underShell = false;
  bool tmux = false;  // TMUX set, as inside tmux
  const char* libraryPath = nullptr;  // LD_LIBRARY_PATH, as the program inherits it when nullptr
};

// One duoscope in a pseudo-terminal, by default of 120 x 40 cells of 8 x 16
// pixels, in a session of its own; the test is the terminal and reads
// everything the program writes.
class PtyRun {
 public:
  PtyRun(const std::string& folder, const std::vector<std::string>& args, const PtySetup& setup = {})
      : setup_(setup) {
    struct winsize size {};
    size.ws_col = setup.columns;
    size.ws_row = setup.rows;
    size.ws_xpixel = setup.pixelWidth;
    size.ws_ypixel = setup.pixelHeight;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    tcgetattr(slave_, &before_);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      close(slave_);
      if (chdir(folder.c_str()) != 0) _exit(126);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("COLORTERM");
      unsetenv("TERM_PROGRAM");
      unsetenv("TMUX");
      setenv("TERM", setup.term, 1);
      if (setup.tmux) setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
      if (setup.colorTerm != nullptr) setenv("COLORTERM", setup.colorTerm, 1);
      if (setup.termProgram != nullptr) setenv("TERM_PROGRAM", setup.termProgram, 1);
      if (setup.libraryPath != nullptr) setenv("LD_LIBRARY_PATH", setup.libraryPath, 1);
      std::vector<char*> argv;
      if (setup.underShell) {
        for (const char* a : {"sh", "-c", "\"$0\" \"$@\"; status=$?; exit $status"}) argv.push_back(const_cast<char*>(a));
      }
      argv.push_back(const_cast<char*>(DUOSCOPE_EXE));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(setup.underShell ? "/bin/sh" : DUOSCOPE_EXE, argv.data());
      _exit(127);
    }
  }

  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  // Reads until text has been written (from the read mark on), or the time
  // is up; true when it came.
  bool WaitFor(const std::string& text, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      if (output_.find(text, mark_) != std::string::npos) return true;
      Pump(50);
    }
    return output_.find(text, mark_) != std::string::npos;
  }

  // Reads until the program has written nothing for quietMs: it then waits
  // for a key.
  void WaitQuiet(int quietMs = 300, int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    size_t seen = output_.size();
    auto since = Clock::now();
    while (Clock::now() < end && Clock::now() - since < std::chrono::milliseconds(quietMs)) {
      Pump(20);
      if (output_.size() != seen) {
        seen = output_.size();
        since = Clock::now();
      }
    }
  }

  // Everything written from here on is looked at by the next WaitFor.
  void Mark() { mark_ = output_.size(); }
  std::string Since() const { return output_.substr(mark_); }

  void Type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }

  // Types all of bytes as fast as the program takes them, reading what it
  // writes meanwhile; false when it stopped taking them for ms.
  bool TypeAll(const std::string& bytes, int ms = 20000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    size_t at = 0;
    while (at < bytes.size() && Clock::now() < end) {
      const ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
      if (n > 0) at += static_cast<size_t>(n);
      Pump(n > 0 ? 0 : 5);
    }
    return at == bytes.size();
  }

  // Whether the terminal is in raw mode now, as the program sets it.
  bool Raw() const {
    struct termios now {};
    tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }

  // Waits for the program to end, reading all it writes; its wait status.
  int Wait(int ms = 10000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    int status = 0;
    while (Clock::now() < end) {
      Pump(20);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        Pump(0);
        return status;
      }
    }
    return -1;
  }

  void Signal(int sig) { kill(pid_, sig); }

  // The terminal resized, as a terminal window is: the kernel tells the
  // program with SIGWINCH.
  void Resize(int columns, int rows) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(columns * 8);
    size.ws_ypixel = static_cast<unsigned short>(rows * 16);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // The terminal's modes now, against those it had before the program.
  bool ModesAsBefore(std::string& difference) const {
    struct termios after {};
    tcgetattr(slave_, &after);
    if (after.c_iflag != before_.c_iflag) difference += " c_iflag";
    if (after.c_oflag != before_.c_oflag) difference += " c_oflag";
    if (after.c_cflag != before_.c_cflag) difference += " c_cflag";
    if (after.c_lflag != before_.c_lflag) difference += " c_lflag";
    if (std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc) != 0) difference += " c_cc";
    return difference.empty();
  }

  const std::string& Output() const { return output_; }

  // As tmux: whether what comes through its passthrough reaches the terminal.
  bool passthrough = false;

 private:
  void Pump(int ms) {
    struct pollfd in {master_, POLLIN, 0};
    if (poll(&in, 1, ms) <= 0) return;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      const size_t from = output_.size() > 16 ? output_.size() - 16 : 0;
      output_.append(buffer, static_cast<size_t>(n));
      Answer(from);
    }
  }

  void Answer(size_t from) {
    if (setup_.answers == PtyAnswers::None) return;
    auto asked = [&](const char* query) { return output_.find(query, from) != std::string::npos; };
    auto reply = [&](const std::string& answer) { (void)!write(master_, answer.data(), answer.size()); };
    if (setup_.answers == PtyAnswers::Tmux) {
      if (asked("\x1b[c")) reply("\x1b[?1;2c");
      if (asked("\x1b[5n")) reply("\x1b[0n");
      if (passthrough && asked("\x1bPtmux;\x1b\x1b[6n\x1b\\")) reply("\x1b[5;7R");
      return;
    }
    const int cellWidth = setup_.pixelWidth / setup_.columns, cellHeight = setup_.pixelHeight / setup_.rows;
    if (asked("\x1b[16t")) reply("\x1b[6;" + std::to_string(cellHeight) + ";" + std::to_string(cellWidth) + "t");
    if (setup_.answers == PtyAnswers::Kitty && asked("\x1b_Gi=31,")) reply("\x1b_Gi=31;OK\x1b\\");
    if (setup_.answers == PtyAnswers::Xterm && asked("\x1b[?2;1;0S")) reply("\x1b[?2;0;1000;1000S");
    if (asked("\x1b[c")) reply(setup_.answers == PtyAnswers::Xterm ? "\x1b[?63;1;4;22c" : "\x1b[?62;22c");
  }

  PtySetup setup_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  struct termios before_ {};
  std::string output_;
  size_t mark_ = 0;
};

// What a terminal that took the screen and gave it back wrote: the
// alternate screen entered, and left (with the cursor shown) after it.
inline void ExpectTerminalGivenBack(const PtyRun& run) {
  const std::string& out = run.Output();
  const size_t entered = out.find("\x1b[?1049h");
  const size_t left = out.rfind("\x1b[?1049l");
  ASSERT_NE(entered, std::string::npos) << "the alternate screen was never entered";
  ASSERT_NE(left, std::string::npos) << "the alternate screen was never left";
  EXPECT_LT(entered, left);
  EXPECT_NE(out.find("\x1b[?25h", entered), std::string::npos) << "the cursor is shown again";
  std::string difference;
  EXPECT_TRUE(run.ModesAsBefore(difference)) << "the terminal's modes differ:" << difference;
}

// From a picture drawn: ESC back to the picker, ESC again to the goodbye
// with status 0, and the terminal as it was.
inline void LeavePictureAndProgram(PtyRun& run) {
  run.Mark();
  run.Type("\x1b");
  ASSERT_TRUE(run.WaitFor("F10:Drive")) << "ESC did not lead back to the picker";
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  run.Type("\x1b");
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectTerminalGivenBack(run);
  // The goodbye line stays on the screen the user returns to, as the PC
  // left it on its text screen: plain text, after the title is put back.
  const std::string& out = run.Output();
  const std::string titleBack = "\x1b[23;0t";
  const size_t back = out.rfind(titleBack);
  ASSERT_NE(back, std::string::npos);
  const std::string after = out.substr(back + titleBack.size());
  EXPECT_EQ(after.rfind("Goodbye from DUOSCOPE 1.31 - ", 0), 0u) << "after the terminal is given back: " << after;
  EXPECT_EQ(after.find('\x1b'), std::string::npos) << "no sequences after it: " << after;
}

