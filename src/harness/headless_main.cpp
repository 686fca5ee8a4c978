// duoscope-headless: reads the options and the script, then hands both to
// RunHeadless. Every usage or script error is one line on stderr and status 2,
// before the viewer starts.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/headless_runner.h"

namespace {

constexpr const char* Usage =
    "usage: duoscope-headless [--dir DIR] [--out DIR] [--memory BYTES] [--trace] [--gif89a] SCRIPT";

int UsageError(const std::string& message) {
  std::fprintf(stderr, "duoscope-headless: %s\n", message.c_str());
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

bool ReadScript(const std::string& source, std::string& text) {
  std::ostringstream buffer;
  if (source == "-") {
    buffer << std::cin.rdbuf();
    if (std::cin.bad()) return false;
  } else {
    std::error_code error;
    if (std::filesystem::is_directory(source, error)) return false;
    std::ifstream file(source, std::ios::binary);
    if (!file) return false;
    buffer << file.rdbuf();
    if (file.bad()) return false;
  }
  text = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  HeadlessOptions options;
  std::string scriptSource;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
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

  return RunHeadless(options, steps).exitStatus;
}
