// Cutting the terminal's bytes into sequences, one byte at a time, and
// taking each whole one as keys or as an answer. Every size an answer gives
// is bounded here, where it enters, so that nothing below it sees a size no
// screen has.
#include "screens/terminal/terminal_input.h"

#include "platform/key_codes.h"
#include "screens/terminal/terminal_keys.h"

namespace {

constexpr uint8_t Esc = 0x1b, Bel = 0x07;

bool InRange(int value, int least, int most) { return value >= least && value <= most; }

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A control sequence's private marker ('?', '>', '='): only answers have
// one ('<' starts the wheel's SGR reports, which are keys).
bool IsPrivate(std::string_view sequence) {
  return sequence.size() > 2 && (sequence[2] == '?' || sequence[2] == '>' || sequence[2] == '=');
}

// An answer in a control sequence "ESC [ params final"; one the query did
// not ask for is dropped.
void TakeControlAnswer(std::string_view sequence, QueryAnswers& answers) {
  const char final = sequence.back();
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  const std::vector<int> n = ParametersOf(params);
  const bool question = !params.empty() && params[0] == '?';
  if (question && final == 'c') {
    answers.deviceAttributes = true;
    for (size_t i = 1; i < n.size(); ++i)
      if (n[i] == 4) answers.sixel = true;
  } else if (!IsPrivate(sequence) && final == 'n' && n.size() == 1 && n[0] == 0) {
    ++answers.statusReports;
  } else if (!IsPrivate(sequence) && final == 'R' && n.size() == 2) {
    if (InRange(n[0], 1, TerminalCellsMax) && InRange(n[1], 1, TerminalCellsMax)) {
      ++answers.positionReports;
      answers.positionRow = n[0];
      answers.positionColumn = n[1];
    }
  } else if (!IsPrivate(sequence) && final == 'I' && params.empty()) {
    ++answers.focusIns;
  } else if (!IsPrivate(sequence) && final == 't' && n.size() == 3 && n[0] == 6) {
    // Note: a cell size no terminal has is no answer, so that libchafa is
    // never given one.
    if (InRange(n[1], CellPixelsMin, CellPixelsMax) && InRange(n[2], CellPixelsMin, CellPixelsMax)) {
      answers.cellHeight = n[1];
      answers.cellWidth = n[2];
    }
  } else if (question && final == 'S' && n.size() >= 3 && n[1] == 0) {
    // A status other than 0 says the terminal has no such setting.
    if (n[0] == 1 && n.size() == 3 && InRange(n[2], 1, ColourRegistersMax)) answers.colourRegisters = n[2];
    if (n[0] == 2 && n.size() == 4 && InRange(n[2], 1, TerminalPixelsMax) && InRange(n[3], 1, TerminalPixelsMax)) {
      answers.maxGraphicsWidth = n[2];
      answers.maxGraphicsHeight = n[3];
    }
  }
}

// An answer in a string: the terminal's name (DCS "> | name"), the
// attributes read back (DCS "1 $ r ... m") or the kitty graphics query's
// answer (APC "G...;OK").
void TakeStringAnswer(char introducer, std::string_view content, QueryAnswers& answers) {
  if (introducer == 'P' && StartsWith(content, ">|")) {
    std::string name;
    for (const char c : content.substr(2))
      if (c >= 0x20 && c < 0x7f && name.size() < TerminalNameMax) name += c;
    answers.name = name;
  } else if (introducer == 'P' && StartsWith(content, "1$r")) {
    // The query set the background to 24-bit (1, 2, 3); a terminal that
    // keeps such colours reads it back in either form of the parameters.
    for (const std::string_view set : {"48;2;1;2;3", "48:2:1:2:3", "48:2::1:2:3"})
      if (content.find(set) != std::string_view::npos) answers.directColour = true;
  } else if (introducer == '_' && StartsWith(content, "G") && content.find(";OK") != std::string_view::npos) {
    answers.kitty = true;
  }
}

}  // namespace

void TerminalInput::Reset() {
  state_ = State::Ground;
  sequence_.clear();
  tooLong_ = false;
  introducer_ = 0;
  content_.clear();
  contentLength_ = 0;
}

void TerminalInput::EndControlSequence(std::vector<uint8_t>& keys) {
  if (!tooLong_) {
    // The cell size ends in 't', the device status in 'n' and the focus
    // reports in 'I' and 'O', which no key does; a position ends in 'R'
    // as F3 with modifiers does, and is an answer only while one is asked.
    const char final = sequence_.back();
    const bool position = final == 'R' && positionAsked_ && sequence_.find(';') != std::string::npos;
    if (sequence_[1] == '[' && (IsPrivate(sequence_) || final == 't' || final == 'n' || position ||
                                ((final == 'I' || final == 'O') && sequence_.size() == 3))) {
      if (position) positionAsked_ = false;
      TakeControlAnswer(sequence_, answers_);
    } else {
      DecodeKeySequence(sequence_, keys, viewing_);
    }
  }
  Reset();
}

