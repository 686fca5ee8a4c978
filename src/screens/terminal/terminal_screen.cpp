// The terminal screen: keys read from the terminal and decoded to the PC's,
// the screen sent at most about 30 times a second while the viewer works and
// at once when it waits for a key, and never a busy wait: with nothing to do
// it blocks in poll until a key, a resize or a return from Ctrl+Z.
#include "screens/terminal/terminal_screen.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "host/options.h"
#include "host/page_texts.h"
#include "host/printable.h"
#include "host/shown_screen.h"
#include "host/screenshot.h"
#include "libraries/picture_libraries.h"
#include "platform/cp437.h"
#include "platform/graphics_surface.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screens/terminal/terminal_input.h"
#include "screens/terminal/terminal_options.h"
#include "screens/terminal/terminal_display.h"
#include "screens/terminal/terminal_session.h"

namespace {

constexpr uint64_t FrameIntervalNs = 33'000'000;  // about 30 frames a second
constexpr uint64_t InputIntervalNs = 2'000'000;   // input looked at while polling
// tmux's passthrough is asked about at most once a second, and an answer
// is waited for up to two seconds after the question.
constexpr uint64_t ProbeIntervalNs = 1'000'000'000;
constexpr uint64_t ProbeAnswerNs = 2'000'000'000;

struct TerminalState {
  TerminalSession session;
  std::unique_ptr<TerminalDisplay> screen;
  TerminalInput input;  // every byte the terminal sends: keys and late answers alike
  uint64_t lastFrameNs = 0;
  uint64_t frameStartNs = 0;  // when the frame on its way out was made
  uint64_t frameIntervalNs = FrameIntervalNs;  // the least time between frames while working
  uint64_t lastInputNs = 0;
  uint64_t pendingSinceNs = 0;  // when the bytes waiting in the input began
  std::string fatalMessage;    // said once the terminal is given back
  bool gone = false;           // the terminal hung up: nothing more reaches it
  uint64_t probedNs = 0;       // when tmux's passthrough was last asked about
  bool probeWanted = false;    // ... and it is to be asked again
  int focusIns = 0;            // the focus reports taken so far
  int positions = 0;           // the cursor positions taken so far
};

TerminalState* Terminal = nullptr;

uint64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
}

void Present(bool force) {
  TerminalState& t = *Terminal;
  const bool wasBusy = t.screen->Busy();
  const uint64_t start = NowNs();
  if (t.screen->Present(force) > 0 || !wasBusy) t.frameStartNs = start;
  t.lastFrameNs = NowNs();
}

// Writes what the terminal takes of the frame on its way out. Note: over a
// slow link a picture takes long to go out; the next one waits at least
// twice as long as this one took, so that loading is not held up by frames
// the link cannot carry.
void FlushFrame() {
  TerminalState& t = *Terminal;
  if (!t.screen->Busy() || !t.screen->Flush()) return;
  t.lastFrameNs = NowNs();
  t.frameIntervalNs = std::max(FrameIntervalNs, 2 * (t.lastFrameNs - t.frameStartNs));
}

// Ctrl+F5 as the PC would have it: the terminal's own key, as in the window.
constexpr uint8_t ScanCtrlF5 = 98;

// The clock of the title's notice, in milliseconds.
uint64_t NowMs() { return NowNs() / 1'000'000u; }

// The keys for the keyboard queue, but Ctrl+F5, which saves a screenshot
// and never reaches the system.
void Queue(const std::vector<uint8_t>& keys) {
  size_t from = 0;
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (keys[i + 1] == ScanCtrlF5) {
      TypeKeyBytes(keys.data() + from, i - from);
      Terminal->screen->ShowNotice(TakeScreenshot(), NowMs());
      Present(false);
      from = i + 2;
    }
    ++i;
  }
  TypeKeyBytes(keys.data() + from, keys.size() - from);
}

// Inside tmux with pictures asked for: whether tmux lets them through is to
// be asked again (the passthrough may have been allowed since, the pane
// moved), once a second at most.
void AskPassthroughAgain() {
  if (Terminal->screen->Abilities().probed) Terminal->probeWanted = true;
}

// How long until it may be asked, in ms; -1 when it is not to be.
int ProbeDueInMs(uint64_t now) {
  const TerminalState& t = *Terminal;
  if (!t.probeWanted) return -1;
  const uint64_t since = now - t.probedNs;
  return since >= ProbeIntervalNs ? 0 : static_cast<int>((ProbeIntervalNs - since) / 1'000'000 + 1);
}

