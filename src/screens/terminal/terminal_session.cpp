// The terminal session: the modes are changed once, and every way out puts
// them back with the same two steps (the saved termios and a fixed string of
// sequences), which are safe to run inside a signal handler.
#include "screens/terminal/terminal_session.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The sequences that take the terminal: the alternate screen, no cursor,
// wheel reports (SGR form) and the title pushed so it can be put back.
constexpr char EnterSequence[] = "\x1b[22;0t\x1b[?1049h\x1b[?25l\x1b[?1000h\x1b[?1006h\x1b[H\x1b[2J";
// And back: any sequence a frame was cut off in ended (CAN), reports off,
// attributes reset, cursor shown, main screen, title popped.
constexpr char LeaveSequence[] = "\x18\x1b[?1006l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l\x1b[23;0t";

// What the signal handlers need, kept where they can reach it.
struct SessionGlobals {
  volatile sig_atomic_t taken = 0;  // the terminal is in Duoscope's modes
  int inFd = -1, outFd = -1;
  struct termios saved {};
  int pipe[2] = {-1, -1};           // signals that want attention
  volatile sig_atomic_t resized = 0, resumed = 0;
  volatile sig_atomic_t focusReports = 0;  // the terminal reports the focus (asked by ReportFocus)
};

constexpr char FocusOn[] = "\x1b[?1004h";
constexpr char FocusOff[] = "\x1b[?1004l";

SessionGlobals Session;

struct termios RawFrom(const struct termios& saved) {
  struct termios raw = saved;
  // Note: ISIG stays on, so Ctrl+C, Ctrl+Z and Ctrl+\ do what they do in
  // every terminal program; the viewer itself has no use for those bytes.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void WriteRaw(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t n = write(fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe: only write and tcsetattr.
void GiveBack() {
  if (!Session.taken) return;
  Session.taken = 0;
  if (Session.focusReports) WriteRaw(Session.outFd, FocusOff, sizeof FocusOff - 1);
  WriteRaw(Session.outFd, LeaveSequence, sizeof LeaveSequence - 1);
  tcsetattr(Session.inFd, TCSAFLUSH, &Session.saved);
}

void TakeAgain() {
  if (Session.taken) return;
  struct termios raw = RawFrom(Session.saved);
  tcsetattr(Session.inFd, TCSAFLUSH, &raw);
  WriteRaw(Session.outFd, EnterSequence, sizeof EnterSequence - 1);
  if (Session.focusReports) WriteRaw(Session.outFd, FocusOn, sizeof FocusOn - 1);
  Session.taken = 1;
}

void Poke() {
  const char c = 1;
  if (Session.pipe[1] >= 0) (void)!write(Session.pipe[1], &c, 1);
}

void OnEndingSignal(int sig) {
  const int saved = errno;
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved;
}

// Whether a stop can happen: the kernel discards Ctrl+Z's stop for a
// process group that no shell of its session waits on (an orphaned one),
// which is so for certain where the parent is outside the session (the
// program leads its own: `ssh -t host duoscope`, `tmux new duoscope`).
bool MayBeStopped() { return getsid(getppid()) == getsid(0); }

void OnStopSignal(int);

void CatchStop() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTSTP, &action, nullptr);
}

// Note: where no stop can happen the terminal is kept and the program goes
// on; where one may, the terminal is given back and the stop raised here,
// unblocked, so that it returns only after `fg` or, where the kernel
// discarded it after all, at once; either way the terminal is taken again
// and the screen drawn anew, never left in the shell's modes.
void OnStopSignal(int) {
  const int saved = errno;
  if (!MayBeStopped()) {
    errno = saved;
    return;
  }
  GiveBack();
  signal(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  CatchStop();
  TakeAgain();
  Session.resumed = 1;
  Poke();
  errno = saved;
}

void OnContinue(int) {
  const int saved = errno;
  TakeAgain();
  CatchStop();
  Session.resumed = 1;
  Poke();
  errno = saved;
}

void OnResize(int) {
  const int saved = errno;
  Session.resized = 1;
  Poke();
  errno = saved;
}

void Catch(int sig, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

// Every signal whose default ends the program (POSIX's
// list: a signal sent, a limit reached, a pipe closed, a timer run out):
// the terminal is given back and the signal takes its course.
constexpr int EndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT,  SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF,  SIGXCPU, SIGXFSZ,
                                 SIGPOLL, SIGPWR,  SIGSTKFLT};

// A crash signal gives the terminal back and then takes its usual course.
// Note: where something else (a sanitizer) handles a crash signal already,
// it is left to it.
void CatchCrash(int sig) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
  Catch(sig, OnEndingSignal, SA_RESETHAND);
}

