// The headless runner: the whole viewer in memory, its keyboard driven by a
// script, snapshots of the text screen, the pages, the store and the view
// state written on request, and a transcript of bells, snapshots and the exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ScriptStep {
  enum Kind : uint8_t { Key, ExtendedKey, Snap, Png, Pages, Store, State, Delayed } kind = Key;
  uint8_t code = 0;   // the byte (Key) or the scan code (ExtendedKey)
  std::string name;   // snapshot name (Snap, Png, Pages, Store, State)
  uint32_t polls = 0; // Delayed: polls to wait before typing the key that follows
};

// A script's steps, held in proportion to its text: each step in eight
// bytes, the snapshot names beside them (a 16 MB script of one-character
// steps is some 64 MB).
class Script {
 public:
  Script() = default;
  Script(const std::vector<ScriptStep>& steps);  // NOLINT: a list built by hand is a script
  void Reserve(size_t steps) { steps_.reserve(steps); }
  void Add(const ScriptStep& step);
  size_t size() const { return steps_.size(); }
  bool empty() const { return steps_.empty(); }
  ScriptStep operator[](size_t i) const;
  void clear();
  // The bytes its steps and names take.
  size_t MemoryBytes() const;

 private:
  struct Packed {
    uint8_t kind = 0;
    uint8_t code = 0;
    uint32_t value = 0;  // Delayed: the polls; a snapshot: its name's index
  };
  std::vector<Packed> steps_;
  std::vector<std::string> names_;
};

// Parses a script; on failure returns false with a one-line message.
bool ParseScript(const std::string& text, Script& steps, std::string& error);

struct HeadlessOptions {
  std::string dir;   // host folder the viewer starts in; empty: the current folder
  std::string out;   // where snapshots go; empty: the current folder
  uint32_t memory = DefaultPoolBudget;
  bool trace = false;
  PcSwitches switches;  // --gif89a, --all-formats
  bool echo = true;  // print the transcript on stdout and errors on stderr
};

struct HeadlessResult {
  int exitStatus = 0;       // the runner's exit status
  bool endOfScript = false; // the program waited for a key after the last step
  std::string transcript;   // what the runner printed on standard output (kept only without echo)
  std::string error;        // runner errors, one line each (also on stderr)
};

// Resets every subsystem and runs the viewer in-process with the script.
HeadlessResult RunHeadless(const HeadlessOptions& options, Script steps);

// Thrown by the headless screen when the program waits and the script has
// no steps left; RunHeadless catches it.
struct ScriptEnded {};
// Thrown by the headless screen when a snapshot or the transcript could
// not be written (its message is already out); the run ends with status 2.
struct SnapshotFailed {};
