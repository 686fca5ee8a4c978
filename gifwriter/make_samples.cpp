// make-samples: computes the project's sample pictures and writes them as
// GIF87a files into the folder given as argument (default samples/). Every
// picture is made here from fixed numbers and fixed seeds, so each run gives
// the same bytes: a line drawing, a 16-colour landscape, a ray-traced scene,
// an interlaced relief map and a Mandelbrot picture larger than the store.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gif87a_writer.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// splitmix64: small, fast and the same everywhere.
struct Rng {
  // Advances by a fixed amount on each draw, so every value depends on how many draws came before
  // it. Adding, removing or reordering calls changes everything drawn later from the same
  // generator.
  uint64_t state;
  explicit Rng(uint64_t seed) : state(seed) {}
  // Steps the counter, then scrambles a copy of it with shifts and multiplications. The added
  // constant is odd, so the counter passes through all 2^64 states before it repeats; unsigned
  // overflow simply wraps.
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The result
  // is at least 0 and always below 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Channels are nominally 0..1, but the operators don't clamp: light sums may pass 1, and the
// dithering code uses the same type for values in 0..255 units. Clamping is left to ToByte.
struct Colour {
  double r = 0, g = 0, b = 0;
};
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator-(Colour a, Colour b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Colour operator*(Colour a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Colour operator*(Colour a, Colour b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
// Linear blend: t = 0 gives a, t = 1 gives b. A t outside 0..1 extrapolates, so callers clamp
// where that could happen.
Colour Mix(Colour a, Colour b, double t) { return a * (1 - t) + b * t; }
Colour Rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
// Maps 0..1 onto 0..1 with zero slope at both ends, so gradients and noise cells join without a
// visible crease.
double Smooth(double t) { return t * t * (3 - 2 * t); }
uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0)); }
GifRgb ToRgb(Colour c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b)}; }

