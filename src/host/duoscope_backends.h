// Which screen `duoscope` runs on: the desktop window or the terminal. The
// program's main chooses once, before the viewer starts; the platform layer's
// backend calls go to the one chosen.
#pragma once

enum class ActiveScreen { Window, Terminal };

extern ActiveScreen Active;