void TerminalInput::EndString() {
  if (contentLength_ == content_.size()) TakeStringAnswer(introducer_, content_, answers_);
  Reset();
}

void TerminalInput::Take(uint8_t byte, std::vector<uint8_t>& keys) {
  const auto keep = [this](uint8_t b) {
    if (sequence_.size() < SequenceMax) {
      sequence_ += static_cast<char>(b);
    } else {
      tooLong_ = true;
    }
  };
  switch (state_) {
    case State::Ground:
      if (byte == Esc) {
        sequence_.assign(1, static_cast<char>(Esc));
        state_ = State::Escape;
      } else {
        const char c = static_cast<char>(byte);
        DecodeKeySequence(std::string_view(&c, 1), keys, viewing_);
      }
      return;
    case State::Escape:
      // ESC ESC is the Esc key, and the second one starts anew.
      if (byte == Esc) {
        keys.push_back(KeyEsc);
        return;
      }
      if (byte == '[') {
        keep(byte);
        state_ = State::Csi;
      } else if (byte == 'O') {
        keep(byte);
        state_ = State::Ss3;
      } else if (byte == 'P' || byte == '_' || byte == ']' || byte == '^' || byte == 'X') {
        introducer_ = static_cast<char>(byte);
        state_ = State::String;
      } else {
        keep(byte);
        DecodeKeySequence(sequence_, keys, viewing_);
        Reset();
      }
      return;
    case State::Csi:
    case State::Ss3:
      if (state_ == State::Csi && sequence_.size() == 2 && (byte == '[' || byte == 'M')) {
        keep(byte);
        state_ = byte == '[' ? State::LinuxKey : State::OldMouse;
        return;
      }
      if (byte >= 0x20 && byte <= 0x3f) {
        keep(byte);
      } else if (byte >= 0x40 && byte <= 0x7e) {
        keep(byte);
        EndControlSequence(keys);
      } else {
        // Note: a byte that cannot stand in a sequence ends it unfinished;
        // the sequence is dropped and the byte taken as what it is.
        Reset();
        Take(byte, keys);
      }
      return;
    case State::LinuxKey:
    case State::OldMouse:
      keep(byte);
      if (state_ == State::LinuxKey || sequence_.size() == 6) {
        DecodeKeySequence(sequence_, keys, viewing_);
        Reset();
      }
      return;
    case State::String:
      if (byte == Esc) {
        state_ = State::StringEscape;
        return;
      }
      if (byte == Bel && introducer_ == ']') {
        EndString();
        return;
      }
      if (content_.size() < StringKeptMax) content_ += static_cast<char>(byte);
      ++contentLength_;
      return;
    case State::StringEscape:
      if (byte == '\\') {
        EndString();
        return;
      }
      // Note: ESC ESC inside a string is still the string, so that no
      // answer's bytes make an Esc key; any other ESC ends the string
      // unfinished and begins a sequence of its own.
      if (byte == Esc) return;
      Reset();
      Take(Esc, keys);
      Take(byte, keys);
      return;
  }
}

void TerminalInput::Feed(std::string_view bytes, std::vector<uint8_t>& keys) {
  for (const char c : bytes) Take(static_cast<uint8_t>(c), keys);
}

int TerminalInput::PauseMs() const {
  const bool answer = ((state_ == State::String || state_ == State::StringEscape) && contentLength_ > 0) ||
                      (state_ == State::Csi && IsPrivate(sequence_));
  return answer ? AnswerPauseMs : EscapePauseMs;
}

void TerminalInput::Flush(std::vector<uint8_t>& keys) {
  const bool stringBegun = state_ == State::String || state_ == State::StringEscape;
  if (state_ == State::Escape) {
    keys.push_back(KeyEsc);
  } else if (stringBegun && contentLength_ == 0) {
    // Note: ESC P and ESC X are Alt+P and Alt+X as well as the start of a
    // string; with nothing after them by the pause they are the keys.
    const char alt[2] = {static_cast<char>(Esc), introducer_};
    DecodeKeySequence(std::string_view(alt, 2), keys, viewing_);
    if (state_ == State::StringEscape) keys.push_back(KeyEsc);
  }
  Reset();
}
