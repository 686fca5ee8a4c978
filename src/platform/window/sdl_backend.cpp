// The window backend: the PC's screen in an SDL window and the host keyboard
// as the PC's. Keys go into the keyboard queue; the text screen or the shown
// graphics page is painted into a texture and presented, letterboxed with the
// original monitor's tall pixels, whenever the viewer waits for a key.
#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics_surface.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/text_console.h"
#include "host/cell_glyphs.h"
#include "platform/window/key_map.h"
#include "platform/window/window_backend.h"

namespace {

// The frame holds the 720 x 350 text screen; a graphics page (348 rows)
// stands in it with one black row above and below.
// Note: both screens share one frame and one scale, so the pixels keep their
// size when the viewer moves between the picker and a picture.
constexpr int FrameWidth = TextColumns * CellWidthPx;   // 720
constexpr int FrameHeight = TextRows * CellHeightPx;    // 350
constexpr int PageTop = (FrameHeight - ScreenHeight) / 2;
// The original pixels are half again as tall as wide on the 4:3 monitor.
constexpr int ScaleAcross = 2;
constexpr int ScaleDown = 3;

constexpr uint32_t PresentIntervalMs = 16;  // about 60 frames a second
constexpr uint32_t PumpIntervalMs = 2;      // host events looked at while polling
// Note: a PC's type-ahead buffer held 15 keys; keys beyond that (a held key
// repeating while a picture draws) are dropped so the viewer never lags far
// behind the keyboard.
constexpr size_t QueueLimitBytes = 32;

constexpr int BeepRate = 22050;
constexpr int BeepHz = 800;
constexpr int BeepSamples = BeepRate / 4;  // a quarter of a second

struct WindowState {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* frame = nullptr;     // FrameWidth x FrameHeight, ARGB8888
  uint32_t lastPresentMs = 0;
  uint32_t lastPumpMs = 0;
  // Set by a key press this backend has answered itself, so that the text
  // input the host sends after it does not deliver the character again.
  bool dropText = false;
  bool audioTried = false;          // the bell's device is opened on first use
  SDL_AudioDeviceID audio = 0;      // 0: no sound
  std::vector<int16_t> beepSamples;
};

WindowState Window;

// The phosphor: amber, at a level 0..255.
uint32_t Phosphor(uint8_t level) {
  const uint32_t r = 255u * level / 255u;
  const uint32_t g = 176u * level / 255u;
  const uint32_t b = 40u * level / 255u;
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// Note: the PC's blinking hardware cursor is not shown; the viewer marks its
// choices with attributes, and a cursor left wherever the last text ended
// would only be noise.
void PaintText(uint32_t* pixels, int pitch) {
  for (int row = 0; row < TextRows; ++row) {
    for (int col = 0; col < TextColumns; ++col) {
      const uint8_t attr = Console.attrs[row][col];
      const uint32_t fg = Phosphor(TextColourLevel(attr & 15));
      const uint32_t bg = Phosphor(TextColourLevel((attr >> 4) & 7));
      const CellGlyph& glyph = GlyphForByte(Console.chars[row][col]);
      for (int y = 0; y < CellHeightPx; ++y) {
        uint32_t* out = pixels + (row * CellHeightPx + y) * pitch + col * CellWidthPx;
        const uint16_t mask = glyph.rows[y];
        for (int x = 0; x < CellWidthPx; ++x) {
          out[x] = (mask >> (CellWidthPx - 1 - x)) & 1 ? fg : bg;
        }
      }
    }
  }
}

void PaintPage(uint32_t* pixels, int pitch) {
  const uint32_t lit = Phosphor(255);
  const uint32_t dark = Phosphor(0);
  for (int y = 0; y < FrameHeight; ++y) {
    uint32_t* out = pixels + y * pitch;
    const int pageRow = y - PageTop;
    if (pageRow < 0 || pageRow >= ScreenHeight) {
      for (int x = 0; x < FrameWidth; ++x) out[x] = dark;
      continue;
    }
    const uint8_t* bits = Surface.pages[Surface.visualPage & 1][pageRow];
    for (int x = 0; x < FrameWidth; ++x) {
      out[x] = (bits[x >> 3] >> (7 - (x & 7))) & 1 ? lit : dark;
    }
  }
}

// Where the frame goes in a window of the given size: as large as fits with
// the tall pixels kept, centred, the rest black.
SDL_Rect FitFrame(int outWidth, int outHeight) {
  const double wantW = FrameWidth * ScaleAcross;
  const double wantH = FrameHeight * ScaleDown;
  const double scale = std::fmin(outWidth / wantW, outHeight / wantH);
  SDL_Rect dst;
  dst.w = static_cast<int>(std::lround(wantW * scale));
  dst.h = static_cast<int>(std::lround(wantH * scale));
  dst.x = (outWidth - dst.w) / 2;
  dst.y = (outHeight - dst.h) / 2;
  return dst;
}

void Present() {
  Window.lastPresentMs = SDL_GetTicks();
  if (Window.frame == nullptr) return;
  void* raw = nullptr;
  int pitchBytes = 0;
  if (SDL_LockTexture(Window.frame, nullptr, &raw, &pitchBytes) == 0) {
    auto* pixels = static_cast<uint32_t*>(raw);
    const int pitch = pitchBytes / 4;
    if (Surface.graphicsMode) PaintPage(pixels, pitch); else PaintText(pixels, pitch);
    SDL_UnlockTexture(Window.frame);
  }
  int outW = 0, outH = 0;
  if (SDL_GetRendererOutputSize(Window.renderer, &outW, &outH) != 0) return;
  const SDL_Rect dst = FitFrame(outW, outH);
  // Nearest pixels keep the dots crisp when enlarged; a window smaller than
  // the frame blends them instead, so that no row or column vanishes.
  const bool shrinking = dst.w < FrameWidth || dst.h < FrameHeight;
  SDL_SetTextureScaleMode(Window.frame, shrinking ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_SetRenderDrawColor(Window.renderer, 0, 0, 0, 255);
  SDL_RenderClear(Window.renderer);
  SDL_RenderCopy(Window.renderer, Window.frame, nullptr, &dst);
  SDL_RenderPresent(Window.renderer);
}

void QueueCharacter(uint8_t code) {
  if (Keyboard.queue.size() + 1 > QueueLimitBytes) return;
  PushKey(code);
}

void QueueExtended(uint8_t scan) {
  if (Keyboard.queue.size() + 2 > QueueLimitBytes) return;
  PushExtendedKey(scan);
}

void ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(Window.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(Window.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void HandleKeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keysym& sym = key.keysym;
  const bool enter = sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && (sym.mod & KMOD_ALT) != 0) {
    Window.dropText = true;
    if (!key.repeat) ToggleFullScreen();
    return;
  }
  const PcKey pc = MapKeyDown(sym.scancode, sym.sym, sym.mod);
  Window.dropText = pc.kind != PcKeyKind::FromText;
  if (pc.kind == PcKeyKind::Character) QueueCharacter(pc.code);
  if (pc.kind == PcKeyKind::Extended) QueueExtended(pc.code);
}

void HandleTextInput(const SDL_TextInputEvent& input) {
  if (Window.dropText) return;
  // Only printable ASCII: the PC's other characters have no key of their own.
  for (const char* p = input.text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 32 && c <= 126) QueueCharacter(c);
  }
}

// One host event. Closing the window ends the program at once, as switching
// the machine off did.
void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      StopProgram(ExitGoodbye);
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      HandleTextInput(event.text);
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          StopProgram(ExitGoodbye);
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
          Present();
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

}  // namespace

bool OpenWindow(std::string& reason) {
  // Note: the viewer spends most of its life waiting for a key, so the
  // desktop's screen saver stays allowed.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Without a desktop to show a window on, say so before SDL probes its
  // drivers and prints their complaints of its own.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
      std::getenv("SDL_VIDEODRIVER") == nullptr) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason = SDL_GetError();
    return false;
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
  int width = FrameWidth * ScaleAcross;
  int height = FrameHeight * ScaleDown;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Room for the window's frame and title bar.
    const double room = std::fmin((usable.w - 16) / static_cast<double>(width),
                                  (usable.h - 48) / static_cast<double>(height));
    if (room < 1.0 && room > 0.0) {
      width = static_cast<int>(width * room);
      height = static_cast<int>(height * room);
    }
  }
  Window.window = SDL_CreateWindow("Duoscope", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (Window.window == nullptr) {
    reason = SDL_GetError();
    SDL_Quit();
    return false;
  }
  SDL_SetWindowMinimumSize(Window.window, FrameWidth / 2, FrameHeight * ScaleDown / ScaleAcross / 2);
  Window.renderer = SDL_CreateRenderer(Window.window, -1, SDL_RENDERER_ACCELERATED);
  if (Window.renderer == nullptr) Window.renderer = SDL_CreateRenderer(Window.window, -1, 0);
  if (Window.renderer == nullptr) {
    reason = SDL_GetError();
    CloseWindow();
    return false;
  }
  Window.frame = SDL_CreateTexture(Window.renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, FrameWidth, FrameHeight);
  if (Window.frame == nullptr) {
    reason = SDL_GetError();
    CloseWindow();
    return false;
  }
  SDL_StartTextInput();
  return true;
}

