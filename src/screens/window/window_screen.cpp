// The window screen: the PC's screen in an SDL window and the host keyboard
// as the PC's. Keys go into the keyboard queue; the monitor's picture (the
// text screen or the shown graphics page) is scaled on the CPU into the
// window's own surface (X11) or a buffer of the window's pixels (Wayland)
// and shown whenever the viewer waits for a key, and at most about 60 times
// a second while it works, only when it changed.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "host/options.h"
#include "host/presented_screen.h"
#include "host/printable.h"
#include "host/screen_frame.h"
#include "host/screenshot.h"
#include "host/shown_screen.h"
#include "platform/key_codes.h"
#include "platform/graphics_surface.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "screens/window/key_map.h"
#include "screens/window/quiet_stderr.h"
#include "screens/window/window_screen.h"
#include "screens/window/x11_guard.h"

namespace {

constexpr uint32_t PresentIntervalMs = 16;  // about 60 frames a second
constexpr uint32_t PumpIntervalMs = 2;      // host events looked at while polling
constexpr int WindowPixelsMax = 8192;       // the largest a window's side may be, in pixels

// Room a window's first size leaves on the desktop for its frame and title
// bar, in the desktop's units.
constexpr int RoomAcross = 16;
constexpr int RoomDown = 48;

constexpr int BeepRate = 22050;
constexpr int BeepHz = 800;
constexpr int BeepSamples = BeepRate / 4;  // a quarter of a second

struct WindowState {
  SDL_Window* window = nullptr;
  // Without a framebuffer of the display's own (Wayland): the renderer, a
  // texture of the window's size in pixels and the buffer painted into it.
  // On X11 all three stay empty and the window's surface is painted.
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> pixels;
  int textureWidth = 0, textureHeight = 0;
  std::unique_ptr<ScreenFrame> frame;  // the monitor's picture, composed
  PresentedScreen presented;          // what the window shows of the shown screen, its title
  int drawWidth = 0, drawHeight = 0;  // the part of the surface the window shows
  uint32_t lastPresentMs = 0;
  uint32_t lastPumpMs = 0;
  // Set by a key press this screen has answered itself, so that the text
  // input the host sends after it does not deliver the character again.
  bool dropText = false;
  bool audioTried = false;          // the bell's device is opened on first use
  SDL_AudioDeviceID audio = 0;      // 0: no sound
  std::vector<int16_t> beepSamples;
};

WindowState Window;

void UpdateTitle(const ShownScreen& shown) {
  Window.presented.EndNoticeWhenDue(SDL_GetTicks64());
  if (const std::string* title = Window.presented.TitleDue(shown)) SDL_SetWindowTitle(Window.window, title->c_str());
}

void ShowNotice(const std::string& text) {
  Window.presented.ShowNotice(text, SDL_GetTicks64());
  UpdateTitle(LatchedScreen());
}

// Where a present paints: the window's own surface, or the buffer of the
// texture. Its size is the window's in pixels.
struct Canvas {
  SDL_Surface* surface = nullptr;  // the window's surface, locked to paint
  uint32_t* pixels = nullptr;      // set by LockCanvas
  int pitch = 0;                   // 32-bit pixels from one row to the next
  int width = 0, height = 0;
  PixelLayout layout;
};

// The texture and its buffer at the window's size in pixels, made again
// when that size changed (a resize, full screen, the window moved onto an
// output of another scale). False with SDL's reason where none can be had.
bool FitTexture(std::string& reason) {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(Window.renderer, &width, &height) != 0) {
    reason = SDL_GetError();
    return false;
  }
  if (width <= 0 || height <= 0) {
    reason = "the window has no pixels";
    return false;
  }
  if (Window.texture != nullptr && width == Window.textureWidth && height == Window.textureHeight) return true;
  if (Window.texture != nullptr) SDL_DestroyTexture(Window.texture);
  Window.textureWidth = Window.textureHeight = 0;
  // Note: a static texture keeps no copy of its pixels in SDL; the buffer
  // is the one copy, and only the rows a present changed are sent on.
  Window.texture = SDL_CreateTexture(Window.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width,
                                     height);
  if (Window.texture == nullptr) {
    reason = SDL_GetError();
    return false;
  }
  // One texture pixel a window pixel: nothing is blended or filtered.
  SDL_SetTextureBlendMode(Window.texture, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(Window.texture, SDL_ScaleModeNearest);
  Window.textureWidth = width;
  Window.textureHeight = height;
  Window.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return true;
}

// The canvas as the window stands now; false where it has none.
// The output's pixels a unit of the window's size takes (2 on an output
// at 200 %), at least 1.
int PixelsPerUnit() {
  int units = 0, unitsDown = 0, pixels = 0, pixelsDown = 0;
  SDL_GetWindowSize(Window.window, &units, &unitsDown);
  SDL_GetWindowSizeInPixels(Window.window, &pixels, &pixelsDown);
  return units > 0 && pixels > units ? (pixels + units - 1) / units : 1;
}

bool TakeCanvas(Canvas& canvas) {
  // Note: without a window manager to keep to the window's largest size,
  // another program may make the window larger still; it is sized back
  // before any surface of that size is made.
  int pixels = 0, pixelsDown = 0;
  SDL_GetWindowSizeInPixels(Window.window, &pixels, &pixelsDown);
  if (pixels > WindowPixelsMax || pixelsDown > WindowPixelsMax) {
    const int most = WindowPixelsMax / PixelsPerUnit();
    int units = 0, unitsDown = 0;
    SDL_GetWindowSize(Window.window, &units, &unitsDown);
    SDL_SetWindowSize(Window.window, std::min(units, most), std::min(unitsDown, most));
    return false;
  }
  if (Window.renderer != nullptr) {
    std::string reason;
    if (!FitTexture(reason)) return false;
    canvas.pitch = Window.textureWidth;
    canvas.width = Window.textureWidth;
    canvas.height = Window.textureHeight;
    canvas.layout = PixelLayout{16, 8, 0, 0xff000000u};  // SDL_PIXELFORMAT_ARGB8888
    return true;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(Window.window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) return false;
  canvas.surface = surface;
  canvas.pitch = surface->pitch / 4;
  canvas.width = surface->w;
  canvas.height = surface->h;
  const SDL_PixelFormat& format = *surface->format;
  canvas.layout = PixelLayout{format.Rshift, format.Gshift, format.Bshift, format.Amask};
  return true;
}

bool LockCanvas(Canvas& canvas) {
  if (canvas.surface == nullptr) {
    canvas.pixels = Window.pixels.data();
    return true;
  }
  if (SDL_MUSTLOCK(canvas.surface) && SDL_LockSurface(canvas.surface) != 0) return false;
  canvas.pixels = static_cast<uint32_t*>(canvas.surface->pixels);
  return true;
}

void UnlockCanvas(Canvas& canvas) {
  if (canvas.surface != nullptr && SDL_MUSTLOCK(canvas.surface)) SDL_UnlockSurface(canvas.surface);
}

// Sends the painted rows (all of them without rows) to the display.
void ShowCanvas(const Canvas& canvas, const SDL_Rect* rows) {
  if (canvas.surface != nullptr) {
    if (rows != nullptr)
      SDL_UpdateWindowSurfaceRects(Window.window, rows, 1);
    else
      SDL_UpdateWindowSurface(Window.window);
    return;
  }
  const uint32_t* first = canvas.pixels + (rows != nullptr ? rows->y * canvas.pitch + rows->x : 0);
  SDL_UpdateTexture(Window.texture, rows, first, canvas.pitch * 4);
  // Note: after a swap the buffer drawn into holds no known picture, so
  // the whole texture is drawn every time; only the rows sent above cost
  // a copy.
  SDL_RenderCopy(Window.renderer, Window.texture, nullptr, nullptr);
  SDL_RenderPresent(Window.renderer);
}

// Paints the window when the screen changed or the window needs it (force).
void Present(bool force) {
  Window.lastPresentMs = SDL_GetTicks();
  const ShownScreen& shown = LatchShownScreen();
  UpdateTitle(shown);
  Canvas canvas;
  if (!TakeCanvas(canvas)) return;
  // Note: a change the window has painted the screen before (the same
  // mode, size and phosphor) repaints only the rows it touched, and only
  // they go to the display: the status line after a mode key, a row of the
  // picker.
  const PresentedScreen::Due due =
      Window.presented.Next(shown, {canvas.width, canvas.height, 0, 0}, Options.phosphor, force);
  if (!due.any) return;
  const bool whole = due.whole;
  const uint32_t since = due.since;
  if (due.resized) {
    // Note: asked for full screen with no window manager to obey, the
    // window keeps its size while SDL makes a surface of the screen's; the
    // page is laid out for what the window really shows.
    int width = canvas.width, height = canvas.height;
    if (!RealWindowSize(Window.window, width, height)) width = canvas.width, height = canvas.height;
    Window.drawWidth = std::min(width, canvas.width);
    Window.drawHeight = std::min(height, canvas.height);
  }
  ComposeShownFrame(shown, *Window.frame);
  uint32_t colours[16];
  PaletteWords(PaletteFor(Options.phosphor), canvas.layout, colours);
  if (!LockCanvas(canvas)) return;
  const FrameFit fit = FitFrame(Window.drawWidth, Window.drawHeight);
  int firstRow = 0, lastRow = -1, firstOut = -1, lastOut = -1;
  const bool rows = !whole && FrameRowsChanged(shown, since, firstRow, lastRow) &&
                    ScaleFrameRows(*Window.frame, colours, fit, canvas.pixels, canvas.pitch, Window.drawWidth,
                                   Window.drawHeight, firstRow, lastRow, firstOut, lastOut);
  if (!rows)
    ScaleFrame(*Window.frame, colours, fit, canvas.pixels, canvas.pitch, Window.drawWidth, Window.drawHeight);
  UnlockCanvas(canvas);
  if (rows && firstOut >= 0) {
    SDL_Rect changed{0, firstOut, Window.drawWidth, lastOut - firstOut + 1};
    ShowCanvas(canvas, &changed);
  } else if (!rows) {
    ShowCanvas(canvas, nullptr);
  }
}

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(Window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Window.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void SaveScreen() { ShowNotice(TakeScreenshot()); }

// The window's own keys: full screen and the screenshot never reach the PC.
bool HandleWindowKey(const SDL_Keysym& sym, bool repeat) {
  const bool enter = sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && (sym.mod & KMOD_ALT) != 0) {
    if (!repeat) ToggleFullScreen();
    return true;
  }
  const bool ctrlF5 = sym.scancode == SDL_SCANCODE_F5 && (sym.mod & KMOD_CTRL) != 0;
  if (sym.scancode == SDL_SCANCODE_PRINTSCREEN || ctrlF5) {
    if (!repeat) SaveScreen();
    return true;
  }
  return false;
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
  if (HandleWindowKey(key.keysym, key.repeat != 0)) {
    Window.dropText = true;
    return;
  }
  KeyPress press = KeyPressOf(key.keysym.scancode, key.keysym.sym, key.keysym.mod);
  press.viewing = Surface.graphicsMode;
  const PcKey pc = PcKeyFor(press);
  Window.dropText = pc.kind != PcKeyKind::FromText;
  if (pc.kind == PcKeyKind::Character) TypeKey(pc.code);
  if (pc.kind == PcKeyKind::Extended) TypeExtendedKey(pc.code);
}

void HandleTextInput(const SDL_TextInputEvent& input) {
  if (Window.dropText) return;
  // Only printable ASCII: the PC's other characters have no key of their own.
  for (const char* p = input.text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 32 && c <= 126) TypeKey(c);
  }
}

// The wheel scrolls as the cursor keys do: Up and Down, with Shift (or a
// sideways wheel) Left and Right, one key a notch.
void HandleWheel(const SDL_MouseWheelEvent& wheel) {
  int down = wheel.y, right = wheel.x;
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
    down = -down;
    right = -right;
  }
  down = -down;  // a notch away from the user scrolls up
  if ((SDL_GetModState() & KMOD_SHIFT) != 0) {
    right = right != 0 ? right : down;
    down = 0;
  }
  for (int i = 0; i < std::abs(down); ++i) TypeExtendedKey(down > 0 ? ScanDown : ScanUp);
  for (int i = 0; i < std::abs(right); ++i) TypeExtendedKey(right > 0 ? ScanRight : ScanLeft);
}

