// What the terminal is and what it can show, found out once at the start:
// its names in the environment (read once), its answers to a short query
// (the kitty graphics query, its name and version, the cell size, the
// largest graphic and the colour registers, the device attributes), and
// libchafa's terminal database for one that does not answer. The answers
// come through the one parser of the terminal's input (terminal_input); the
// decisions are pure functions of those values, so that tables of cases
// test them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <optional>
#include "screens/terminal/terminal_input.h"
#include "screens/terminal/terminal_session.h"

enum class GraphicsKind { Sixel, Kitty, ITerm2, Symbols };
enum class ColourDepth { Direct, Indexed256, Indexed16 };

// The terminal's names as the environment gives them.
struct TerminalEnvironment {
  std::string term;         // TERM
  std::string colorTerm;    // COLORTERM
  std::string termProgram;  // TERM_PROGRAM
  bool tmux = false;        // TMUX is set: inside tmux
  bool mlterm = false;      // MLTERM is set: mlterm, which shows 24-bit colour under its TERM of 16
  bool screen = false;      // STY is set: inside GNU screen
};
TerminalEnvironment ReadTerminalEnvironment();

// Whether the terminal is asked at all: the Linux console and a dumb
// terminal answer no queries and would print the kitty query's bytes.
bool AnswersQueries(const TerminalEnvironment& env);
// How many colours its text can have, by its names.
ColourDepth ColoursFor(const TerminalEnvironment& env);
// Whether the terminal is asked if it keeps 24-bit colours: where its names
// promise only 16, and not inside tmux or screen (which answer for
// themselves; screen prints what it does not know).
bool AsksForDirectColour(const TerminalEnvironment& env);
// And how many it can have once it answered: 24-bit where it read a 24-bit
// colour back, or named itself as one of the terminals that show them.
ColourDepth ColoursAnswered(ColourDepth byNames, const QueryAnswers& answers);
// The block symbols its fonts can be relied on to have, as libchafa's
// symbol tags.
int SymbolTagsFor(const TerminalEnvironment& env);
// Inside tmux or screen, which stand between the program and the terminal.
bool InsideMultiplexer(const TerminalEnvironment& env);
// Which: GNU screen where STY says so, else tmux (whose own TERM may be
// "screen" too); None outside both.
enum class Multiplexer { None, Tmux, Screen };
Multiplexer MultiplexerOf(const TerminalEnvironment& env);
// The graphics it shows: the one asked for; else kitty where the kitty
// query was answered; else iTerm2's inline images where the terminal is
// iTerm2 or WezTerm (by TERM_PROGRAM or by the name it answered); else
// sixel where the device attributes list it, or (where it did not answer at
// all) where the database says so; else symbols, and always symbols inside
// tmux or screen.
GraphicsKind GraphicsFor(std::optional<GraphicsKind> wanted, const TerminalEnvironment& env, const QueryAnswers& answers,
                         bool databaseSaysSixel);
// Whether a cell size from the answer (or the terminal's pixel size) is one
// a screen of size can have: both sides within CellPixelsMin and
// CellPixelsMax, shaped like a font's cell (terminal_limits), and the whole
// terminal at most TerminalPixelsMax pixels either way.
bool CellSizeFits(int cellWidth, int cellHeight, const TerminalSize& size);

// What the terminal can show.
struct TerminalAbilities {
  GraphicsKind graphics = GraphicsKind::Symbols;
  ColourDepth colours = ColourDepth::Indexed256;
  int symbolTags = 0;                               // for the block symbols
  int cellWidth = 0, cellHeight = 0;                // pixels of a character cell; 0 unknown
  int maxGraphicsWidth = 0, maxGraphicsHeight = 0;  // the largest sixel graphic in pixels; 0 unknown
  int colourRegisters = 0;                          // sixel colour registers; 0 unknown
  bool insideTmux = false;  // inside tmux or screen: pictures need tmux's passthrough (terminal_passthrough)
  // Pictures asked for inside tmux or screen: the kind asked for, shown
  // while the multiplexer lets pictures through (`graphics` is symbols
  // meanwhile), and where the pane's first cell stands in the terminal it
  // runs in.
  GraphicsKind asked = GraphicsKind::Symbols;
  bool probed = false;       // tmux: asked again after a resize and when the focus comes back
  bool passthrough = false;
  int paneTop = 0, paneLeft = 0;
  std::string notice;  // why the pictures are symbols ("" none), for the screen's first line and stderr
};

// The graphics, and the notice, once it is known whether the multiplexer
// lets pictures through (and where the pane stands).
void SettlePassthrough(TerminalAbilities& abilities, Multiplexer multiplexer, bool passthrough, int paneTop,
                       int paneLeft);
// Inside tmux, with pictures asked for: whether tmux lets them through (its
// allow-passthrough) and where the pane stands in the terminal tmux runs
// in, from one question only that terminal answers (its cursor's position,
// asked through the passthrough with the pane's cursor on its first cell);
// the answer settles the abilities. Blocks for at most about half a second;
// the keys typed meanwhile are added to keys.
void ProbePassthrough(TerminalSession& session, TerminalInput& input, TerminalAbilities& abilities,
                      std::vector<uint8_t>& keys);

// Asks the terminal (a short query with a deadline of its own, however
// much is typed meanwhile) and the terminal database; `wanted` overrides
// the graphics kind. What comes is read through input, which keeps what is
// unfinished at the deadline; the keys typed meanwhile are added to keys.
TerminalAbilities FindAbilities(TerminalSession& session, TerminalInput& input, std::optional<GraphicsKind> wanted,
                                std::vector<uint8_t>& keys);
