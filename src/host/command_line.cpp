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
#include "host/switches.h"
#include "platform/platform.h"

#ifndef DUOSCOPE_BUILD
// Stands in when the build passes no DUOSCOPE_BUILD. A definition passed in has to be a quoted
// string, because VersionText appends it to a std::string.
#define DUOSCOPE_BUILD "unknown build"
#endif

namespace {

// The comment on VersionText in command_line.h quotes this number, so change both together.
constexpr std::string_view Version = "1.31";

// The screen option of that name (without its dashes), and the screen it
// is one of; nullptr where no screen has it.
const ScreenOption* FindScreenOption(ScreenList screens, std::string_view name, const Screen*& owner) {
  // The first match in list order wins. owner is written only on a match, so callers set it to
  // nullptr beforehand; the returned pointer points into that screen's own options.
  for (const Screen* screen : screens)
    for (int i = 0; i < screen->optionCount; ++i)
      if (name == screen->options[i].name) {
        owner = screen;
        return &screen->options[i];
      }
  return nullptr;
}

// Whether the option takes the next argument as its value when it has none
// after "=".
bool TakesValue(std::string_view option, ScreenList screens) {
  // Named here because --phosphor belongs to the host and stands in no screen's option list.
  if (option == "--phosphor") return true;
  const Screen* owner = nullptr;
  // The test for "--" also guards substr(2), which throws on a text shorter than two characters:
  // "-=x" arrives here as the option "-".
  const ScreenOption* found = option.substr(0, 2) == "--" ? FindScreenOption(screens, option.substr(2), owner) : nullptr;
  // Only a required value is taken from the next argument. An option that may go without one gets
  // it through "=" alone; after a space, the word would be read as PATH.
  return found != nullptr && found->value == ScreenOption::Value::Required;
}

// Shared by the command line and the preferences, so both accept the same names and values. The
// option comes with its dashes; on false, message holds the reason.
bool ApplyOption(std::string_view option, std::string_view value, bool hasValue, ScreenList screens,
                 HostOptions& options, std::string& message) {
  const Screen* owner = nullptr;
  const ScreenOption* screenOption =
      option.substr(0, 2) == "--" ? FindScreenOption(screens, option.substr(2), owner) : nullptr;
  // False as well for a known option used the wrong way, such as a value given to one that takes
  // none; that case ends in the "unknown option" message below.
  const bool valueFits = screenOption != nullptr &&
                         (hasValue ? screenOption->value != ScreenOption::Value::None
                                   : screenOption->value != ScreenOption::Value::Required);
  // Switches come first and only without a value, so "--gif89a=1" is not taken as the switch.
  if (!hasValue && TakeSwitchOption(option, options.switches)) {
    // --gif89a or --all-formats
  } else if (option == "--no-config" && !hasValue) {
    // Taken before the preferences are read (CommandLineSkipsPreferences).
  } else if (valueFits) {
    // The screen checks its own value before options.screen is touched, so a refused value does
    // not change which screen is chosen.
    if (!owner->TakeOption(option.substr(2), value, hasValue, message)) return false;
    if (screenOption->asksForScreen) {
      // Each such option overwrites the name, so the last one given decides.
      options.screen = owner->name;
      options.screenAskedBy.clear();
    }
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

// Arguments are applied from left to right as they are read, so after Error the options may be
// partly changed. --help and --version return at once, leaving whatever follows them unchecked.
CommandLineResult ParseCommandLine(int argc, const char* const* argv, ScreenList screens, HostOptions& options,
                                   std::string& message) {
  bool havePath = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Only the first "--" is a marker; a second one is taken as PATH, which also allows a PATH
    // beginning with a dash.
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // A lone "-" and an empty argument are too short to be options and count as PATH.
    if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      if (arg == "--help" || arg == "-h") return CommandLineResult::Help;
      if (arg == "--version") return CommandLineResult::Version;
      const size_t equals = arg.find('=');
      // Splits at the first "=", so "--name=a=b" gives the value "a=b". Without "=", find returns
      // npos and substr keeps the whole argument.
      const std::string_view option = arg.substr(0, equals);
      std::string_view value;
      bool hasValue = equals != std::string_view::npos;
      if (hasValue) {
        value = arg.substr(equals + 1);
      } else if (TakesValue(option, screens)) {
        if (i + 1 >= argc) {
          message = std::string(option) + " needs a value (see duoscope --help)";
          return CommandLineResult::Error;
        }
        // Taken whatever it looks like: in "--phosphor --help" the value is "--help", and no help
        // is shown.
        value = argv[++i];
        hasValue = true;
      }
      if (!ApplyOption(option, value, hasValue, screens, options, message)) return CommandLineResult::Error;
      continue;
    }
    if (havePath) {
      message = "only one PATH, not \"" + std::string(arg) + "\" as well (see duoscope --help)";
      return CommandLineResult::Error;
    }
    options.path = std::string(arg);
    // hasPath is kept apart from the text because an empty PATH still counts as given;
    // ResolveStartPath then refuses it.
    options.hasPath = havePath = true;
  }
  return CommandLineResult::Run;
}

bool OptionAsksForScreen(std::string_view name, ScreenList screens) {
  const Screen* owner = nullptr;
  const ScreenOption* option = FindScreenOption(screens, name, owner);
  return option != nullptr && option->asksForScreen;
}

bool CommandLineSkipsPreferences(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Stops where ParseCommandLine stops reading options, so a PATH named "--no-config" after "--"
    // does not count.
    if (arg == "--") return false;
    if (arg == "--no-config") return true;
  }
  return false;
}

