// Tests of the file picker: the frame, title bar and grid as written on the
// text console, the listing rules (order, case, the 400-entry table), the keys
// of the grid, folders and drives, and the path handed back. Each test works
// in a fresh folder under /tmp; keys are queued first and a run that outlasts
// them ends with ScriptEnded, leaving the screen and Picker to inspect.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "picker/file_picker.h"
#include "picker/picker_steps.h"
#include "platform/dos_files.h"
#include "platform/memory_files.h"
#include "screens/headless/headless_runner.h"
#include "platform/keyboard.h"
#include "platform/key_codes.h"
#include "platform/text_console.h"
#include "shell/view_state.h"
#include "test_support.h"

namespace {


// A whole text screen: what the test expects, cell by cell.
struct PickerView {
  // Both arrays count rows and columns from 0, as Console.chars and Console.attrs do, so
  // CompareScreen can walk the expected and the real screen with the same indices.
  uint8_t chars[TextRows][TextColumns];
  uint8_t attrs[TextRows][TextColumns];

  // A fresh view is all spaces in attribute 7. The tests that expect a cleared screen compare
  // against this default state with nothing put on it.
  PickerView() {
    for (int r = 0; r < TextRows; ++r)
      for (int c = 0; c < TextColumns; ++c) {
        chars[r][c] = ' ';
        attrs[r][c] = 7;
      }
  }
  // Column and row count from 1 here and become indices by taking 1 away. Nothing is clipped, so a
  // caller must keep the text within its row.
  void Put(int column, int row, const std::string& text, uint8_t attribute) {
    for (size_t i = 0; i < text.size(); ++i) {
      chars[row - 1][column - 1 + i] = static_cast<uint8_t>(text[i]);
      attrs[row - 1][column - 1 + i] = attribute;
    }
  }
};

std::string Repeat(int n, char c) { return std::string(n, c); }

// The result has exactly the given width: longer text loses its end, shorter text gains spaces.
// Padded("PICS", 13) is the name and nine spaces, so a comparison also covers the blank rest of a
// cell.
std::string Padded(const std::string& s, size_t width) {
  std::string out = s.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The picker's screen worked out from its layout: title bar, borders and the
// cells of grid column c, row r showing cells[c][r - 1]; highlight at
// (highlightColumn, highlightRow), both from 1.
PickerView PickerScreen(const std::string& dir, const std::vector<std::vector<std::string>>& cells,
                    int highlightColumn, int highlightRow) {
  PickerView s;
  // One space, 46 columns of path and the 10 characters of the hint make 57 columns, 13 to 69. The
  // path fills columns 14 to 59, and a longer one is cut there.
  s.Put(13, 4, " " + Padded(dir, 46) + "F10:Drive ", 120);
  std::string top(1, char(218)), bottom(1, char(192));
  for (int c = 0; c < 4; ++c) {
    // Each turn adds 13 line characters and a junction, the last one a corner. With the left
    // corner that is 1 + 4 * 14 = 57 characters, as wide as the title bar.
    top += Repeat(13, char(196)) + (c < 3 ? char(194) : char(191));
    bottom += Repeat(13, char(196)) + (c < 3 ? char(193) : char(217));
  }
  s.Put(13, 5, top, 120);
  s.Put(13, 18, bottom, 120);
  for (int r = 1; r <= 12; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The caller may give fewer than four columns and fewer than twelve names in one; what is
      // absent is drawn as blank cells inside the usual borders. The conditional makes a temporary
      // vector, which the const reference keeps alive to the end of the loop body.
      const std::vector<std::string>& column = c < int(cells.size()) ? cells[c] : std::vector<std::string>{};
      const std::string name = r <= int(column.size()) ? column[r - 1] : std::string();
      s.Put(13 + 14 * c, r + 5, std::string(1, char(179)), 120);
      // The highlight covers all 13 characters of the cell, the padding after the name included.
      const bool lit = c + 1 == highlightColumn && r == highlightRow;
      s.Put(14 + 14 * c, r + 5, Padded(name, 13), lit ? 7 : 120);
      // This is the place of the next cell's left border, 27 + 14c = 13 + 14(c + 1), so inner
      // borders are put twice with the same character.
      s.Put(27 + 14 * c, r + 5, std::string(1, char(179)), 120);
    }
  }
  return s;
}

// Empty when the console holds the screen, else the first difference.
std::string CompareScreen(const PickerView& want) {
  int differing = 0;
  std::string first;
  for (int r = 0; r < TextRows; ++r)
    for (int c = 0; c < TextColumns; ++c) {
      const uint8_t hc = Console.chars[r][c], ha = Console.attrs[r][c];
      const uint8_t wc = want.chars[r][c], wa = want.attrs[r][c];
      // A cell agrees only if both its character and its attribute do, so a highlight in the wrong
      // place is found even where the text is right.
      if (hc == wc && ha == wa) continue;
      // The count was 0 only at the first difference, so the description is made once while the
      // count goes on to the last cell. The walk is row by row, which makes the first difference
      // the topmost one.
      if (differing++ == 0) {
        first = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) +
                ": have char " + std::to_string(hc) + " attr " + std::to_string(ha) +
                ", want char " + std::to_string(wc) + " attr " + std::to_string(wa);
      }
    }
  if (differing == 0) return {};
  return first + " (" + std::to_string(differing) + " cells differ)";
}

