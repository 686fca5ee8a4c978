// What the terminal sends, through its one parser: the key sequences to the
// PC's keys (the xterm, VT220 and Linux console forms of the cursor and
// function keys, modifiers, the mouse wheel, Esc alone after the pause, Alt
// with a key, sequences split across reads), and the answers to the
// start-up query taken out of it however they are split, mixed with keys or
// late, never typed, and bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/terminal/terminal_input.h"
#include "screens/terminal/terminal_keys.h"

namespace {

// The PC's bytes in a form that reads well: "x72" an extended key, "k13" a
// character.
std::string Describe(const std::vector<uint8_t>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!out.empty()) out += ' ';
    if (keys[i] == 0 && i + 1 < keys.size()) {
      out += "x" + std::to_string(keys[++i]);
    } else {
      out += "k" + std::to_string(keys[i]);
    }
  }
  return out;
}

std::string Decode(const std::vector<std::string>& reads) {
  TerminalInput decoder;
  std::vector<uint8_t> keys;
  for (const std::string& bytes : reads) decoder.Feed(bytes, keys);
  decoder.Flush(keys);  // the pause after the last read
  return Describe(keys);
}

// The answers in a form that reads well and shows every field.
std::string Describe(const QueryAnswers& a) {
  std::string out = a.deviceAttributes ? "attributes" : "-";
  if (a.sixel) out += " sixel";
  if (a.kitty) out += " kitty";
  if (a.cellWidth != 0 || a.cellHeight != 0) out += " cell " + std::to_string(a.cellWidth) + "x" + std::to_string(a.cellHeight);
  if (a.maxGraphicsWidth != 0 || a.maxGraphicsHeight != 0)
    out += " graphics " + std::to_string(a.maxGraphicsWidth) + "x" + std::to_string(a.maxGraphicsHeight);
  if (a.colourRegisters != 0) out += " registers " + std::to_string(a.colourRegisters);
  if (!a.name.empty()) out += " name \"" + a.name + "\"";
  if (a.directColour) out += " direct";
  if (a.statusReports != 0) out += " status " + std::to_string(a.statusReports);
  if (a.positionReports != 0)
    out += " position " + std::to_string(a.positionRow) + "," + std::to_string(a.positionColumn) + " (" +
           std::to_string(a.positionReports) + ")";
  if (a.focusIns != 0) out += " focus " + std::to_string(a.focusIns);
  return out;
}

