// The file picker: a text-mode browser of the folders, the matching files and
// the drives, drawn below the banner, in which the user chooses the next
// picture. The main loop calls PickFile between pictures; the chosen path goes
// to the GIF reader, the bare name to the loading caption and status line.
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t PickerMaxEntries = 400;
constexpr int16_t PickerGridRows = 12;
constexpr int16_t PickerGridColumns = 4;
constexpr int16_t PickerWindowSize = PickerGridRows * PickerGridColumns;  // 48 cells

// One listed folder or file.
struct PickerEntry {
  std::string Name;  // 8.3 name as found; files in lower case
  char Kind = 'F';   // 'D' folder, 'F' file
};

// State of one call of PickFile; every call starts from Reset.
struct PickerState {
  PickerEntry Entries[PickerMaxEntries];  // entry n (from 1) is Entries[n - 1]
  std::string Pattern;         // wildcard name and extension of the files listed
  std::string Dir;             // folder listed: "C:\PICS", a root "C:\"
  std::string DriveSpec;       // drive letter and colon of Dir
  std::string StartDir;        // current folder when the picker was entered
  std::string RememberedName;  // folder just left with "..", to highlight
  std::string FileName;        // the answer: full path, empty when left with ESC
  int16_t Count = 0;           // entries listed, 0..400
  int16_t Current = 0;         // number of the highlighted entry
  int16_t Top = 0;             // entries before the window's first cell
  int16_t HighlightColumn = 1; // grid column (1..4) the highlight was drawn in
  bool Relist = false;         // read the folder again
  bool Done = false;           // leave the key loop
  bool Redraw = true;          // write the cells before the next key
};

extern PickerState Picker;

void ResetPicker();

// Lists the folders and the files matching pattern ("*.gif"), lets the user
// move through folders and drives and returns the chosen file's full path, or
// empty text after ESC. A chosen file also sets Shell.ShortName (bare lower-case
// name) and Shell.FileName. The starting folder is current again on return and
// the text screen is cleared.
std::string PickFile(const std::string& pattern);