// Column and row count from 1, as in PickerView::Put. The characters are taken straight from the
// row's memory, so the stretch asked for should end within the row.
std::string ConsoleText(int column, int row, int length) {
  return std::string(reinterpret_cast<const char*>(&Console.chars[row - 1][column - 1]), length);
}

// The current drive is asked for first, so the result shows a change of drive as well as a change
// of folder.
std::string CurrentDosDir() {
  std::string dir;
  DosGetCurrentDir(DosCurrentDrive(), dir);
  return dir;
}

// A picker state of count entries named e001, e002, ... ('D' for all: the
// names alone matter to the keys).
std::unique_ptr<PickerState> StateOf(int count) {
  auto state = std::make_unique<PickerState>();
  for (int n = 1; n <= count; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "e%03d", n);
    AddEntry(*state, name, 'D');
  }
  return state;
}

class FilePickerTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    ResetPicker();
    ResetDosFiles(folder_.path);
    // This must come after ResetDosFiles, which makes the fresh folder current. The string is that
    // folder's DOS path, and the tests build the paths they expect from it.
    startDir_ = CurrentDosDir();
  }

  // Runs the picker until the queued keys are used up.
  void PickUntilKeysRunOut(const std::string& pattern = "*.gif") {
    // The exception also proves that the picker was still asking for keys: a run that returns by
    // itself fails here. A run cut short this way does not put the start folder back, so the
    // folder last listed stays current.
    EXPECT_THROW(PickFile(pattern), ScriptEnded);
  }

  // Entries are numbered from 1, as Picker.Current numbers them, so n must be at least 1.
  std::string EntryName(int n) const { return Picker.Entries[n - 1].Name; }

  TempFolder folder_;
  std::string startDir_;
};

TEST_F(FilePickerTest, ScreenShowsFoldersFirstThenFilesInLowerCase) {
  folder_.Write("a.gif", "x");
  folder_.Write("B.GIF", "x");
  folder_.Write("Cat.Gif", "x");
  folder_.Write("a long picture name.gif", "x");  // no 8.3 name: listed by its alias
  folder_.Write("notes.txt", "x");                // does not match the pattern
  folder_.MakeFolder("Sub");

  PickUntilKeysRunOut();

  // The order follows from the byte values: '.' is 46, 'S' is 83 and 'a' is 97, so \"..\" comes
  // first, then the folder in capitals, then the files in lower case.
  const PickerView want = PickerScreen(
      startDir_, {{"..", "SUB", "a.gif", "alongp~1.gif", "b.gif", "cat.gif"}}, 1, 1);
  EXPECT_EQ(CompareScreen(want), "");
  EXPECT_EQ(Picker.Count, 6);
  EXPECT_EQ(Picker.Pattern, "*.GIF");
}

