// The title, read from the DOS view of files: the file opened last names a
// picture being loaded or viewed, and the current directory the folder the
// picker lists (the picker makes it current while it runs).
#include "host/screen_title.h"

#include "platform/dos_files.h"

std::string ScreenTitle() {
  if (!DosFiles.lastOpenedName.empty()) return "Duoscope - " + DosFiles.lastOpenedName;
  std::string dir;
  if (!DosGetCurrentDir(DosCurrentDrive(), dir)) return "Duoscope";
  return "Duoscope - " + dir;
}

uint32_t ScreenTitleVersion() { return DosFiles.changes; }
