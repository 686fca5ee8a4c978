// Encoding a band of colour indices for the terminal. Sixel costs about a
// byte a column per six-row strip and colour painted, so each strip is first
// filled with its most frequent colour in one run ("!W~") and only the other
// colours are painted over it: every dot is painted at about the cost of
// leaving the dark ones transparent.
#include "screens/terminal/terminal_encoders.h"

#include <vector>

#include "host/png_export.h"

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// A run of one sixel character: "!n" where it is shorter.
void AppendRun(std::string& out, char c, int run) {
  if (run <= 0) return;
  if (run > 3) {
    out += '!';
    AppendNumber(out, run);
    out += c;
  } else {
    out.append(static_cast<size_t>(run), c);
  }
}

int Percent(uint8_t v) { return (v * 100 + 127) / 255; }

constexpr int MaxColours = 16;

}  // namespace

std::string SixelImage(const IndexedBand& band) {
  std::string out = "\x1bP0;1;0q\"1;1;";
  AppendNumber(out, band.width);
  out += ';';
  AppendNumber(out, band.height);
  const int colours = band.colourCount < MaxColours ? band.colourCount : MaxColours;
  for (int c = 0; c < colours; ++c) {
    out += '#';
    AppendNumber(out, c);
    out += ";2;";
    AppendNumber(out, Percent(band.colours[c].r));
    out += ';';
    AppendNumber(out, Percent(band.colours[c].g));
    out += ';';
    AppendNumber(out, Percent(band.colours[c].b));
  }
  std::vector<uint8_t> bits(static_cast<size_t>(band.width) * MaxColours);
  for (int y0 = 0; y0 < band.height; y0 += 6) {
    // The six rows' bits of each colour in each column.
    std::fill(bits.begin(), bits.end(), 0);
    int count[MaxColours] = {};
    for (int dy = 0; dy < 6 && y0 + dy < band.height; ++dy) {
      const uint8_t* row = band.indices + static_cast<size_t>(y0 + dy) * band.stride;
      for (int x = 0; x < band.width; ++x) {
        const int c = row[x] < colours ? row[x] : 0;
        bits[static_cast<size_t>(c) * band.width + x] |= static_cast<uint8_t>(1u << dy);
        ++count[c];
      }
    }
    int base = 0;
    for (int c = 1; c < colours; ++c)
      if (count[c] > count[base]) base = c;
    if (y0 > 0) out += '-';
    out += '#';
    AppendNumber(out, base);
    AppendRun(out, '~', band.width);
    for (int c = 0; c < colours; ++c) {
      if (c == base || count[c] == 0) continue;
      out += "$#";
      AppendNumber(out, c);
      const uint8_t* column = &bits[static_cast<size_t>(c) * band.width];
      char previous = 0;
      int run = 0;
      for (int x = 0; x < band.width; ++x) {
        const char ch = static_cast<char>(63 + column[x]);
        if (ch == previous) {
          ++run;
          continue;
        }
        AppendRun(out, previous, run);
        previous = ch;
        run = 1;
      }
      // Nothing painted at the end of the strip needs no characters.
      if (previous != '?') AppendRun(out, previous, run);
    }
  }
  out += "\x1b\\";
  return out;
}

std::string PngImage(const IndexedBand& band) {
  std::vector<uint8_t> colourmap;
  for (int c = 0; c < band.colourCount; ++c)
    colourmap.insert(colourmap.end(), {band.colours[c].r, band.colours[c].g, band.colours[c].b});
  std::string bytes, error;
  EncodeIndexedPng(band.width, band.height, band.indices, band.stride, colourmap.data(), band.colourCount,
                   bytes, error);
  return bytes;  // empty where libpng could not make it
}

std::string Base64(std::string_view bytes) {
  static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
    out += Digits[v >> 18];
    out += Digits[(v >> 12) & 63];
    out += Digits[(v >> 6) & 63];
    out += Digits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | (two ? uint32_t(uint8_t(bytes[i + 1])) << 8 : 0u);
    out += Digits[v >> 18];
    out += Digits[(v >> 12) & 63];
    out += two ? Digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string KittyImage(uint32_t id, std::string_view png) {
  // The protocol's chunks carry at most 4096 bytes of base64 each.
  constexpr size_t Chunk = 4096;
  const std::string data = Base64(png);
  std::string out = "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
  size_t at = 0;
  do {
    const size_t n = std::min(Chunk, data.size() - at);
    const bool more = at + n < data.size();
    out += "\x1b_G";
    if (at == 0) out += "a=T,f=100,C=1,q=2,i=" + std::to_string(id) + ",";
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, n);
    out += "\x1b\\";
    at += n;
  } while (at < data.size());
  return out;
}

std::string KittyDeleteAll() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

std::string ITerm2Image(std::string_view png, int widthPx, int heightPx) {
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) + ";width=" + std::to_string(widthPx) +
         "px;height=" + std::to_string(heightPx) + "px;preserveAspectRatio=0:" + Base64(png) + "\a";
}