TEST_F(FilePickerTest, LongFolderPathIsCutOnTheScreenOnly) {
  // Six names of eight letters, each with its backslash, add 54 characters to the start folder's
  // own path. All of them fit 8.3, so none is shortened to an alias.
  const std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF";
  folder_.MakeFolder(deep);
  ResetDosFiles(folder_.File(deep));
  const std::string dir = CurrentDosDir();
  ASSERT_GT(dir.size(), 56u) << "the path must outrun the title bar";

  PickUntilKeysRunOut();

  EXPECT_EQ(Picker.Dir, dir) << "the path in memory is whole";
  const PickerView want = PickerScreen(dir, {{".."}}, 1, 1);
  EXPECT_EQ(CompareScreen(want), "") << "nothing past column 59 but the hint, row 5 unharmed";
}

TEST_F(FilePickerTest, EscLeavesWithAnEmptyNameAndAClearScreen) {
  folder_.Write("a.gif", "x");
  folder_.MakeFolder("SUB");
  // An old name is left here so that the empty one found afterwards must have been stored by
  // PickFile.
  Shell.FileName = "old";
  // The entries are \"..\", SUB and a.gif, so one Down reaches SUB. Esc is then read inside SUB,
  // which makes the return to the start folder a real change.
  PushExtendedKey(ScanDown);
  PushKey(13);  // into SUB
  PushKey(27);

  EXPECT_EQ(PickFile("*.gif"), "");
  EXPECT_EQ(Shell.FileName, "");
  EXPECT_EQ(CurrentDosDir(), startDir_) << "the start folder is current again";
  EXPECT_EQ(CompareScreen(PickerView{}), "");
}

TEST_F(FilePickerTest, ChosenFileGivesListedFolderBackslashAndName) {
  folder_.Write("PICS/Cat.Gif", "GIF87a");
  PushExtendedKey(ScanDown);  // ".." then PICS
  PushKey(13);
  PushExtendedKey(ScanDown);  // ".." then cat.gif
  PushKey(13);

  const std::string chosen = PickFile("*.gif");

  // PickFile has gone back to the start folder, so PICS is made current by hand. Its path then
  // comes from the DOS file layer and not from the picker being tested.
  ResetDosFiles(folder_.File("PICS"));
  const std::string pics = CurrentDosDir();
  EXPECT_EQ(chosen, pics + "\\cat.gif");
  EXPECT_EQ(chosen, startDir_ + "\\PICS\\cat.gif");
  EXPECT_EQ(Shell.FileName, chosen);
  EXPECT_EQ(Shell.ShortName, "cat.gif");
  DosFile file;
  EXPECT_TRUE(DosOpenFile(chosen, file)) << "the path opens the host file Cat.Gif";
  DosClose(file);
}

TEST_F(FilePickerTest, StartFolderIsCurrentAgainAfterAnotherDrive) {
  PushExtendedKey(ScanF10);
  // The letter c lists the root of C:, so Esc is read with another folder current and the picker
  // has something to restore.
  PushKey('c');
  PushKey(27);
  EXPECT_EQ(PickFile("*.gif"), "");
  EXPECT_EQ(CurrentDosDir(), startDir_);
}

TEST_F(FilePickerTest, EnterOnDotDotHighlightsTheFolderJustLeft) {
  // 60 folders ahead of PICS put it on the second window: entry 62.
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%02d", i);
    folder_.MakeFolder(name);
  }
  folder_.MakeFolder("PICS");
  folder_.MakeFolder("ZZZ");
  ResetDosFiles(folder_.File("PICS"));
  PushKey(13);  // ".." is entry 1

  PickUntilKeysRunOut();

  EXPECT_EQ(Picker.Dir, startDir_);
  EXPECT_EQ(Picker.RememberedName, "PICS");
  ASSERT_EQ(Picker.Current, 62);
  EXPECT_EQ(EntryName(62), "PICS");
  // Top is the number of entries ahead of the window. A full window holds 4 columns of 12, so the
  // 48 entries before the second window give 48.
  EXPECT_EQ(Picker.Top, 48);
  // Entry 62 is the 14th of the window: grid column 2, row 2.
  EXPECT_EQ(ConsoleText(28, 7, 13), Padded("PICS", 13));
  // The indices count from 0: this is screen row 7, column 28, the first character of PICS. The
  // next check looks one row higher, at entry 61, which must not be lit.
  EXPECT_EQ(Console.attrs[6][27], 7);
  EXPECT_EQ(Console.attrs[5][27], 120);
}

