// The window under X11 when another program takes it away: a window
// destroyed from outside (xdotool windowclose) or a display connection that
// is cut is the window being closed, not a failure of the viewer.
#pragma once

#include <SDL.h>

#include <string>

// Installs Xlib's error handlers. Called before SDL starts its video, so that
// SDL's own handler passes errors on to this one and puts this one back
// when it quits: errors about the lost window are then never fatal. A cut
// connection ends the program at once with status 0.
void InstallX11Guard();
// Watches the window for its destruction (nothing on other video drivers).
void WatchWindow(SDL_Window* window);
// The status the program ends with when the display connection is cut: 0,
// as closing the window, unless a fatal stop has already happened.
void SetLostDisplayStatus(int status);
// Whether an X server answers on the display named by DISPLAY; false with
// the reason. Without DISPLAY (Wayland, other drivers) it is left to SDL.
bool XDisplayAnswers(std::string& reason);
// The size the window really has on the X server, which differs from what
// SDL believes when full screen is asked for and no window manager obeys.
// False on other video drivers.
bool RealWindowSize(SDL_Window* window, int& width, int& height);
// True once the window is known to be gone: its DestroyNotify is the event,
// or a request on it has failed.
bool WindowLostIn(const SDL_Event& event);