// Asks it when due and no frame is on its way out (the question must not
// land inside one), and draws the screen anew where the answer differs.
void ProbeWhenDue() {
  TerminalState& t = *Terminal;
  const uint64_t now = NowNs();
  if (ProbeDueInMs(now) != 0 || t.screen->Busy()) return;
  t.probeWanted = false;
  t.probedNs = now;
  TerminalAbilities abilities = t.screen->Abilities();
  std::vector<uint8_t> keys;
  ProbePassthrough(t.session, t.input, abilities, keys);
  t.positions = t.input.Answers().positionReports;
  Queue(keys);
  const TerminalAbilities& before = t.screen->Abilities();
  if (abilities.passthrough != before.passthrough || abilities.paneTop != before.paneTop ||
      abilities.paneLeft != before.paneLeft) {
    t.screen->ChangeAbilities(abilities);
    Present(true);
  }
}

// Answers that came outside a question: the focus come back (tmux asked
// again), a late position (the passthrough answered after all).
void TakeLateAnswers() {
  TerminalState& t = *Terminal;
  const QueryAnswers& answers = t.input.Answers();
  if (answers.positionReports != t.positions) {
    t.positions = answers.positionReports;
    TerminalAbilities abilities = t.screen->Abilities();
    if (abilities.probed) {
      SettlePassthrough(abilities, Multiplexer::Tmux, true, answers.positionRow - 1, answers.positionColumn - 1);
      t.screen->ChangeAbilities(abilities);
      Present(true);
    }
  }
  if (t.input.ExpectsPosition() && NowNs() - t.probedNs > ProbeAnswerNs) t.input.ExpectPosition(false);
  if (answers.focusIns != t.focusIns) {
    t.focusIns = answers.focusIns;
    AskPassthroughAgain();
    // Note: tmux does not keep a picture it passed on when it redraws the
    // pane (after another window was shown there); the pane's focus back
    // has it drawn again.
    if (t.screen->Abilities().passthrough) Present(true);
  }
}

// Reads what the terminal sent. The terminal gone (end of input) is the
// machine switched off.
void ReadInput() {
  TerminalState& t = *Terminal;
  char buffer[4096];
  const ssize_t n = read(t.session.InFd(), buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
    t.gone = true;
    StopProgram(ExitGoodbye);
  }
  if (n < 0) return;
  const bool wasPending = t.input.Pending();
  std::vector<uint8_t> keys;
  t.input.SetViewing(Surface.graphicsMode);
  t.input.Feed(std::string_view(buffer, static_cast<size_t>(n)), keys);
  Queue(keys);
  if (t.input.Pending() && !wasPending) t.pendingSinceNs = NowNs();
  TakeLateAnswers();
}

// How long the bytes waiting in the input may still wait, in ms; -1 when
// none wait.
int PauseLeftMs(uint64_t now) {
  const TerminalState& t = *Terminal;
  if (!t.input.Pending()) return -1;
  const uint64_t waited = (now - t.pendingSinceNs) / 1'000'000;
  const auto pause = static_cast<uint64_t>(t.input.PauseMs());
  return waited >= pause ? 0 : static_cast<int>(pause - waited);
}

void FlushInputWhenDue(uint64_t now) {
  if (PauseLeftMs(now) != 0) return;
  std::vector<uint8_t> keys;
  Terminal->input.Flush(keys);
  Queue(keys);
}

void HandleSignals() {
  const TerminalSession::Signals signals = Terminal->session.TakeSignals();
  if (signals.resumed) Terminal->screen->TitleLost();
  if (signals.resized || signals.resumed) {
    AskPassthroughAgain();
    Present(true);
  }
}

bool InputReady() {
  struct pollfd in {Terminal->session.InFd(), POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & (POLLIN | POLLHUP)) != 0;
}

bool Suits() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

bool Open(std::string& reason) {
  std::string why;
  // libchafa (and GLib under it) before the terminal is taken: without
  // them the terminal is left as it was and the next screen is tried.
  if (!LoadPictureLibrary(PictureLibrary::Chafa, why) || !LoadPictureLibrary(PictureLibrary::GLib, why)) {
    reason = "cannot use the terminal: " + why;
    return false;
  }
  auto state = std::make_unique<TerminalState>();
  if (!state->session.Open(STDIN_FILENO, STDOUT_FILENO, why)) {
    reason = "cannot use the terminal: " + why;
    return false;
  }
  // Note: a message written now (a screenshot that failed) would land on
  // the live screen and be gone with it; it is said once the terminal is
  // given back, and the title's notice says it meanwhile.
  HoldMessages();
  std::vector<uint8_t> typed;
  const TerminalAbilities abilities = FindAbilities(state->session, state->input, TerminalOptions.graphics, typed);
  state->screen = std::make_unique<TerminalDisplay>(state->session, abilities, Options.phosphor);
  if (state->input.Pending()) state->pendingSinceNs = NowNs();
  state->probedNs = NowNs();
  state->positions = state->input.Answers().positionReports;
  state->focusIns = state->input.Answers().focusIns;
  // tmux says when the pane gets the focus back (with its focus-events
  // on), which is when its passthrough may have been allowed meanwhile.
  if (abilities.probed) state->session.ReportFocus();
  Terminal = state.release();
  ResetPageTexts();
  Queue(typed);
  return true;
}