struct MoveCase {
  const char* name;
  // The current entry counts from 1, while top counts the entries ahead of the window, so the
  // window starts at entry top + 1.
  int count, current, top;
  uint8_t scanCode;
  int wantCurrent, wantTop;
  bool wantRedraw;
};

TEST(PickerMoves, CursorKeysMoveTheHighlightAndTheWindow) {
  const MoveCase cases[] = {
      {"PgUp on the first window lands on entry 1", 100, 5, 0, ScanPgUp, 1, 0, true},
      {"PgUp from the second window", 100, 60, 48, ScanPgUp, 12, 0, true},
      {"PgDn past the end lands on the last entry", 100, 60, 48, ScanPgDn, 100, 96, true},
      {"PgDn on a short listing", 10, 3, 0, ScanPgDn, 10, 0, true},
      {"Up at the top of a later window moves it by one", 100, 49, 48, ScanUp, 48, 47, true},
      {"Up on entry 1", 100, 1, 0, ScanUp, 1, 0, true},
      {"Down past the window moves it by one", 100, 48, 0, ScanDown, 49, 1, true},
      {"Down on the last entry", 100, 100, 96, ScanDown, 100, 96, true},
      {"Home", 100, 70, 48, ScanHome, 1, 0, true},
      {"End", 100, 1, 0, ScanEnd, 100, 96, true},
      {"Left from grid column 2", 100, 15, 0, ScanLeft, 3, 0, true},
      {"Left in grid column 1", 100, 5, 0, ScanLeft, 5, 0, false},
      {"Right past the last entry", 30, 29, 0, ScanRight, 30, 0, true},
      {"Right in grid column 4", 100, 40, 0, ScanRight, 40, 0, false},
      {"another extended key", 100, 7, 0, ScanF1, 7, 0, false},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = StateOf(c.count);
    state->Current = static_cast<int16_t>(c.current);
    state->Top = static_cast<int16_t>(c.top);
    // The state is built by hand, so its grid column has to be made to agree with the other two
    // fields. Entry 15 with top 0 gives 14 / 12 + 1 = 2, and entry 40 gives 39 / 12 + 1 = 4.
    state->HighlightColumn = static_cast<int16_t>((c.current - c.top - 1) / 12 + 1);
    // The flag is set beforehand, so a case that wants false proves that the key cleared it. Up on
    // entry 1 wants it still set although the highlight stays where it was.
    state->Redraw = true;
    MoveHighlight(*state, c.scanCode);
    // The wanted values hold after both calls. PgDn from entry 60 of 100 aims a window of 48
    // further, at 108, and must end on entry 100 with top 96.
    BringIntoRange(*state);
    EXPECT_EQ(state->Current, c.wantCurrent) << "Current: have " << state->Current << ", want " << c.wantCurrent;
    EXPECT_EQ(state->Top, c.wantTop) << "Top: have " << state->Top << ", want " << c.wantTop;
    EXPECT_EQ(state->Redraw, c.wantRedraw);
  }
}

