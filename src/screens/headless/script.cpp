// The headless runner's script language: white-space separated steps, "#"
// comments, keys by character, name, chr:N or ext:N, "~N KEY" for a key typed
// after N polls, and the @ snapshot steps. Parsed in full before the viewer
// starts, so a bad script never runs half-way.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/headless/headless_runner.h"
#include "platform/ascii_case.h"
#include "platform/key_codes.h"

namespace {

struct KeyName {
  std::string_view name;
  ScriptStep::Kind kind;
  uint8_t code;
};

constexpr KeyName KeyNames[] = {
    {"ESC", ScriptStep::Key, KeyEsc},
    {"ENTER", ScriptStep::Key, KeyEnter},
    {"TAB", ScriptStep::Key, KeyTab},
    {"SPACE", ScriptStep::Key, KeySpace},
    {"BKSP", ScriptStep::Key, 8},
    {"F1", ScriptStep::ExtendedKey, ScanF1},
    {"F2", ScriptStep::ExtendedKey, ScanF1 + 1},
    {"F3", ScriptStep::ExtendedKey, ScanF1 + 2},
    {"F4", ScriptStep::ExtendedKey, ScanF1 + 3},
    {"F5", ScriptStep::ExtendedKey, ScanF1 + 4},
    {"F6", ScriptStep::ExtendedKey, ScanF1 + 5},
    {"F7", ScriptStep::ExtendedKey, ScanF1 + 6},
    {"F8", ScriptStep::ExtendedKey, ScanF1 + 7},
    {"F9", ScriptStep::ExtendedKey, ScanF1 + 8},
    {"F10", ScriptStep::ExtendedKey, ScanF10},
    {"UP", ScriptStep::ExtendedKey, ScanUp},
    {"DOWN", ScriptStep::ExtendedKey, ScanDown},
    {"LEFT", ScriptStep::ExtendedKey, ScanLeft},
    {"RIGHT", ScriptStep::ExtendedKey, ScanRight},
    {"HOME", ScriptStep::ExtendedKey, ScanHome},
    {"END", ScriptStep::ExtendedKey, ScanEnd},
    {"PGUP", ScriptStep::ExtendedKey, ScanPgUp},
    {"PGDN", ScriptStep::ExtendedKey, ScanPgDn},
    {"INS", ScriptStep::ExtendedKey, ScanIns},
    {"DEL", ScriptStep::ExtendedKey, ScanDel},
};

struct Token {
  std::string_view text;
  int line = 1;
};

// The script's tokens one after another, read in place: nothing of the
// script is copied but the snapshot names.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}
  // The next token; false at the end.
  bool Next(Token& token) {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at_;
      } else {
        // Note: "#" ends a step as well as starting a comment, so "a#b" is
        // the key "a" and a comment; the key "#" itself is typed as chr:35.
        const size_t from = at_;
        while (at_ < text_.size() && text_[at_] != '#' && !std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
        token.text = text_.substr(from, at_ - from);
        token.line = line_;
        return true;
      }
    }
    return false;
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
  int line_ = 1;
};

// Decimal digits only, at most limit; false for anything else.
bool ParseDecimal(std::string_view digits, uint64_t limit, uint64_t& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > limit) return false;
  }
  return true;
}

// Note: a bad script may hold any bytes; those outside printable ASCII are
// shown as \xNN, so an error is always one readable line.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte <= 126) {
      out += c;
    } else {
      static constexpr char Hex[] = "0123456789abcdef";
      out += "\\x";
      out += Hex[byte >> 4];
      out += Hex[byte & 15];
    }
  }
  return out + "\"";
}

std::string At(const Token& token) { return "script line " + std::to_string(token.line) + ": "; }

// A key step; false with a message when the token is no key.
bool ParseKey(const Token& token, ScriptStep& step, std::string& error) {
  const std::string_view text = token.text;
  // Note: only ASCII 33..126 count as printable single characters; any
  // other byte is typed with chr:N, so a script means the same in every
  // text encoding.
  if (text.size() == 1 && text[0] >= 33 && text[0] <= 126) {
    step.kind = ScriptStep::Key;
    step.code = static_cast<uint8_t>(text[0]);
    return true;
  }
  const std::string upper = UpperAscii(std::string(text));
  for (const KeyName& key : KeyNames) {
    if (upper == key.name) {
      step.kind = key.kind;
      step.code = key.code;
      return true;
    }
  }
  const bool isChr = upper.rfind("CHR:", 0) == 0;
  const bool isExt = upper.rfind("EXT:", 0) == 0;
  if (isChr || isExt) {
    uint64_t value = 0;
    if (!ParseDecimal(text.substr(4), 255, value)) {
      error = At(token) + "bad number in " + Quoted(text) + " (want 0..255)";
      return false;
    }
    step.kind = isChr ? ScriptStep::Key : ScriptStep::ExtendedKey;
    step.code = static_cast<uint8_t>(value);
    return true;
  }
  error = At(token) + "unknown step " + Quoted(text);
  return false;
}

