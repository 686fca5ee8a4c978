// The screen the emulated PC is shown on: a record of plain procedures, one
// per screen (the window, the terminal, the headless runner), the way a
// video-driver table is written. The platform layer calls the one in use;
// the core never includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// An option a screen takes, on the command line (--NAME, --NAME=VALUE or
// --NAME VALUE) and in the preferences file (a line "NAME VALUE").
struct ScreenOption {
  const char* name;  // without the dashes: "terminal-graphics"
  enum class Value : uint8_t { None, Optional, Required } value;
  const char* usage;  // as --help shows it: "--terminal[=sixel|kitty|iterm2|symbols]"
  const char* help;   // what it does, one line of --help
  bool asksForScreen;  // giving it asks for this screen alone (--window, --terminal)
};

struct Screen {
  const char* name;  // "window", "terminal", "headless"
  // Where nothing asks for a screen, those that suit the machine (a display
  // set, a terminal at hand) are tried before the others.
  bool (*Suits)();
  // Takes the screen; false with the reason when it cannot be used.
  bool (*Open)(std::string& reason);
  // The program waits for a key and none is queued: put at least one byte
  // into the keyboard queue (TypeKey), post an open request while they are
  // welcome (RequestOpen), or end the program by throwing.
  void (*WaitForKey)();
  // Called at every KeyWaiting, before the queue is looked at.
  void (*Polled)();
  // The bell.
  void (*Beep)();
  // Every OutTextXY, with its arguments as given.
  void (*TextDrawn)(int x, int y, std::string_view text);
  // A fatal stop's message, for the user to see where this screen shows
  // it (the window keeps its screen open on the message until a key).
  void (*ReportFatalStop)(const std::string& message);
  // Gives the screen back exactly as it was found.
  void (*Close)();
  // The library the screen is drawn with and its version, for --version
  // ("SDL 2.26.5"); empty for none.
  std::string (*LibraryVersion)();
  // The screen's own options, and the procedure that takes one of them
  // with its value before the screen is opened (false with the reason for
  // a value it does not take). None for a screen without options.
  const ScreenOption* options = nullptr;
  int optionCount = 0;
  bool (*TakeOption)(std::string_view name, std::string_view value, bool hasValue, std::string& message) = nullptr;
};

// The screen in use from now on; nullptr: none, as on a PC with no one at
// its keyboard (a wait for a key switches it off).
void UseScreen(const Screen* screen);
const Screen& CurrentScreen();
