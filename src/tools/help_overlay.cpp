// The help box (key ? and F10, also from the overview map): the pixels under
// it go into SaveBuffer, a double-framed box of key help is drawn over the
// picture on the page being viewed, and any key puts the pixels back.
#include "tools/help_overlay.h"

#include <string>

#include "platform/platform.h"
#include "shell/banner.h"
#include "shell/view_state.h"

namespace {

constexpr int BoxLeft = 40, BoxTop = 25, BoxRight = 682, BoxBottom = 252;
constexpr int TextLeft = 70;

struct HelpLine {
  int y;
  const char* text;
};

// Note: the two mode lines name each mode with the function key that selects
// it in the command dispatch (F4 is OLD-HT, F5 HALFTONE), four to a line in
// columns aligned across both lines, two spaces apart at the widest entry;
// both lines are 66 characters and end at x = 597, inside the inner frame.
constexpr HelpLine HelpLines[] = {
    {55, "Use the arrow keys, PgUp, PgDn, HOME and END to scroll the picture"},
    {65, "Use the arrow keys with SHIFT to enlarge/reduce the picture"},
    {75, "USE [M] TO DETERMINE VIEWPORT IN FULL-SCREEN MODE"},
    {90, "Use \"+\" and \"-\" to change the brightness"},
    {105, "Use INS and DEL to change the contrast"},
    {120, "To switch display modes, use"},
    {130, "F1 [S]parse    F2 [N]ormal      F3 [D]ither       F4 [O]ldHalftone"},
    {140, "F5 [H]alftone  F6 Random[T]one  F7 s[L]antedTone  F8 [P]ictogram"},
    {155, "[F]lip      : Flip the picture horizontally (mirrored display)"},
    {165, "[I]nverse   : Toggle INVERSE display"},
    {175, "[R]educe    : Reduce the actual picture to 50% x 50%"},
    {185, "Histo[G]ram : Display color (brighntess) statistics about viewport"},
    {200, "  SPACABAR  : Start drawing (from the top)"},
    {210, "[B]reak     : Stop drawing"},
    {220, "  TAB       : Switch between display pages"},
    {235, "[Q]uit      : Quit (same as ESCape)"},
};

}  // namespace

void ShowHelp() {
  // Note: start-up always allocates SaveBuffer; without one the box could not be
  // taken away again, so it is not shown.
  uint8_t* saved = Shell.SaveBuffer;
  if (saved == nullptr) return;
  GetImage(BoxLeft, BoxTop, BoxRight, BoxBottom, saved, SaveBufferSize);
  SetFillStyle(SolidFill, 0);
  Bar(BoxLeft, BoxTop, BoxRight, BoxBottom);
  Rectangle(BoxLeft, BoxTop, BoxRight, BoxBottom);
  Rectangle(BoxLeft + 2, BoxTop + 2, BoxRight - 2, BoxBottom - 2);
  OutTextXY(TextLeft, 35, "Duoscope 1.31 - " + std::string(MakersNotice));
  Line(TextLeft, 44, 670, 44);
  for (const HelpLine& line : HelpLines) OutTextXY(TextLeft, line.y, line.text);
  // An arrow key only closes the box: its scan code goes with it.
  WaitForAnyKey();
  PutImage(BoxLeft, BoxTop, saved, SaveBufferSize);
}