TEST_F(FilePickerTest, UpAtTheTopOfALaterWindowShiftsTheGridByOneEntry) {
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.gif", i);
    folder_.Write(name, "x");
  }
  PushExtendedKey(ScanPgDn);  // entry 49 (f47.gif) at the top of window 2
  PushExtendedKey(ScanUp);

  PickUntilKeysRunOut();

  // Entries: 1 "..", then f00.gif .. f59.gif as 2..61; the grid now starts at
  // entry 48 (f46.gif), column by column.
  std::vector<std::string> first, second;
  // Entry n is file n - 2, since \"..\" is entry 1 and f00.gif is entry 2. Entries 48 to 59 give
  // f46.gif to f57.gif and fill the first grid column; two files are left for the second.
  for (int n = 48; n <= 59; ++n) first.push_back("f" + std::to_string(n - 2) + ".gif");
  second = {"f58.gif", "f59.gif"};
  EXPECT_EQ(CompareScreen(PickerScreen(startDir_, {first, second}, 1, 1)), "");
  EXPECT_EQ(Picker.Top, 47);
}

struct RedrawCase {
  const char* name;
  std::vector<uint8_t> before;  // cursor keys taken before the grid is drawn
  uint8_t scanCode;
  bool wantRedrawn;
};

TEST_F(FilePickerTest, LeftInColumnOneAndRightInColumnFourDoNotRedraw) {
  // With \"..\" these make 41 entries, so End lands on entry 41, in grid column 40 / 12 + 1 = 4.
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.gif", i);
    folder_.Write(name, "x");
  }
  const RedrawCase cases[] = {
      {"Left in column 1", {}, ScanLeft, false},
      {"Right in column 4", {ScanEnd}, ScanRight, false},
      {"Left in column 4 redraws", {ScanEnd}, ScanLeft, true},
      {"Right in column 1 redraws", {}, ScanRight, true},
  };
  for (const RedrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetConsole();
    ResetKeyboard();
    auto state = std::make_unique<PickerState>();
    state->Dir = startDir_;
    state->Pattern = "*.GIF";
    ListFolder(*state);
    // These keys are taken before WriteCells, so the grid is first drawn with the highlight
    // already where the case starts.
    for (uint8_t key : c.before) MoveHighlight(*state, key);
    BringIntoRange(*state);
    WriteCells(*state);
    // The cell belongs to entry 12, f10.gif, so drawing the grid again would put an 'f' over the
    // mark. No case moves the highlight onto that entry.
    Console.chars[16][13] = '#';  // grid column 1, row 12: not the highlight
    PushExtendedKey(c.scanCode);
    HandlePickerKey(*state);
    EXPECT_THROW(RunPickerKeyLoop(*state), ScriptEnded);
    // The mark is looked at only after the key has been handled and the loop has run out of keys,
    // so a redraw made in either call is seen.
    const bool redrawn = Console.chars[16][13] != '#';
    EXPECT_EQ(redrawn, c.wantRedrawn) << "have redrawn " << redrawn << ", want " << c.wantRedrawn;
  }
}

struct SearchCase {
  const char* name;
  int current;
  char key;
  int wantCurrent;
};

TEST(PickerSearch, FirstCharacterSearchWrapsAndTellsCase) {
  // Folders in capitals and files in lower case starting with the same letter,
  // so a search that ignored case would land elsewhere.
  auto state = std::make_unique<PickerState>();
  // Entries count from 1 and stay in this order, since nothing here sorts them: GAMMA is 2, GREEN
  // 3, g1.gif 5 and g2.gif 6. The search starts after the current entry, so G from 2 gives 3, and
  // G from 5 passes 6 and 1 before it reaches 2. Without another match the highlight stays.
  const char* names[] = {"..", "GAMMA", "GREEN", "apple.gif", "g1.gif", "g2.gif"};
  for (const char* n : names) AddEntry(*state, n, n[0] >= 'a' ? 'F' : 'D');
  const SearchCase cases[] = {
      {"g finds the next file", 4, 'g', 5},
      {"g from the last entry wraps", 6, 'g', 5},
      {"G finds the next folder", 2, 'G', 3},
      {"G wraps past the files", 5, 'G', 2},
      {"no name begins so", 4, 'x', 4},
      {"only the current entry begins so", 4, 'a', 4},
      {"A is not a", 1, 'A', 1},
      {". finds ..", 3, '.', 1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.name);
    state->Current = static_cast<int16_t>(c.current);
    SearchFirstCharacter(*state, static_cast<uint8_t>(c.key));
    EXPECT_EQ(state->Current, c.wantCurrent) << "have " << state->Current << ", want " << c.wantCurrent;
  }
}

