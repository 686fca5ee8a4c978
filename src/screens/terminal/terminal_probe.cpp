// The start-up query and the decisions made from it. The query gives up
// after a quarter of a second without an answer; a terminal that answers the
// device attributes has answered everything it will.
#include "screens/terminal/terminal_probe.h"

#include <chafa.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace {

constexpr int QueryTimeoutMs = 250;  // how long the terminal may take to answer

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// Whether libchafa's terminal database knows the terminal named by the
// environment to show sixel graphics.
bool DatabaseSaysSixel() {
  ChafaTermDb* db = chafa_term_db_get_default();
  gchar** env = g_get_environ();
  ChafaTermInfo* info = chafa_term_db_detect(db, env);
  g_strfreev(env);
  const bool sixel = info != nullptr && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS);
  if (info != nullptr) chafa_term_info_unref(info);
  return sixel;
}

// Whether rest, cut off by the end of what has come so far, may still grow
// into an answer: "\x1b", "\x1b[", "\x1b[6", "\x1b_" and the like.
bool MayBecomeAnswer(std::string_view rest) {
  for (std::string_view start : {"\x1b_G", "\x1b[?", "\x1b[6;"})
    if (rest.size() < start.size() && start.compare(0, rest.size(), rest) == 0) return true;
  return false;
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
  return {Environment("TERM"), Environment("COLORTERM"), Environment("TERM_PROGRAM")};
}

void TakeAnswers(std::string& input, QueryAnswers& answers, std::string& typed) {
  size_t i = 0;
  while (i < input.size()) {
    const std::string_view rest = std::string_view(input).substr(i);
    // Note: an answer split by the read is kept for the bytes that finish
    // it, never typed half.
    if (MayBecomeAnswer(rest)) break;
    if (StartsWith(rest, "\x1b_G")) {
      const size_t end = rest.find("\x1b\\");
      if (end == std::string_view::npos) break;
      if (rest.substr(0, end).find(";OK") != std::string_view::npos) answers.kitty = true;
      i += end + 2;
      continue;
    }
    if (StartsWith(rest, "\x1b[?") || StartsWith(rest, "\x1b[6;")) {
      size_t end = 2;
      while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7e)) ++end;
      if (end >= rest.size()) break;
      const std::string params(rest.substr(2, end - 2));
      if (rest[end] == 'c' && params[0] == '?') {
        answers.deviceAttributes = true;
        size_t at = 1;
        while (at < params.size()) {
          const size_t semicolon = params.find(';', at);
          const std::string field = params.substr(at, semicolon == std::string::npos ? std::string::npos : semicolon - at);
          if (field == "4") answers.sixel = true;
          if (semicolon == std::string::npos) break;
          at = semicolon + 1;
        }
        i += end + 1;
        continue;
      }
      if (rest[end] == 't' && StartsWith(params, "6;")) {
        const int height = std::atoi(params.c_str() + 2);
        const size_t semicolon = params.find(';', 2);
        const int width = semicolon == std::string::npos ? 0 : std::atoi(params.c_str() + semicolon + 1);
        if (width > 0 && height > 0) {
          answers.cellWidth = width;
          answers.cellHeight = height;
        }
        i += end + 1;
        continue;
      }
    }
    typed += input[i];
    ++i;
  }
  input.erase(0, i);
}

bool AnswersQueries(const TerminalEnvironment& env) {
  const std::string_view t = env.term;
  return !(t.empty() || t == "dumb" || t == "linux" || StartsWith(t, "vt100"));
}

ColourDepth ColoursFor(const TerminalEnvironment& env) {
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit") return ColourDepth::Direct;
  const std::string_view t = env.term;
  if (t.find("direct") != std::string_view::npos) return ColourDepth::Direct;
  // Note: xterm itself has shown 256 colours for decades whatever its
  // TERM says; the Linux console and other plain terminals get 16.
  if (t.find("256") != std::string_view::npos || t == "xterm" || StartsWith(t, "kitty") || StartsWith(t, "foot") ||
      StartsWith(t, "alacritty") || StartsWith(t, "wezterm"))
    return ColourDepth::Indexed256;
  return ColourDepth::Indexed16;
}

// The Linux console's font has the half blocks; most fonts the quadrants of
// the block elements too; the terminals that draw the block characters
// themselves also the sextants, two by three to a cell.
int SymbolTagsFor(const TerminalEnvironment& env) {
  const std::string_view t = env.term;
  int tags = CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_HALF;
  if (t == "linux") return tags;
  tags |= CHAFA_SYMBOL_TAG_QUAD;
  if (StartsWith(t, "kitty") || StartsWith(t, "xterm-kitty") || StartsWith(t, "foot") || StartsWith(t, "wezterm") ||
      StartsWith(t, "alacritty") || StartsWith(t, "xterm-ghostty") || StartsWith(t, "contour"))
    tags |= CHAFA_SYMBOL_TAG_SEXTANT;
  return tags;
}

GraphicsKind GraphicsFor(TerminalGraphics wanted, const QueryAnswers& answers, bool databaseSaysSixel) {
  switch (wanted) {
    case TerminalGraphics::Sixel: return GraphicsKind::Sixel;
    case TerminalGraphics::Kitty: return GraphicsKind::Kitty;
    case TerminalGraphics::Symbols: return GraphicsKind::Symbols;
    case TerminalGraphics::Automatic: break;
  }
  // The terminal's own answer counts first; the database only speaks for a
  // terminal that did not answer at all.
  if (answers.kitty) return GraphicsKind::Kitty;
  if (answers.sixel || (!answers.deviceAttributes && databaseSaysSixel)) return GraphicsKind::Sixel;
  return GraphicsKind::Symbols;
}

TerminalAbilities FindAbilities(TerminalSession& session, TerminalGraphics wanted, std::string& typed) {
  const TerminalEnvironment env = ReadTerminalEnvironment();
  TerminalAbilities abilities;
  abilities.colours = ColoursFor(env);
  abilities.symbolTags = SymbolTagsFor(env);
  const TerminalSize size = session.Size();
  if (size.pixelWidth > 0 && size.pixelHeight > 0) {
    abilities.cellWidth = size.pixelWidth / size.columns;
    abilities.cellHeight = size.pixelHeight / size.rows;
  }
  QueryAnswers answers;
  if (AnswersQueries(env)) {
    std::string query;
    if (wanted == TerminalGraphics::Automatic) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    query += "\x1b[16t\x1b[c";
    WriteAll(session.OutFd(), query);
    std::string input;
    int waited = 0;
    while (!answers.deviceAttributes && waited < QueryTimeoutMs) {
      struct pollfd in {session.InFd(), POLLIN, 0};
      const int step = 10;
      if (poll(&in, 1, step) > 0) {
        char buffer[256];
        const ssize_t n = read(session.InFd(), buffer, sizeof buffer);
        if (n <= 0) break;
        input.append(buffer, static_cast<size_t>(n));
        TakeAnswers(input, answers, typed);
      } else {
        waited += step;
      }
    }
    typed += input;
  }
  if (answers.cellWidth > 0) {
    abilities.cellWidth = answers.cellWidth;
    abilities.cellHeight = answers.cellHeight;
  }
  // The database is asked only when it could decide.
  const bool askDatabase = wanted == TerminalGraphics::Automatic && !answers.kitty && !answers.sixel &&
                           !answers.deviceAttributes;
  abilities.graphics = GraphicsFor(wanted, answers, askDatabase && DatabaseSaysSixel());
  return abilities;
}