TEST(TerminalKeysTest, SequencesToPcKeys) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    const char* want;
  };
  const Case cases[] = {
      {"cursor keys, normal mode", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, "x72 x80 x77 x75"},
      {"cursor keys, application mode", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, "x72 x80 x77 x75"},
      {"Home and End, xterm", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, "x71 x79 x71 x79"},
      {"Home and End, VT220 and rxvt", {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~"}, "x71 x79 x71 x79"},
      {"Ins Del PgUp PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, "x82 x83 x73 x81"},
      {"F1..F4, xterm", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, "x59 x60 x61 x62"},
      {"F1..F5, VT220", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, "x59 x60 x61 x62 x63"},
      {"F6..F10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, "x64 x65 x66 x67 x68"},
      {"F1..F5, Linux console", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, "x59 x60 x61 x62 x63"},
      {"F11 and F12 give nothing", {"\x1b[23~\x1b[24~a"}, "k97"},
      {"Shift, Ctrl and Alt with F keys", {"\x1b[1;2P\x1b[15;5~\x1b[21;3~\x1bO2Q"}, "x84 x98 x113 x85"},
      {"Ctrl with cursor keys", {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~"},
       "x115 x116 x119 x117 x132 x118"},
      {"Ctrl with Up has no PC code", {"\x1b[1;5Ax"}, "k120"},
      {"Shift with a cursor key is the key", {"\x1b[1;2B"}, "x80"},
      {"Enter, Tab, Backspace both ways", {"\r\n\t\x7f\x08"}, "k13 k13 k9 k8 k8"},
      {"printable characters as typed", {"aZ?+-/.<>2"}, "k97 k90 k63 k43 k45 k47 k46 k60 k62 k50"},
      {"Ctrl with a letter", {"\x01\x1a"}, "k1 k26"},
      {"Esc alone after the pause", {"\x1b"}, "k27"},
      {"Esc Esc", {"\x1b\x1b"}, "k27 k27"},
      {"Esc then a cursor key", {"\x1b\x1b[A"}, "k27 x72"},
      {"Alt with letters and digits", {"\x1bq\x1bQ\x1b" "1\x1b" "0"}, "x16 x16 x120 x129"},
      {"a sequence split across reads", {"\x1b", "[", "1;5", "C"}, "x116"},
      {"a sequence cut short by the pause is dropped", {"\x1b[1;"}, ""},
      {"unknown sequences are dropped whole", {"\x1b[99~\x1b[?1;2cq"}, "k113"},
      {"wheel, SGR reports", {"\x1b[<64;10;5M\x1b[<65;10;5M\x1b[<68;1;1M\x1b[<69;1;1M"}, "x72 x80 x75 x77"},
      {"mouse buttons give nothing", {"\x1b[<0;3;4M\x1b[<0;3;4m"}, ""},
      {"wheel, the old reports", {"\x1b[M`!!\x1b[Ma!!"}, "x72 x80"},
      {"bytes beyond ASCII give nothing", {"\xc3\xa9z"}, "k122"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.reads), c.want) << c.name;
  }
}

// Until the pause is over a lone ESC waits: it may begin a sequence.
// While a picture is viewed, Shift with the arrow keys (xterm's and SS3's
// forms) gives the digits of the PC's shifted keypad arrows; Shift with
// PgUp stays, and without a picture Shift with an arrow is an arrow.
TEST(TerminalKeysTest, ShiftWithTheArrowsWhileViewing) {
  const auto viewed = [](const char* sequence, bool viewing) {
    std::vector<uint8_t> keys;
    DecodeKeySequence(sequence, keys, viewing);
    return Describe(keys);
  };
  EXPECT_EQ(viewed("\x1b[1;2A", true), "k56");
  EXPECT_EQ(viewed("\x1b[1;2B", true), "k50");
  EXPECT_EQ(viewed("\x1b[1;2D", true), "k52");
  EXPECT_EQ(viewed("\x1bO2C", true), "k54");
  EXPECT_EQ(viewed("\x1b[5;2~", true), "x73");
  EXPECT_EQ(viewed("\x1b[A", true), "x72");
  EXPECT_EQ(viewed("\x1b[1;2A", false), "x72");
}

TEST(TerminalKeysTest, LoneEscWaitsForThePause) {
  TerminalInput decoder;
  std::vector<uint8_t> keys;
  decoder.Feed("a\x1b", keys);
  EXPECT_EQ(Describe(keys), "k97");
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[B", keys);
  EXPECT_EQ(Describe(keys), "k97 x80");
  EXPECT_FALSE(decoder.Pending());
}

TEST(TerminalInputTest, AnswersAreTakenOutOfWhatTheTerminalSends) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;  // as read, one after another
    const char* wantAnswers;
    const char* wantKeys;
    bool wantPending;  // something unfinished is kept for more bytes
  };
  const Case cases[] = {
      {"all at once", {"\x1b[6;20;10t\x1b[?63;1;4;22c"}, "attributes sixel cell 10x20", "", false},
      {"split everywhere", {"\x1b", "[6;2", "0;10", "t\x1b[?6", "3;1;4", ";22c"}, "attributes sixel cell 10x20", "",
       false},
      {"typed keys around them", {"j\x1b[6;20;10tk", "\x1b[?63;4c\r"}, "attributes sixel cell 10x20", "k106 k107 k13",
       false},
      {"kitty's answer", {"\x1b_Gi=31;OK\x1b\\"}, "- kitty", "", false},
      {"kitty refuses", {"\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c"}, "attributes", "", false},
      {"kitty's answer split in its end", {"\x1b_Gi=31;OK\x1b", "\\x"}, "- kitty", "k120", false},
      {"an answer not yet whole stays", {"x\x1b[?62;1"}, "-", "k120", true},
      {"no sixel among other fields", {"\x1b[?64;14;44c"}, "attributes", "", false},
      {"the largest graphic and the colour registers", {"\x1b[?2;0;1000;800S\x1b[?1;0;256S"},
       "- graphics 1000x800 registers 256", "", false},
      {"a status other than 0 is no answer", {"\x1b[?2;3;0;0S\x1b[?1;1;0S"}, "-", "", false},
      {"the name and version", {"\x1bP>|WezTerm 20240203\x1b\\"}, "- name \"WezTerm 20240203\"", "", false},
      {"xterm -ti vt340, as it answers",
       {"\x1b[?2;0;480;312S\x1b[?1;0;256S\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;16;22;28c"},
       "attributes sixel graphics 480x312 registers 256 name \"XTerm(379)\"", "", false},
      {"a 24-bit background read back", {"\x1bP1$r0;48;2;1;2;3m\x1b\\"}, "- direct", "", false},
      {"... in the colon form", {"\x1bP1$r48:2::1:2:3m\x1b\\"}, "- direct", "", false},
      {"read back without it", {"\x1bP1$r0m\x1b\\\x1bP0$r\x1b\\"}, "-", "", false},
      {"the device status and the focus, counted", {"\x1b[0n\x1b[I\x1b[O\x1b[0n"}, "- status 2 focus 1", "", false},
      {"a position not asked for is F3 with Shift", {"\x1b[1;2R"}, "-", "x86", false},
      {"control bytes of a name are not kept", {"\x1bP>|x\x07\x01y\x1b\\"}, "- name \"xy\"", "", false},
      // Sizes no screen has, each as it came from a hostile terminal.
      {"a cell size of 0 is no answer", {"\x1b[6;0;0t"}, "-", "", false},
      {"a cell one pixel wide is no answer", {"\x1b[6;16;1t"}, "-", "", false},
      {"a huge cell is no answer", {"\x1b[6;99999;99999t"}, "-", "", false},
      {"a cell past every integer is no answer", {"\x1b[6;2147483647;99999999999999999999t"}, "-", "", false},
      {"a graphic past any screen is no answer", {"\x1b[?2;0;65535;65535S"}, "-", "", false},
      {"a name is cut short", {"\x1bP>|" + std::string(100, 'n') + "\x1b\\"},
       "- name \"" "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn" "\"", "", false},
      // Strings and answers that are not asked for are dropped, never typed.
      {"other strings", {"\x1b]11;rgb:0000/0000/0000\x07\x1b]10;x\x1b\\\x1bPq#0~\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\z"},
       "-", "k122", false},
      {"the secondary attributes", {"\x1b[>41;330;0c"}, "-", "", false},
      {"a graphics answer is not F4", {"\x1b[?2;0;720;348S"}, "- graphics 720x348", "", false},
      {"a key sequence is typed", {"\x1b[A"}, "-", "x72", false},
      {"garbage: a CSI ends at its final byte", {"\x01\xff\x1b[6;x;yt"}, "-", "k1 k59 k121 k116", false},
      {"an ESC inside a string ends it unfinished", {"\x1b_Gi=31;O\x1b[B"}, "-", "x80", false},
      {"ESC ESC inside a string is no Esc key", {"\x1b_Gi=31;OK\x1b\x1b\\"}, "- kitty", "", false},
      {"an endless string keeps nothing past its bound", {"\x1b_G" + std::string(100000, 'A') + ";OK\x1b\\"}, "-",
       "", false},
      {"an endless sequence is dropped whole", {"\x1b[" + std::string(100000, '1') + "A" + "q"}, "-", "k113", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInput input;
    std::vector<uint8_t> keys;
    for (const std::string& bytes : c.reads) input.Feed(bytes, keys);
    EXPECT_EQ(Describe(input.Answers()), c.wantAnswers);
    EXPECT_EQ(Describe(keys), c.wantKeys);
    EXPECT_EQ(input.Pending(), c.wantPending);
  }
}

// While a cursor position is asked for, the first report is its answer,
// however it is split, and the next one is a key again.
TEST(TerminalInputTest, APositionAskedForIsAnAnswerOnce) {
  TerminalInput input;
  std::vector<uint8_t> keys;
  input.ExpectPosition(true);
  for (const char* bytes : {"a\x1b[1", "2;3", "4Rb", "\x1b[1;2R"}) input.Feed(bytes, keys);
  EXPECT_EQ(Describe(input.Answers()), "- position 12,34 (1)");
  EXPECT_EQ(Describe(keys), "k97 k98 x86");
  EXPECT_FALSE(input.ExpectsPosition());
}

// The same bytes give the same keys and answers however the reads split
// them: here at every byte.
TEST(TerminalInputTest, ByteByByteAsAtOnce) {
  const std::string bytes =
      "a\x1b[6;16;8t\x1b[A\x1b_Gi=31;OK\x1b\\\x1bP>|iTerm2 3.5\x1b\\\x1b[?2;0;1200;700S\x1b[15;5~\x1b[?62;4c\x1bq\r";
  TerminalInput whole, split;
  std::vector<uint8_t> wholeKeys, splitKeys;
  whole.Feed(bytes, wholeKeys);
  for (const char c : bytes) split.Feed(std::string_view(&c, 1), splitKeys);
  EXPECT_EQ(Describe(wholeKeys), "k97 x72 x98 x16 k13");
  EXPECT_EQ(Describe(splitKeys), Describe(wholeKeys));
  EXPECT_EQ(Describe(whole.Answers()), "attributes sixel kitty cell 8x16 graphics 1200x700 name \"iTerm2 3.5\"");
  EXPECT_EQ(Describe(split.Answers()), Describe(whole.Answers()));
}

// What is still unfinished at the pause: a lone ESC is Esc, ESC P and ESC X
// (which begin strings) are Alt with the letter, and half an answer waits
// the longer pause and is then dropped, never typed.
TEST(TerminalInputTest, TheEndOfThePause) {
  struct Case {
    const char* name;
    std::string bytes;
    int wantPauseMs;
    const char* wantKeys;  // after Flush
  };
  const Case cases[] = {
      {"a lone ESC", "\x1b", EscapePauseMs, "k27"},
      {"Alt+P", "\x1bP", EscapePauseMs, "x25"},
      {"Alt+X", "\x1bX", EscapePauseMs, "x45"},
      {"a key cut short", "\x1b[1;", EscapePauseMs, ""},
      {"half the attributes", "\x1b[?62;", AnswerPauseMs, ""},
      {"half kitty's answer", "\x1b_Gi=31;OK", AnswerPauseMs, ""},
      {"half kitty's answer to its last ESC", "\x1b_Gi=31;OK\x1b", AnswerPauseMs, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalInput input;
    std::vector<uint8_t> keys;
    input.Feed(c.bytes, keys);
    EXPECT_TRUE(input.Pending());
    EXPECT_EQ(input.PauseMs(), c.wantPauseMs);
    input.Flush(keys);
    EXPECT_EQ(Describe(keys), c.wantKeys);
    EXPECT_FALSE(input.Pending());
    EXPECT_EQ(Describe(input.Answers()), "-");
  }
}

}  // namespace
