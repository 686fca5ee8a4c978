// Banner and fatal stop on the text screen. Both leave graphics first, so the
// message is always read on the text screen.
#include "shell/banner.h"

#include "platform/platform.h"

void ShowBanner() {
  TextAttribute(7);
  ClearScreen();
  TextAttribute(15);
  WriteText(BannerTitle);
  WriteLine();
  WriteText(MakersNotice);
  WriteLine();
  TextAttribute(7);
  WriteLine();
}

void FatalStop(std::string_view message) {
  CloseGraph();
  RestoreCrtMode();
  ShowBanner();
  TextAttribute(120);
  Beep();
  WriteText(message);
  WriteLine();
  TextAttribute(7);
  StopProgram(ExitFatal, message);
}

void StopForMemory() { FatalStop("There REALLY isn't enough memory... sorry."); }