struct RgbImage {
  int width = 0, height = 0;
  std::vector<Colour> pixels;
  RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
  // Row-major and without a bounds check. It hands out a mutable reference and is not const, which
  // is why the dithering functions take the image by non-const reference although they only read
  // it.
  Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The 8 x 8 Bayer matrix as thresholds in (0, 1).
double Bayer(int x, int y) {
  static constexpr uint8_t m[8][8] = {
      {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
      {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
      {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
      {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};
  // Adding 0.5 centres the thresholds: they run from 1/128 to 127/128 and average exactly 0.5, so
  // dithering adds no overall brightness shift. The masks repeat the matrix every 8 pixels.
  return (m[y & 7][x & 7] + 0.5) / 64.0;
}

// Full scan with components in 0..255 units, which may lie outside that range after an offset or a
// diffused error. On equal distance the lower index wins; an empty palette gives 0, which is then
// no valid index.
int Nearest(const std::vector<GifRgb>& palette, double r, double g, double b) {
  int best = 0;
  double bestDistance = 1e30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const double dr = r - palette[i].r, dg = g - palette[i].g, db = b - palette[i].b;
    // Weighted towards green, as the eye is.
    const double distance = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<int>(i);
    }
  }
  return best;
}

// Ordered dithering to a hand-made palette: the Bayer threshold moves each
// pixel by up to +-spread/2 (in 0..255 units) before the nearest colour.
std::vector<uint8_t> DitherOrdered(RgbImage& image, const std::vector<GifRgb>& palette, double spread) {
  std::vector<uint8_t> indices(image.pixels.size());
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const Colour c = image.At(x, y) * 255.0;
      // With spread 34 the offset runs from about -16.7 to +16.7. All three channels get the same
      // offset, so the pixel is made lighter or darker rather than tinted.
      const double offset = (Bayer(x, y) - 0.5) * spread;
      indices[static_cast<size_t>(y) * image.width + x] =
          static_cast<uint8_t>(Nearest(palette, c.r + offset, c.g + offset, c.b + offset));
    }
  return indices;
}

// Median cut: the box with the widest channel is split at its median until
// there are as many boxes as colours; each colour is its box's mean.
std::vector<GifRgb> MedianCut(RgbImage& image, int colours) {
  // Pixels lose their positions here: the samples are reordered in place while boxes are split,
  // and only their colours matter for the palette.
  std::vector<std::array<uint8_t, 3>> samples;
  samples.reserve(image.pixels.size());
  for (const Colour& c : image.pixels) samples.push_back({ToByte(c.r), ToByte(c.g), ToByte(c.b)});
  // A half-open range of samples. Together the boxes cover all samples without overlap, and each
  // split keeps that true.
  struct Box {
    size_t begin, end;
  };
  // Returns the largest value range of the three channels and stores that channel's number in
  // channel. A box of one single colour returns 0.
  auto widest = [&](const Box& box, int& channel) {
    int best = 0;
    channel = 0;
    for (int ch = 0; ch < 3; ++ch) {
      int lo = 255, hi = 0;
      for (size_t i = box.begin; i < box.end; ++i) {
        lo = std::min<int>(lo, samples[i][ch]);
        hi = std::max<int>(hi, samples[i][ch]);
      }
      if (hi - lo > best) {
        best = hi - lo;
        channel = ch;
      }
    }
    return best;
  };
  std::vector<Box> boxes{{0, samples.size()}};
  while (static_cast<int>(boxes.size()) < colours) {
    // Split where the spread, weighted by the number of pixels, is largest.
    int pick = -1, pickChannel = 0;
    double pickScore = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      if (boxes[b].end - boxes[b].begin < 2) continue;
      int channel = 0;
      const int spread = widest(boxes[b], channel);
      // The square root lets large areas count without drowning small ones: a spread of 10 over
      // 10000 pixels scores 1000 and beats a spread of 100 over 25 pixels, which scores 500.
      const double score = spread * std::sqrt(static_cast<double>(boxes[b].end - boxes[b].begin));
      // A box without spread holds one colour, so splitting it would only produce the same palette
      // entry twice.
      if (spread > 0 && score > pickScore) {
        pickScore = score;
        pick = static_cast<int>(b);
        pickChannel = channel;
      }
    }
    // No box can be split any more, as happens when the image has fewer distinct colours than
    // asked for. The palette then comes out shorter than colours.
    if (pick < 0) break;
    Box& box = boxes[static_cast<size_t>(pick)];
    // The chosen box has at least two samples, so both halves are non-empty and the mean taken
    // later never divides by zero because of a split.
    const size_t middle = box.begin + (box.end - box.begin) / 2;
    // Only the halves matter, not the order inside them, so a partial sort is enough: nothing
    // before middle exceeds the sample there in the chosen channel, and nothing after it is
    // smaller.
    std::nth_element(samples.begin() + static_cast<std::ptrdiff_t>(box.begin),
                     samples.begin() + static_cast<std::ptrdiff_t>(middle),
                     samples.begin() + static_cast<std::ptrdiff_t>(box.end),
                     [&](const auto& a, const auto& b) { return a[pickChannel] < b[pickChannel]; });
    // The upper half is copied and box.end changed before push_back, because growing the vector
    // may move its elements and leave the reference box dangling.
    const Box upper{middle, box.end};
    box.end = middle;
    boxes.push_back(upper);
  }
  std::vector<GifRgb> palette;
  for (const Box& box : boxes) {
    double sum[3] = {0, 0, 0};
    for (size_t i = box.begin; i < box.end; ++i)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += samples[i][ch];
    const double n = static_cast<double>(box.end - box.begin);
    palette.push_back({static_cast<uint8_t>(std::lround(sum[0] / n)), static_cast<uint8_t>(std::lround(sum[1] / n)),
                       static_cast<uint8_t>(std::lround(sum[2] / n))});
  }
  // Darkest first, so the table reads like a gray ramp.
  std::sort(palette.begin(), palette.end(),
            [](const GifRgb& a, const GifRgb& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
  return palette;
}

// Floyd-Steinberg error diffusion, serpentine, the error damped a little so
// that flat areas stay calm and compress well.
std::vector<uint8_t> DitherDiffused(RgbImage& image, const std::vector<GifRgb>& palette, double damping) {
  const int w = image.width;
  std::vector<uint8_t> indices(image.pixels.size());
  // Two rows of pending error, each with one spare cell at both ends. Pixels at the left and right
  // edges can then push error to x - 1 or x + 1 without a test; what lands in the spare cells is
  // lost.
  std::vector<Colour> error(static_cast<size_t>(w + 2) * 2);
  // Points at column 0 of a row, past its spare cell, so indices -1 to w are all valid.
  auto row = [&](int parity) { return &error[static_cast<size_t>(parity) * (w + 2) + 1]; };
  for (int y = 0; y < image.height; ++y) {
    // The two rows swap roles by parity: what the previous line collected as below is now here.
    // For the first line it is still all zero.
    Colour* here = row(y & 1);
    Colour* below = row((y + 1) & 1);
    // This row still holds the errors of the line before, already used up. It must be cleared,
    // spare cells included, before the current line adds to it.
    std::fill(below - 1, below + w + 1, Colour{});
    // Even rows run left to right and odd rows right to left, so the error doesn't drift to one
    // side and form slanted streaks. The weights below are mirrored through ahead.
    const bool leftToRight = (y & 1) == 0;
    for (int i = 0; i < w; ++i) {
      const int x = leftToRight ? i : w - 1 - i;
      const int ahead = leftToRight ? 1 : -1;
      // Damping is applied when the error is received, not when it is handed out. At 0.8 a fifth
      // of the incoming error is dropped at each pixel.
      const Colour want = image.At(x, y) * 255.0 + here[x] * damping;
      const int index = Nearest(palette, want.r, want.g, want.b);
      indices[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(index);
      const GifRgb& got = palette[static_cast<size_t>(index)];
      // Measured against want, which already includes the received error, so an error that could
      // not be corrected here travels on to the neighbours.
      const Colour e = want - Colour{static_cast<double>(got.r), static_cast<double>(got.g), static_cast<double>(got.b)};
      // The four shares 7, 3, 5 and 1 add up to 16, so the whole error is handed out: an error of
      // 16 gives 7 to the next pixel and 3, 5 and 1 to the row below. These neighbours are still
      // unvisited.
      here[x + ahead] = here[x + ahead] + e * (7.0 / 16);
      below[x - ahead] = below[x - ahead] + e * (3.0 / 16);
      below[x] = below[x] + e * (5.0 / 16);
      below[x + ahead] = below[x + ahead] + e * (1.0 / 16);
    }
  }
  return indices;
}

// Writes one picture and prints a summary line. On failure it reports to stderr and returns false,
// so the caller can go on with the other pictures.
bool Save(const std::string& folder, const std::string& name, const GifPicture& picture) {
  const std::string path = folder + "/" + name;
  std::string error;
  if (!WriteGif87aFile(path, picture, &error)) {
    std::fprintf(stderr, "make-samples: %s: %s\n", name.c_str(), error.c_str());
    return false;
  }
  // The error_code overload doesn't throw; if the size cannot be read, the summary shows 0 bytes
  // and the picture still counts as written.
  std::error_code sizeError;
  const auto bytes = std::filesystem::file_size(path, sizeError);
  // Prints the padded table size, which is what the file holds, rather than the number of palette
  // entries supplied.
  std::printf("%-12s %4u x %-4u %3zu colours%s  %7llu bytes\n", name.c_str(), picture.width, picture.height,
              PadPalette(picture.palette).size(), picture.interlaced ? ", interlaced" : "",
              static_cast<unsigned long long>(sizeError ? 0 : bytes));
  return true;
}

// ---------------------------------------------------------------------------
// drawing.gif: a vaulted arcade in one-point perspective, drawn in ink lines.

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// One byte per pixel, 0 or 1, so the array can later serve directly as palette indices.
struct InkCanvas {
  int width, height;
  std::vector<uint8_t> ink;  // 1 = ink
  InkCanvas(int w, int h) : width(w), height(h), ink(static_cast<size_t>(w) * h, 0) {}
  // Points off the canvas are ignored, so all the drawing above this can run past the edges
  // freely.
  void Plot(int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) ink[static_cast<size_t>(y) * width + x] = 1;
  }
  // A pen x pen square that grows right and down from the given point. With pen 2 the line is
  // therefore not centred on its path.
  void Dot(int x, int y, int pen) {
    for (int dy = 0; dy < pen; ++dy)
      for (int dx = 0; dx < pen; ++dx) Plot(x + dx, y + dy);
  }
  void Line(double x0, double y0, double x1, double y1, int pen) {
    // Lines far off the canvas are dropped whole; the rest is clipped per dot.
    const double margin = 4000;
    // The limit bounds the dot loop below, since nearby points project to very large coordinates.
    // A line with even one end beyond it disappears, also when it would have crossed the canvas.
    if (std::fabs(x0) > margin || std::fabs(x1) > margin || std::fabs(y0) > margin || std::fabs(y1) > margin) return;
    int ax = static_cast<int>(std::lround(x0)), ay = static_cast<int>(std::lround(y0));
    const int bx = static_cast<int>(std::lround(x1)), by = static_cast<int>(std::lround(y1));
    // Integer line stepping with dy kept negative, so a single error term serves all slopes and
    // directions.
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    while (true) {
      // The dot comes before the end test, so both ends are drawn and a line of zero length still
      // gives one dot.
      Dot(ax, ay, pen);
      if (ax == bx && ay == by) break;
      // Both tests must use the same doubled error, so that one pass can step in x and y together.
      // From (0,0) to (3,1) the dots are (0,0), (1,0), (2,1) and (3,1).
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        ax += sx;
      }
      if (e2 <= dx) {
        err += dx;
        ay += sy;
      }
    }
  }
};

// A pinhole view along +z. A point lands at centreX + focal * x / z across and horizon - focal *
// (y - eyeY) / z down, so anything at eye height falls on the horizon row at every depth. nearZ
// must stay above 0, because z is a divisor.
struct Perspective {
  double centreX, horizon, focal, eyeY;
  double nearZ = 0.6;
};

// Clips a segment to the near plane, then projects its ends. The points are taken by value, so
// clipping never alters the caller's path.
void Segment3(InkCanvas& canvas, const Perspective& view, Vec3 a, Vec3 b, int pen) {
  if (a.z < view.nearZ && b.z < view.nearZ) return;
  // Moves the hidden end along the segment to exactly nearZ. The other end is at or beyond the
  // plane, so the divisor is positive.
  auto cut = [&](Vec3& behind, const Vec3& front) {
    const double t = (view.nearZ - behind.z) / (front.z - behind.z);
    behind = {behind.x + (front.x - behind.x) * t, behind.y + (front.y - behind.y) * t, view.nearZ};
  };
  // At most one of the two cuts runs, since segments wholly in front of the plane have already
  // returned.
  if (a.z < view.nearZ) cut(a, b);
  if (b.z < view.nearZ) cut(b, a);
  // In the drawing's view, the floor edge at x = 3, y = 0, z = 15 gives 320 + 300 * 3 / 15 = 380
  // across and 228 + 300 * 1.7 / 15 = 262 down.
  canvas.Line(view.centreX + view.focal * a.x / a.z, view.horizon - view.focal * (a.y - view.eyeY) / a.z,
              view.centreX + view.focal * b.x / b.z, view.horizon - view.focal * (b.y - view.eyeY) / b.z, pen);
}

// Joins consecutive points only. A closed shape has to repeat its first point at the end, and
// fewer than two points draw nothing.
void Path3(InkCanvas& canvas, const Perspective& view, const std::vector<Vec3>& points, int pen) {
  for (size_t i = 1; i < points.size(); ++i) Segment3(canvas, view, points[i - 1], points[i], pen);
}

// An arched opening in a wall: jambs up to springY, a half circle on top.
// place maps (across, up) in the wall's own plane to a point in space.
template <typename Place>
std::vector<Vec3> ArchOutline(double left, double right, double bottom, double springY, Place place) {
  std::vector<Vec3> points;
  // The radius follows from the opening's width, so the crown lies at springY + radius: an opening
  // from 0.55 to 2.45 with springY 2.4 peaks at 3.35.
  const double centre = (left + right) / 2, radius = (right - left) / 2;
  points.push_back(place(left, bottom));
  for (int i = 0; i <= 40; ++i) {
    // Runs from Pi down to 0, so the arc goes from left to right and its first point closes the
    // left jamb. The order has to match the two bottom points pushed before and after the loop.
    const double angle = Pi - Pi * i / 40;
    points.push_back(place(centre + radius * std::cos(angle), springY + radius * std::sin(angle)));
  }
  points.push_back(place(right, bottom));
  return points;
}

GifPicture MakeDrawing() {
  const int width = 640, height = 400;
  InkCanvas canvas(width, height);
  const Perspective view{320, 228, 300, 1.7};
  const double halfWidth = 3, wallTop = 4, endZ = 15, bayLength = 3;

  // Floor: joints running away from the eye and across it.
  for (int x = -3; x <= 3; ++x) Segment3(canvas, view, {double(x), 0, 0.6}, {double(x), 0, endZ}, 1);
  for (double z = 1; z <= endZ; z += 1) Segment3(canvas, view, {-halfWidth, 0, z}, {halfWidth, 0, z}, 1);

  // The two long walls: plinth and impost lines, and the springing of the vault.
  for (int side = -1; side <= 1; side += 2) {
    const double x = side * halfWidth;
    // The comparison with wallTop is exact because the list holds that very value; it picks the
    // heavier pen for the top line.
    for (double y : {0.3, 3.75, wallTop}) Segment3(canvas, view, {x, y, 0.6}, {x, y, endZ}, y == wallTop ? 2 : 1);
    // Five bays, starting at z = 0, 3, 6, 9 and 12. The small slack keeps rounding from adding a
    // sixth if bayLength is changed.
    for (double z0 = 0; z0 < endZ - 0.01; z0 += bayLength) {
      // Pilasters at the bay ends.
      for (double z : {z0 + 0.15, z0 + bayLength - 0.15})
        Segment3(canvas, view, {x, 0, z}, {x, wallTop, z}, 1);
      // An arched opening with its archivolt.
      auto onWall = [&](double across, double up) { return Vec3{x, up, z0 + across}; };
      Path3(canvas, view, ArchOutline(0.55, bayLength - 0.55, 0.0, 2.4, onWall), 2);
      // The outer moulding starts at 0.3, the height of the plinth line, while the opening itself
      // reaches the floor.
      Path3(canvas, view, ArchOutline(0.4, bayLength - 0.4, 0.3, 2.4, onWall), 1);
    }
  }

  // Barrel vault: transverse arches at every bay end, ribs along the length.
  const double vaultRadius = halfWidth;
  for (double z = bayLength; z <= endZ + 0.01; z += bayLength) {
    for (double radius : {vaultRadius, vaultRadius - 0.3}) {
      std::vector<Vec3> arch;
      for (int i = 0; i <= 64; ++i) {
        const double angle = Pi * i / 64;
        arch.push_back({radius * std::cos(angle), wallTop + radius * std::sin(angle), z});
      }
      Path3(canvas, view, arch, radius == vaultRadius ? 2 : 1);
    }
    // Short caps that join the feet of the outer and inner arch on both sides.
    Segment3(canvas, view, {-vaultRadius + 0.3, wallTop, z}, {-vaultRadius, wallTop, z}, 1);
    Segment3(canvas, view, {vaultRadius - 0.3, wallTop, z}, {vaultRadius, wallTop, z}, 1);
  }
  // Ribs 0 and 12 are left out: they would lie at x = +-3 on wallTop, where the walls' top lines
  // are already drawn.
  for (int i = 1; i < 12; ++i) {
    const double angle = Pi * i / 12;
    const Vec3 rib{vaultRadius * std::cos(angle), wallTop + vaultRadius * std::sin(angle), 0};
    Segment3(canvas, view, {rib.x, rib.y, 0.6}, {rib.x, rib.y, endZ}, 1);
  }

  // End wall: a door with a double archivolt, a rose window above it.
  auto onEnd = [&](double across, double up) { return Vec3{across, up, endZ}; };
  Path3(canvas, view, ArchOutline(-1.0, 1.0, 0.0, 2.0, onEnd), 2);
  Path3(canvas, view, ArchOutline(-1.25, 1.25, 0.0, 2.0, onEnd), 1);
  Path3(canvas, view, ArchOutline(-0.12, 0.12, 0.0, 2.2, onEnd), 1);
  // The window spans 3.7 to 6.3 in height. That keeps it above the door's outer moulding, which
  // peaks at 3.25, and below the vault's crown at 7; moving one of them needs a look at the
  // others.
  const double roseY = 5.0, roseR = 1.3;
  for (double radius : {roseR, roseR - 0.15, 0.35}) {
    std::vector<Vec3> ring;
    for (int i = 0; i <= 96; ++i)
      ring.push_back(onEnd(radius * std::cos(2 * Pi * i / 96), roseY + radius * std::sin(2 * Pi * i / 96)));
    Path3(canvas, view, ring, 1);
  }
  for (int spoke = 0; spoke < 12; ++spoke) {
    const double angle = 2 * Pi * spoke / 12;
    Segment3(canvas, view, onEnd(0.35 * std::cos(angle), roseY + 0.35 * std::sin(angle)),
             onEnd((roseR - 0.15) * std::cos(angle), roseY + (roseR - 0.15) * std::sin(angle)), 1);
    // A small trefoil arc between each pair of spokes.
    std::vector<Vec3> petal;
    // Spokes are 30 degrees apart, so mid lies 15 degrees past this spoke. The arc's centre is
    // 0.85 from the middle and its radius 0.22, so it ends at 1.07, inside the ring at 1.15.
    const double mid = angle + Pi / 12, petalR = 0.22, at = roseR - 0.45;
    for (int i = 0; i <= 16; ++i) {
      // Sweeps 144 degrees to either side of mid, which leaves the arc open towards the middle of
      // the window.
      const double a = mid + Pi * (i / 16.0 - 0.5) * 1.6;
      petal.push_back(onEnd(at * std::cos(mid) + petalR * std::cos(a), roseY + at * std::sin(mid) + petalR * std::sin(a)));
    }
    Path3(canvas, view, petal, 1);
  }

  // A double frame, as on a drawing sheet, with a clean margin round it.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (x < 8 || y < 8 || x >= width - 8 || y >= height - 8) canvas.ink[static_cast<size_t>(y) * width + x] = 0;
  // Inset 3 is drawn twice, at 3 and 4, for a double-width line, and inset 7 once. All of it lies
  // in the 8-pixel border just cleared, so the frame must come after the clearing.
  for (int inset : {3, 7})
    for (int pen = 0; pen < (inset == 3 ? 2 : 1); ++pen) {
      const int e = inset + pen;
      canvas.Line(e, e, width - 1 - e, e, 1);
      canvas.Line(width - 1 - e, e, width - 1 - e, height - 1 - e, 1);
      canvas.Line(width - 1 - e, height - 1 - e, e, height - 1 - e, 1);
      canvas.Line(e, height - 1 - e, e, e, 1);
    }

  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = {{255, 255, 255}, {0, 0, 0}};  // paper, ink
  // Ink cells become palette indices unchanged, so entry 0 has to stay the paper and entry 1 the
  // ink.
  picture.pixels = canvas.ink;
  return picture;
}

// ---------------------------------------------------------------------------
// scene16.gif: mountains over a lake at sunset, in 16 colours.

// A ridge line by midpoint displacement: heights for x = 0..width-1.
std::vector<double> Ridge(int width, double roughness, uint64_t seed) {
  // Halving needs a power of two: a width of 320 gives size 512 and 513 points, the surplus being
  // cut off at the end.
  int size = 1;
  while (size < width) size *= 2;
  std::vector<double> h(static_cast<size_t>(size) + 1, 0.0);
  Rng rng(seed);
  // Both ends must be set first, as every later point is built from the average of two points
  // already in place.
  h[0] = rng.Uniform();
  h[static_cast<size_t>(size)] = rng.Uniform();
  double amplitude = 0.5;
  // Each pass fills the points halfway between known ones, moving them by up to half the
  // amplitude, then halves the step. Because the random draws follow this order, changing it
  // changes the ridge.
  for (int step = size; step > 1; step /= 2) {
    for (int i = step / 2; i < size; i += step)
      h[static_cast<size_t>(i)] = (h[static_cast<size_t>(i - step / 2)] + h[static_cast<size_t>(i + step / 2)]) / 2 +
                                  (rng.Uniform() - 0.5) * amplitude;
    // A lower roughness makes fine detail fade faster. With 0.55 the amplitudes run 0.5, 0.275,
    // 0.151 and so on.
    amplitude *= roughness;
  }
  h.resize(static_cast<size_t>(width));
  // Stretched to 0..1, so every ridge has its full height.
  const auto [lo, hi] = std::minmax_element(h.begin(), h.end());
  // lo and hi point into h itself, so their values are copied before the loop overwrites them. The
  // lower bound on range prevents a division by zero for a flat ridge.
  const double low = *lo, range = std::max(1e-9, *hi - *lo);
  for (double& v : h) v = (v - low) / range;
  return h;
}

GifPicture MakeScene16() {
  const int width = 320, height = 200, shore = 138;
  const std::vector<GifRgb> palette = {
      {24, 40, 96},    {52, 78, 150},   {104, 128, 196}, {176, 168, 208}, {244, 180, 140}, {255, 236, 180},
      {120, 104, 150}, {76, 70, 112},   {44, 40, 70},    {236, 232, 244}, {16, 44, 34},    {44, 92, 52},
      {20, 52, 100},   {70, 110, 170},  {140, 150, 190}, {8, 8, 16}};
  const Colour zenith = Rgb255(24, 40, 100), upper = Rgb255(70, 96, 170), haze = Rgb255(246, 190, 150);
  const Colour sunCore = Rgb255(255, 240, 190);
  const double sunX = 226, sunY = 74, sunR = 13;
  // A separate seed for each ridge keeps the three outlines independent of each other and of the
  // trees' generator.
  const std::vector<double> far = Ridge(width, 0.55, 11), near = Ridge(width, 0.5, 23), trees = Ridge(width, 0.7, 37);
  Rng treeRng(41);
  std::vector<int> treeTop(width);
  for (int x = 0; x < width; ++x) treeTop[static_cast<size_t>(x)] = 0;
  // Conifers: triangles of random height along the shore.
  for (int t = 0; t < 70; ++t) {
    const double cx = treeRng.Uniform() * width;
    // Trees are 8 to 22 rows tall, and 8 more near the left and right edges, which frames the
    // view.
    const double tall = 8 + treeRng.Uniform() * 14 + (cx < 90 || cx > 260 ? 8 : 0);
    for (int x = static_cast<int>(cx - tall / 3); x <= static_cast<int>(cx + tall / 3); ++x) {
      if (x < 0 || x >= width) continue;
      // The outline drops 3 rows per column and so reaches 0 at tall / 3 from the centre, which is
      // where the column loop ends.
      const int top = static_cast<int>(tall - std::fabs(x - cx) * 3);
      // Where trees overlap, the taller outline wins.
      treeTop[static_cast<size_t>(x)] = std::max(treeTop[static_cast<size_t>(x)], top);
    }
  }

  // Finds the land colour at a point and returns false where the sky shows, leaving out untouched.
  // Layers are tested from front to back, so a nearer one hides those behind it. The column must
  // be within the picture; y may be fractional.
  auto land = [&](int x, double y, Colour& out) {
    const double farLine = 38 + far[static_cast<size_t>(x)] * 62;
    const double nearLine = 84 + near[static_cast<size_t>(x)] * 40;
    const double treeLine = shore - 3 - treeTop[static_cast<size_t>(x)] - trees[static_cast<size_t>(x)] * 4;
    if (y >= treeLine) {
      out = y > shore - 4 ? Rgb255(30, 62, 44) : Rgb255(20, 48, 36);
      return true;
    }
    if (y >= nearLine) {
      const double depth = (y - nearLine) / 40;
      out = Mix(Rgb255(84, 76, 118), Rgb255(40, 38, 66), Clamp01(depth));
      return true;
    }
    if (y >= farLine) {
      // Only high peaks get snow. Where far is 0 the ridge starts at row 38 and snow covers rows
      // 38 to 51, limited by the 14-row cap; where far is 1 the ridge starts at 100, already below
      // the snow line at 82.
      const double snowLine = 58 + far[static_cast<size_t>(x)] * 24;
      if (y < snowLine && y < farLine + 14) {
        // The sunlit side of the snow is the one facing the sun.
        const double slope = far[static_cast<size_t>(std::min(x + 1, width - 1))] - far[static_cast<size_t>(std::max(x - 1, 0))];
        // Rows count downwards, so a positive slope means ground that falls to the right. That
        // side is lit when the sun is further right, and the opposite side when the sun is to the
        // left.
        out = (slope > 0) == (x < sunX) ? Rgb255(240, 232, 240) : Rgb255(180, 168, 206);
      } else {
        out = Mix(Rgb255(128, 110, 156), Rgb255(100, 92, 140), Clamp01((y - farLine) / 30));
      }
      return true;
    }
    return false;
  };
  // Two gradients that meet at t = 0.45, where both give the colour upper, so no edge shows.
  auto sky = [&](double x, double y) {
    const double t = Clamp01(y / shore);
    Colour c = t < 0.45 ? Mix(zenith, upper, t / 0.45) : Mix(upper, haze, Smooth((t - 0.45) / 0.55));
    const double d = std::hypot(x - sunX, y - sunY);
    if (d < sunR) return sunCore;
    // The glow is strongest at the sun's rim, with a weight of 0.65, and falls to about 37 percent
    // of that every 22 pixels.
    return Mix(c, Rgb255(255, 214, 160), 0.65 * std::exp(-(d - sunR) / 22));
  };

  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (y < shore) {
        Colour c;
        // The condition runs first, so c is filled before it is read.
        image.At(x, y) = land(x, y, c) ? c : sky(x, y);
        continue;
      }
      // The lake mirrors the scene, rippled and darkened with depth.
      const double below = y - shore;
      // The sideways shift grows with distance from the shore, so ripples look wider towards the
      // viewer.
      const double ripple = std::sin(below * 0.9 + x * 0.05) * (0.5 + below * 0.05);
      // The ripple can point past the picture's edge, and land indexes its arrays by column, so
      // the column is clamped.
      const int mx = std::clamp(static_cast<int>(x + ripple), 0, width - 1);
      // The first lake row mirrors row 137, just above the shore, and the last one, row 199,
      // mirrors row 76.
      const double my = shore - 1 - below * 1.0;
      Colour c;
      Colour mirrored = land(mx, my, c) ? c : sky(mx, my);
      const double deep = Clamp01(below / 62);
      Colour water = Mix(Rgb255(80, 110, 170), Rgb255(22, 46, 96), deep);
      // The water's own colour weighs 0.35 at the shore and almost 0.65 at the bottom edge.
      Colour out = Mix(mirrored, water, 0.35 + 0.3 * deep);
      // A glitter path under the sun.
      const double glitter = std::exp(-std::pow((x - sunX) / (6 + below * 0.35), 2)) *
                             (0.5 + 0.5 * std::sin(below * 2.3 + std::sin(x * 0.7) * 2));
      out = Mix(out, Rgb255(255, 226, 170), Clamp01(glitter) * 0.7);
      image.At(x, y) = out;
    }

  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = palette;
  // The 16 colours are found by nearest match, so the order of the palette doesn't affect the
  // picture's look, only its indices.
  picture.pixels = DitherOrdered(image, palette, 34);
  return picture;
}

// ---------------------------------------------------------------------------
// spheres.gif: spheres on a checkered floor under a soft light, ray traced.

struct V3 {
  double x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not have length zero, as its length is the divisor.
V3 Unit(V3 a) { return a * (1 / std::sqrt(Dot(a, a))); }

struct Sphere {
  V3 centre;
  double radius;
  Colour colour;
  double reflect;   // 0..1
  double specular;  // highlight strength
};

// The nearest thing a ray meets: t is the distance along a unit direction, and sphere is an index
// into Spheres() or one of the two negative codes. The large default t lets the first real hit win
// the comparison.
struct Hit {
  double t = 1e30;
  int sphere = -1;  // -1 floor, -2 nothing
};

// Built once on first use. Hit::sphere refers to positions in this list. Each radius equals its
// centre's height, so every sphere rests on the floor at y = 0.
const std::vector<Sphere>& Spheres() {
  static const std::vector<Sphere> spheres = {
      {{0.0, 1.25, 1.2}, 1.25, Rgb255(235, 235, 240), 0.82, 0.9},
      {{-2.35, 0.75, 0.3}, 0.75, Rgb255(200, 50, 40), 0.06, 0.5},
      {{2.15, 0.85, -0.2}, 0.85, Rgb255(50, 90, 200), 0.22, 0.8},
      {{-1.0, 0.42, -1.7}, 0.42, Rgb255(60, 170, 80), 0.05, 0.4},
      {{1.05, 0.36, -2.1}, 0.36, Rgb255(225, 170, 60), 0.45, 0.9},
      {{-4.2, 1.6, 5.5}, 1.6, Rgb255(215, 210, 200), 0.10, 0.3},
      {{4.6, 1.1, 4.2}, 1.1, Rgb255(150, 150, 150), 0.35, 0.6},
  };
  return spheres;
}

// Finds the nearest hit in front of the origin. dir must have unit length: the sphere equation
// below leaves out its squared length, and t is used as a distance.
Hit Trace(V3 origin, V3 dir) {
  Hit hit;
  // Hit starts out as the floor, so the result has to be set to "nothing" before any test.
  hit.sphere = -2;
  // Only rays that go down can meet the floor; the small limit also avoids dividing by almost zero
  // for level rays.
  if (dir.y < -1e-9) {
    const double t = -origin.y / dir.y;
    if (t > 1e-6) {
      hit.t = t;
      hit.sphere = -1;
    }
  }
  const auto& spheres = Spheres();
  for (size_t i = 0; i < spheres.size(); ++i) {
    const V3 oc = origin - spheres[i].centre;
    // b is half the usual linear term, so the roots are -b +- sqrt(b * b - c). With a sphere of
    // radius 1 straight ahead at distance 5, b = -5, c = 24 and the near root is 4.
    const double b = Dot(oc, dir), c = Dot(oc, oc) - spheres[i].radius * spheres[i].radius;
    const double disc = b * b - c;
    if (disc < 0) continue;
    const double root = std::sqrt(disc);
    double t = -b - root;
    // The near root lies behind the origin when the ray starts inside a sphere, so the far one is
    // tried.
    if (t < 1e-6) t = -b + root;
    if (t > 1e-6 && t < hit.t) {
      hit.t = t;
      hit.sphere = static_cast<int>(i);
    }
  }
  return hit;
}

Colour SkyColour(V3 dir) {
  const double up = Clamp01(dir.y);
  // The square root makes the pale horizon give way quickly: a height of 0.25 is already halfway
  // to the deep blue. Directions below level are clamped and get the horizon colour.
  return Mix(Rgb255(200, 206, 218), Rgb255(48, 82, 160), std::pow(up, 0.5));
}

const V3 LightCentre{-8.0, 6.5, -2.0};
const double LightRadius = 1.1;

// Fraction of the light seen from p, from stratified samples over the disc.
double LightSeen(V3 p, Rng& rng) {
  const V3 toLight = Unit(LightCentre - p);
  // Together with v this spans the plane of the disc that faces p. The slight tilt of the helper
  // vector keeps the cross product from vanishing when the light is straight overhead.
  const V3 u = Unit(Cross(toLight, {0, 1, 0.001}));
  const V3 v = Cross(toLight, u);
  int seen = 0, total = 0;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j, ++total) {
      // The square root spreads samples evenly by area instead of crowding them at the centre. i
      // picks one of four rings of equal area and j one of four quarter turns, giving 16 samples.
      const double r = LightRadius * std::sqrt((i + rng.Uniform()) / 4);
      const double a = 2 * Pi * (j + rng.Uniform()) / 4;
      const V3 target = LightCentre + u * (r * std::cos(a)) + v * (r * std::sin(a));
      const V3 d = target - p;
      const double distance = std::sqrt(Dot(d, d));
      const Hit blocker = Trace(p, d * (1 / distance));
      // A sample counts as lit if the ray meets nothing at all, or only something beyond the
      // light. The result is thus a multiple of 1/16.
      if (blocker.sphere < -1 || blocker.t > distance) ++seen;
    }
  return static_cast<double>(seen) / total;
}

// Colour seen along a ray: finds the hit, lights it, then calls itself for the mirrored direction.
// dir must have unit length. All random draws come from the shared rng, so the order of calls is
// part of the result.
Colour Shade(V3 origin, V3 dir, int depth, Rng& rng) {
  const Hit hit = Trace(origin, dir);
  if (hit.sphere == -2) return SkyColour(dir);
  const V3 p = origin + dir * hit.t;
  V3 normal;
  Colour base;
  double reflect, specular;
  if (hit.sphere == -1) {
    normal = {0, 1, 0};
    // floor rather than a plain cast, since truncation would make the squares on both sides of 0
    // one double-width square. The lowest bit of the sum then alternates across negative
    // coordinates too.
    const bool dark = (static_cast<int>(std::floor(p.x)) + static_cast<int>(std::floor(p.z))) & 1;
    base = dark ? Rgb255(40, 42, 52) : Rgb255(225, 222, 212);
    reflect = 0.12;
    specular = 0.1;
  } else {
    const Sphere& s = Spheres()[static_cast<size_t>(hit.sphere)];
    normal = Unit(p - s.centre);
    base = s.colour;
    reflect = s.reflect;
    specular = s.specular;
  }
  // Shadow and mirror rays start slightly off the surface; otherwise rounding could make them hit
  // the very surface they leave.
  const V3 lift = p + normal * 1e-4;
  const V3 toLight = Unit(LightCentre - p);
  // LightSeen runs even when the first factor is 0, so every hit on a surface takes the same
  // number of random draws here.
  const double diffuse = std::max(0.0, Dot(normal, toLight)) * LightSeen(lift, rng);
  // Sky light from above, dimmed near the floor where spheres crowd it.
  double skyLight = 0.5 + 0.5 * normal.y;
  if (hit.sphere == -1) {
    for (const Sphere& s : Spheres()) {
      const double d = std::hypot(p.x - s.centre.x, p.z - s.centre.z);
      // Right beneath a sphere d is 0 and the factor is 0.45; one radius away it is 0.725, and it
      // tends to 1 further out. Factors of several spheres multiply.
      skyLight *= 1 - 0.55 * s.radius * s.radius / (d * d + s.radius * s.radius) * Clamp01(s.radius / s.centre.y);
    }
  }
  Colour c = base * (diffuse * 1.15 + skyLight * 0.2);
  const V3 mirror = dir - normal * (2 * Dot(dir, normal));
  if (specular > 0 && diffuse > 0) {
    const double h = std::pow(std::max(0.0, Dot(mirror, toLight)), 60);
    c = c + Colour{1, 1, 1} * (h * specular * diffuse);
  }
  // The depth limit ends the recursion: a camera ray is followed by at most three reflections. The
  // reflection is tinted 30 percent towards the surface's own colour.
  if (reflect > 0 && depth < 3) c = Mix(c, Shade(lift, mirror, depth + 1, rng) * Mix(Colour{1, 1, 1}, base, 0.3), reflect);
  // Distant floor fades into the sky's horizon colour, keeping about 37 percent of its own at
  // distance 45, so the checks don't end in a hard, noisy edge.
  if (hit.sphere == -1) c = Mix(SkyColour({dir.x, 0.02, dir.z}), c, std::exp(-hit.t / 45));
  return c;
}

GifPicture MakeSpheres() {
  const int width = 640, height = 480;
  const V3 eye{0.4, 1.55, -6.8}, target{0.0, 0.9, 0.6};
  const V3 forward = Unit(target - eye);
  const V3 right = Unit(Cross({0, 1, 0}, forward));
  const V3 up = Cross(forward, right);
  // Half of a 48-degree vertical field of view. The horizontal extent is scaled by width / height
  // below, which keeps spheres round.
  const double scale = std::tan(24 * Pi / 180);
  // One generator serves the whole picture, so the bytes depend on the order in which pixels and
  // samples are visited.
  Rng rng(5);
  RgbImage image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      Colour sum;
      // Four samples, one per quarter of the pixel: the low bit of s picks the column, the next
      // bit the row. The jitter of up to 0.2 round 0.25 or 0.75 keeps each sample within its
      // quarter.
      for (int s = 0; s < 4; ++s) {
        const double px = (x + (s & 1) * 0.5 + 0.25 + (rng.Uniform() - 0.5) * 0.4) / width * 2 - 1;
        // Rows count downwards while up is positive in space, hence the reversed sign.
        const double py = 1 - (y + (s >> 1) * 0.5 + 0.25 + (rng.Uniform() - 0.5) * 0.4) / height * 2;
        const V3 dir = Unit(forward + right * (px * scale * width / height) + up * (py * scale));
        sum = sum + Shade(eye, dir, 0, rng);
      }
      Colour c = sum * 0.25;
      // A soft film response and a slight vignette.
      const double vx = x / double(width) - 0.5, vy = y / double(height) - 0.5;
      const double vignette = 1 - 0.35 * (vx * vx + vy * vy);
      // The exponential bends bright values towards 1 without ever passing it, so light sums above
      // 1 keep some detail instead of clipping. The power then lifts the dark tones.
      auto film = [&](double v) { return std::pow(1 - std::exp(-v * 1.25 * vignette), 1 / 1.6); };
      image.At(x, y) = {film(c.r), film(c.g), film(c.b)};
    }
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  // The palette must exist before dithering, which chooses from it. At most 256 entries are asked
  // for, so each index fits a byte.
  picture.palette = MedianCut(image, 256);
  picture.pixels = DitherDiffused(image, picture.palette, 0.8);
  return picture;
}

