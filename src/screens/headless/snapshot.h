// Snapshots of the machine for the headless runner: the text screen as UTF-8
// with its attributes in hex, a graphics page as binary PBM, the held picture
// rows as PGM and the view state as Field=value lines. The builders return
// the file's bytes; TakeSnapshot writes the files a script step asks for.
#pragma once

#include <string>

#include "screens/headless/headless_runner.h"

// NAME.txt: 25 lines of 80 characters, a blank line, 25 lines of 80
// attributes as two lowercase hex digits each.
std::string TextScreenSnapshot();
// P4 720 x 348 of page 0 or 1, lit = 1.
std::string PagePbm(int page);
// P5 PicWidth x RowsHeld of the gray bytes as stored; empty when no row is held.
std::string StorePgm();
// One Field=value line per ViewState field, then FreeMemory, GraphicsMode
// and RandomState.
std::string StateSnapshot();

// Writes the files of a Snap, Png, Pages, Store or State step as NAME.* into
// outDir; false (with the failure reported) when a file cannot be written.
bool TakeSnapshot(const ScriptStep& step, const std::string& outDir);