TEST_F(FilePickerTest, TypedCharacterMovesTheHighlight) {
  folder_.Write("apple.gif", "x");
  folder_.Write("grape.gif", "x");
  // GIFS is entry 2 and grape.gif entry 4, so a search that ignored case would stop at the folder.
  folder_.MakeFolder("GIFS");
  PushKey('g');

  PickUntilKeysRunOut();

  EXPECT_EQ(EntryName(Picker.Current), "grape.gif");
  EXPECT_EQ(Console.attrs[8][13], 7) << "entry 4 (row 9) drawn highlighted";
}

TEST_F(FilePickerTest, FullTableKeepsTheFirst399AndTheLastFound) {
  // With \"..\" 406 entries are found, six more than the table holds. The files f398 to f403 are
  // each written over in entry 400 and do not appear.
  for (int i = 0; i < 405; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.gif", i);
    folder_.Write(name, "x");
  }

  PickUntilKeysRunOut();

  // Found in order: "..", f000 .. f404. Entries 1..399 are ".." and f000 ..
  // f397; entry 400 was written over by each later one, f404 last.
  ASSERT_EQ(Picker.Count, 400);
  EXPECT_EQ(EntryName(1), "..");
  EXPECT_EQ(EntryName(399), "f397.gif");
  EXPECT_EQ(EntryName(400), "f404.gif");
}

TEST(PickerSort, KeysCompareAsBytesWithPrefixesFirst) {
  // Given out of order: the gaps must carry entries far in both directions.
  // Two equal keys: never swapped, so the passes come to an end.
  auto state = std::make_unique<PickerState>();
  const std::vector<std::pair<std::string, char>> given = {
      {"zeta.gif", 'F'}, {"B", 'D'},     {"ab.gif", 'F'}, {"..", 'D'},   {"a.gif", 'F'},
      {"_X", 'D'},       {"a", 'F'},      {"A1", 'D'},     {"B", 'D'},     {"a~1.gif", 'F'}, {"A", 'D'}};
  for (const auto& [name, kind] : given) AddEntry(*state, name, kind);
  SortEntries(*state);
  // The bytes decide: '_' (95) lies between the capitals and the small letters, and after a common
  // \"a\" the order is '.' (46), 'b' (98), '~' (126). A name that is the start of another comes
  // before it, as A before A1.
  const std::vector<std::string> want = {"..", "A", "A1", "B", "B", "_X",
                                         "a", "a.gif", "ab.gif", "a~1.gif", "zeta.gif"};
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(state->Entries[i].Name, want[i]) << "entry " << i + 1;
}

TEST_F(FilePickerTest, HiddenFolderMatchingThePatternIsListedAsAFile) {
  folder_.MakeFolder(".shots.gif");  // attribute 18: not exactly a folder
  PickUntilKeysRunOut();
  // One entry besides \"..\" means the folder is listed once, as a file, and not a second time as
  // a folder.
  ASSERT_EQ(Picker.Count, 2);
  EXPECT_EQ(Picker.Entries[1].Kind, 'F');
  EXPECT_EQ(EntryName(2), "shots~1.gif");
}

struct DriveCase {
  const char* name;
  // A 0 stands for an extended key: the test then queues Home instead of a character.
  uint8_t key;
  bool wantRoot;
};

