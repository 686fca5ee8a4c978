// The terminal's key sequences to the PC's keys, as a table: the xterm,
// VT220 and Linux console forms of the cursor and function keys, modifiers,
// the mouse wheel, Esc alone after the pause, Alt with a key, and sequences
// split across reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  TerminalKeyDecoder decoder;
  std::vector<uint8_t> keys;
  for (const std::string& bytes : reads) decoder.Feed(bytes, keys);
  decoder.Flush(keys);  // the pause after the last read
  return Describe(keys);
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
TEST(TerminalKeysTest, LoneEscWaitsForThePause) {
  TerminalKeyDecoder decoder;
  std::vector<uint8_t> keys;
  decoder.Feed("a\x1b", keys);
  EXPECT_EQ(Describe(keys), "k97");
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("[B", keys);
  EXPECT_EQ(Describe(keys), "k97 x80");
  EXPECT_FALSE(decoder.Pending());
}

}  // namespace
