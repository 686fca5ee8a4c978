// Printable: a UTF-8 walk that keeps whole, valid characters other than the
// C0 and C1 controls, and shows every other byte as \xNN.
#include "host/printable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 character at text[i] (shortest form, no
// surrogates, at most U+10FFFF), or 0 when the bytes there are none.
size_t Utf8Length(std::string_view text, size_t i, uint32_t& codePoint) {
  const auto lead = static_cast<uint8_t>(text[i]);
  size_t length = 0;
  uint32_t least = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (next & 0x3Fu);
  }
  if (codePoint < least || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

void AppendEscaped(std::string& out, uint8_t byte) {
  static const char Hex[] = "0123456789ABCDEF";
  out += "\\x";
  out += Hex[byte >> 4];
  out += Hex[byte & 15];
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    uint32_t codePoint = 0;
    const size_t length = Utf8Length(text, i, codePoint);
    const bool control = codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
    if (length == 0 || control) {
      const size_t bytes = length == 0 ? 1 : length;
      for (size_t k = 0; k < bytes; ++k) AppendEscaped(out, static_cast<uint8_t>(text[i + k]));
      i += bytes;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

namespace {

struct HeldMessagesState {
  bool holding = false;
  std::string lines;  // kept while holding, each with its newline
};

HeldMessagesState Held;

// No screen's session leaves more to say than this; the rest is dropped.
constexpr size_t HeldMessagesMax = 64 * 1024;

}  // namespace

void WriteMessage(std::string_view program, std::string_view message) {
  const std::string line = std::string(program) + ": " + Printable(message) + "\n";
  if (Held.holding) {
    if (Held.lines.size() + line.size() <= HeldMessagesMax) Held.lines += line;
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void HoldMessages() { Held.holding = true; }

void ReleaseMessages() {
  Held.holding = false;
  std::fwrite(Held.lines.data(), 1, Held.lines.size(), stderr);
  std::fflush(stderr);
  Held.lines.clear();
}

void WriteMessageLines(std::string_view program, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    WriteMessage(program, text.substr(start, end - start));
    start = end + 1;
  }
}
