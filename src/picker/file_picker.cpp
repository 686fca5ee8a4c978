// PickFile: the pattern turned into a folder and a wildcard name, the listing
// repeated for every folder or drive entered, the key loop over the grid, and
// the way out with the starting folder made current again.
#include "picker/file_picker.h"

#include "picker/picker_steps.h"
#include "platform/ascii_case.h"
#include "platform/dos_files.h"
#include "platform/dos_path.h"
#include "platform/key_codes.h"
#include "platform/platform.h"
#include "platform/reset_in_place.h"
#include "shell/view_state.h"

PickerState Picker;

void ResetPicker() { ResetInPlace(Picker); }

namespace {

constexpr int DrivePromptColumn = 32;
constexpr int DrivePromptRow = 5;

bool HasWildcard(const std::string& s) { return s.find_first_of("?*") != std::string::npos; }

// The pattern becomes the folder to list (made current) and the wildcard
// name of the files; false when it names one file and nothing is listed.
bool StartPicker(PickerState& picker, const std::string& pattern) {
  picker.Pattern = pattern;
  picker.FileName.clear();
  picker.RememberedName.clear();
  picker.StartDir.clear();
  DosGetCurrentDir(DosCurrentDrive(), picker.StartDir);

  if (picker.Pattern.empty()) picker.Pattern = picker.StartDir;
  if (DosChangeDir(picker.Pattern)) {
    picker.Pattern += '\\';
    // Note: the probe has just made the pattern's folder current; a relative
    // pattern would then be expanded a second time inside itself ("PICS"
    // giving ...\PICS\PICS\), so the starting folder is made current again
    // before the expansion.
    DosChangeDir(picker.StartDir);
  }

  std::string dir, name, ext;
  // Note: the parts are not cut to DOS's 67, 8 and 4 characters: a shortened
  // name could name another file. Only the screen cuts texts.
  DosSplitPath(DosExpandPath(picker.Pattern), dir, name, ext);
  picker.Dir = dir;
  picker.Pattern = name + ext;
  if (picker.Pattern.empty()) picker.Pattern = "*.*";

  if (!HasWildcard(picker.Pattern)) {
    picker.FileName = picker.Dir + picker.Pattern;
    // Note: a pattern naming one file is that file chosen, so its bare name
    // in lower case goes to ShortName like a name chosen in the grid.
    Shell.ShortName = LowerAscii(picker.Pattern);
    return false;
  }

  if (picker.Dir.size() > 1 && picker.Dir.back() == '\\' &&
      picker.Dir[picker.Dir.size() - 2] != ':')
    picker.Dir.pop_back();
  if (!DosChangeDir(picker.Dir)) {
    // Note: a pattern folder that cannot be made current lists the starting
    // folder instead, which is current and can be listed.
    DosChangeDir(picker.StartDir);
    picker.Dir = picker.StartDir;
  }
  return true;
}

// Enter: into a folder (listing it afresh) or on a file (choosing it).
void EnterEntry(PickerState& picker) {
  // Note: Enter on an empty listing does nothing.
  if (picker.Current < 1 || picker.Current > picker.Count) {
    picker.Redraw = false;
    return;
  }
  const PickerEntry& entry = picker.Entries[picker.Current - 1];
  if (entry.Kind == 'D') {
    if (entry.Name == "..") {
      const size_t slash = picker.Dir.rfind('\\');
      picker.RememberedName = slash == std::string::npos ? std::string() : picker.Dir.substr(slash + 1);
    } else {
      picker.RememberedName.clear();
    }
    if (!DosChangeDir(picker.DriveSpec + entry.Name)) {
      // Note: a listed folder that cannot be entered (gone, or not readable)
      // lists the same folder again with the highlight kept on it.
      picker.RememberedName = entry.Name;
    }
    picker.Done = true;
    picker.Relist = true;
    return;
  }
  if (picker.Dir.empty() || picker.Dir.back() != '\\') picker.Dir += '\\';
  Shell.ShortName = entry.Name;
  picker.FileName = picker.Dir + entry.Name;
  picker.Done = true;
}

// F10: the drive prompt; the folder is listed afresh whatever is typed.
void AskDrive(PickerState& picker) {
  TextAttribute(7);
  CursorTo(DrivePromptColumn, DrivePromptRow);
  WriteText("Enter drive letter:");
  uint8_t key = GetKey();
  // Note: an extended key at the prompt is no letter; its scan code is read
  // with it so that it is not taken as a character by the key loop.
  if (key == 0) {
    GetKey();
  }
  const char letter = UpperAscii(static_cast<char>(key));
  if (letter >= 'A' && letter <= 'Z' && DosChangeDir(std::string(1, letter) + ":\\")) {
    picker.DriveSpec = std::string(1, letter) + ":";
    picker.Dir = std::string(1, letter) + ":\\";
  }
  picker.Done = true;
  picker.Relist = true;
}

// A file the host asked to open (named on its command line, dropped on its
// window) is chosen as if the user had picked it.
void ChooseRequestedFile(PickerState& picker) {
  std::string path;
  if (!TakeOpenRequest(path)) return;
  const size_t cut = path.find_last_of("\\:");
  Shell.ShortName = LowerAscii(cut == std::string::npos ? path : path.substr(cut + 1));
  picker.FileName = path;
  picker.Relist = false;
  picker.Done = true;
}

void EndPicker(PickerState& picker) {
  DosChangeDir(picker.StartDir);  // a failure leaves the folder as it is
  TextAttribute(7);
  ClearScreen();
}

}  // namespace