bool ApplyPreference(std::string_view name, std::string_view value, bool hasValue, ScreenList screens,
                     HostOptions& options, std::string& message) {
  // The empty test must come first, since name[0] needs a character. no-config is refused here
  // because ApplyOption would accept it and do nothing.
  if (name.empty() || name[0] == '-' || name == "help" || name == "version" || name == "no-config") {
    message = "\"" + std::string(name) + "\" is no preference";
    return false;
  }
  return ApplyOption("--" + std::string(name), value, hasValue, screens, options, message);
}

namespace {

// "  --option       what it does", the text beginning at column 28, or on a
// line of its own where the option is too long for that.
std::string OptionLine(std::string_view usage, std::string_view help) {
  constexpr size_t HelpColumn = 27;
  std::string line = "  " + std::string(usage);
  // Keeps at least two spaces before the help text. A usage of 23 characters makes a line of 25
  // and still fits; "--phosphor white|amber|green" has 28, so its help moves to the next line.
  if (line.size() + 2 > HelpColumn) {
    line += "\n";
    line.append(HelpColumn, ' ');
  } else {
    line.append(HelpColumn - line.size(), ' ');
  }
  return line + std::string(help) + "\n";
}

}  // namespace

std::string UsageText(ScreenList screens) {
  std::string text =
      "usage: duoscope [OPTIONS] [PATH]\n"
      "\n"
      "Views GIF87a pictures (with --all-formats " +
      OtherFormatNames() +
      " too) on\n"
      "an emulated 720 x 348 monochrome screen, in a window or in the terminal.\n"
      "PATH is a folder to start the file picker in, or a picture to open at\n"
      "once; without it the picker starts in the current folder.\n"
      "\n"
      "options:\n";
  text += OptionLine("--gif89a", "open GIF89a files too (the first image)");
  text += OptionLine("--all-formats", "open " + OtherFormatNames() + " pictures and GIF89a");
  // Continues the help of the line above; the 27 has to match HelpColumn in OptionLine.
  text += std::string(27, ' ') + "files too\n";
  text += OptionLine("--phosphor white|amber|green", "the monitor's colour (default amber)");
  for (const Screen* screen : screens)
    for (int i = 0; i < screen->optionCount; ++i) text += OptionLine(screen->options[i].usage, screen->options[i].help);
  text += OptionLine("--no-config", "leave the preferences file unread");
  text += OptionLine("--help", "this text");
  text += OptionLine("--version", "the version and the build");
  text +=
      "\n"
      "Preferences: one long option a line without its dashes (\"phosphor green\"),\n"
      "in $XDG_CONFIG_HOME/duoscope/duoscope.conf (~/.config/duoscope/...); the\n"
      "command line wins.\n"
      "\n"
      "Keys: ? or F10 shows them while viewing; every key is described in\n"
      "duoscope(1) (man duoscope) and in the README.\n";
  return text;
}

std::string VersionText() {
  // PNG_LIBPNG_VER_STRING comes from the png.h compiled against, which can differ from the library
  // loaded at run time.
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
  // Cleared first, so a reused StartPath keeps nothing from an earlier call, even on failure.
  start = StartPath{};
  if (!options.hasPath) return true;
  struct stat st {};
  if (options.path.empty() || !HostStat(options.path, st)) {
    message = NoSuchPath(options.path);
    return false;
  }
  start.given = true;
  // Whatever is not a folder counts as a file, devices and pipes included.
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
  // Looked up only after ResetDosFiles has been given the file's folder. The file may have
  // vanished since ResolveStartPath, hence the same message.
  if (!DosPathOfHostFile(start.hostPath, dosPath)) {
    message = NoSuchPath(start.hostPath);
    return false;
  }
  RequestOpen(dosPath);
  return true;
}
