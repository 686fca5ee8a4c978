// The headless run: checks the folders, puts every subsystem back to its
// power-on state, plays the script into the whole viewer in-process and ends
// with the final snapshot and the exit line of the transcript.
#include "screens/headless/headless_runner.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/switches.h"
#include "platform/dos_files.h"
#include "screens/headless/headless_screen.h"
#include "screens/headless/snapshot.h"
#include "platform/memory_pool.h"
#include "shell/main_loop.h"

namespace {

// A step list built by hand (not by ParseScript) may still hold a "~N"
// without its key; that is refused like a script error.
bool StepsValid(const Script& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != ScriptStep::Delayed) continue;
    if (i + 1 >= steps.size() || !IsKeyStep(steps[i + 1])) return false;
    ++i;
  }
  return true;
}

// The reason the folder the viewer was to start in cannot be used, in one
// line; errno tells it.
// Note: a folder of any depth is accepted, deeper than PATH_MAX too: the file
// layer reaches it part by part. Only a folder the host cannot name (a folder
// above it unreadable) is refused, rather than starting somewhere else.
std::string StartFolderRefused(const std::string& dir) {
  const std::string name = dir.empty() ? "the current folder" : dir;
  if (errno == ENOENT || errno == ENOTDIR) return "no such folder: " + name;
  return "cannot use " + name + ": " + std::strerror(errno);
}

// Note: a missing --out folder is made, with the folders above it, so a run
// can name a fresh folder for its snapshots; anything that is there but no
// folder is refused.
bool PrepareOutFolder(const std::string& out) {
  struct stat st {};
  if (stat(out.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  for (size_t slash = out.find('/', 1); slash != std::string::npos; slash = out.find('/', slash + 1))
    mkdir(out.substr(0, slash).c_str(), 0777);
  return (mkdir(out.c_str(), 0777) == 0 || errno == EEXIST) && stat(out.c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

HeadlessResult Failed() {
  HeadlessResult result;
  result.exitStatus = 2;
  result.transcript = Headless.transcript;
  result.error = Headless.errors;
  return result;
}

}  // namespace

HeadlessResult RunHeadless(const HeadlessOptions& options, Script steps) {
  const std::string outDir = options.out.empty() ? "." : options.out;
  ResetHeadlessScreen(std::move(steps), outDir, options.echo, options.trace);

  if (!StepsValid(Headless.steps)) {
    RunnerError("a \"~N\" step needs a key after it");
    return Failed();
  }
  ResetAllState();
  const bool started = options.dir.empty() ? ResetDosFilesToWorkingFolder()
                                           : ResetDosFiles(options.dir);
  if (!started) {
    RunnerError(StartFolderRefused(options.dir));
    return Failed();
  }
  if (!PrepareOutFolder(outDir)) {
    RunnerError("cannot write snapshots into " + outDir);
    return Failed();
  }
  ResetPool(options.memory);
  SetSwitches(options.switches);

  HeadlessResult result;
  try {
    const int exitCode = RunDuoscope().exitCode;
    ScriptStep finalSnap;
    finalSnap.kind = ScriptStep::Snap;
    finalSnap.name = "final";
    TakeSnapshot(finalSnap, Headless.outDir);
    TranscriptLine("exit " + std::to_string(exitCode));
    result.exitStatus = exitCode;
  } catch (const ScriptEnded&) {
    result.endOfScript = true;
    result.exitStatus = 0;
  } catch (const SnapshotFailed&) {
    result.exitStatus = 2;
  }
  // Note: a snapshot that could not be written makes the whole run fail with
  // the runner's own status, so a script run by a test cannot pass on
  // missing files.
  if (Headless.failed) result.exitStatus = 2;
  result.transcript = Headless.transcript;
  result.error = Headless.errors;
  return result;
}
