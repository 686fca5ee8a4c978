// The headless run: checks the folders, puts every subsystem back to its
// power-on state, plays the script into the whole viewer in-process and ends
// with the final snapshot and the exit line of the transcript.
#include "harness/headless_runner.h"

#include <filesystem>
#include <system_error>

#include "platform/dos_files.h"
#include "harness/headless_backend.h"
#include "harness/snapshot.h"
#include "platform/memory_pool.h"
#include "shell/main_loop.h"

namespace {

// A step list built by hand (not by ParseScript) may still hold a "~N"
// without its key; that is refused like a script error.
bool StepsValid(const std::vector<ScriptStep>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].kind != ScriptStep::Delayed) continue;
    if (i + 1 >= steps.size() || !IsKeyStep(steps[i + 1])) return false;
    ++i;
  }
  return true;
}

bool ResolveStartFolder(const std::string& dir, std::string& hostDir) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::canonical(dir, error);
  if (error || !std::filesystem::is_directory(path, error) || error) return false;
  hostDir = path.string();
  return true;
}

// Note: a missing --out folder is made, so a run can name a fresh folder for
// its snapshots; anything that is there but no folder is refused.
bool PrepareOutFolder(const std::string& out) {
  std::error_code error;
  if (std::filesystem::is_directory(out, error)) return true;
  std::filesystem::create_directories(out, error);
  return !error && std::filesystem::is_directory(out, error);
}

HeadlessResult Failed() {
  HeadlessResult result;
  result.exitStatus = 2;
  result.transcript = Headless.transcript;
  result.error = Headless.errors;
  return result;
}

}  // namespace

HeadlessResult RunHeadless(const HeadlessOptions& options, const std::vector<ScriptStep>& steps) {
  const std::string outDir = options.out.empty() ? "." : options.out;
  ResetHeadlessBackend(steps, outDir, options.echo, options.trace);

  if (!StepsValid(steps)) {
    RunnerError("a \"~N\" step needs a key after it");
    return Failed();
  }
  std::string hostDir;
  if (!options.dir.empty() && !ResolveStartFolder(options.dir, hostDir)) {
    RunnerError("no such folder: " + options.dir);
    return Failed();
  }
  if (!PrepareOutFolder(outDir)) {
    RunnerError("cannot write snapshots into " + outDir);
    return Failed();
  }

  ResetAllState();
  ResetPool(options.memory);
  Host.acceptGif89a = options.gif89a;
  Host.allFormats = options.allFormats;
  if (!hostDir.empty()) ResetDosFiles(hostDir);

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
  }
  // Note: a snapshot that could not be written makes the whole run fail with
  // the runner's own status, so a script run by a test cannot pass on
  // missing files.
  if (Headless.failed) result.exitStatus = 2;
  result.transcript = Headless.transcript;
  result.error = Headless.errors;
  return result;
}
