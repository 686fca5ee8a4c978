// duoscope-headless: reads the options and the script, then hands both to
// RunHeadless. Every usage or script error is one line on stderr and status 2,
// before the viewer starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/headless_runner.h"

namespace {

constexpr const char* Usage =
    "usage: duoscope-headless [--dir DIR] [--out DIR] [--memory BYTES] [--trace] [--gif89a] [--all-formats] SCRIPT";

// Hands back the status rather than exiting, so main can write `return UsageError(...)`.
// RunHeadless uses the same 2 for a run it refuses or fails.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "duoscope-headless: %s\n", message.c_str());
  return 2;
}

// Takes decimal digits only, so a sign, a space or a suffix such as "64K" is refused. `value` is
// written only on success.
bool ParseBytes(const std::string& text, uint32_t& value) {
  // Ten digits are enough for UINT32_MAX (4294967295) and keep `n` at 9999999999 or less, so the
  // 64-bit sum cannot wrap before the range check. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > UINT32_MAX) return false;
  value = static_cast<uint32_t>(n);
  return true;
}

// Note: the script is read with plain reads, not with iostreams, whose
// start-up (the standard streams and the locale) costs a short run more
// than the reading itself.
bool ReadScript(const std::string& source, std::string& text) {
  const bool standardInput = source == "-";
  const int fd = standardInput ? STDIN_FILENO : open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Opening a folder read-only succeeds, so it has to be refused here; pipes and devices pass.
  bool ok = fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  text.clear();
  char block[8192];
  while (ok) {
    const ssize_t n = read(fd, block, sizeof block);
    // A signal that interrupts the read is no error; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    text.append(block, static_cast<size_t>(n));
  }
  // Standard input was not opened here, so it is left open.
  if (!standardInput) close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  HeadlessOptions options;
  std::string scriptSource;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The options with a value are checked together, so each `argv[++i]` below stays within argc.
    // The next argument is taken whatever it looks like: "--out --trace" names a folder "--trace".
    const bool takesValue = arg == "--dir" || arg == "--out" || arg == "--memory";
    if (takesValue && i + 1 >= argc) return UsageError(arg + " needs a value; " + Usage);
    if (arg == "--dir") {
      options.dir = argv[++i];
    } else if (arg == "--out") {
      options.out = argv[++i];
    } else if (arg == "--memory") {
      const std::string value = argv[++i];
      if (!ParseBytes(value, options.memory)) {
        return UsageError("--memory wants a number of bytes, not \"" + value + "\"");
      }
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--gif89a") {
      options.gif89a = true;
    } else if (arg == "--all-formats") {
      // The size test lets a lone "-" through as the script name, which ReadScript takes as
      // standard input.
      options.allFormats = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg + "; " + Usage);
    } else if (haveScript) {
      return UsageError(std::string("only one script; ") + Usage);
    } else {
      scriptSource = arg;
      haveScript = true;
    }
  }
  if (!haveScript) return UsageError(std::string("no script; ") + Usage);

  std::string text;
  if (!ReadScript(scriptSource, text)) return UsageError("cannot read script " + scriptSource);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseScript(text, steps, error)) return UsageError(error);

  // The process status is the viewer's own exit code, 0 when the script ran out first, or 2 when
  // the run was refused or a snapshot failed.
  return RunHeadless(options, steps).exitStatus;
}