// The text screen's lines from the first to the last that holds anything,
// as plain text: what the PC left on its screen when the program ended.
std::string TextScreenLines(const ShownScreen& shown) {
  std::vector<std::string> lines;
  for (int row = 0; row < TextRows; ++row) {
    std::string line;
    int end = TextColumns;
    while (end > 0 && (shown.chars[row][end - 1] == ' ' || shown.chars[row][end - 1] == 0)) --end;
    for (int col = 0; col < end; ++col) AppendCp437AsUtf8(line, shown.chars[row][col]);
    lines.push_back(std::move(line));
  }
  size_t first = 0, last = lines.size();
  while (first < last && lines[first].empty()) ++first;
  while (last > first && lines[last - 1].empty()) --last;
  std::string out;
  for (size_t i = first; i < last; ++i) out += lines[i] + "\n";
  return out;
}

// Note: the messages are written once the terminal is given back, so that
// they stay on the screen the user returns to: a fatal stop's on stderr,
// and after the goodbye the text screen the PC was left with (its goodbye
// line) on stdout, where the alternate screen would have taken it away.
void Close() {
  if (Terminal == nullptr) return;
  Terminal->screen->FinishOutput();
  const ShownScreen& shown = LatchShownScreen();
  const std::string leftOnScreen =
      Terminal->fatalMessage.empty() && !Terminal->gone && !shown.graphics ? TextScreenLines(shown) : "";
  const int outFd = Terminal->session.OutFd();
  Terminal->session.Close();
  const std::string message = Terminal->fatalMessage;
  const std::string notice = Terminal->screen->Abilities().notice;
  delete Terminal;
  Terminal = nullptr;
  if (!leftOnScreen.empty()) WriteAll(outFd, leftOnScreen);
  ReleaseMessages();
  WriteMessageLines("duoscope", notice);
  WriteMessageLines("duoscope", message);
}

void ReportFatalStop(const std::string& message) {
  if (Terminal != nullptr) Terminal->fatalMessage = message;
}

// The block symbols cannot show the 8 x 8 font's dots; the texts are kept
// to be shown as characters.
void TextDrawn(int x, int y, std::string_view text) { NoteTextDrawn(x, y, text); }

void WaitForKey() {
  TerminalState& t = *Terminal;
  Present(false);
  while (!KeysQueued()) {
    // A frame still on its way out is written as the terminal takes it,
    // and the newest screen follows it at once.
    const bool busy = t.screen->Busy();
    struct pollfd fds[3] = {{t.session.InFd(), POLLIN, 0},
                            {t.session.SignalFd(), POLLIN, 0},
                            {busy ? t.screen->WriteFd() : -1, POLLOUT, 0}};
    int timeout = PauseLeftMs(NowNs());
    const int probe = ProbeDueInMs(NowNs());
    if (probe >= 0 && !busy) timeout = timeout < 0 ? probe : std::min(timeout, probe);
    const int left = t.screen->NoticeLeftMs(NowMs());
    if (left >= 0) timeout = timeout < 0 ? left : std::min(timeout, left);
    const int ready = poll(fds, 3, timeout);
    if (ready < 0 && errno != EINTR) StopProgram(ExitGoodbye);
    if (ready > 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      FlushFrame();
      if (!t.screen->Busy()) Present(false);
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) HandleSignals();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) ReadInput();
    FlushInputWhenDue(NowNs());
    if (t.screen->EndNoticeWhenDue(NowMs())) Present(false);
    ProbeWhenDue();
  }
  t.lastInputNs = NowNs();
}

void Polled() {
  TerminalState& t = *Terminal;
  const uint64_t now = NowNs();
  if (now - t.lastInputNs >= InputIntervalNs) {
    t.lastInputNs = now;
    if (InputReady()) ReadInput();
    FlushInputWhenDue(now);
    t.screen->EndNoticeWhenDue(now / 1'000'000u);
    struct pollfd signals {t.session.SignalFd(), POLLIN, 0};
    if (poll(&signals, 1, 0) > 0) HandleSignals();
    ProbeWhenDue();
  }
  if (t.screen->Busy()) {
    FlushFrame();
  } else if (now - t.lastFrameNs >= t.frameIntervalNs) {
    Present(false);
  }
}

void Bell() { Terminal->screen->Bell(); }

std::string LibraryVersion() { return "libchafa " DUOSCOPE_CHAFA_VERSION; }

}  // namespace

const Screen TerminalScreen = {"terminal",          Suits,
                               Open,                WaitForKey,
                               Polled,              Bell,
                               TextDrawn,           ReportFatalStop,
                               Close,               LibraryVersion,
                               TerminalScreenOptions, TerminalScreenOptionCount,
                               TakeTerminalOption};
