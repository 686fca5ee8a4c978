// Xlib's own answer to a request on a window that no longer exists is to
// print the error and end the program with status 1. The guard takes those
// errors (BadWindow, BadDrawable) as the window having been closed, and a
// lost display connection as the machine being switched off.
#include "screens/window/x11_guard.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int (*PreviousErrorHandler)(Display*, XErrorEvent*) = nullptr;
bool Installed = false;
Window WatchedWindow = 0;
bool WindowLost = false;
int LostDisplayStatus = 0;

// Note: nothing is queued from here. SDL wakes its own wait by sending a
// message to the window, which would only fail again.
int OnXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable) {
    WindowLost = true;
    return 0;
  }
  // A graphics context SDL made for the window just as it went (its making
  // failed with BadDrawable above) fails again when SDL frees it.
  if (error->error_code == BadGC && WindowLost) return 0;
  return PreviousErrorHandler != nullptr ? PreviousErrorHandler(display, error) : 0;
}

[[noreturn]] int OnXIOError(Display*) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(LostDisplayStatus);
}

}  // namespace

void InstallX11Guard() {
  if (Installed) return;
  Installed = true;
  PreviousErrorHandler = XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIOError);
}

void WatchWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  WindowLost = false;
  WatchedWindow = 0;
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  WatchedWindow = info.info.x11.window;
  // The display's DestroyNotify reaches the viewer as a window-manager
  // event, which also ends SDL's wait.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void SetLostDisplayStatus(int status) { LostDisplayStatus = status; }

bool XDisplayAnswers(std::string& reason) {
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    reason = "no X server answers there";
    return false;
  }
  XCloseDisplay(display);
  return true;
}

bool RealWindowSize(SDL_Window* window, int& width, int& height) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0) return false;
  width = attributes.width;
  height = attributes.height;
  return width > 0 && height > 0;
}

bool WindowLostIn(const SDL_Event& event) {
  if (WindowLost) return true;
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr) return false;
  if (event.syswm.msg->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& x = event.syswm.msg->msg.x11.event;
  WindowLost = x.type == DestroyNotify && x.xdestroywindow.window == WatchedWindow;
  return WindowLost;
}
