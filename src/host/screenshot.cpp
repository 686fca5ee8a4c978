// TakeScreenshot: the PNG export of the shown screen into the start folder,
// in the phosphor of the options.
#include "host/screenshot.h"

#include "host/options.h"
#include "host/png_export.h"
#include "host/printable.h"

std::string TakeScreenshot() {
  std::string name, error;
  if (SaveScreenshot(Options.startFolder, Options.phosphor, name, error)) return "saved " + name;
  WriteMessage("duoscope", "cannot save the screen: " + error);
  return "cannot save the screen";
}
