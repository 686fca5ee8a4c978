// The start-up query and the decisions made from it. The query ends a
// quarter of a second after it was sent, however much else arrives
// meanwhile, or sooner: a terminal that answers the device attributes (asked
// last) has answered everything it will.
#include "screens/terminal/terminal_probe.h"

#include <chafa.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "screens/terminal/terminal_passthrough.h"

namespace {

constexpr int QueryTimeoutMs = 250;  // how long the terminal may take to answer

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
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

// Note: this libchafa's terminal database has no queries, so they are
// written here: the kitty graphics query and the name and version (XTVERSION)
// only where the kind is to be chosen, then the cell size, the largest
// sixel graphic and the colour registers (XTSMGRAPHICS), and the device
// attributes last, which every terminal answers.
std::string Query(std::optional<GraphicsKind> wanted, bool askDirectColour) {
  std::string query;
  if (!wanted || askDirectColour)
    query += !wanted ? "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q" : "\x1b[>0q";
  query += "\x1b[16t\x1b[?2;1;0S\x1b[?1;1;0S";
  // Note: a terminal whose names promise 16 colours may show 24-bit ones
  // all the same (mlterm); a background set to 24-bit and read back says
  // so, as other programs ask it, and is reset at once.
  if (askDirectColour) query += "\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
  query += "\x1b[c";
  return query;
}

// Takes what the terminal sends until answered() or the deadline. Note:
// the deadline is counted from the question, not from the last byte that
// came, so that a stream of bytes typed or pasted meanwhile does not hold
// the screen back.
template <typename Answered>
void ReadAnswers(TerminalSession& session, TerminalInput& input, std::vector<uint8_t>& keys, Answered answered) {
  const int64_t deadline = NowMs() + QueryTimeoutMs;
  for (int64_t left = QueryTimeoutMs; !answered() && left > 0; left = deadline - NowMs()) {
    struct pollfd in {session.InFd(), POLLIN, 0};
    const int ready = poll(&in, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(session.InFd(), buffer, sizeof buffer);
    if (n <= 0) break;
    input.Feed(std::string_view(buffer, static_cast<size_t>(n)), keys);
  }
}

}  // namespace

TerminalEnvironment ReadTerminalEnvironment() {
  return {Environment("TERM"),         Environment("COLORTERM"),
          Environment("TERM_PROGRAM"), std::getenv("TMUX") != nullptr,
          std::getenv("MLTERM") != nullptr, std::getenv("STY") != nullptr};
}

bool AnswersQueries(const TerminalEnvironment& env) {
  const std::string_view t = env.term;
  return !(t.empty() || t == "dumb" || t == "linux" || StartsWith(t, "vt100"));
}

ColourDepth ColoursFor(const TerminalEnvironment& env) {
  // Note: mlterm reads a 24-bit colour back as no colour at all and does
  // not say its name when asked, but says it in its own variable.
  if (env.colorTerm == "truecolor" || env.colorTerm == "24bit" || (env.mlterm && !InsideMultiplexer(env)))
    return ColourDepth::Direct;
  const std::string_view t = env.term;
  if (t.find("direct") != std::string_view::npos) return ColourDepth::Direct;
  // Note: xterm itself has shown 256 colours for decades whatever its
  // TERM says; the Linux console and other plain terminals get 16.
  if (t.find("256") != std::string_view::npos || t == "xterm" || StartsWith(t, "kitty") || StartsWith(t, "foot") ||
      StartsWith(t, "alacritty") || StartsWith(t, "wezterm"))
    return ColourDepth::Indexed256;
  return ColourDepth::Indexed16;
}

bool AsksForDirectColour(const TerminalEnvironment& env) {
  return AnswersQueries(env) && ColoursFor(env) == ColourDepth::Indexed16 && !InsideMultiplexer(env);
}

ColourDepth ColoursAnswered(ColourDepth byNames, const QueryAnswers& answers) {
  if (byNames == ColourDepth::Direct || answers.directColour) return ColourDepth::Direct;
  // Terminals that show 24-bit colour, as they name themselves (XTVERSION).
  for (const std::string_view name : {"kitty", "WezTerm", "foot", "contour", "iTerm2", "mlterm", "ghostty", "Konsole"})
    if (StartsWith(answers.name, name)) return ColourDepth::Direct;
  return byNames;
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

// Note: TERM is what tmux and screen set for the programs in them, and
// TMUX what tmux adds; a terminal started from inside one keeps TMUX but
// gets a TERM of its own, so TERM counts as well.
bool InsideMultiplexer(const TerminalEnvironment& env) {
  return env.tmux || env.screen || StartsWith(env.term, "screen") || StartsWith(env.term, "tmux");
}

Multiplexer MultiplexerOf(const TerminalEnvironment& env) {
  if (!InsideMultiplexer(env)) return Multiplexer::None;
  return env.screen && !env.tmux ? Multiplexer::Screen : Multiplexer::Tmux;
}

void SettlePassthrough(TerminalAbilities& abilities, Multiplexer multiplexer, bool passthrough, int paneTop,
                       int paneLeft) {
  abilities.passthrough = passthrough;
  abilities.paneTop = passthrough ? paneTop : 0;
  abilities.paneLeft = passthrough ? paneLeft : 0;
  abilities.graphics = passthrough ? abilities.asked : GraphicsKind::Symbols;
  abilities.notice.clear();
  if (passthrough) return;
  // Note: GNU screen passes a string on to the terminal only whole and
  // short, never a picture.
  abilities.notice = multiplexer == Multiplexer::Screen
                         ? "GNU screen drops the pictures: they are shown in symbols"
                         : "tmux drops the pictures; to let them through: tmux set -g allow-passthrough on";
}

GraphicsKind GraphicsFor(std::optional<GraphicsKind> wanted, const TerminalEnvironment& env, const QueryAnswers& answers,
                         bool databaseSaysSixel) {
  if (wanted) return *wanted;
  // Note: tmux and screen answer for themselves and keep a picture from
  // the pane it was drawn in only with passthrough, which has to be allowed
  // there; by default they get symbols.
  if (InsideMultiplexer(env)) return GraphicsKind::Symbols;
  // The terminal's own answer counts first; the database only speaks for a
  // terminal that did not answer at all.
  if (answers.kitty) return GraphicsKind::Kitty;
  const std::string_view program = env.termProgram, name = answers.name;
  if (program == "iTerm.app" || program == "WezTerm" || StartsWith(name, "iTerm2") || StartsWith(name, "WezTerm"))
    return GraphicsKind::ITerm2;
  if (answers.sixel || (!answers.deviceAttributes && databaseSaysSixel)) return GraphicsKind::Sixel;
  return GraphicsKind::Symbols;
}

bool CellSizeFits(int cellWidth, int cellHeight, const TerminalSize& size) {
  const auto within = [](int cell, int cells) {
    return cell >= CellPixelsMin && cell <= CellPixelsMax && cell * cells <= TerminalPixelsMax;
  };
  // Note: a cell is taller than wide, up to about three times; one more than
  // four times as tall as wide (or more than twice as wide as tall) is no
  // font's, and would leave a picture of symbols no row high.
  const bool shaped = cellHeight <= CellTallestRatio * cellWidth && cellWidth <= CellWidestRatio * cellHeight;
  return within(cellWidth, size.columns) && within(cellHeight, size.rows) && shaped;
}

TerminalAbilities FindAbilities(TerminalSession& session, TerminalInput& input, std::optional<GraphicsKind> wanted,
                                std::vector<uint8_t>& keys) {
  const TerminalEnvironment env = ReadTerminalEnvironment();
  TerminalAbilities abilities;
  abilities.colours = ColoursFor(env);
  abilities.symbolTags = SymbolTagsFor(env);
  abilities.insideTmux = InsideMultiplexer(env);
  const TerminalSize size = session.Size();
  if (size.pixelWidth > 0 && size.pixelHeight > 0 &&
      CellSizeFits(size.pixelWidth / size.columns, size.pixelHeight / size.rows, size)) {
    abilities.cellWidth = size.pixelWidth / size.columns;
    abilities.cellHeight = size.pixelHeight / size.rows;
  }
  if (AnswersQueries(env)) {
    WriteAll(session.OutFd(), Query(wanted, AsksForDirectColour(env)));
    ReadAnswers(session, input, keys, [&] { return input.Answers().deviceAttributes; });
  }
  const QueryAnswers& answers = input.Answers();
  if (answers.cellWidth > 0 && CellSizeFits(answers.cellWidth, answers.cellHeight, size)) {
    abilities.cellWidth = answers.cellWidth;
    abilities.cellHeight = answers.cellHeight;
  }
  abilities.maxGraphicsWidth = answers.maxGraphicsWidth;
  abilities.maxGraphicsHeight = answers.maxGraphicsHeight;
  abilities.colourRegisters = answers.colourRegisters;
  abilities.colours = ColoursAnswered(abilities.colours, answers);
  // The database is asked only when it could decide.
  const bool askDatabase = !wanted && !answers.kitty && !answers.sixel &&
                           !answers.deviceAttributes;
  abilities.graphics = GraphicsFor(wanted, env, answers, askDatabase && DatabaseSaysSixel());
  const Multiplexer multiplexer = MultiplexerOf(env);
  if (multiplexer != Multiplexer::None && abilities.graphics != GraphicsKind::Symbols) {
    abilities.asked = abilities.graphics;
    if (multiplexer == Multiplexer::Tmux) {
      abilities.probed = true;
      ProbePassthrough(session, input, abilities, keys);
    } else {
      SettlePassthrough(abilities, multiplexer, false, 0, 0);
    }
  }
  return abilities;
}

void ProbePassthrough(TerminalSession& session, TerminalInput& input, TerminalAbilities& abilities,
                      std::vector<uint8_t>& keys) {
  // Note: tmux puts the terminal's cursor where the pane's is only when it
  // is shown, and only after it has read what came before; the device
  // status, which tmux answers itself, says that it has. Its cursor is
  // then on the pane's first cell, and the position asked for through the
  // passthrough (answered by the terminal, never by tmux) is the pane's
  // place, or no answer at all where tmux drops what is passed.
  const int statuses = input.Answers().statusReports;
  WriteAll(session.OutFd(), "\x1b[?25h\x1b[H\x1b[5n");
  ReadAnswers(session, input, keys, [&] { return input.Answers().statusReports != statuses; });
  const int positions = input.Answers().positionReports;
  input.ExpectPosition(true);
  WriteAll(session.OutFd(), TmuxPassthrough("\x1b[6n") + "\x1b[?25l");
  ReadAnswers(session, input, keys, [&] { return input.Answers().positionReports != positions; });
  const QueryAnswers& answers = input.Answers();
  const bool through = answers.positionReports != positions;
  SettlePassthrough(abilities, Multiplexer::Tmux, through, answers.positionRow - 1, answers.positionColumn - 1);
}
