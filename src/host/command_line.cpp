// `duoscope [OPTIONS] [PATH]`: the options of the desktop and terminal
// viewer, and PATH turned into the folder the picker starts in and a file
// chosen there at once.
#include "host/command_line.h"

#include <png.h>
#include <sys/stat.h>

#include <string_view>

#include "loading/picture_format_table.h"
#include "platform/dos_files.h"
#include "platform/host_paths.h"
#include "platform/platform.h"

#ifndef DUOSCOPE_BUILD
#define DUOSCOPE_BUILD "unknown build"
#endif

namespace {

constexpr std::string_view Version = "1.31";

bool TakesValue(std::string_view option) { return option == "--phosphor" || option == "--terminal-graphics"; }

bool ApplyTerminalGraphics(std::string_view option, std::string_view value, HostOptions& options,
                           std::string& message) {
  const auto graphics = TerminalGraphicsNamed(value);
  if (!graphics) {
    message = std::string(option) + " takes sixel, kitty, iterm2 or symbols, not \"" + std::string(value) + "\"";
    return false;
  }
  options.terminalGraphics = *graphics;
  return true;
}

bool ApplyOption(std::string_view option, std::string_view value, bool hasValue, HostOptions& options,
                 std::string& message) {
  if (option == "--gif89a" && !hasValue) {
    options.gif89a = true;
  } else if (option == "--all-formats" && !hasValue) {
    options.allFormats = true;
  } else if (option == "--no-config" && !hasValue) {
    // Taken before the preferences are read (CommandLineSkipsPreferences).
  } else if (option == "--window" && !hasValue) {
    options.screen = "window";
    options.screenAskedBy.clear();
  } else if (option == "--terminal") {
    options.screen = "terminal";
    options.screenAskedBy.clear();
    if (!hasValue) return true;
    return ApplyTerminalGraphics(option, value, options, message);
  } else if (option == "--terminal-graphics" && hasValue) {
    return ApplyTerminalGraphics(option, value, options, message);
  } else if (option == "--phosphor") {
    const auto phosphor = PhosphorNamed(value);
    if (!phosphor) {
      message = "--phosphor takes white, amber or green, not \"" + std::string(value) + "\"";
      return false;
    }
    options.phosphor = *phosphor;
  } else {
    message = "unknown option " + std::string(option) + (hasValue ? "=" + std::string(value) : "") +
              " (see duoscope --help)";
    return false;
  }
  return true;
}

}  // namespace

CommandLineResult ParseCommandLine(int argc, const char* const* argv, HostOptions& options,
                                   std::string& message) {
  bool havePath = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "-h") return CommandLineResult::Help;
      if (arg == "--version") return CommandLineResult::Version;
      const size_t equals = arg.find('=');
      const std::string_view option = arg.substr(0, equals);
      std::string_view value;
      bool hasValue = equals != std::string_view::npos;
      if (hasValue) {
        value = arg.substr(equals + 1);
      } else if (TakesValue(option)) {
        if (i + 1 >= argc) {
          message = std::string(option) + " needs a value (see duoscope --help)";
          return CommandLineResult::Error;
        }
        value = argv[++i];
        hasValue = true;
      }
      if (!ApplyOption(option, value, hasValue, options, message)) return CommandLineResult::Error;
      continue;
    }
    if (havePath) {
      message = "only one PATH, not \"" + std::string(arg) + "\" as well (see duoscope --help)";
      return CommandLineResult::Error;
    }
    options.path = std::string(arg);
    options.hasPath = havePath = true;
  }
  return CommandLineResult::Run;
}

bool CommandLineSkipsPreferences(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") return false;
    if (arg == "--no-config") return true;
  }
  return false;
}

bool ApplyPreference(std::string_view name, std::string_view value, bool hasValue, HostOptions& options,
                     std::string& message) {
  if (name.empty() || name[0] == '-' || name == "help" || name == "version" || name == "no-config") {
    message = "\"" + std::string(name) + "\" is no preference";
    return false;
  }
  return ApplyOption("--" + std::string(name), value, hasValue, options, message);
}

std::string UsageText() {
  return "usage: duoscope [OPTIONS] [PATH]\n"
         "\n"
         "Views GIF87a pictures (with --all-formats " + OtherFormatNames() + " too) on\n"
         "an emulated 720 x 348 monochrome screen, in a window or in the terminal.\n"
         "PATH is a folder to start the file picker in, or a picture to open at\n"
         "once; without it the picker starts in the current folder.\n"
         "\n"
         "options:\n"
         "  --gif89a                 open GIF89a files too (the first image)\n"
         "  --all-formats            open " + OtherFormatNames() + " pictures and GIF89a\n"
         "                           files too\n"
         "  --phosphor white|amber|green\n"
         "                           the monitor's colour (default amber)\n"
         "  --window                 always use a window\n"
         "  --terminal[=sixel|kitty|iterm2|symbols]\n"
         "                           run in the terminal, with that kind of graphics\n"
         "  --terminal-graphics=sixel|kitty|iterm2|symbols\n"
         "                           that kind of graphics whenever in a terminal\n"
         "  --no-config              leave the preferences file unread\n"
         "  --help                   this text\n"
         "  --version                the version and the build\n"
         "\n"
         "Preferences: one long option a line without its dashes (\"phosphor green\"),\n"
         "in $XDG_CONFIG_HOME/duoscope/duoscope.conf (~/.config/duoscope/...); the\n"
         "command line wins.\n"
         "\n"
         "Keys: ? or F10 shows them while viewing; every key is described in\n"
         "duoscope(1) (man duoscope) and in the README.\n";
}

std::string VersionText() {
  return "duoscope " + std::string(Version) + "\n" + "build: " + DUOSCOPE_BUILD + ", libpng " +
         PNG_LIBPNG_VER_STRING + "\n";
}

namespace {

// An empty PATH is shown as "" so that the line does not end in nothing.
std::string NoSuchPath(const std::string& path) {
  return "no such file or folder: " + (path.empty() ? std::string("\"\"") : path);
}

}  // namespace

bool ResolveStartPath(const HostOptions& options, StartPath& start, std::string& message) {
  start = StartPath{};
  if (!options.hasPath) return true;
  struct stat st {};
  if (options.path.empty() || !HostStat(options.path, st)) {
    message = NoSuchPath(options.path);
    return false;
  }
  start.given = true;
  start.isFile = !S_ISDIR(st.st_mode);
  start.hostPath = options.path;
  return true;
}

bool ApplyStartPath(const StartPath& start, std::string& message) {
  if (!start.given) return true;
  if (!start.isFile) {
    ResetDosFiles(start.hostPath);
    return true;
  }
  // Note: the file keeps the name it has in its folder (a link stays the
  // link), so it is the entry the picker of that folder would choose.
  ResetDosFiles(FolderPartOf(start.hostPath));
  std::string dosPath;
  if (!DosPathOfHostFile(start.hostPath, dosPath)) {
    message = NoSuchPath(start.hostPath);
    return false;
  }
  RequestOpen(dosPath);
  return true;
}
