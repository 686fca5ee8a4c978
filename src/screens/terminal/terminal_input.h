// The one parser for everything the terminal sends: key presses and the
// terminal's answers to queries come through the same byte stream, so each
// byte is taken in turn and every whole sequence is either a key (handed to
// terminal_keys) or an answer (taken into QueryAnswers), whenever it comes:
// a late answer is still an answer, never keys. Linear in what it is fed,
// and what it keeps of an unfinished sequence is bounded.
//
//   sequence                      what it is
//   ESC [ params final            a key, or an answer where private ('?', '>', '=') or final 't'
//     ESC [ ? ... c                 the primary device attributes ("4": sixel graphics)
//     ESC [ 6 ; h ; w t             the cell size in pixels
//     ESC [ ? 1 ; 0 ; n S           the colour registers for sixel graphics
//     ESC [ ? 2 ; 0 ; w ; h S       the largest graphic it shows
//     ESC [ 0 n                     the device status: OK
//     ESC [ row ; column R          the cursor's position, while one is asked for (else F3 with modifiers)
//     ESC [ I, ESC [ O              the focus come back, gone (focus reports)
//   ESC O params final            a key (SS3)
//   ESC P ... ESC \              a string (DCS); "> | name": the terminal's name and version,
//                                 "1 $ r ... m": the attributes set now (a 24-bit background among them)
//   ESC _ ... ESC \              a string (APC); "G...;OK": the kitty graphics query answered
//   ESC ] ... BEL or ESC \       a string (OSC), like ESC ^ (PM) and ESC X (SOS): dropped
//   ESC and one byte              Alt with that key
//   any other byte                that key
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screens/terminal/terminal_limits.h"

// How long a lone ESC waits for the rest of a sequence.
constexpr int EscapePauseMs = 40;
// How long a half-received answer waits for its end (a slow link can hold
// one back between two packets). Note: an answer not finished by then is
// dropped whole, never typed.
constexpr int AnswerPauseMs = 500;

// The answers taken so far; each field stays as it is until its answer
// comes, and a size beyond terminal_limits is no answer.
struct QueryAnswers {
  bool deviceAttributes = false;  // the primary device attributes came
  bool sixel = false;             // ... and list sixel graphics (4)
  bool kitty = false;             // the kitty graphics query was answered OK
  int cellWidth = 0, cellHeight = 0;                // pixels of a cell; 0 no answer
  int maxGraphicsWidth = 0, maxGraphicsHeight = 0;  // the largest sixel graphic; 0 no answer
  int colourRegisters = 0;                          // sixel colour registers; 0 no answer
  std::string name;                                 // name and version (XTVERSION); "" no answer
  bool directColour = false;  // a 24-bit background set was read back as set (DECRQSS)
  // Counted, since they are asked again: the device status answered "OK",
  // a cursor position asked for (its row and column from 1), the focus come
  // back to the terminal.
  int statusReports = 0;
  int positionReports = 0, positionRow = 0, positionColumn = 0;
  int focusIns = 0;
};

class TerminalInput {
 public:
  // Takes what arrived: the keys in it appended to keys, its answers taken
  // into Answers(); an unfinished sequence (a lone ESC too) is kept for the
  // next bytes or for Flush.
  void Feed(std::string_view bytes, std::vector<uint8_t>& keys);
  // True while bytes wait to learn what they are.
  bool Pending() const { return state_ != State::Ground; }
  // How long they may wait from when they began: EscapePauseMs, or
  // AnswerPauseMs for what can only be an answer.
  int PauseMs() const;
  // After the pause: a waiting ESC is the Esc key, ESC and a letter that
  // could have begun a string (ESC P, ESC X) is Alt with it, and anything
  // else unfinished is dropped whole.
  void Flush(std::vector<uint8_t>& keys);

  const QueryAnswers& Answers() const { return answers_; }
  // A cursor position is asked for: the next "ESC [ row ; column R" is its
  // answer, not F3 with modifiers, until Expect(false).
  void ExpectPosition(bool expect) { positionAsked_ = expect; }
  // A picture is viewed: Shift with an arrow key is Shift with the PC's
  // keypad arrows (a digit).
  void SetViewing(bool viewing) { viewing_ = viewing; }
  bool ExpectsPosition() const { return positionAsked_; }

 private:
  enum class State { Ground, Escape, Csi, Ss3, LinuxKey, OldMouse, String, StringEscape };
  void Take(uint8_t byte, std::vector<uint8_t>& keys);
  void EndControlSequence(std::vector<uint8_t>& keys);
  void EndString();
  void Reset();

  State state_ = State::Ground;
  std::string sequence_;     // the sequence so far from its ESC, at most SequenceMax bytes
  bool tooLong_ = false;     // it grew past SequenceMax: dropped whole at its end
  char introducer_ = 0;      // of a string: 'P', '_', ']', '^' or 'X'
  std::string content_;      // of a string, at most StringKeptMax bytes
  size_t contentLength_ = 0;  // of a string, all of it
  QueryAnswers answers_;
  bool positionAsked_ = false;
  bool viewing_ = false;

  static constexpr size_t SequenceMax = 64;
  static constexpr size_t StringKeptMax = 256;
};
