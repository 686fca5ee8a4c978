// The window under X11 when another program takes it away: a window
// destroyed from outside (xdotool windowclose) or a display connection that
// is cut is the window being closed, not a failure of the viewer.
#pragma once

#include <SDL.h>

// Installs Xlib's error handlers. Called before SDL starts its video, so that
// SDL's own handler passes errors on to this one and puts this one back
// when it quits: errors about the lost window are then never fatal. A cut
// connection ends the program at once with status 0.
void InstallX11Guard();
// Watches the window for its destruction (nothing on other video drivers).
void WatchWindow(SDL_Window* window);
// True once the window is known to be gone: its DestroyNotify is the event,
// or a request on it has failed.
bool WindowLostIn(const SDL_Event& event);
