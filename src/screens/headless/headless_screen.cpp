// The headless screen: the keyboard is a script played like a user who types
// only when the viewer is idle, "~N KEY" steps are typed while it works, and
// bells, snapshots and traced text go to the transcript.
#include "screens/headless/headless_screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/screen.h"
#include "platform/cp437.h"
#include "screens/headless/snapshot.h"
#include "host/printable.h"
#include "platform/keyboard.h"

HeadlessScreenState Headless;

namespace {

void TypeScriptKey(const ScriptStep& key) {
  if (key.kind == ScriptStep::ExtendedKey) {
    PushExtendedKey(key.code);
  } else {
    PushKey(key.code);
  }
}

// The "~N KEY" step at the script's position, if any, is armed now; "~0 KEY"
// is typed at once, and a "~N KEY" right after it is armed in turn.
void ArmFollowingDelay(HeadlessScreenState& state) {
  while (!state.armed && state.next + 1 < state.steps.size() &&
         state.steps[state.next].kind == ScriptStep::Delayed && IsKeyStep(state.steps[state.next + 1])) {
    const uint32_t polls = state.steps[state.next].polls;
    const ScriptStep key = state.steps[state.next + 1];
    state.next += 2;
    if (polls == 0) {
      TypeScriptKey(key);
    } else {
      state.armed = true;
      state.pollsLeft = polls;
      state.armedKey = key;
    }
  }
}

void TypeArmedKey(HeadlessScreenState& state) {
  state.armed = false;
  TypeScriptKey(state.armedKey);
  ArmFollowingDelay(state);
}

}  // namespace

bool IsKeyStep(const ScriptStep& step) {
  return step.kind == ScriptStep::Key || step.kind == ScriptStep::ExtendedKey;
}

void ResetHeadlessScreen(Script steps, const std::string& outDir, bool echo, bool trace) {
  Headless = HeadlessScreenState{};
  Headless.steps = std::move(steps);
  Headless.outDir = outDir.empty() ? "." : outDir;
  Headless.echo = echo;
  Headless.trace = trace;
  UseScreen(&HeadlessScreen);
}

// Note: a line may carry a name from the script or the host (a snapshot's
// name, a folder); its control bytes are shown as \xNN, so that a line
// stays one line and never speaks to the terminal.
// Note: a transcript printed is not also kept, so that a long trace costs
// no memory; one that cannot be written (a full disk, a closed pipe) ends
// the run with status 2, never with a success nobody could read.
void TranscriptLine(std::string_view text) {
  const std::string line = Printable(text);
  if (!Headless.echo) {
    Headless.transcript.append(line);
    Headless.transcript += '\n';
    return;
  }
  if (Headless.transcriptBroken) return;
  errno = 0;
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
                       std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (written) return;
  const int why = errno;
  Headless.transcriptBroken = true;  // nothing more goes to it
  RunnerError(std::string("cannot write the transcript: ") + (why != 0 ? std::strerror(why) : "write error"));
  throw SnapshotFailed{};
}

void RunnerError(std::string_view text) {
  const std::string line = Printable(text);
  Headless.failed = true;
  Headless.errors.append(line);
  Headless.errors += '\n';
  if (Headless.echo) {
    WriteMessage("duoscope-headless", line);
  }
}

namespace {

void HeadlessWaitForKey() {
  HeadlessScreenState& state = Headless;
  if (state.armed) {
    TypeArmedKey(state);
    return;
  }
  while (state.next < state.steps.size()) {
    const ScriptStep step = state.steps[state.next];
    ++state.next;
    if (IsKeyStep(step)) {
      TypeScriptKey(step);
      ArmFollowingDelay(state);
      return;
    }
    if (step.kind == ScriptStep::Delayed) {
      // Reached while the program waits: nothing is left to poll for, so
      // the key is typed at once.
      if (state.next < state.steps.size() && IsKeyStep(state.steps[state.next])) {
        TypeScriptKey(state.steps[state.next]);
        ++state.next;
        ArmFollowingDelay(state);
        return;
      }
      continue;
    }
    // Note: a snapshot that cannot be written ends the run at once (status
    // 2): the steps after it may rely on the file, and the transcript never
    // names a snapshot that is not there.
    if (!TakeSnapshot(step, state.outDir)) throw SnapshotFailed{};
    TranscriptLine("snap " + step.name);
  }
  TranscriptLine("end of script");
  throw ScriptEnded{};
}

void HeadlessPolled() {
  HeadlessScreenState& state = Headless;
  if (!state.armed) return;
  if (state.pollsLeft > 0) {
    --state.pollsLeft;
    return;
  }
  TypeArmedKey(state);
}

void HeadlessBeep() { TranscriptLine("beep"); }

void HeadlessTextDrawn(int x, int y, std::string_view text) {
  if (!Headless.trace) return;
  // Note: the text is shown as the screen's own characters (code page 437 in
  // UTF-8, like the text snapshot), so a control byte in it can never break
  // the transcript's one line per event.
  std::string line = "text " + std::to_string(x) + " " + std::to_string(y) + " ";
  for (char c : text) AppendCp437AsUtf8(line, static_cast<uint8_t>(c));
  TranscriptLine(line);
}

// A script needs no screen taken: the pages and the text screen are the
// snapshots, and a fatal stop is the transcript's "exit 1".
bool HeadlessOpen(std::string&) { return true; }
bool HeadlessSuits() { return true; }
void HeadlessReport(const std::string&) {}
void HeadlessClose() {}
std::string HeadlessLibrary() { return {}; }

}  // namespace

const Screen HeadlessScreen = {"headless",      HeadlessSuits,     HeadlessOpen,   HeadlessWaitForKey, HeadlessPolled,
                                HeadlessBeep,    HeadlessTextDrawn, HeadlessReport, HeadlessClose,      HeadlessLibrary};