TEST_F(FilePickerTest, DrivePromptListsTheDriveOrTheSameFolderAgain) {
  folder_.Write("a.gif", "x");
  // Home's scan code is "G": left in the queue it would search for GIFS.
  folder_.MakeFolder("GIFS");
  const DriveCase cases[] = {
      {"a letter that is no drive", 'q', false},
      {"the memory drive, holding no files", 'm', false},
      {"not a letter", '1', false},
      {"an extended key (Home)", 0, false},
      {"drive c in lower case", 'c', true},
  };
  for (const DriveCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetConsole();
    ResetKeyboard();
    // The case before was cut short in whatever folder it had listed, so the start folder has to
    // be made current again.
    ResetDosFiles(folder_.path);
    PushExtendedKey(ScanDown);  // moved off entry 1, so a fresh listing shows
    PushExtendedKey(ScanF10);
    if (c.key == 0) {
      PushExtendedKey(ScanHome);
    } else {
      PushKey(c.key);
    }

    PickUntilKeysRunOut();

    EXPECT_EQ(Picker.Dir, c.wantRoot ? "C:\\" : startDir_);
    EXPECT_EQ(Picker.Current, 1) << "listed afresh";
    // Row 5, column 32 is where the prompt's first letter stands while it waits. In the frame it
    // is a plain line character, not a junction.
    EXPECT_EQ(Console.chars[4][31], 196) << "the frame is drawn over the prompt";
    EXPECT_EQ(Console.attrs[4][31], 120);
    EXPECT_EQ(ConsoleText(14, 4, int(Picker.Dir.size())), Picker.Dir);
    // The count is looked at first because a listing may be empty, and then entry 1 holds no name.
    const bool hasDotDot = Picker.Count > 0 && EntryName(1) == "..";
    EXPECT_EQ(hasDotDot, !c.wantRoot) << "a root lists no \"..\"";
  }
}

TEST_F(FilePickerTest, DrivePromptReachesTheMemoryDriveWhileItHoldsFiles) {
  ASSERT_TRUE(PutMemoryFile("cat.gif", reinterpret_cast<const uint8_t*>("GIF87a"), 6));
  // The two pictures differ in length, 6 and 10 bytes, so the size read at the end tells which of
  // them the alias opened. The alias drops the spaces: \"Photo of\" gives photoo before ~1.
  ASSERT_TRUE(PutMemoryFile("Photo of a dog.gif", reinterpret_cast<const uint8_t*>("GIF87a dog"), 10));
  ASSERT_TRUE(PutMemoryFile("notes.txt", reinterpret_cast<const uint8_t*>("x"), 1));
  PushExtendedKey(ScanF10);
  PushKey('m');

  PickUntilKeysRunOut();

  EXPECT_EQ(Picker.Dir, "M:\\");
  const PickerView want = PickerScreen("M:\\", {{"cat.gif", "photoo~1.gif"}}, 1, 1);
  EXPECT_EQ(CompareScreen(want), "") << "a root: no \"..\"; the long name by its alias";

  ResetConsole();
  ResetKeyboard();
  ResetDosFiles(folder_.path);  // the run cut short above left M: current
  PushExtendedKey(ScanF10);
  PushKey('M');
  // A root has no \"..\", so cat.gif is entry 1 and one Down reaches the second picture.
  PushExtendedKey(ScanDown);
  PushKey(13);
  const std::string chosen = PickFile("*.gif");
  EXPECT_EQ(chosen, "M:\\photoo~1.gif");
  EXPECT_EQ(Shell.ShortName, "photoo~1.gif");
  EXPECT_EQ(CurrentDosDir(), startDir_) << "the start folder is current again";
  DosFile file;
  ASSERT_TRUE(DosOpenFile(chosen, file));
  EXPECT_EQ(DosFileSize(file), 10u) << "the dog's bytes";
  DosClose(file);
}

TEST_F(FilePickerTest, DrivePromptIsWrittenInNormalText) {
  PushExtendedKey(ScanF10);
  // No letter follows F10, so the run ends while the prompt waits and its text is still on the
  // screen.
  PickUntilKeysRunOut();
  EXPECT_EQ(ConsoleText(32, 5, 19), "Enter drive letter:");
  EXPECT_EQ(Console.attrs[4][31], 7);
  // The prompt's 19 characters fill columns 32 to 50. Index 49 is its last column, and index 50
  // must already be the frame again.
  EXPECT_EQ(Console.attrs[4][49], 7);
  EXPECT_EQ(Console.attrs[4][50], 120);
}

