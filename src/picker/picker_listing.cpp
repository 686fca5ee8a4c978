// The picker's listing: the frame and title bar below the banner, the folder
// and file passes over the DOS directory services, the entry table and its
// sort, and the 4 x 12 grid of cells written from the table.
#include <string>
#include <string_view>
#include <utility>

#include "loading/picture_format_table.h"
#include "picker/picker_steps.h"
#include "platform/ascii_case.h"
#include "platform/dos_files.h"
#include "platform/platform.h"

namespace {

constexpr uint8_t FrameAttribute = 120;
constexpr uint8_t HighlightAttribute = 7;
constexpr int FrameLeft = 13;     // screen column of the frame's left border
constexpr int FrameRight = 69;    // screen column of its right border
constexpr int ColumnStride = 14;  // a cell and the border after it
constexpr int CellWidth = 13;
constexpr int TitleRow = 4;
constexpr int TopBorderRow = 5;
constexpr int FirstCellRow = 6;
constexpr int BottomBorderRow = 18;
constexpr int TitleColumn = 14;
constexpr int DriveHintColumn = 60;

constexpr char BoxVertical = char(179);
constexpr char BoxHorizontal = char(196);

// A border row: the left corner, four runs of 13 lines each closed by a tee,
// then the right corner written over the last tee.
void DrawBorderRow(int row, char leftCorner, char tee, char rightCorner) {
  CursorTo(FrameLeft, row);
  WriteText(leftCorner);
  for (int column = 0; column < PickerGridColumns; ++column) {
    WriteText(std::string(CellWidth, BoxHorizontal));
    WriteText(tee);
  }
  CursorTo(FrameRight, row);
  WriteText(rightCorner);
}

PickerEntry& EntryAt(PickerState& picker, int n) { return picker.Entries[n - 1]; }

}  // namespace

void DrawPickerFrame() {
  TextAttribute(FrameAttribute);
  CursorTo(FrameLeft, TitleRow);
  WriteText(' ');
  for (int column = 0; column < PickerGridColumns; ++column)
    WriteText(std::string(ColumnStride, ' '));
  DrawBorderRow(TopBorderRow, char(218), char(194), char(191));
  for (int row = FirstCellRow; row < FirstCellRow + PickerGridRows; ++row) {
    for (int column = 0; column < PickerGridColumns; ++column) {
      CursorTo(FrameLeft + ColumnStride * column, row);
      WriteText(BoxVertical);
      WriteText(std::string(CellWidth, ' '));
      WriteText(BoxVertical);
    }
  }
  DrawBorderRow(BottomBorderRow, char(192), char(193), char(217));
}

void WriteTitleBar(const std::string& dir) {
  TextAttribute(FrameAttribute);
  CursorTo(TitleColumn, TitleRow);
  // Note: a path longer than the bar is cut here, on the screen only, to what
  // fits before "F10:Drive"; written whole it would run over the hint, past
  // the frame and, at column 80, on into the top border. Dir keeps it all.
  WriteText(dir.substr(0, DriveHintColumn - TitleColumn));
  CursorTo(DriveHintColumn, TitleRow);
  WriteText("F10:Drive");
}

void AddEntry(PickerState& picker, const std::string& name, char kind) {
  if (picker.Count < PickerMaxEntries) ++picker.Count;
  PickerEntry& entry = EntryAt(picker, picker.Count);
  entry.Name = name;
  entry.Kind = kind;
}

bool EntryKeyLess(const PickerEntry& a, const PickerEntry& b) {
  if (a.Kind != b.Kind) return static_cast<uint8_t>(a.Kind) < static_cast<uint8_t>(b.Kind);
  const size_t shorter = a.Name.size() < b.Name.size() ? a.Name.size() : b.Name.size();
  for (size_t i = 0; i < shorter; ++i) {
    const uint8_t x = static_cast<uint8_t>(a.Name[i]);
    const uint8_t y = static_cast<uint8_t>(b.Name[i]);
    if (x != y) return x < y;
  }
  return a.Name.size() < b.Name.size();
}

void SortEntries(PickerState& picker) {
  const int count = picker.Count;
  int gap = 1;
  while (gap < count) gap *= 2;
  while (gap > 1) {
    gap /= 2;
    bool swapped = true;
    while (swapped) {
      swapped = false;
      for (int i = 1; i <= count - gap; ++i) {
        PickerEntry& low = EntryAt(picker, i);
        PickerEntry& high = EntryAt(picker, i + gap);
        if (EntryKeyLess(high, low)) {
          std::swap(low, high);
          swapped = true;
        }
      }
    }
  }
}