// A file dropped on the picker is opened as if chosen there; anything else
// dropped (a folder, or while a picture is shown) is ignored.
void HandleDrop(const char* hostPath) {
  if (hostPath != nullptr) RequestOpenHostFile(hostPath);
}

// One host event. Closing the window ends the program at once, as switching
// the machine off did.
void HandleEvent(const SDL_Event& event) {
  if (WindowLostIn(event)) StopProgram(ExitGoodbye);
  switch (event.type) {
    case SDL_QUIT:
      StopProgram(ExitGoodbye);
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      HandleTextInput(event.text);
      break;
    case SDL_MOUSEWHEEL:
      HandleWheel(event.wheel);
      break;
    case SDL_DROPFILE:
      HandleDrop(event.drop.file);
      SDL_free(event.drop.file);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          StopProgram(ExitGoodbye);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          Present(true);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void PumpEvents() {
  Window.lastPumpMs = SDL_GetTicks();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

// Blocks for the next host event; while a notice stands in the title it
// wakes up when the notice is due to go.
bool WaitForEvent(SDL_Event& event) {
  const int left = Window.presented.NoticeLeftMs(SDL_GetTicks64());
  if (left < 0) return SDL_WaitEvent(&event) != 0;
  if (SDL_WaitEventTimeout(&event, left > 0 ? left : 1) != 0) return true;
  UpdateTitle(LatchedScreen());
  event.type = SDL_FIRSTEVENT;  // nothing happened
  return true;
}

// The bell's tone: a square wave like the PC speaker's, faded in and out
// over a few milliseconds so that it does not click.
void MakeBeep(std::vector<int16_t>& samples) {
  samples.resize(BeepSamples);
  constexpr int fade = BeepRate / 200;
  for (int i = 0; i < BeepSamples; ++i) {
    const bool high = (i * 2 * BeepHz / BeepRate) % 2 == 0;
    int amplitude = 6000;
    if (i < fade) amplitude = amplitude * i / fade;
    if (BeepSamples - i < fade) amplitude = amplitude * (BeepSamples - i) / fade;
    samples[i] = static_cast<int16_t>(high ? amplitude : -amplitude);
  }
}

void OpenAudio() {
  Window.audioTried = true;
  // Note: where no sound device answers, the sound libraries SDL tries
  // (ALSA above all) print their complaints; the bell is then silent and
  // the terminal stays clean.
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = BeepRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = nullptr;  // fed with SDL_QueueAudio
  SDL_AudioSpec have{};
  Window.audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (Window.audio == 0) return;
  MakeBeep(Window.beepSamples);
  SDL_PauseAudioDevice(Window.audio, 0);
}

// A display to open a window on is named in the environment.
bool DisplayIsSet() {
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

// " on display :0", naming the display the window was to open on: X's
// where it is set, as SDL tries X first, unless Wayland is asked for.
std::string DisplayNamed() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool wayland = asked != nullptr && std::string(asked) == "wayland";
  if (x != nullptr && *x != '\0' && !wayland) return std::string(" on display ") + x;
  if (w != nullptr && *w != '\0') return std::string(" on Wayland display ") + w;
  return "";
}

void CloseWindow() {
  if (Window.audio != 0) SDL_CloseAudioDevice(Window.audio);
  if (Window.texture != nullptr) SDL_DestroyTexture(Window.texture);
  if (Window.renderer != nullptr) SDL_DestroyRenderer(Window.renderer);
  if (Window.window != nullptr) SDL_DestroyWindow(Window.window);
  Window = WindowState{};
  SDL_Quit();
}

// On a scaled output, a window that had to be made smaller than its
// natural size is made the largest whole multiple of the shown frame, in
// the output's pixels, that fits: the exact look from the start instead of
// the sharp one. Nothing changes where no multiple fits.
void FitFirstSizeToPixels(const SDL_Rect& usable) {
  int points = 0, pointsDown = 0, pixels = 0, pixelsDown = 0;
  SDL_GetWindowSize(Window.window, &points, &pointsDown);
  SDL_GetWindowSizeInPixels(Window.window, &pixels, &pixelsDown);
  if (points <= 0 || pixels <= points) return;
  const double scale = pixels / static_cast<double>(points);
  const int k = static_cast<int>(std::min((usable.w - RoomAcross) * scale / FrameShownWidth,
                                          (usable.h - RoomDown) * scale / FrameShownHeight));
  if (k < 1) return;
  SDL_SetWindowSize(Window.window, static_cast<int>(std::ceil(FrameShownWidth * k / scale)),
                    static_cast<int>(std::ceil(FrameShownHeight * k / scale)));
}

bool OpenWindow(std::string& reason) {
  // Note: the viewer spends most of its life waiting for a key, so the
  // desktop's screen saver stays allowed.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Note: SDL joins the session's D-Bus as it starts, for the screen
  // saver's inhibition and input methods, neither of which the viewer
  // uses; with no bus named, libdbus even forks dbus-launch to start one.
  // An address of no transport leaves D-Bus out of this process at once.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // Note: a window surface that SDL makes through one of its renderers
  // loads the whole OpenGL stack (a software one under a virtual display,
  // near 100 MB); the desktop's own framebuffer does without it, and the
  // scaling is done by the viewer anyway.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Without a desktop to show a window on, say so before SDL probes its
  // drivers and prints their complaints of its own.
  if (!DisplayIsSet() && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  // Note: an X display that does not answer is found out here, before SDL
  // tries its other drivers (Wayland, offscreen) and says so on stderr.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr && !XDisplayAnswers(reason)) return false;
  InstallX11Guard();
  {
    QuietStderr quiet;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      reason = SDL_GetError();
      return false;
    }
  }
  // Note: without a display SDL may fall back to a driver that shows nothing
  // (offscreen, dummy) or takes over the console (kmsdrm); none of them is a
  // window the user can see, so they count as no display.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver == nullptr ? "" : driver;
  if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev" || name == "KMSDRM" ||
      name == "kmsdrm") {
    reason = "no display (video driver " + (name.empty() ? std::string("none") : name) + ")";
    SDL_Quit();
    return false;
  }
  const FrameFit natural = FitFrame(FrameWidth * 2, FrameHeight * 3);
  int width = natural.width;
  int height = natural.height;
  SDL_Rect usable{0, 0, 0, 0};
  bool shrunk = false;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Room for the window's frame and title bar.
    const double room = std::min((usable.w - RoomAcross) / static_cast<double>(width),
                                 (usable.h - RoomDown) / static_cast<double>(height));
    if (room < 1.0 && room > 0.0) {
      width = static_cast<int>(width * room);
      height = static_cast<int>(height * room);
      shrunk = true;
    }
  }
  // Note: the window's own surface is the X server's shared image; SDL's
  // Wayland driver has no framebuffer of its own and draws every window
  // through EGL, so there the viewer paints a texture of the window's
  // pixels through SDL's OpenGL ES renderer instead.
  const bool ownSurface = name == "x11";
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (!ownSurface) {
    // Asked for before the window is made, the renderer takes the window
    // as it is instead of making it again: OpenGL ES 2, 8 bits a colour,
    // opaque, no depth or stencil buffer. The high-DPI window has the
    // output's own pixels on a scaled output, so the page is drawn at them
    // and never enlarged by the compositor. Hidden until its first size is
    // fitted to those pixels.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    flags |= SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  }
  {
    // Mesa's loader and libdecor say on stderr what they could not load.
    QuietStderr quiet;
    Window.window =
        SDL_CreateWindow("Duoscope", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
  }
  if (Window.window == nullptr) {
    reason = SDL_GetError();
    if (!ownSurface) reason = "a " + name + " window is drawn through EGL (libEGL and Mesa's drivers): " + reason;
    SDL_Quit();
    return false;
  }
  if (ownSurface) {
    if (SDL_GetWindowSurface(Window.window) == nullptr) {
      reason = std::string("no surface to paint the window in: ") + SDL_GetError();
      CloseWindow();
      return false;
    }
  } else {
    if (shrunk && usable.w > 0) FitFirstSizeToPixels(usable);
    {
      QuietStderr quiet;
      Window.renderer = SDL_CreateRenderer(Window.window, -1, SDL_RENDERER_ACCELERATED);
      if (Window.renderer == nullptr || !FitTexture(reason)) {
        reason = "a " + name + " window is drawn through OpenGL ES (libGLESv2 and Mesa's drivers): " +
                 (Window.renderer == nullptr ? std::string(SDL_GetError()) : reason);
      }
    }
    if (Window.texture == nullptr) {
      CloseWindow();
      return false;
    }
    SDL_ShowWindow(Window.window);
  }
  SDL_SetWindowMinimumSize(Window.window, FrameWidth / 2, FrameHeight * 3 / 4);
  // Note: the window's pixels are painted by the viewer into a surface of
  // their own size; a window made larger than any screen (16000 x 16000
  // under a virtual display) would take a gigabyte for it. The window stays
  // within WindowPixelsMax pixels either way, at the output's scale.
  SDL_SetWindowMaximumSize(Window.window, WindowPixelsMax / PixelsPerUnit(), WindowPixelsMax / PixelsPerUnit());
  WatchWindow(Window.window);
  Window.frame = std::make_unique<ScreenFrame>();
  SDL_StartTextInput();
  return true;
}

// After a fatal stop: the text screen with the banner and the message stays
// shown until a key is pressed or the window is closed.
void LingerUntilKey() {
  if (Window.window == nullptr) return;
  // The fatal stop has happened: however the window goes now (a key, the
  // window closed or destroyed, the display lost), the status stays 1.
  SetLostDisplayStatus(ExitFatal);
  Present(true);
  SDL_Event event;
  while (WaitForEvent(event)) {
    if (event.type == SDL_KEYDOWN && !HandleWindowKey(event.key.keysym, event.key.repeat != 0)) return;
    if (event.type == SDL_QUIT || WindowLostIn(event)) return;
    if (event.type == SDL_WINDOWEVENT) {
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        Present(true);
    }
    Present(false);
  }
}

void WaitForKey() {
  Present(false);
  // A file dropped on the picker answers its wait as a key does.
  while (!KeysQueued() && !OpenRequestPending()) {
    SDL_Event event;
    if (!WaitForEvent(event)) {
      // Note: the host's event queue failed; waiting on without it would
      // spin, and no key can come any more, so the machine is switched off.
      StopProgram(ExitGoodbye);
    }
    if (event.type != SDL_FIRSTEVENT) HandleEvent(event);
    PumpEvents();
    Present(false);
  }
}

void Polled() {
  const uint32_t now = SDL_GetTicks();
  if (now - Window.lastPumpMs >= PumpIntervalMs) PumpEvents();
  if (now - Window.lastPresentMs >= PresentIntervalMs) Present(false);
}

void Bell() {
  if (!Window.audioTried) OpenAudio();
  if (Window.audio == 0) return;
  // A bell still sounding is not queued again: refusals in a row ring as
  // one long tone instead of piling up behind each other.
  const auto bytes = static_cast<uint32_t>(Window.beepSamples.size() * sizeof(int16_t));
  if (SDL_GetQueuedAudioSize(Window.audio) > bytes / 2) return;
  SDL_QueueAudio(Window.audio, Window.beepSamples.data(), bytes);
}


bool Suits() { return DisplayIsSet(); }

bool Open(std::string& reason) {
  std::string why;
  if (OpenWindow(why)) return true;
  reason = "cannot open a window" + DisplayNamed() + ": " + why;
  return false;
}

void TextDrawn(int, int, std::string_view) {}

// The message goes to stderr at once, a line a message line, and the
// window stays on it.
void ReportFatalStop(const std::string& message) {
  WriteMessageLines("duoscope", message);
  LingerUntilKey();
}

// --window: always the window; there is nothing more to take.
constexpr ScreenOption WindowOptions[] = {
    {"window", ScreenOption::Value::None, "--window", "always use a window", true},
};
constexpr int WindowOptionCount = static_cast<int>(std::size(WindowOptions));
bool TakeWindowOption(std::string_view, std::string_view, bool, std::string&) { return true; }

std::string LibraryVersion() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  return "SDL " + std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." +
         std::to_string(linked.patch);
}

}  // namespace

const Screen WindowScreen = {"window",      Suits,           Open,        WaitForKey,     Polled,
                             Bell,          TextDrawn,       ReportFatalStop, CloseWindow, LibraryVersion,
                             WindowOptions, WindowOptionCount, TakeWindowOption};
