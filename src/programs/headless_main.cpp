// duoscope-headless: reads the options and the script, then hands both to
// RunHeadless. Every usage or script error is one line on stderr and status 2,
// before the viewer starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/printable.h"
#include "host/standard_streams.h"
#include "host/switches.h"
#include "loading/picture_format_table.h"
#include "screens/headless/headless_runner.h"

namespace {

constexpr const char* Usage =
    "usage: duoscope-headless [--dir DIR] [--out DIR] [--memory BYTES] [--trace] [--gif89a] [--all-formats] SCRIPT";

// --help: the usage, the options and the script language in short.
const std::string HelpText =
    "\n"
    "Runs the viewer with its keyboard driven by SCRIPT (a file, or - for\n"
    "standard input) and writes snapshots of its screens on request.\n"
    "\n"
    "options:\n"
    "  --dir DIR        the folder the viewer starts in (default: the current folder)\n"
    "  --out DIR        where snapshots are written (default: the current folder;\n"
    "                   made where it is missing)\n"
    "  --memory BYTES   the memory the PC leaves for pictures (default 600000)\n"
    "  --trace          a line \"text X Y STRING\" for every text drawn on a page\n"
    "  --gif89a         open GIF89a files too\n"
    "  --all-formats    open " + OtherFormatNames() + " pictures and GIF89a files too\n"
    "  -h, --help       this text\n"
    "\n"
    "The script: steps separated by white space; # starts a comment to the end\n"
    "of the line. Keys are typed when the viewer waits for one.\n"
    "  a ? +            a printable character is that key (# is chr:35)\n"
    "  ESC ENTER TAB SPACE BKSP F1..F10 UP DOWN LEFT RIGHT HOME END PGUP PGDN\n"
    "  INS DEL          those keys (any case)\n"
    "  chr:N  ext:N     the byte N; an extended key (0, then scan code N)\n"
    "  ~N KEY           KEY typed once the viewer has looked at the keyboard N\n"
    "                   more times, even while it works (~0: at once)\n"
    "  @snap NAME       NAME.txt (the text screen) and NAME.pbm (the shown page)\n"
    "  @png NAME        NAME.png: what the window shows\n"
    "  @pages NAME      NAME.0.pbm and NAME.1.pbm: both graphics pages\n"
    "  @store NAME      NAME.pgm: the picture's rows as held\n"
    "  @state NAME      NAME.state: the view's fields, one a line\n"
    "\n"
    "The transcript on stdout: beep, snap NAME, text X Y STRING (--trace),\n"
    "end of script, exit N; at the end the snapshot final. The exit status is\n"
    "the viewer's (0, or 1 after a fatal stop), or 2 for the runner's own\n"
    "errors. More in duoscope-headless(1).\n";

int UsageError(const std::string& message) {
  WriteMessage("duoscope-headless", message);
  return 2;
}

bool ParseBytes(const std::string& text, uint32_t& value) {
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

// A script larger than this is no script a person or a test wrote.
constexpr size_t ScriptLimitBytes = 16u << 20;

// Note: the script is read with plain reads, not with iostreams, whose
// start-up (the standard streams and the locale) costs a short run more
// than the reading itself.
// Note: only a regular file or a pipe is read, and at most ScriptLimitBytes
// of it: a device (/dev/zero) would grow without end, and a named pipe that
// no program writes would block for ever. False with the reason; an empty
// reason for a file that cannot be opened keeps the plain message.
bool ReadScript(const std::string& source, std::string& text, std::string& why) {
  const bool standardInput = source == "-";
  const int fd = standardInput ? STDIN_FILENO : open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (ok && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    why = "not a file or a pipe";
    ok = false;
  }
  text.clear();
  if (ok && S_ISFIFO(st.st_mode) && !standardInput) {
    // Opened without waiting: a read that finds the end at once means no
    // program has the pipe open for writing.
    char first[1];
    const ssize_t n = read(fd, first, 1);
    if (n == 0) {
      why = "a pipe that no program writes";
      ok = false;
    } else if (n == 1) {
      text.push_back(first[0]);
    }
  }
  if (ok && !standardInput) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  char block[8192];
  while (ok) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ok = false;
    }
    if (n <= 0) break;
    if (text.size() + static_cast<size_t>(n) > ScriptLimitBytes) {
      why = "larger than 16 MB";
      ok = false;
      break;
    }
    text.append(block, static_cast<size_t>(n));
  }
  if (!standardInput) close(fd);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Note: with its standard output closed the runner's transcript would go
  // nowhere, or into the first file it opened; it says so and stops.
  if (OpenClosedStandardStreams().output) return UsageError("standard output is closed: the transcript goes there");
  HeadlessOptions options;
  std::string scriptSource;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Usage, stdout);
      std::fputs("\n", stdout);
      std::fputs(HelpText.c_str(), stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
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
    } else if (TakeSwitchOption(arg, options.switches)) {
      // --gif89a or --all-formats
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
  std::string why;
  if (!ReadScript(scriptSource, text, why)) {
    return UsageError("cannot read script " + scriptSource + (why.empty() ? "" : ": " + why));
  }
  Script steps;
  std::string error;
  if (!ParseScript(text, steps, error)) return UsageError(error);
  // The text is not needed once parsed.
  std::string().swap(text);

  return RunHeadless(options, std::move(steps)).exitStatus;
}
