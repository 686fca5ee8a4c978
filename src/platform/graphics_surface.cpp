// The software graphics surface: the graphics kernel's operations (platform.h)
// over two in-memory pages of 720 x 348 one-bit pixels, bit 7 leftmost. The
// core draws through these; screens and snapshots read Surface.pages.
// Coordinates are relative to the viewport; every point off screen is dropped.
#include "platform/graphics_surface.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "platform/screen.h"
#include "platform/font8x8.h"
#include "platform/reset_in_place.h"

SurfaceState Surface;

void ResetSurface() { ResetInPlace(Surface); }

bool PixelLit(int page, int x, int y) {
  if (page < 0 || page > 1 || x < 0 || x >= ScreenWidth || y < 0 || y >= ScreenHeight) {
    return false;
  }
  return (Surface.pages[page][y][x >> 3] & (0x80 >> (x & 7))) != 0;
}

namespace {

// Saved images carry width - 1 and height - 1 as 16-bit numbers.
constexpr int64_t MaxImageSide = 65536;
constexpr int ImageHeaderBytes = 4;

// The light-slash hatch, top row first, laid on screen coordinates.
constexpr uint8_t LightSlashTile[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

using PageRows = uint8_t[ScreenHeight][PageRowBytes];

// Where drawing may land, in screen coordinates, bounds included.
struct ClipRect {
  int64_t left, top, right, bottom;
};

PageRows& ActiveRows(SurfaceState& s) { return s.pages[s.activePage == 1 ? 1 : 0]; }

// The viewport when clipping is on (it always lies on screen), else the screen.
ClipRect DrawingClip(const SurfaceState& s) {
  if (s.view.clip) return {s.view.left, s.view.top, s.view.right, s.view.bottom};
  return {0, 0, ScreenWidth - 1, ScreenHeight - 1};
}

bool Inside(const ClipRect& c, int64_t x, int64_t y) {
  return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

void Plot(PageRows& rows, int64_t x, int64_t y, bool lit) {
  uint8_t& cell = rows[y][x >> 3];
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  cell = lit ? static_cast<uint8_t>(cell | mask) : static_cast<uint8_t>(cell & ~mask);
}

// Writes the bits of value selected by mask into one byte of a row.
void MergeByte(uint8_t& cell, uint8_t value, uint8_t mask) {
  cell = static_cast<uint8_t>((cell & ~mask) | (value & mask));
}

// Fills pixels left..right (on screen) of one row with the byte pattern value,
// whole bytes at a time.
void FillSpan(uint8_t* row, int64_t left, int64_t right, uint8_t value) {
  const int64_t firstByte = left >> 3, lastByte = right >> 3;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (left & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (right & 7)));
  if (firstByte == lastByte) {
    MergeByte(row[firstByte], value, firstMask & lastMask);
    return;
  }
  MergeByte(row[firstByte], value, firstMask);
  if (lastByte - firstByte > 1) {
    std::memset(row + firstByte + 1, value, static_cast<size_t>(lastByte - firstByte - 1));
  }
  MergeByte(row[lastByte], value, lastMask);
}

// The byte the current fill paints on screen row y: 1 bits in the fill
// colour, 0 bits black.
uint8_t FillByte(const SurfaceState& s, int64_t y) {
  if (s.fillColour == 0) return 0x00;
  switch (s.fillPattern) {
    case 0:
      return 0x00;  // the empty fill is the background colour
    case LightSlashFill:
      return LightSlashTile[y & 7];
    default:
      // Note: the viewer uses only the empty, solid and light-slash fills;
      // any other pattern number fills solid rather than leaving holes.
      return 0xFF;
  }
}

// A line in screen coordinates, end points included, one pixel wide.
// Note: the pixel for each step along the major axis is the minor offset
// i * dMinor / dMajor rounded half up, taken from the end with the smaller
// major coordinate, so a line and its reverse light the same pixels. Only the
// steps that fall inside the clip are walked, so far-off end points cost
// nothing.
void DrawLine(SurfaceState& s, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  const ClipRect c = DrawingClip(s);
  PageRows& rows = ActiveRows(s);
  const bool lit = s.colour != 0;
  const bool xMajor = (x2 > x1 ? x2 - x1 : x1 - x2) >= (y2 > y1 ? y2 - y1 : y1 - y2);
  int64_t major1 = xMajor ? x1 : y1, minor1 = xMajor ? y1 : x1;
  int64_t major2 = xMajor ? x2 : y2, minor2 = xMajor ? y2 : x2;
  if (major2 < major1) {
    std::swap(major1, major2);
    std::swap(minor1, minor2);
  }
  const int64_t dMajor = major2 - major1;
  const int64_t dMinor = minor2 >= minor1 ? minor2 - minor1 : minor1 - minor2;
  const int64_t minorStep = minor2 >= minor1 ? 1 : -1;
  const int64_t majorLo = xMajor ? c.left : c.top, majorHi = xMajor ? c.right : c.bottom;

  const int64_t first = std::max<int64_t>(0, majorLo - major1);
  const int64_t last = std::min<int64_t>(dMajor, majorHi - major1);
  if (first > last) return;
  if (dMajor == 0) {
    if (Inside(c, x1, y1)) Plot(rows, x1, y1, lit);
    return;
  }
  // A straight line (dMinor 0: the progress marks, the frame's sides) keeps
  // its minor coordinate: inside the clip or not, once for all its steps.
  if (dMinor == 0) {
    const int64_t minorLo = xMajor ? c.top : c.left, minorHi = xMajor ? c.bottom : c.right;
    if (minor1 < minorLo || minor1 > minorHi) return;
    for (int64_t major = major1 + first; major <= major1 + last; ++major) {
      if (xMajor) {
        Plot(rows, major, minor1, lit);
      } else {
        Plot(rows, minor1, major, lit);
      }
    }
    return;
  }
  // Offset of step i: floor((2 i dMinor + dMajor) / (2 dMajor)), kept as a
  // quotient and a remainder from the first step on.
  const int64_t denominator = 2 * dMajor;
  __extension__ typedef __int128 Wide;
  const Wide numerator = static_cast<Wide>(2) * first * dMinor + dMajor;
  int64_t offset = static_cast<int64_t>(numerator / denominator);
  int64_t remainder = static_cast<int64_t>(numerator % denominator);
  for (int64_t i = first; i <= last; ++i) {
    const int64_t major = major1 + i;
    const int64_t minor = minor1 + minorStep * offset;
    const int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (Inside(c, x, y)) Plot(rows, x, y, lit);
    remainder += 2 * dMinor;
    if (remainder >= denominator) {
      remainder -= denominator;
      ++offset;
    }
  }
}

int SaturateToInt(int64_t v) {
  return static_cast<int>(
      std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Eight pixels of a screen row starting at x, leftmost in bit 7; pixels off
// the row read as 0.
uint8_t ReadEight(const uint8_t* row, int64_t x) {
  if (x <= -8 || x >= ScreenWidth) return 0;
  const int64_t byte = x >> 3;
  const int shift = static_cast<int>(x & 7);
  const unsigned hi = (byte >= 0) ? row[byte] : 0u;
  const unsigned lo = (shift != 0 && byte + 1 < PageRowBytes) ? row[byte + 1] : 0u;
  return static_cast<uint8_t>((hi << shift) | (lo >> (8 - shift)));
}

// Byte k of out gets the eight bits of src that start shift (0..7) bits into
// src[k], bit 7 first: a row of pixels moved left by shift. Reads src[0] to
// src[count] (src[count - 1] when shift is 0).
// Eight bytes go at a time as one big-endian word: a scroll step moves some
// 29,000 bytes each way.
void ShiftBytes(const uint8_t* src, int shift, uint8_t* out, int64_t count) {
  if (count <= 0) return;
  if (shift == 0) {
    std::memcpy(out, src, static_cast<size_t>(count));
    return;
  }
  int64_t k = 0;
  for (; k + 8 <= count; k += 8) {
    uint64_t word;
    std::memcpy(&word, src + k, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    word = (word << shift) | (src[k + 8] >> (8 - shift));
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(out + k, &word, sizeof word);
  }
  for (; k < count; ++k) {
    out[k] = static_cast<uint8_t>((src[k] << shift) | (src[k + 1] >> (8 - shift)));
  }
}

// Width and height of the rectangle between two corners in either order.
void ImageSides(int x1, int y1, int x2, int y2, int64_t& width, int64_t& height) {
  width = (x2 > x1 ? int64_t{x2} - x1 : int64_t{x1} - x2) + 1;
  height = (y2 > y1 ? int64_t{y2} - y1 : int64_t{y1} - y2) + 1;
}

int64_t ImageBytes(int64_t width, int64_t height) {
  return ImageHeaderBytes + height * ((width + 7) / 8);
}

}  // namespace

void RegisterBGIdriver() {
  // The surface is built in; there is no driver to register.
}

void InitGraph() {
  SurfaceState& s = Surface;
  std::memset(s.pages, 0, sizeof s.pages);
  s.graphicsMode = true;
  s.graphicsEverOn = true;
  s.activePage = 0;
  s.visualPage = 0;
  s.colour = 1;
  s.fillPattern = SolidFill;
  s.fillColour = 1;
  s.curX = 0;
  s.curY = 0;
  s.view = ViewSettings{};
}

// Note: the pages keep their content when graphics mode ends, so a snapshot
// of the last picture still shows it; closing twice or before InitGraph is
// harmless.
void CloseGraph() { Surface.graphicsMode = false; }

void RestoreCrtMode() { Surface.graphicsMode = false; }

// Note: any nonzero colour lights pixels, zero draws black: the screen has
// only the two.
void SetColor(int16_t colour) { Surface.colour = colour; }

// Note: the screen has pages 0 and 1 only; any other page number is ignored.
void SetVisualPage(int16_t page) {
  if (page == 0 || page == 1) Surface.visualPage = page;
}

void SetActivePage(int16_t page) {
  if (page == 0 || page == 1) Surface.activePage = page;
}

void SetFillStyle(int16_t pattern, int16_t colour) {
  Surface.fillPattern = pattern;
  Surface.fillColour = colour;
}

void Bar(int x1, int y1, int x2, int y2) {
  SurfaceState& s = Surface;
  const ClipRect c = DrawingClip(s);
  const int64_t left = std::max<int64_t>(int64_t{std::min(x1, x2)} + s.view.left, c.left);
  const int64_t right = std::min<int64_t>(int64_t{std::max(x1, x2)} + s.view.left, c.right);
  const int64_t top = std::max<int64_t>(int64_t{std::min(y1, y2)} + s.view.top, c.top);
  const int64_t bottom = std::min<int64_t>(int64_t{std::max(y1, y2)} + s.view.top, c.bottom);
  if (left > right || top > bottom) return;
  PageRows& rows = ActiveRows(s);
  // Whole rows of one byte (every fill but the hatch) lie back to back in the
  // page: one memset, as each band's clearing is.
  const bool sameEveryRow = s.fillColour == 0 || s.fillPattern != LightSlashFill;
  if (left == 0 && right == ScreenWidth - 1 && sameEveryRow) {
    std::memset(rows[top], FillByte(s, top), static_cast<size_t>(bottom - top + 1) * PageRowBytes);
    return;
  }
  for (int64_t y = top; y <= bottom; ++y) FillSpan(rows[y], left, right, FillByte(s, y));
}

void Rectangle(int x1, int y1, int x2, int y2) {
  const SurfaceState& s = Surface;
  const int64_t left = int64_t{x1} + s.view.left, right = int64_t{x2} + s.view.left;
  const int64_t top = int64_t{y1} + s.view.top, bottom = int64_t{y2} + s.view.top;
  DrawLine(Surface, left, top, right, top);
  DrawLine(Surface, right, top, right, bottom);
  DrawLine(Surface, right, bottom, left, bottom);
  DrawLine(Surface, left, bottom, left, top);
}

void Line(int x1, int y1, int x2, int y2) {
  SurfaceState& s = Surface;
  DrawLine(s, int64_t{x1} + s.view.left, int64_t{y1} + s.view.top, int64_t{x2} + s.view.left,
           int64_t{y2} + s.view.top);
}

void MoveTo(int x, int y) {
  Surface.curX = x;
  Surface.curY = y;
}

void LineTo(int x, int y) {
  SurfaceState& s = Surface;
  Line(s.curX, s.curY, x, y);
  s.curX = x;
  s.curY = y;
}

// Note: a relative move past the range of int draws the exact line but keeps
// the current position at the nearest representable point.
void LineRel(int dx, int dy) {
  SurfaceState& s = Surface;
  const int64_t toX = int64_t{s.curX} + dx, toY = int64_t{s.curY} + dy;
  DrawLine(s, int64_t{s.curX} + s.view.left, int64_t{s.curY} + s.view.top, toX + s.view.left,
           toY + s.view.top);
  s.curX = SaturateToInt(toX);
  s.curY = SaturateToInt(toY);
}

void PutPixel(int x, int y, int16_t colour) {
  SurfaceState& s = Surface;
  const int64_t sx = int64_t{x} + s.view.left, sy = int64_t{y} + s.view.top;
  if (!Inside(DrawingClip(s), sx, sy)) return;
  Plot(ActiveRows(s), sx, sy, colour != 0);
}

// Whole bytes at a time: with the viewport's left edge on a byte boundary
// (always while viewing, where it is 0) each byte of bits lands on one byte
// of the row.
void LightPixelRow(int y, const uint8_t* bits, int widthPx) {
  SurfaceState& s = Surface;
  const ClipRect c = DrawingClip(s);
  const int64_t sy = int64_t{y} + s.view.top;
  if (sy < c.top || sy > c.bottom) return;
  const int64_t sx = s.view.left;
  // Pixels first to last (inclusive) lie inside the clip.
  const int64_t first = std::max<int64_t>(0, c.left - sx);
  const int64_t last = std::min<int64_t>(int64_t{widthPx} - 1, c.right - sx);
  if (first > last) return;
  uint8_t* const row = ActiveRows(s)[sy];
  const int shift = static_cast<int>(sx & 7);
  const int64_t firstByte = first >> 3, lastByte = last >> 3;
  const unsigned firstMask = 0xFFu >> (first & 7);
  const unsigned lastMask = (0xFFu << (7 - (last & 7))) & 0xFFu;
  if (shift == 0) {
    uint8_t* const out = row + (sx >> 3);
    const unsigned edge = firstByte == lastByte ? firstMask & lastMask : firstMask;
    out[firstByte] = static_cast<uint8_t>(out[firstByte] | (bits[firstByte] & edge));
    if (firstByte == lastByte) return;
    for (int64_t b = firstByte + 1; b < lastByte; ++b) {
      out[b] = static_cast<uint8_t>(out[b] | bits[b]);
    }
    out[lastByte] = static_cast<uint8_t>(out[lastByte] | (bits[lastByte] & lastMask));
    return;
  }
  for (int64_t b = firstByte; b <= lastByte; ++b) {
    unsigned v = bits[b];
    if (b == firstByte) v &= firstMask;
    if (b == lastByte) v &= lastMask;
    const int64_t at = (sx >> 3) + b;
    row[at] = static_cast<uint8_t>(row[at] | (v >> shift));
    if (at + 1 < PageRowBytes) {
      row[at + 1] = static_cast<uint8_t>(row[at + 1] | (v << (8 - shift)));
    }
  }
}

bool DirectPageRows(int y, int count, uint8_t** rows) {
  SurfaceState& s = Surface;
  const ViewSettings whole{};
  const bool plain = s.view.left == 0 && s.view.top == 0 &&
                     (!s.view.clip || (s.view.right == whole.right && s.view.bottom == whole.bottom));
  if (!plain) return false;
  PageRows& page = ActiveRows(s);
  for (int j = 0; j < count; ++j) {
    const int64_t row = int64_t{y} + j;
    rows[j] = row >= 0 && row < ScreenHeight ? page[row] : nullptr;
  }
  return true;
}

namespace {

// Bit 7 of each of eight grays, the first in bit 7 of the result: one screen
// byte's worth of preview pixels. The multiply gathers the eight bits without
// a branch: each lands on its own bit of the top byte, and no two products
// meet, so nothing carries.
uint8_t LightBits(const uint8_t* grays) {
  uint64_t word;
  std::memcpy(&word, grays, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return static_cast<uint8_t>((((word >> 7) & 0x0101010101010101u) * 0x8040201008040201u) >> 56);
}

}  // namespace

void PutLightPixels(int y, int x, const uint8_t* grays, uint32_t count) {
  SurfaceState& s = Surface;
  const ClipRect c = DrawingClip(s);
  const int64_t sy = int64_t{y} + s.view.top;
  if (sy < c.top || sy > c.bottom) return;
  const int64_t sx = int64_t{x} + s.view.left;
  // Pixels first to last (exclusive) lie inside the clip.
  const int64_t first = std::max<int64_t>(0, c.left - sx);
  const int64_t last = std::min<int64_t>(count, c.right - sx + 1);
  if (first >= last) return;
  uint8_t* const row = ActiveRows(s)[sy];
  // Lit pixels only ever set bits, so the bytes are merged by OR; eight
  // pixels make one byte, which straddles two screen bytes unless the first
  // pixel starts a byte. Every group but the last has a screen byte after it.
  const int shift = static_cast<int>((sx + first) & 7);
  int64_t byte = (sx + first) >> 3;
  int64_t i = first;
  for (; i + 8 < last; i += 8, ++byte) {
    const unsigned bits = LightBits(grays + i);
    row[byte] = static_cast<uint8_t>(row[byte] | (bits >> shift));
    row[byte + 1] = static_cast<uint8_t>(row[byte + 1] | ((bits << 8) >> shift));
  }
  uint8_t eight[8] = {};
  std::memcpy(eight, grays + i, static_cast<size_t>(last - i));
  const unsigned bits = LightBits(eight);
  row[byte] = static_cast<uint8_t>(row[byte] | (bits >> shift));
  if (shift != 0 && byte + 1 < PageRowBytes) {
    row[byte + 1] = static_cast<uint8_t>(row[byte + 1] | ((bits << 8) >> shift));
  }
}

// Note: a character is drawn only when its whole 8 x 8 cell lies inside the
// clip (the viewport with clipping on, else the screen); a byte outside
// 32..126 has no glyph and draws nothing but still takes its cell.
void OutTextXY(int x, int y, std::string_view text) {
  CurrentScreen().TextDrawn(x, y, text);
  SurfaceState& s = Surface;
  const ClipRect c = DrawingClip(s);
  const int64_t top = int64_t{y} + s.view.top;
  if (top < c.top || top + 7 > c.bottom) return;
  // The cells drawn, first to last (exclusive): those whose left edge lies
  // from the clip's left to 7 short of its right. At most 90.
  const int64_t left = int64_t{x} + s.view.left;
  const int64_t first = left >= c.left ? 0 : (c.left - left + 7) / 8;
  const int64_t fitting = c.right - 7 < left ? 0 : (c.right - 7 - left) / 8 + 1;
  const int64_t last = std::min(static_cast<int64_t>(text.size()), fitting);
  if (first >= last) return;
  static constexpr uint8_t NoGlyph[8] = {};
  const uint8_t* glyphs[PageRowBytes];
  const size_t cells = static_cast<size_t>(last - first);
  for (size_t k = 0; k < cells; ++k) {
    const int code = static_cast<uint8_t>(text[static_cast<size_t>(first) + k]);
    glyphs[k] = code >= FontFirstChar && code <= FontLastChar ? Font8x8[code - FontFirstChar]
                                                              : NoGlyph;
  }
  // Row by row, the cells' bits as one run shifted onto the screen's bytes:
  // neighbours share the byte they straddle, and lighting (or darkening)
  // their bits together is the same as cell after cell.
  const int64_t cellLeft = left + 8 * first;
  const int shift = static_cast<int>(cellLeft & 7);
  const size_t byte = static_cast<size_t>(cellLeft >> 3);
  PageRows& rows = ActiveRows(s);
  const uint8_t fill = s.colour != 0 ? 0xFF : 0x00;
  for (int r = 0; r < 8; ++r) {
    uint8_t* row = rows[top + r] + byte;
    unsigned carry = 0;  // the last cell's bits that spill into the next byte
    for (size_t k = 0; k < cells; ++k) {
      const unsigned bits = glyphs[k][r];
      MergeByte(row[k], fill, static_cast<uint8_t>((bits >> shift) | carry));
      carry = (bits << (8 - shift)) & 0xFFu;
    }
    if (shift != 0) MergeByte(row[cells], fill, static_cast<uint8_t>(carry));
  }
}

// Note: a rectangle wider or taller than the header can describe (65536) has
// no size; the largest value stands for it, so no buffer is ever big enough.
uint32_t ImageSize(int x1, int y1, int x2, int y2) {
  int64_t width = 0, height = 0;
  ImageSides(x1, y1, x2, y2, width, height);
  if (width > MaxImageSide || height > MaxImageSide) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(ImageBytes(width, height));
}

// Image layout:
//   offset 0  uint16 LE  width - 1
//   offset 2  uint16 LE  height - 1
//   offset 4  rows top first, (width + 7) / 8 bytes each, leftmost pixel in
//             bit 7, padding bits 0
// Note: pixels off screen save as 0, and reading ignores the viewport's clip,
// which only limits drawing.
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer, size_t bufferSize) {
  int64_t width = 0, height = 0;
  ImageSides(x1, y1, x2, y2, width, height);
  if (buffer == nullptr || width > MaxImageSide || height > MaxImageSide) return;
  const int64_t bytes = ImageBytes(width, height);
  if (static_cast<uint64_t>(bytes) > bufferSize) return;

  SurfaceState& s = Surface;
  const int64_t left = int64_t{std::min(x1, x2)} + s.view.left;
  const int64_t top = int64_t{std::min(y1, y2)} + s.view.top;
  const int64_t rowBytes = (width + 7) / 8;
  buffer[0] = static_cast<uint8_t>((width - 1) & 0xFF);
  buffer[1] = static_cast<uint8_t>((width - 1) >> 8);
  buffer[2] = static_cast<uint8_t>((height - 1) & 0xFF);
  buffer[3] = static_cast<uint8_t>((height - 1) >> 8);
  uint8_t* data = buffer + ImageHeaderBytes;

  // Only rows and bytes that touch the screen need reading; the others are
  // cleared. Byte k starts at bit shift of row byte rowByte + k; the bytes
  // whose row bytes all lie on the row are shifted whole, the one or two at
  // the row's ends by ReadEight.
  const int64_t firstRow = std::max<int64_t>(0, -top);
  const int64_t lastRow = std::min<int64_t>(height - 1, ScreenHeight - 1 - top);
  const int64_t firstByte = std::max<int64_t>(0, (-7 - left) >> 3);
  const int64_t lastByte = std::min<int64_t>(rowBytes - 1, (ScreenWidth - 1 - left) >> 3);
  if (firstRow > lastRow || firstByte > lastByte) {
    std::memset(data, 0, static_cast<size_t>(bytes - ImageHeaderBytes));
    return;
  }
  std::memset(data, 0, static_cast<size_t>(firstRow * rowBytes));
  std::memset(data + (lastRow + 1) * rowBytes, 0,
              static_cast<size_t>((height - 1 - lastRow) * rowBytes));
  const PageRows& rows = ActiveRows(s);
  if (left == 0 && width == ScreenWidth) {
    // Whole screen rows lie back to back in the image as on the page.
    std::memcpy(data + firstRow * rowBytes, rows[top + firstRow],
                static_cast<size_t>((lastRow - firstRow + 1) * PageRowBytes));
    return;
  }
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << ((8 - width % 8) % 8));
  const int64_t rowByte = left >> 3;
  const int shift = static_cast<int>(left & 7);
  const int64_t wholeFirst = std::max<int64_t>(firstByte, -rowByte);
  const int64_t wholeLast =
      std::min<int64_t>(lastByte, PageRowBytes - 1 - rowByte - (shift != 0 ? 1 : 0));
  for (int64_t j = firstRow; j <= lastRow; ++j) {
    uint8_t* out = data + j * rowBytes;
    const uint8_t* row = rows[top + j];
    std::memset(out, 0, static_cast<size_t>(firstByte));
    std::memset(out + lastByte + 1, 0, static_cast<size_t>(rowBytes - 1 - lastByte));
    if (wholeFirst > wholeLast) {
      for (int64_t k = firstByte; k <= lastByte; ++k) out[k] = ReadEight(row, left + 8 * k);
    } else {
      for (int64_t k = firstByte; k < wholeFirst; ++k) out[k] = ReadEight(row, left + 8 * k);
      ShiftBytes(row + rowByte + wholeFirst, shift, out + wholeFirst, wholeLast - wholeFirst + 1);
      for (int64_t k = wholeLast + 1; k <= lastByte; ++k) out[k] = ReadEight(row, left + 8 * k);
    }
    if (lastByte == rowBytes - 1) out[lastByte] &= lastMask;
  }
}

// Note: a header that claims more rows than the buffer holds is refused and
// nothing is drawn; the part of the image outside the clip is dropped.
void PutImage(int x, int y, const uint8_t* buffer, size_t bufferSize) {
  if (buffer == nullptr || bufferSize < static_cast<size_t>(ImageHeaderBytes)) return;
  const int64_t width = (buffer[0] | (buffer[1] << 8)) + 1;
  const int64_t height = (buffer[2] | (buffer[3] << 8)) + 1;
  if (static_cast<uint64_t>(ImageBytes(width, height)) > bufferSize) return;

  SurfaceState& s = Surface;
  const ClipRect c = DrawingClip(s);
  const int64_t left = int64_t{x} + s.view.left;
  const int64_t top = int64_t{y} + s.view.top;
  const int64_t rowBytes = (width + 7) / 8;
  const int64_t firstRow = std::max<int64_t>(0, c.top - top);
  const int64_t lastRow = std::min<int64_t>(height - 1, c.bottom - top);
  // Screen columns drawn, and the row bytes they lie in.
  const int64_t drawLeft = std::max<int64_t>(left, c.left);
  const int64_t drawRight = std::min<int64_t>(left + width - 1, c.right);
  if (drawLeft > drawRight) return;
  const int64_t firstByte = drawLeft >> 3, lastByte = drawRight >> 3;
  const int64_t count = lastByte - firstByte + 1;
  const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (drawLeft & 7));
  const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (drawRight & 7)));
  // Row byte b holds the image bits from 8 b - left on. When left is a whole
  // byte that is image byte b - leftByte; else the image bytes from
  // firstByte - leftByte - 1 on go to padded (those outside the image row
  // stay 0, as the first and last row bytes may take only part of one) and
  // are shifted into place.
  const int64_t leftByte = left >> 3;
  const int shift = static_cast<int>(left & 7);
  uint8_t padded[PageRowBytes + 1] = {}, shifted[PageRowBytes] = {};
  const int64_t from = firstByte - leftByte - 1;
  const int64_t lo = std::max<int64_t>(from, 0), hi = std::min<int64_t>(from + count, rowBytes - 1);
  const uint8_t* data = buffer + ImageHeaderBytes;
  PageRows& rows = ActiveRows(s);
  if (left == 0 && width == ScreenWidth && drawLeft == 0 && drawRight == ScreenWidth - 1 &&
      firstRow <= lastRow) {
    // Whole image rows over whole screen rows, back to back in both.
    std::memcpy(rows[top + firstRow], data + firstRow * rowBytes,
                static_cast<size_t>((lastRow - firstRow + 1) * PageRowBytes));
    return;
  }
  for (int64_t j = firstRow; j <= lastRow; ++j) {
    const uint8_t* in = data + j * rowBytes;
    const uint8_t* bytes = shifted;
    if (shift == 0) {
      bytes = in + (firstByte - leftByte);
    } else {
      if (lo <= hi) std::memcpy(padded + (lo - from), in + lo, static_cast<size_t>(hi - lo + 1));
      ShiftBytes(padded, 8 - shift, shifted, count);
    }
    uint8_t* row = rows[top + j];
    if (count == 1) {
      MergeByte(row[firstByte], bytes[0], firstMask & lastMask);
      continue;
    }
    MergeByte(row[firstByte], bytes[0], firstMask);
    if (count > 2) std::memcpy(row + firstByte + 1, bytes + 1, static_cast<size_t>(count - 2));
    MergeByte(row[lastByte], bytes[count - 1], lastMask);
  }
}

void GetViewSettings(ViewSettings& settings) { settings = Surface.view; }

// Note: a viewport that is empty or not wholly on screen is refused and the
// old one kept, as the graphics kernel does; a new viewport puts the current
// position at its top-left.
void SetViewPort(int left, int top, int right, int bottom, bool clip) {
  if (left < 0 || top < 0 || right >= ScreenWidth || bottom >= ScreenHeight || left > right ||
      top > bottom) {
    return;
  }
  SurfaceState& s = Surface;
  s.view.left = static_cast<int16_t>(left);
  s.view.top = static_cast<int16_t>(top);
  s.view.right = static_cast<int16_t>(right);
  s.view.bottom = static_cast<int16_t>(bottom);
  s.view.clip = clip;
  s.curX = 0;
  s.curY = 0;
}
