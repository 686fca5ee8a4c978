// What the terminal is and what it can show, found out once at the start:
// its names in the environment (read once), its answers to a short query
// (device attributes, cell size, the kitty graphics query), and libchafa's
// terminal database for one that does not answer. The decisions are pure
// functions of those values, so that tables of cases test them.
#pragma once

#include <string>

#include "host/options.h"
#include "screens/terminal/terminal_session.h"

enum class GraphicsKind { Sixel, Kitty, ITerm2, Symbols };
enum class ColourDepth { Direct, Indexed256, Indexed16 };

// The terminal's names as the environment gives them.
struct TerminalEnvironment {
  std::string term;         // TERM
  std::string colorTerm;    // COLORTERM
  std::string termProgram;  // TERM_PROGRAM
};
TerminalEnvironment ReadTerminalEnvironment();

// The answers the query asks for.
struct QueryAnswers {
  bool deviceAttributes = false;  // the primary device attributes came
  bool sixel = false;             // ... and list sixel graphics (4)
  bool kitty = false;             // the kitty graphics query was answered OK
  int cellWidth = 0, cellHeight = 0;
};

// Takes the answers out of what the terminal sent so far: each whole answer
// found sets its fields, an answer not yet whole stays in input for more
// bytes, and every other byte is what the user typed meanwhile.
void TakeAnswers(std::string& input, QueryAnswers& answers, std::string& typed);

// Whether the terminal is asked at all: the Linux console and a dumb
// terminal answer no queries and would print the kitty query's bytes.
bool AnswersQueries(const TerminalEnvironment& env);
// How many colours its text can have.
ColourDepth ColoursFor(const TerminalEnvironment& env);
// The block symbols its fonts can be relied on to have, as libchafa's
// symbol tags.
int SymbolTagsFor(const TerminalEnvironment& env);
// The graphics it shows: the one asked for, else the terminal's own answer,
// else (where it did not answer at all) what the database says.
GraphicsKind GraphicsFor(TerminalGraphics wanted, const QueryAnswers& answers, bool databaseSaysSixel);

// What the terminal can show.
struct TerminalAbilities {
  GraphicsKind graphics = GraphicsKind::Symbols;
  ColourDepth colours = ColourDepth::Indexed256;
  int symbolTags = 0;                 // for the block symbols
  int cellWidth = 0, cellHeight = 0;  // pixels of a character cell; 0 unknown
  int maxGraphicsWidth = 0, maxGraphicsHeight = 0;  // the largest graphic it takes; 0 unknown
  bool insideTmux = false;  // pictures go through tmux's passthrough
};

// Asks the terminal (a short query that gives up quickly when nothing
// answers) and the terminal database; `wanted` overrides the graphics kind.
// Bytes typed meanwhile that belong to no answer are kept in typed.
TerminalAbilities FindAbilities(TerminalSession& session, TerminalGraphics wanted, std::string& typed);