void ReadEntries(PickerState& picker) {
  picker.Count = 0;
  DosSearch search;
  std::string name;
  uint8_t attr = 0;
  // ".." is kept: it is how the user climbs out of the folder.
  for (int result = DosFindFirst(picker.DriveSpec + "*.*", AttrDirectory, search, name, attr);
       result == DosOk; result = DosFindNext(search, name, attr)) {
    if (attr == AttrDirectory && name != ".") AddEntry(picker, name, 'D');
  }
  const uint8_t everything = AttrReadOnly | AttrHidden | AttrSystem | AttrVolumeLabel |
                             AttrDirectory | AttrArchive;
  // Note: with the host's --all-formats the file pass looks at every file
  // and keeps, beside those the pattern matches, those whose host names end
  // like a picture of another format (the table's endings); the files are
  // not opened.
  const bool allFormats = Switches.allFormats;
  const std::string pattern = allFormats ? std::string("*.*") : picker.Pattern;
  for (int result = DosFindFirst(pattern, everything, search, name, attr);
       result == DosOk; result = DosFindNext(search, name, attr)) {
    if (attr == AttrDirectory) continue;
    if (allFormats && !DosWildcardMatch(picker.Pattern, name) && !HasPictureEnding(DosFoundHostName(search)))
      continue;
    AddEntry(picker, LowerAscii(name), 'F');
  }
}

bool HasPictureEnding(const std::string& hostName) {
  const std::string lower = LowerAscii(hostName);
  for (const PictureFormatRow& row : PictureFormatTable) {
    for (std::string_view endings = row.Endings; !endings.empty();) {
      const size_t space = endings.find(' ');
      const std::string_view ending = endings.substr(0, space);
      endings = space == std::string_view::npos ? std::string_view{} : endings.substr(space + 1);
      if (!ending.empty() && lower.size() > ending.size() && lower.ends_with(ending)) return true;
    }
  }
  return false;
}

void PlaceHighlight(PickerState& picker) {
  picker.Current = 1;
  picker.Top = 0;
  if (picker.RememberedName.empty()) return;
  picker.Current = picker.Count;
  for (int n = 1; n <= picker.Count; ++n) {
    if (EntryAt(picker, n).Name == picker.RememberedName) {
      picker.Current = static_cast<int16_t>(n);
      return;
    }
  }
}

void ListFolder(PickerState& picker) {
  picker.Relist = false;
  picker.Done = false;
  picker.Redraw = true;
  DrawPickerFrame();
  const size_t colon = picker.Dir.find(':');
  // Note: Dir always carries a drive from the expansion; should it not, the
  // current drive is taken rather than an empty drive.
  picker.DriveSpec = colon == std::string::npos ? std::string(1, DosCurrentDrive()) + ":"
                                                : picker.Dir.substr(0, colon + 1);
  std::string current;
  // Note: a drive that no longer reports its folder keeps Dir as it was.
  if (DosGetCurrentDir(picker.DriveSpec[0], current)) picker.Dir = current;
  WriteTitleBar(picker.Dir);
  ReadEntries(picker);
  SortEntries(picker);
  PlaceHighlight(picker);
}

void BringIntoRange(PickerState& picker) {
  if (picker.Current < 1) picker.Current = 1;
  if (picker.Current > picker.Count) picker.Current = picker.Count;
  if (picker.Top < 0 || picker.Top > picker.Count || picker.Current <= picker.Top ||
      picker.Current > picker.Top + PickerWindowSize) {
    picker.Top = picker.Count == 0 ? 0
                                   : static_cast<int16_t>((picker.Current - 1) / PickerWindowSize *
                                                          PickerWindowSize);
  }
}

void WriteCells(PickerState& picker) {
  for (int column = 0; column < PickerGridColumns; ++column) {
    for (int row = 1; row <= PickerGridRows; ++row) {
      const int n = picker.Top + PickerGridRows * column + row;
      // Note: names are 8.3 and fit; anything longer is cut to the cell on
      // the screen so the border after it stays whole.
      std::string text = n >= 1 && n <= picker.Count ? EntryAt(picker, n).Name : std::string();
      text.resize(CellWidth, ' ');
      TextAttribute(n == picker.Current ? HighlightAttribute : FrameAttribute);
      CursorTo(TitleColumn + ColumnStride * column, FirstCellRow - 1 + row);
      WriteText(text);
    }
  }
  const int offset = picker.Current - picker.Top - 1;
  // Note: an empty listing highlights nothing; column 1 is then taken, so
  // Left does nothing and Right finds nothing to move to.
  picker.HighlightColumn =
      offset >= 0 && offset < PickerWindowSize ? static_cast<int16_t>(offset / PickerGridRows + 1) : 1;
}
