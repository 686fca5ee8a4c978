// The benchmarks' own screen: nothing is shown, nothing sounds, no text is
// kept, and a wait for a key types the key the benchmark names, so that a
// tool that asks for one goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"
#include "platform/keyboard.h"

inline uint8_t QuietKey = 27;

inline void QuietWaitForKey() { PushKey(QuietKey); }
inline void QuietNothing() {}
inline bool QuietSuits() { return true; }
inline bool QuietOpen(std::string&) { return true; }
inline void QuietText(int, int, std::string_view) {}
inline void QuietReport(const std::string&) {}
inline std::string QuietLibrary() { return {}; }

inline constexpr Screen QuietScreen = {"quiet",      QuietSuits, QuietOpen,   QuietWaitForKey, QuietNothing,
                                         QuietNothing, QuietText,  QuietReport, QuietNothing,    QuietLibrary};

// Makes the quiet screen the one in use; true, for a static initialiser.
inline bool UseQuietScreen(uint8_t key) {
  QuietKey = key;
  UseScreen(&QuietScreen);
  return true;
}
