// The picker's inner steps, shared by its listing (frame, folder reading,
// sort, cells) and its key loop. Each takes the picker state by reference, so
// the same steps run on a test's own state; only PickFile uses the global.
#pragma once

#include <cstdint>
#include <string>

#include "picker/file_picker.h"

// ---- Listing (picker_listing.cpp) --------------------------------------------
// The frame and the empty title bar over rows 4..18, in attribute 120.
void DrawPickerFrame();
// The folder's path and "F10:Drive" on the title bar.
void WriteTitleBar(const std::string& dir);
// One entry more; a full table keeps its first 399 and the last one offered.
void AddEntry(PickerState& picker, const std::string& name, char kind);
// True when a's key (kind letter, then name) is smaller, compared as bytes.
bool EntryKeyLess(const PickerEntry& a, const PickerEntry& b);
// Entries 1..Count in key order: a shell sort of halving gaps.
void SortEntries(PickerState& picker);
// The folder pass and the file pass over the current folder.
void ReadEntries(PickerState& picker);
// Whether a host file name ends in .png, .jpg, .jpeg, .jpe, .webp or .bmp,
// in any case: the pictures the file pass lists with --all-formats.
bool HasPictureEnding(const std::string& hostName);
// Current and Top for a fresh listing, on RememberedName when it is listed.
void PlaceHighlight(PickerState& picker);
// Frame, title, reading, sort and highlight for the folder named by Dir.
void ListFolder(PickerState& picker);
// Current into 1..Count and the window around it.
void BringIntoRange(PickerState& picker);
// All 48 cells, and the highlight's grid column.
void WriteCells(PickerState& picker);

// ---- Keys (file_picker.cpp) --------------------------------------------------
// A cursor key (scan code after 0); any other extended key clears Redraw.
void MoveHighlight(PickerState& picker, uint8_t scanCode);
// The next entry after Current whose name begins with ch, wrapping.
void SearchFirstCharacter(PickerState& picker, uint8_t ch);
// One key read and handled.
void HandlePickerKey(PickerState& picker);
// Cells written when due and keys handled until Done.
void RunPickerKeyLoop(PickerState& picker);
