// The headless screen's own state: the script being played, the key armed
// by a "~N KEY" step, where snapshots go and the transcript. The runner sets
// it up; the screen functions of platform/screen.h play it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"
#include "screens/headless/headless_runner.h"

struct HeadlessScreenState {
  Script steps;                   // the whole script, in order
  size_t next = 0;                // first step not yet carried out
  bool armed = false;             // a "~N KEY" key waits for its polls
  uint32_t pollsLeft = 0;         // polls still to pass before it is typed
  ScriptStep armedKey;            // the key step it will type
  std::string outDir = ".";       // folder snapshots are written into
  bool echo = true;               // print the transcript on stdout (else it is kept, for tests)
  bool trace = false;             // "text X Y STRING" for every OutTextXY
  bool failed = false;            // a snapshot could not be written
  bool transcriptBroken = false;  // ... or the transcript: nothing more is printed
  std::string transcript;         // without echo, every line, "\n" after each
  std::string errors;             // runner errors, one line each
};

extern HeadlessScreenState Headless;
// The headless screen's record: keys from the script, bells and traced text
// to the transcript.
extern const Screen HeadlessScreen;

// Starts a script from its first step; nothing armed, empty transcript.
void ResetHeadlessScreen(Script steps, const std::string& outDir, bool echo, bool trace);
// One transcript line: printed (flushed) when echoing, else collected. A
// line that cannot be written (a full disk) is a runner error, and the run
// ends (SnapshotFailed).
void TranscriptLine(std::string_view line);
// One runner error: collected, and printed on stderr when echoing.
void RunnerError(std::string_view line);
bool IsKeyStep(const ScriptStep& step);