// Note: nothing a library logs through GLib (libchafa's warnings) reaches
// the terminal while it shows the viewer; with the terminal given back,
// messages go to standard error as usual, and a fatal one gives the
// terminal back before it is written.
GLogWriterOutput WriteLibraryLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
  if (Session.taken) {
    if ((level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) == 0) return G_LOG_WRITER_HANDLED;
    GiveBack();
  }
  return g_log_writer_default(level, fields, count, nullptr);
}

// GLib takes one writer for the life of the process.
bool LibraryLogsCaught = false;

}  // namespace

bool WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // A terminal that takes its time: wait until it can take more.
      fd_set out;
      FD_ZERO(&out);
      FD_SET(fd, &out);
      select(fd + 1, nullptr, &out, nullptr, nullptr);
      continue;
    }
    if (n <= 0) return false;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

bool TerminalSession::Open(int inFd, int outFd, std::string& reason) {
  if (open_) return true;
  if (!isatty(inFd) || !isatty(outFd)) {
    reason = "standard input and output are not a terminal";
    return false;
  }
  if (tcgetattr(inFd, &Session.saved) != 0) {
    reason = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(Session.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  Session.inFd = inFd_ = inFd;
  Session.outFd = outFd_ = outFd;
  Session.resized = 0;
  Session.resumed = 0;
  // Note: a signal that ends the program but was ignored when it started
  // (SIGPIPE under some shells, SIGHUP under nohup) stays ignored.
  for (int sig : EndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    Catch(sig, OnEndingSignal);
  }
  // SIGTRAP too: GLib stops with it where it cannot allocate.
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) CatchCrash(sig);
  if (!LibraryLogsCaught) {
    g_log_set_writer_func(WriteLibraryLog, nullptr, nullptr);
    LibraryLogsCaught = true;
  }
  CatchStop();
  Catch(SIGCONT, OnContinue, SA_RESTART);
  Catch(SIGWINCH, OnResize, SA_RESTART);
  signal(SIGTTOU, SIG_IGN);  // a redraw after fg must not stop the program again
  TakeAgain();
  open_ = true;
  return true;
}

void TerminalSession::ReportFocus() {
  if (!open_ || Session.focusReports) return;
  WriteRaw(Session.outFd, FocusOn, sizeof FocusOn - 1);
  Session.focusReports = 1;
}

void TerminalSession::Close() {
  if (!open_) return;
  open_ = false;
  for (int sig : EndingSignals) {
    struct sigaction now {};
    if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == OnEndingSignal) signal(sig, SIG_DFL);
  }
  for (int sig : {SIGTSTP, SIGCONT, SIGWINCH, SIGTTOU}) signal(sig, SIG_DFL);
  GiveBack();
  Session.focusReports = 0;
  for (int& fd : Session.pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

int TerminalSession::SignalFd() const { return Session.pipe[0]; }

TerminalSession::Signals TerminalSession::TakeSignals() {
  char buffer[64];
  while (Session.pipe[0] >= 0 && read(Session.pipe[0], buffer, sizeof buffer) > 0) {
  }
  Signals signals;
  signals.resized = Session.resized != 0;
  signals.resumed = Session.resumed != 0;
  Session.resized = 0;
  Session.resumed = 0;
  return signals;
}

// Note: a size no screen has (65535 x 65535 cells) is no answer: the text
// screen's own 80 x 25 stands in for it, and pixels beyond
// TerminalPixelsMax are unknown.
TerminalSize TerminalSession::Size() const {
  TerminalSize size;
  struct winsize ws {};
  if (ioctl(outFd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col < 1 || ws.ws_col > TerminalCellsMax || ws.ws_row < 1 ||
      ws.ws_row > TerminalCellsMax)
    return size;
  size.columns = ws.ws_col;
  size.rows = ws.ws_row;
  if (ws.ws_xpixel <= TerminalPixelsMax && ws.ws_ypixel <= TerminalPixelsMax) {
    size.pixelWidth = ws.ws_xpixel;
    size.pixelHeight = ws.ws_ypixel;
  }
  return size;
}
