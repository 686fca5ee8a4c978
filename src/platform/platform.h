// What the viewer needs of its machine: the two-page 720 x 348 graphics
// surface, the 80 x 25 text console, the keyboard, the memory pool, the bell
// and the way out. The core calls these, and the headers of the parts it
// works with directly (the surface's rows, the DOS files, the keyboard
// queue); a screen (the window, the terminal or the headless runner)
// supplies keys, presentation and sound behind platform/screen.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// ---- Graphics surface --------------------------------------------------------
constexpr int ScreenWidth = 720;
constexpr int ScreenHeight = 348;

constexpr int16_t SolidFill = 1;      // SetFillStyle pattern: solid
constexpr int16_t LightSlashFill = 3; // SetFillStyle pattern: 01 02 04 .. 80 tile

struct ViewSettings {
  int16_t left = 0, top = 0, right = ScreenWidth - 1, bottom = ScreenHeight - 1;
  bool clip = true;
};

void RegisterBGIdriver();
void InitGraph();       // graphics mode on; both pages cleared; defaults
void CloseGraph();      // graphics kernel closed; text screen back
void RestoreCrtMode();  // text screen back; harmless in text mode
void SetColor(int16_t colour);
void SetVisualPage(int16_t page);
void SetActivePage(int16_t page);
void SetFillStyle(int16_t pattern, int16_t colour);
void Bar(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Line(int x1, int y1, int x2, int y2);
void MoveTo(int x, int y);
void LineTo(int x, int y);
void LineRel(int dx, int dy);
void PutPixel(int x, int y, int16_t colour);
// Lights (x + i, y) for each i whose gray has bit 7 set (128 or more), as
// PutPixel would one by one: a row of the live preview at once.
void PutLightPixels(int y, int x, const uint8_t* grays, uint32_t count);
void OutTextXY(int x, int y, std::string_view text);
// Bytes GetImage needs for the rectangle: 4-byte header plus padded rows.
uint32_t ImageSize(int x1, int y1, int x2, int y2);
// Saves the rectangle into buffer; does nothing when it would not fit.
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer, size_t bufferSize);
// Puts a saved rectangle back in copy mode with its top-left at (x, y).
void PutImage(int x, int y, const uint8_t* buffer, size_t bufferSize);
void GetViewSettings(ViewSettings& settings);
void SetViewPort(int left, int top, int right, int bottom, bool clip);

// ---- Text console ------------------------------------------------------------
constexpr int TextColumns = 80;
constexpr int TextRows = 25;

void TextAttribute(uint8_t attribute);
void ClearScreen();
void ClearToLineEnd();
void CursorTo(int column, int row);  // both from 1
void WriteText(std::string_view text);
void WriteText(char c);
void WriteNumber(int32_t n);
void WriteLine();
void Beep();

// ---- Keyboard ----------------------------------------------------------------
uint8_t GetKey();     // waits; an extended key gives 0, then its scan code
bool KeyWaiting();    // consumes nothing
void WaitUntilKeyWaiting();  // blocks (never spins) until a key waits
// Takes the next key, whatever it is; an extended key goes whole, its scan
// code with its 0 byte, so none of it is left to be read as a command.
void WaitForAnyKey();

// ---- Memory pool -------------------------------------------------------------
constexpr uint32_t DefaultPoolBudget = 600000;

uint8_t* PoolAllocate(uint32_t bytes);  // nullptr when the budget has no room
void PoolRelease(uint8_t* block, uint32_t bytes);
// A 256-byte picture page: counted against the budget exactly as
// PoolAllocate(256) and PoolRelease(page, 256), but taken from one arena, so
// pages taken one after another lie one after another.
constexpr uint32_t PoolPageBytes = 256;
constexpr uint32_t PoolArenaPages = 2048;  // as many as the picture store can take
uint8_t* PoolAllocatePage();  // nullptr when the budget has no room
void PoolReleasePage(uint8_t* page);
uint32_t PoolFreeBytes();

// ---- The PC's switches ---------------------------------------------------------
// Set by the program from its command line before the viewer starts;
// the system's own defaults stay fixed.
struct PcSwitches {
  bool acceptGif89a = false;  // the signature "GIF89a" is read like "GIF87a"
  // PNG, JPEG, WebP and BMP files are read into the store too, and GIF89a
  // as with acceptGif89a; the picker lists their host names beside *.gif.
  bool allFormats = false;
};
extern PcSwitches Switches;


// A file the host asks to open as if it were chosen in the picker (a file
// named on the command line, a file dropped on the window): its DOS path.
void RequestOpen(const std::string& dosPath);
// The same for a host file (a file dropped on the window): taken only while
// requests are welcome, and only a file (a folder is ignored); false when
// nothing was asked.
bool RequestOpenHostFile(const std::string& hostPath);
// The same for a file on the memory drive (bytes dropped on a screen, put
// there first with PutMemoryFile), by the name it was put under.
bool RequestOpenMemoryFile(const std::string& name);
bool TakeOpenRequest(std::string& dosPath);
bool OpenRequestPending();
// True while the picker waits for a key, the only time a request is taken.
bool OpenRequestsWelcome();
// The picker's wait: blocks (never spins) until a key waits or a request
// has come; false when a request is there to take.
bool WaitForKeyOrOpenRequest();

// ---- The stop's report ----------------------------------------------------------
// Why a file of another format (PNG, JPEG, WebP, BMP) could not be decoded at
// all, when the system answered it with its "not a GIF87a file." stop: the
// format's name and the library's own words, for the host's one line on
// stderr. Set just before that stop; cleared when the next file is opened.
struct DecodeFailureNote {
  std::string format;  // "PNG", "JPEG", "WebP" or "BMP"
  std::string reason;  // at most 255 characters, as the library gave them
};

// What the system noticed of the file it refused last, for the host to tell
// in its own words beside the system's message; the system's screens stay
// as they are. Cleared whenever a file is opened.
struct StopReportState {
  bool refusedGif89a = false;  // the fatal stop refused a GIF89a file
  std::string refusedFormat;   // ... or a file of another format ("JPEG") without --all-formats
  bool failureNoted = false;   // a file of another format could not be decoded
  DecodeFailureNote failure;   // ... the last one
};
extern StopReportState StopReport;
void NoteDecodeFailure(std::string_view format, std::string_view reason);
void ClearDecodeFailure();
// False when the last file opened was not refused that way.
bool LastDecodeFailure(DecodeFailureNote& note);

// ---- Ending the program ------------------------------------------------------
// Thrown by StopProgram; only the program's main and the test harness catch it.
struct ProgramStopped {
  int exitCode;
  std::string message;  // a fatal stop's message, for the host to repeat
};
constexpr int ExitGoodbye = 0;
// Note: the original ended a fatal stop with 0 as well, which told a calling
// script that a file it could not open had been shown; a fatal stop ends
// with 1.
constexpr int ExitFatal = 1;
[[noreturn]] void StopProgram(int exitCode, std::string_view message = {});
