// Nearest colours by a perceptual distance: each colour in Oklab (lightness
// and two colour axes, in which equal distances look about equally
// different), compared by lightness, chroma and hue, with chroma and hue
// weighted above lightness. A phosphor's shade then goes to the entry of
// its own hue (amber to the oranges, green to the greens, white to the
// grays) even where one of another hue is a little nearer in lightness.
#include "screens/terminal/terminal_colours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

struct Lab {
  double l = 0, a = 0, b = 0;
};

double Linear(uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// sRGB to Oklab, by its published matrices.
Lab OklabOf(Rgb c) {
  const double r = Linear(c.r), g = Linear(c.g), b = Linear(c.b);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Note: chroma differences count four times and hue differences six times
// as much as lightness differences (squared). With plain distances, text in
// amber went to olive and dark goldenrod, the bright amber of 16 colours to
// light gray, and white's half shade to cyan.
constexpr double ChromaWeight = 4, HueWeight = 6;

double Distance(const Lab& x, const Lab& y) {
  const double cx = std::hypot(x.a, x.b), cy = std::hypot(y.a, y.b);
  const double dl = x.l - y.l, dc = cx - cy, da = x.a - y.a, db = x.b - y.b;
  const double dh2 = std::max(0.0, da * da + db * db - dc * dc);
  return dl * dl + ChromaWeight * dc * dc + HueWeight * dh2;
}

template <size_t N>
int NearestOf(const std::array<Lab, N>& entries, int first, Rgb colour) {
  const Lab lab = OklabOf(colour);
  size_t best = 0;
  for (size_t i = 1; i < N; ++i)
    if (Distance(lab, entries[i]) < Distance(lab, entries[best])) best = i;
  return first + static_cast<int>(best);
}

// The xterm palette from 16: a 6 x 6 x 6 cube on the levels below, then 24
// grays from 8 to 238 in steps of 10.
std::array<Lab, 240> Xterm240() {
  static constexpr uint8_t Levels[6] = {0, 95, 135, 175, 215, 255};
  std::array<Lab, 240> entries;
  for (int i = 0; i < 216; ++i) entries[i] = OklabOf({Levels[i / 36], Levels[i / 6 % 6], Levels[i % 6]});
  for (int i = 0; i < 24; ++i) {
    const auto v = static_cast<uint8_t>(8 + 10 * i);
    entries[216 + i] = OklabOf({v, v, v});
  }
  return entries;
}

// The PC's 16 colours, which the Linux console keeps (brown, not dark
// yellow, for 3).
std::array<Lab, 16> Pc16() {
  static constexpr Rgb Colours[16] = {{0, 0, 0},       {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
                                      {0, 0, 170},     {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
                                      {85, 85, 85},    {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
                                      {85, 85, 255},   {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
  std::array<Lab, 16> entries;
  for (size_t i = 0; i < 16; ++i) entries[i] = OklabOf(Colours[i]);
  return entries;
}

}  // namespace

int Nearest256(Rgb colour) {
  static const std::array<Lab, 240> Entries = Xterm240();
  return NearestOf(Entries, 16, colour);
}

int Nearest16(Rgb colour, Phosphor phosphor, bool background, int avoid) {
  static const std::array<Lab, 16> Entries = Pc16();
  // Note: by the plain distance, amber's dark levels went to dark gray and
  // its normal text to brown, so the picker's dark-on-light cells showed
  // gray on olive; within the phosphor's own hue they keep its colour.
  static constexpr int Amber[] = {0, 3, 11}, Green[] = {0, 2, 10}, White[] = {0, 8, 7, 15};
  const std::span<const int> hue = phosphor == Phosphor::Amber   ? std::span<const int>(Amber)
                                   : phosphor == Phosphor::Green ? std::span<const int>(Green)
                                                                 : std::span<const int>(White);
  const double lightness = OklabOf(colour).l;
  int best = -1;
  for (const int entry : hue) {
    if ((background && entry >= 8) || entry == avoid) continue;
    if (best < 0 || std::abs(Entries[entry].l - lightness) < std::abs(Entries[best].l - lightness)) best = entry;
  }
  return best < 0 ? 0 : best;
}
