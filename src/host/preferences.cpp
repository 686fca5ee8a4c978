// Reading the preferences: the file bounded in size, each line its own
// preference, a bad one said and left out, never the end of the program.
#include "host/preferences.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/command_line.h"
#include "host/printable.h"
#include "platform/host_paths.h"

namespace {

// No preferences file a person writes is larger; a larger one is no such.
constexpr size_t PreferencesLimitBytes = 64 * 1024;

// Carriage returns count as blanks here, so a file with CRLF line ends reads the same as one with
// LF. The result is a view into the caller's text, empty when nothing but blanks is there.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string PreferencesPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/duoscope/duoscope.conf";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/duoscope/duoscope.conf";
  return {};
}

// Walks text line by line without copying it: cuts the comment, trims, splits at the first blank
// and hands name and value to ApplyPreference. A refused line only adds a complaint, so the lines
// after it still count.
void ApplyPreferences(std::string_view text, ScreenList screens, HostOptions& options,
                      std::vector<std::string>& complaints) {
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline ends at the text's end; start then lands one past it and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before blank and comment lines are skipped, so the number in a complaint matches the
    // line in the file.
    ++number;
    // A "#" cuts the line wherever it stands, even inside a value, so no value can contain one.
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    line = Trimmed(line);
    if (line.empty()) continue;
    const size_t space = line.find_first_of(" \t");
    const std::string_view name = line.substr(0, space);
    const std::string_view value = space == std::string_view::npos ? std::string_view() : Trimmed(line.substr(space));
    std::string message;
    if (!ApplyPreference(name, value, !value.empty(), screens, options, message)) {
      complaints.push_back("line " + std::to_string(number) + ": " + message);
    } else if (OptionAsksForScreen(name, screens)) {
      // Each later line that asks for a screen overwrites this, so the last one is named.
      options.screenAskedBy = "line " + std::to_string(number) + ": " + std::string(line);
    }
  }
}

void ReadPreferences(const std::string& path, ScreenList screens, HostOptions& options,
                     std::vector<std::string>& messages) {
  if (path.empty()) return;
  const auto say = [&](const std::string& message) {
    WriteMessage("duoscope", message);
    messages.push_back(message);
  };
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way the open returns and the
  // S_ISREG test below turns it away.
  const int fd = HostOpen(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR) say(path + ": " + std::strerror(errno));
    return;
  }
  struct stat st {};
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  char block[4096];
  while (ok) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<size_t>(n));
    // Checked after every block, so text never grows more than one block past the limit; exactly
    // 65536 bytes still pass.
    ok = text.size() <= PreferencesLimitBytes;
  }
  close(fd);
  if (!ok) {
    say(path + ": no preferences file (not a file of at most 64 KB); left unread");
    return;
  }
  std::vector<std::string> complaints;
  ApplyPreferences(text, screens, options, complaints);
  for (const std::string& complaint : complaints) say(path + " " + complaint);
  if (!options.screenAskedBy.empty()) options.screenAskedBy = path + " " + options.screenAskedBy;
}