// ---------------------------------------------------------------------------
// interlac.gif: a shaded relief map of an island, 64 colours, interlaced.

double Lattice(int x, int y, uint32_t seed) {
  // A hash of the grid point, so equal arguments give equal values without any stored table. The
  // casts to unsigned make negative coordinates and overflow wrap in a defined way.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

double ValueNoise(double x, double y, uint32_t seed) {
  // floor keeps the cell and its fraction right for negative coordinates, where a plain cast would
  // round towards 0.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double fx = Smooth(x - x0), fy = Smooth(y - y0);
  const double top = Lattice(x0, y0, seed) * (1 - fx) + Lattice(x0 + 1, y0, seed) * fx;
  const double bottom = Lattice(x0, y0 + 1, seed) * (1 - fx) + Lattice(x0 + 1, y0 + 1, seed) * fx;
  return top * (1 - fy) + bottom * fy;
}

double Fbm(double x, double y, uint32_t seed) {
  double sum = 0, amplitude = 0.5, frequency = 1;
  for (int octave = 0; octave < 8; ++octave) {
    // Each layer is centred on 0 and has its own seed. The amplitudes add up to just under 1, so
    // the sum stays within about +-0.5.
    sum += amplitude * (ValueNoise(x * frequency, y * frequency, seed + octave) - 0.5);
    amplitude *= 0.5;
    // Not exactly 2, so the grid lines of the layers don't coincide and show up as a pattern.
    frequency *= 2.03;
  }
  return sum;
}

GifPicture MakeIsland() {
  const int width = 400, height = 300;
  // Eight bands from deep sea to snow, each in eight shades.
  const Colour bands[8] = {Rgb255(24, 54, 110),  Rgb255(40, 92, 156),  Rgb255(86, 150, 196), Rgb255(226, 210, 150),
                           Rgb255(96, 160, 72),  Rgb255(46, 110, 52),  Rgb255(150, 120, 84), Rgb255(206, 206, 214)};
  std::vector<GifRgb> palette;
  // Fills the table so that an entry's index is band * 8 + level, which the pixel loop relies on.
  // The factors run from 0.42 to 1.19; ToRgb clamps channels that pass 1.
  for (const Colour& band : bands)
    for (int level = 0; level < 8; ++level) palette.push_back(ToRgb(band * (0.42 + level * 0.11)));

  std::vector<double> height0(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double nx = (x - width * 0.52) / (width * 0.5), ny = (y - height * 0.5) / (height * 0.5);
      const double falloff = std::sqrt(nx * nx * 0.9 + ny * ny * 1.1);
      // Noise plus a dome that sinks away from the centre; 0 is sea level. Without noise the coast
      // would lie where falloff is about 0.51.
      height0[static_cast<size_t>(y) * width + x] = Fbm(x / 70.0, y / 70.0, 7) * 1.6 + 0.38 - falloff * 0.75;
    }
  // Clamps coordinates, so the neighbour lookups for slope and coast also work at the picture's
  // edges.
  auto h = [&](int x, int y) {
    return height0[static_cast<size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
  };
  const V3 light = Unit({-1, -1, 1.1});
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double e = h(x, y);
      int band;
      double shade;
      if (e < 0) {
        // Water is flat: its shade follows depth only.
        const double depth = -e;
        band = depth > 0.16 ? 0 : depth > 0.05 ? 1 : 2;
        // Position within the depth band, 0 at its shallow limit and 1 at its deep one, so shade
        // falls from 0.85 to 0.5 in every band.
        const double inBand = band == 0 ? Clamp01((depth - 0.16) / 0.3) : band == 1 ? (depth - 0.05) / 0.11 : depth / 0.05;
        shade = 0.85 - 0.35 * inBand;
      } else {
        band = e < 0.02 ? 3 : e < 0.12 ? 4 : e < 0.24 ? 5 : e < 0.34 ? 6 : 7;
        const V3 normal = Unit({(h(x + 1, y) - h(x - 1, y)) * 60, (h(x, y + 1) - h(x, y - 1)) * 60, 1});
        // Dividing by light.z normalises for level ground: there the quotient is 1 and the shade
        // 0.25 + 0.54 = 0.79, whatever the light's height.
        shade = Clamp01(0.25 + 0.75 * Dot(normal, light) / light.z * 0.72);
      }
      // The coast gets a dark line, as on a printed map.
      const bool coast = (e >= 0) != (h(x + 1, y) >= 0) || (e >= 0) != (h(x, y + 1) >= 0);
      // Adding the threshold before rounding down dithers between two neighbouring levels. A shade
      // of 0.79 gives 5.53, which becomes 6 where the threshold is at least 0.47 and 5 elsewhere.
      int level = static_cast<int>(std::floor(shade * 7 + Bayer(x, y)));
      if (coast) {
        band = 3;
        level = 1;
      }
      // A dotted grid in the sea every 50 pixels.
      if (e < -0.01 && ((x % 50 == 0 && y % 4 < 2) || (y % 50 == 0 && x % 4 < 2))) level += 2;
      // The clamp matters after the grid's extra 2 levels: a level above 7 would run into the
      // colours of the next band.
      pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(band * 8 + std::clamp(level, 0, 7));
    }
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = palette;
  picture.pixels = pixels;
  // The pixels stay in picture order; the flag asks the writer to store the rows in interlaced
  // order.
  picture.interlaced = true;
  return picture;
}

// ---------------------------------------------------------------------------
// big1024.gif: the Mandelbrot set near the seahorse valley, 1024 x 768.

GifPicture MakeMandelbrot() {
  const int width = 1024, height = 768, maxIterations = 1500;
  // A gradient of dark blue, white, amber and near black, repeated.
  const Colour stops[5] = {Rgb255(0, 7, 100), Rgb255(32, 107, 203), Rgb255(237, 255, 255), Rgb255(255, 170, 0),
                           Rgb255(0, 2, 0)};
  // Must start at 0 and rise, because the search below looks for the last stop not beyond t.
  const double positions[5] = {0.0, 0.16, 0.42, 0.6425, 0.8575};
  std::vector<GifRgb> palette{{0, 0, 0}};  // the set itself
  for (int i = 0; i < 255; ++i) {
    const double t = i / 255.0;
    int k = 4;
    while (k > 0 && t < positions[k]) --k;
    const double from = positions[k], to = k < 4 ? positions[k + 1] : 1.0;
    // After the last stop the gradient returns to the first colour, so it can repeat without a
    // seam when the escape value wraps round.
    const Colour next = stops[(k + 1) % 5];
    palette.push_back(ToRgb(Mix(stops[k], next, Smooth((t - from) / (to - from)))));
  }
  const double centreX = -0.7453, centreY = 0.1127, spanX = 0.0135;
  // The same step serves both axes, so pixels are square and the height of the view follows from
  // the picture's shape.
  const double step = spanX / width;
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const double cr = centreX + (x - width / 2.0) * step, ci = centreY - (y - height / 2.0) * step;
      double zr = 0, zi = 0, dr = 0, di = 0;  // z and its derivative dz/dc
      int n = 0;
      // The limit is a radius of 16, well beyond the 2 that already proves escape; the distance
      // estimate and the smooth count become more accurate with a larger one.
      while (n < maxIterations && zr * zr + zi * zi < 256) {
        // The derivative follows 2 * z * dz + 1 and needs the old z, so it is updated before z is.
        // t holds the new real part until the imaginary part has used the old one.
        const double t = 2 * (zr * dr - zi * di) + 1;
        di = 2 * (zr * di + zi * dr);
        dr = t;
        // Held back for the same reason: the next line still needs the old zr.
        const double next = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = next;
        ++n;
      }
      uint8_t index = 0;
      // Points closer to the set than a pixel are drawn as its outline: the
      // filigree reads as ink instead of noise (and compresses far better).
      const double modulus = std::sqrt(zr * zr + zi * zi);
      // Grows with the distance to the set's edge, in the units of step. The lower bound prevents
      // a division by zero. For points that never escaped the value has no meaning, and the next
      // test checks n first.
      const double distance = modulus * std::log(modulus) / std::max(1e-300, std::hypot(dr, di));
      if (n < maxIterations && distance > step * 0.25) {
        // Smooth escape count, on a log scale so the bands stay wide near the set.
        const double smooth = n + 1 - std::log2(std::log2(zr * zr + zi * zi));
        // At |z|^2 = 256 the double logarithm is 3, so smooth is n - 2. fmod wraps the value so
        // the palette repeats, and the dither of about one palette entry softens the bands.
        const double t = std::fmod(std::log(smooth + 1) * 1.6 + Bayer(x, y) * 0.004, 1.0);
        // Yields 1 to 255, so index 0 stays reserved for the set and its outline; min guards the
        // upper end.
        index = static_cast<uint8_t>(1 + std::min(254, static_cast<int>(t * 255)));
      }
      pixels[static_cast<size_t>(y) * width + x] = index;
    }
  GifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.palette = palette;
  picture.pixels = pixels;
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "samples";
  std::error_code error;
  // Its error is not examined here: the directory check that follows decides, and it also accepts
  // a folder that was already there.
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) {
    std::fprintf(stderr, "make-samples: cannot make folder %s\n", folder.c_str());
    return 1;
  }
  // &= doesn't stop early, so every picture is made and saved even after a failure. One failure is
  // enough for exit status 1.
  bool ok = true;
  ok &= Save(folder, "drawing.gif", MakeDrawing());
  ok &= Save(folder, "scene16.gif", MakeScene16());
  ok &= Save(folder, "spheres.gif", MakeSpheres());
  ok &= Save(folder, "interlac.gif", MakeIsland());
  ok &= Save(folder, "big1024.gif", MakeMandelbrot());
  return ok ? 0 : 1;
}
