// The command dispatch: the two key tables and the action of every command.
// A refused key sounds the bell, changes nothing and lets the drawing go on.
#include "shell/command_dispatch.h"

#include "platform/ascii_case.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "render/status_line.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "tools/help_overlay.h"
#include "tools/histogram.h"
#include "tools/overview_map.h"
#include "tools/reduce_mirror.h"
#include "tools/scrolling.h"

namespace {

// ResumeDrawing does not pass through StartRedraw, so bands already drawn keep the old mode. The
// SPARSE rule waits as well: NORMAL chosen at 1 x 1 cells turns into SPARSE only at the next
// redraw from the top.
Continuation SelectMode(uint8_t mode) {
  View.DisplayMode = mode;
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

// Shared end of the brightness, contrast and inverse commands, called after the View field has
// changed. The drawing goes on at the next band; finished bands are not drawn again.
Continuation ToneChanged() {
  BuildToneTable();
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

Continuation FlipPages() {
  FlipPage();
  if (View.Drawing) {
    // The other page stays shown until a key; the key is only taken.
    WaitForAnyKey();
    // FlipPage moves the active page along with the visual one, so without this second flip the
    // remaining bands would land on the other page. With no drawing under way the single flip
    // stands.
    FlipPage();
  }
  return Continuation::ResumeDrawing;
}

Continuation ToggleStatusLine() {
  View.StatusShown = !View.StatusShown;
  if (!View.StatusShown) {
    SetFillStyle(SolidFill, 0);
    // These rows are StatusTop and StatusBottom as they are while the line is shown; while it is
    // hidden those fields hold 348 and 357.
    Bar(0, 338, 719, 347);
  }
  RefreshStatusLine();
  return Continuation::ResumeDrawing;
}

}  // namespace

Continuation RefuseKey() {
  Beep();
  return Continuation::ResumeDrawing;
}

// Letters match in upper case only, so the caller folds the key first; an unfolded 'q' would be
// refused.
Command CommandForKey(uint8_t key) {
  switch (key) {
    case KeyEsc:
    case 'Q': return Command::Leave;
    case KeySpace: return Command::Restart;
    case 'B': return Command::Break;
    case 'I': return Command::ToggleInverse;
    case 'S': return Command::ModeSparse;
    case 'N': return Command::ModeNormal;
    case 'D': return Command::ModeDither;
    case 'H': return Command::ModeHalftone;
    case 'O': return Command::ModeOldHt;
    case 'T': return Command::ModeRandomHt;
    case 'L': return Command::ModeSlanted;
    case 'P': return Command::ModePictogram;
    case '/': return Command::ToggleStatusLine;
    // The digits sit on the arrows of the numeric keypad, which is how SHIFT with an arrow key
    // arrives here: 8 is up, 2 down, 4 left and 6 right.
    case '8': return Command::CellHeightDown;
    case '2': return Command::CellHeightUp;
    case '4': return Command::CellWidthDown;
    case '6': return Command::CellWidthUp;
    case KeyTab: return Command::FlipPages;
    case '-': return Command::Darker;
    case '+': return Command::Brighter;
    case '>':
    case '.': return Command::ContrastUp;
    case '<':
    case ',': return Command::ContrastDown;
    case 'M': return Command::OverviewMap;
    case 'G': return Command::Histogram;
    case 'R': return Command::Reduce;
    case 'F': return Command::Mirror;
    case '?': return Command::Help;
    case 0: return Command::Extended;
    default: return Command::Refuse;
  }
}

// Keys that double a letter go through CommandForKey, so both tables give the same command for
// them.
Command CommandForScanCode(uint8_t scanCode) {
  switch (scanCode) {
    case ScanF1: return CommandForKey('S');
    case ScanF1 + 1: return CommandForKey('N');
    case ScanF1 + 2: return CommandForKey('D');
    // F4 and F5 follow the letters O and H, not the order of the mode numbers.
    case ScanF1 + 3: return CommandForKey('O');
    case ScanF1 + 4: return CommandForKey('H');
    case ScanF1 + 5: return CommandForKey('T');
    case ScanF1 + 6: return CommandForKey('L');
    case ScanF1 + 7: return CommandForKey('P');
    case ScanF1 + 8: return CommandForKey(KeyTab);
    case ScanF10: return CommandForKey('?');
    case ScanIns: return CommandForKey('>');
    case ScanDel: return CommandForKey('<');
    case ScanHome: return Command::JumpHome;
    case ScanUp: return Command::StepUp;
    case ScanPgUp: return Command::JumpTop;
    case ScanLeft: return Command::StepLeft;
    case ScanRight: return Command::StepRight;
    case ScanEnd: return Command::JumpEnd;
    case ScanDown: return Command::StepDown;
    case ScanPgDn: return Command::JumpBottom;
    default: return Command::Refuse;
  }
}

// A higher Brightness is a darker picture. Checking before a step of 8 keeps the value within
// 0..248: from 144, 240 may still go to 248, where darker is refused, and 8 may go to 0, where
// brighter is refused.
bool BrightnessStepAllowed(int16_t brightness, bool darker) {
  return darker ? brightness < 246 : brightness >= 8;
}

// The limits apply to the value before the step, so the result may pass them once. From the
// default 1.21, about 8.95 still passes and becomes about 9.85, which is then refused; downwards
// the last step ends near 0.092.
bool ContrastStepAllowed(const Real6& contrast, bool up) {
  static const Real6 Highest = Real6Nearest(9, 1);
  static const Real6 Lowest = Real6Nearest(1, 10);
  return up ? Real6Compare(contrast, Highest) <= 0 : Real6Compare(contrast, Lowest) >= 0;
}

Continuation DispatchCommand() { return PerformCommand(CommandForKey(UpperAscii(GetKey()))); }

Continuation PerformCommand(Command command) {
  static const Real6 ContrastFactor = Real6Nearest(11, 10);
  switch (command) {
    case Command::Refuse: return RefuseKey();
    case Command::Leave: return Continuation::BackToPicker;
    case Command::Restart: return Continuation::RedrawFromTop;
    case Command::Break:
      // Clearing Drawing makes ResumeDrawing wait for a key instead of drawing bands. Only a
      // redraw from the top sets it again.
      View.Drawing = false;
      return Continuation::ResumeDrawing;
    case Command::ToggleInverse:
      View.Inverse = !View.Inverse;
      return ToneChanged();
    case Command::ModeSparse: return SelectMode(Sparse);
    case Command::ModeNormal: return SelectMode(Normal);
    case Command::ModeDither: return SelectMode(Dither);
    case Command::ModeHalftone: return SelectMode(Halftone);
    case Command::ModeOldHt: return SelectMode(OldHt);
    case Command::ModeRandomHt:
      View.DisplayMode = RandomHt;
      // The matrices are rebuilt here because ResumeDrawing skips StartRedraw, which otherwise
      // calls BuildMatrices. Pressing T again while in this mode marks them stale and rebuilds
      // them again.
      View.MatricesStale = true;
      BuildMatrices();
      RefreshStatusLine();
      return Continuation::ResumeDrawing;
    case Command::ModeSlanted: return SelectMode(Slanted);
    case Command::ModePictogram: return SelectMode(Pictogram);
    case Command::ToggleStatusLine: return ToggleStatusLine();
    case Command::FlipPages: return FlipPages();
    case Command::Darker:
      if (!BrightnessStepAllowed(View.Brightness, true)) return RefuseKey();
      View.Brightness = static_cast<int16_t>(View.Brightness + 8);
      return ToneChanged();
    case Command::Brighter:
      if (!BrightnessStepAllowed(View.Brightness, false)) return RefuseKey();
      View.Brightness = static_cast<int16_t>(View.Brightness - 8);
      return ToneChanged();
    case Command::ContrastUp:
      if (!ContrastStepAllowed(View.Contrast, true)) return RefuseKey();
      View.Contrast = Real6Mul(View.Contrast, ContrastFactor);
      return ToneChanged();
    case Command::ContrastDown:
      if (!ContrastStepAllowed(View.Contrast, false)) return RefuseKey();
      View.Contrast = Real6Div(View.Contrast, ContrastFactor);
      return ToneChanged();
    // The second byte is read only here, so a waiting scan code is never taken for an ordinary
    // key. CommandForScanCode cannot return Extended, so the recursion ends after one level.
    case Command::Extended: return PerformCommand(CommandForScanCode(UpperAscii(GetKey())));
    case Command::CellHeightDown: return ChangeCellHeight(-1);
    case Command::CellHeightUp: return ChangeCellHeight(+1);
    case Command::CellWidthDown: return ChangeCellWidth(-1);
    case Command::CellWidthUp: return ChangeCellWidth(+1);
    case Command::OverviewMap:
      ShowOverviewMap();
      return Continuation::RedrawFromTop;
    case Command::Histogram:
      ShowHistogram();
      // Drawing keeps its value, so an interrupted redraw stays paused until a later command
      // returns ResumeDrawing or starts over.
      return Continuation::ReadNextKey;
    // On false the picture is left, and the main loop releases the store before asking for another
    // file.
    case Command::Reduce: return ReducePicture() ? Continuation::ClearAndRedraw : Continuation::BackToPicker;
    case Command::Mirror: return MirrorPicture() ? Continuation::ClearAndRedraw : Continuation::BackToPicker;
    case Command::Help:
      ShowHelp();
      return Continuation::ResumeDrawing;
    case Command::JumpHome: return JumpHome();
    case Command::StepUp: return StepUp();
    case Command::JumpTop: return JumpTop();
    case Command::StepLeft: return StepLeft();
    case Command::StepRight: return StepRight();
    case Command::JumpEnd: return JumpEnd();
    case Command::StepDown: return StepDown();
    case Command::JumpBottom: return JumpBottom();
  }
  // Each enumerator returns above, so this is reached only by a value outside the enum.
  return RefuseKey();
}