void MoveHighlight(PickerState& picker, uint8_t scanCode) {
  switch (scanCode) {
    case ScanHome:
      picker.Top = 0;
      picker.Current = 1;
      break;
    case ScanEnd:
      picker.Current = picker.Count;
      break;
    case ScanPgUp:
      picker.Top = static_cast<int16_t>(picker.Top - PickerWindowSize);
      picker.Current = static_cast<int16_t>(picker.Current - PickerWindowSize);
      break;
    case ScanPgDn:
      picker.Top = static_cast<int16_t>(picker.Top + PickerWindowSize);
      picker.Current = static_cast<int16_t>(picker.Current + PickerWindowSize);
      break;
    case ScanUp:
      if (picker.Current > 1) --picker.Current;
      if (picker.Current <= picker.Top) --picker.Top;
      break;
    case ScanDown:
      if (picker.Current < picker.Count) ++picker.Current;
      if (picker.Current > picker.Top + PickerWindowSize) ++picker.Top;
      break;
    case ScanLeft:
      if (picker.HighlightColumn > 1) {
        picker.Current = static_cast<int16_t>(picker.Current - PickerGridRows);
      } else {
        picker.Redraw = false;
      }
      break;
    case ScanRight:
      if (picker.HighlightColumn < PickerGridColumns) {
        picker.Current = static_cast<int16_t>(picker.Current + PickerGridRows);
      } else {
        picker.Redraw = false;
      }
      break;
    default:
      picker.Redraw = false;
      break;
  }
}

void SearchFirstCharacter(PickerState& picker, uint8_t ch) {
  if (picker.Current < 1 || picker.Current > picker.Count) return;
  int n = picker.Current;
  for (int step = 1; step < picker.Count; ++step) {
    n = n >= picker.Count ? 1 : n + 1;
    const std::string& name = picker.Entries[n - 1].Name;
    if (!name.empty() && static_cast<uint8_t>(name[0]) == ch) {
      picker.Current = static_cast<int16_t>(n);
      return;
    }
  }
}

void HandlePickerKey(PickerState& picker) {
  const uint8_t key = GetKey();
  if (key == 0) {
    const uint8_t scanCode = GetKey();
    if (scanCode == ScanF10) {
      AskDrive(picker);
    } else {
      MoveHighlight(picker, scanCode);
    }
  } else if (key == KeyEsc) {
    picker.Done = true;
  } else if (key == KeyEnter) {
    EnterEntry(picker);
  } else {
    SearchFirstCharacter(picker, key);
  }
}

void RunPickerKeyLoop(PickerState& picker) {
  while (!picker.Done) {
    BringIntoRange(picker);
    if (picker.Redraw) WriteCells(picker);
    picker.Redraw = true;
    if (WaitForKeyOrOpenRequest()) {
      HandlePickerKey(picker);
    } else {
      ChooseRequestedFile(picker);
    }
  }
}

std::string PickFile(const std::string& pattern) {
  ResetPicker();
  PickerState& picker = Picker;
  if (StartPicker(picker, pattern)) {
    do {
      ListFolder(picker);
      RunPickerKeyLoop(picker);
    } while (picker.Relist);
  }
  EndPicker(picker);
  Shell.FileName = picker.FileName;
  return picker.FileName;
}
