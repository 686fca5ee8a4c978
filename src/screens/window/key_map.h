// The window's keys in the host's terms: an SDL key press named as a host
// key with its modifiers, for the PC's codes (host/pc_keys.h). Printable
// characters come from SDL's text input, so that every layout types its own
// signs.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "host/pc_keys.h"

// The key press as the host names it: the key by its place (scancode), the
// letter the layout types on it (keycode), the modifiers.
KeyPress KeyPressOf(SDL_Scancode scancode, SDL_Keycode keycode, uint16_t modifiers);