void CloseWindow() {
  if (Window.audio != 0) SDL_CloseAudioDevice(Window.audio);
  if (Window.frame != nullptr) SDL_DestroyTexture(Window.frame);
  if (Window.renderer != nullptr) SDL_DestroyRenderer(Window.renderer);
  if (Window.window != nullptr) SDL_DestroyWindow(Window.window);
  Window = WindowState{};
  SDL_Quit();
}

void BackendWaitForKey() {
  Present();
  while (Keyboard.queue.empty()) {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
      // Note: the host's event queue failed; waiting on without it would
      // spin, and no key can come any more, so the machine is switched off.
      StopProgram(ExitGoodbye);
    }
    HandleEvent(event);
    PumpEvents();
  }
}

void BackendPolled() {
  const uint32_t now = SDL_GetTicks();
  if (now - Window.lastPumpMs >= PumpIntervalMs) PumpEvents();
  if (now - Window.lastPresentMs >= PresentIntervalMs) Present();
}

void BackendBeep() {
  if (!Window.audioTried) OpenAudio();
  if (Window.audio == 0) return;
  // A bell still sounding is not queued again: refusals in a row ring as
  // one long tone instead of piling up behind each other.
  const auto bytes = static_cast<uint32_t>(Window.beepSamples.size() * sizeof(int16_t));
  if (SDL_GetQueuedAudioSize(Window.audio) > bytes / 2) return;
  SDL_QueueAudio(Window.audio, Window.beepSamples.data(), bytes);
}

void BackendTextDrawn(int, int, std::string_view) {}