// Note: a snapshot name must stay a plain file name inside the --out folder,
// so names with "/" and the names "." and ".." are refused; so is a name
// beginning with "@", which is far more likely a forgotten name than meant.
bool ValidSnapshotName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name[0] == '@') return false;
  return name.find('/') == std::string_view::npos;
}

bool ParseSteps(const std::string& text, Script& steps, std::string& error) {
  // The steps counted first, so that the list is made once, at its size.
  size_t count = 0;
  Token token;
  for (Tokens counting(text); counting.Next(token);) ++count;
  steps.Reserve(count);
  Tokens tokens(text);
  while (tokens.Next(token)) {
    ScriptStep step;
    if (token.text[0] == '@' && token.text.size() > 1) {
      const std::string word = UpperAscii(std::string(token.text));
      if (word == "@SNAP") {
        step.kind = ScriptStep::Snap;
      } else if (word == "@PNG") {
        step.kind = ScriptStep::Png;
      } else if (word == "@PAGES") {
        step.kind = ScriptStep::Pages;
      } else if (word == "@STORE") {
        step.kind = ScriptStep::Store;
      } else if (word == "@STATE") {
        step.kind = ScriptStep::State;
      } else {
        error = At(token) + "unknown step " + Quoted(token.text);
        return false;
      }
      Token name;
      if (!tokens.Next(name) || !ValidSnapshotName(name.text)) {
        error = At(token) + Quoted(token.text) + " needs a file name";
        return false;
      }
      step.name = std::string(name.text);
      steps.Add(step);
    } else if (token.text[0] == '~' && token.text.size() > 1) {
      uint64_t polls = 0;
      if (!ParseDecimal(token.text.substr(1), UINT32_MAX, polls)) {
        error = At(token) + "bad poll count in " + Quoted(token.text);
        return false;
      }
      Token next;
      if (!tokens.Next(next)) {
        error = At(token) + Quoted(token.text) + " needs a key after it";
        return false;
      }
      ScriptStep key;
      std::string keyError;
      if (!ParseKey(next, key, keyError)) {
        error = At(token) + Quoted(token.text) + " needs a key after it, not " + Quoted(next.text);
        return false;
      }
      step.kind = ScriptStep::Delayed;
      step.polls = static_cast<uint32_t>(polls);
      steps.Add(step);
      steps.Add(key);
    } else {
      if (!ParseKey(token, step, error)) return false;
      steps.Add(step);
    }
  }
  return true;
}

}  // namespace

Script::Script(const std::vector<ScriptStep>& steps) {
  Reserve(steps.size());
  for (const ScriptStep& step : steps) Add(step);
}

void Script::Add(const ScriptStep& step) {
  Packed packed;
  packed.kind = step.kind;
  packed.code = step.code;
  packed.value = step.polls;
  const bool named = step.kind == ScriptStep::Snap || step.kind == ScriptStep::Png || step.kind == ScriptStep::Pages ||
                     step.kind == ScriptStep::Store || step.kind == ScriptStep::State;
  if (named) {
    packed.value = static_cast<uint32_t>(names_.size());
    names_.push_back(step.name);
  }
  steps_.push_back(packed);
}

ScriptStep Script::operator[](size_t i) const {
  const Packed& packed = steps_[i];
  ScriptStep step;
  step.kind = static_cast<ScriptStep::Kind>(packed.kind);
  step.code = packed.code;
  if (step.kind == ScriptStep::Delayed) step.polls = packed.value;
  if (step.kind != ScriptStep::Key && step.kind != ScriptStep::ExtendedKey && step.kind != ScriptStep::Delayed)
    step.name = names_[packed.value];
  return step;
}

size_t Script::MemoryBytes() const {
  size_t bytes = steps_.capacity() * sizeof(Packed) + names_.capacity() * sizeof(std::string);
  for (const std::string& name : names_) bytes += name.capacity();
  return bytes;
}

void Script::clear() {
  steps_.clear();
  names_.clear();
}

bool ParseScript(const std::string& text, Script& steps, std::string& error) {
  steps.clear();
  error.clear();
  if (ParseSteps(text, steps, error)) return true;
  steps.clear();
  return false;
}
