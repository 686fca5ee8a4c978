// What the terminal shows: the text screen as 80 x 25 character cells (code
// page 437 in Unicode, the attributes as colours of the phosphor), or the
// shown graphics page as terminal graphics drawn by libchafa (sixel, the
// kitty graphics protocol, or Unicode block symbols), fitted to the
// terminal with the tall pixels kept. Only what changed is sent, in one
// large write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/phosphor.h"
#include "screens/terminal/terminal_session.h"

enum class GraphicsKind { Sixel, Kitty, Symbols };
enum class ColourDepth { Direct, Indexed256, Indexed16 };

// What the terminal can show, found out once at the start.
struct TerminalAbilities {
  GraphicsKind graphics = GraphicsKind::Symbols;
  ColourDepth colours = ColourDepth::Indexed256;
  int cellWidth = 0, cellHeight = 0;  // pixels of a character cell; 0 unknown
};

// Asks the terminal (a short query that gives up quickly when nothing
// answers) and the terminal database; `wanted` overrides the graphics kind.
// Bytes typed meanwhile that belong to no answer are kept in typed.
TerminalAbilities FindAbilities(TerminalSession& session, TerminalGraphics wanted, std::string& typed);

struct TerminalPicture;  // the libchafa canvas and what it was made for

class TerminalScreen {
 public:
  TerminalScreen(TerminalSession& session, const TerminalAbilities& abilities, Phosphor phosphor);
  ~TerminalScreen();

  // Sends what changed since the last call; with force everything, as after
  // a resize or a return from Ctrl+Z. Returns the bytes written.
  size_t Present(bool force);
  // The bell.
  void Bell();
  // The shell has had the terminal (Ctrl+Z, fg) and set its own title: the
  // next Present sends the title again.
  void TitleLost() { titleVersion_ = UINT32_MAX; }
  // How many bytes the last picture of the graphics page took.
  size_t LastPictureBytes() const { return lastPictureBytes_; }

 private:
  void DrawTooSmall(const TerminalSize& size, std::string& out);
  void DrawText(bool force, std::string& out);
  void DrawPage(bool force, std::string& out);
  void DrawTitle(std::string& out);
  std::string Colours(uint8_t attribute) const;

  TerminalSession& session_;
  TerminalAbilities abilities_;
  Phosphor phosphor_;
  TerminalSize size_{};
  enum class Shown { Nothing, Text, Page, TooSmall } shown_ = Shown::Nothing;
  std::vector<uint8_t> cells_;  // chars then attributes as last sent
  std::vector<uint8_t> page_;   // the page's bits as last sent
  uint32_t titleVersion_ = UINT32_MAX;
  size_t lastPictureBytes_ = 0;
  std::unique_ptr<TerminalPicture> picture_;
};