struct StartCase {
  const char* name;
  std::string pattern;
  std::string wantDirBelowStart;  // "" for the start folder itself
  std::string wantPattern;
};

TEST_F(FilePickerTest, PatternNamesTheFolderListed) {
  folder_.Write("PICS/cat.gif", "x");
  const std::string pics = startDir_ + "\\PICS";
  const StartCase cases[] = {
      {"the usual pattern", "*.gif", "", "*.GIF"},
      {"a folder by its full path", pics, "\\PICS", "*.*"},
      {"a folder relative to the start", "pics", "\\PICS", "*.*"},
      {"a folder and a wildcard", "PICS\\*.g?f", "\\PICS", "*.G?F"},
      {"a folder that is not there", "NOSUCH\\*.gif", "", "*.GIF"},
      {"an empty pattern", "", "", "*.*"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetConsole();
    ResetKeyboard();
    ResetDosFiles(folder_.path);
    PickUntilKeysRunOut(c.pattern);
    // A folder that is not there leaves the start folder listed, yet its wildcard is kept. A
    // folder named without a wildcard gets *.* instead.
    EXPECT_EQ(Picker.Dir, startDir_ + c.wantDirBelowStart);
    EXPECT_EQ(Picker.Pattern, c.wantPattern);
    // This holds because the run is cut short; a picker that returns makes the start folder
    // current again.
    EXPECT_EQ(CurrentDosDir(), Picker.Dir) << "the folder listed is current";
  }
}

TEST_F(FilePickerTest, PatternNamingOneFileIsChosenWithoutAListing) {
  folder_.Write("PICS/cat.gif", "x");
  const std::string chosen = PickFile("pics\\cat.gif");
  // The name comes back in capitals because it is the expanded pattern, whereas a file chosen from
  // the grid keeps the lower case of its entry. ShortName is in lower case either way.
  EXPECT_EQ(chosen, startDir_ + "\\PICS\\CAT.GIF");
  EXPECT_EQ(Shell.FileName, chosen);
  EXPECT_EQ(Shell.ShortName, "cat.gif");
  EXPECT_EQ(Picker.Count, 0);
  EXPECT_EQ(CurrentDosDir(), startDir_);
  EXPECT_EQ(CompareScreen(PickerView{}), "");
}

TEST_F(FilePickerTest, FolderThatCannotBeEnteredIsListedAgain) {
  folder_.MakeFolder("GONE");
  folder_.MakeFolder("KEPT");
  auto state = std::make_unique<PickerState>();
  state->Dir = startDir_;
  state->Pattern = "*.GIF";
  ListFolder(*state);
  state->Current = 2;  // GONE
  // The folder goes only after ListFolder has run, so the table still holds GONE when Enter tries
  // to go into it.
  std::filesystem::remove(folder_.File("GONE"));
  PushKey(13);

  HandlePickerKey(*state);

  // Done and Relist are wanted together: the handling of keys for this listing is over, and the
  // folder is to be listed again. The test makes that next listing itself, and GONE is no longer
  // in it.
  EXPECT_TRUE(state->Done);
  EXPECT_TRUE(state->Relist);
  EXPECT_EQ(CurrentDosDir(), startDir_);
  ListFolder(*state);
  EXPECT_EQ(state->Dir, startDir_);
  EXPECT_EQ(state->Count, 2) << "\"..\" and KEPT";
}

TEST(PickerKeys, EnterOnAnEmptyListingDoesNothing) {
  // This test has no fixture, so a key left in the queue by an earlier one would be read in place
  // of Enter.
  ResetKeyboard();
  auto state = std::make_unique<PickerState>();
  // The state has no entries, so the highlight is brought into an empty range before Enter, which
  // must then neither choose a name nor end the listing.
  BringIntoRange(*state);
  PushKey(13);
  HandlePickerKey(*state);
  EXPECT_FALSE(state->Done);
  EXPECT_FALSE(state->Relist);
  EXPECT_EQ(state->FileName, "");
}

}  // namespace
