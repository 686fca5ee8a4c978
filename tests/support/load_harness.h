// One picture file through the viewer's whole loading path, the way the main
// loop runs it after the picker: every subsystem back to power-on, the bytes
// the one file of the memory drive (nothing is written to the host's disk),
// FileName and ShortName set as the picker sets them (the host's
// --all-formats as the caller says), then LoadGifPicture. Shared by the
// fuzzers, the tests that load as they do and the loading benchmark; the
// screen is the including program's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "platform/dos_files.h"
#include "platform/memory_files.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "shell/main_loop.h"
#include "shell/view_state.h"

// The name the picked file goes by: already 8.3, so it needs no alias.
constexpr const char* LoadFileName = "PICTURE.GIF";
constexpr const char* LoadShortName = "picture.gif";

struct LoadHarnessState {
  // The file's bytes, put on the memory drive at every reset (the power-on
  // reset empties the drive).
  std::vector<uint8_t> bytes;
  std::string fileName = std::string("M:\\") + LoadFileName;  // its full DOS path, as the picker returns it
  uint32_t memory = DefaultPoolBudget;
  bool allFormats = false;  // the host's --all-formats: PNG, JPEG, WebP, BMP and GIF89a too
};

enum class LoadOutcome {
  Loaded,   // LoadGifPicture returned: the preview is up, the store is filled
  Stopped,  // the program stopped (a fatal message): a defined end as well
};

// Replaces the file's contents with the bytes, at once and at every reset
// to come; false where the memory drive would not take them.
inline bool WriteLoadFile(LoadHarnessState& harness, const uint8_t* data, size_t size) {
  if (!PutMemoryFile(LoadFileName, data, size)) return false;
  harness.bytes.assign(data, data + size);
  return true;
}

// Power-on state for everything loading touches, then what start-up does
// before the first picture: the screen-save buffer is taken, so the free
// memory the store is sized from is the viewer's own.
inline void ResetForLoad(const LoadHarnessState& harness) {
  // A fatal stop leaves the file open: closed before the reader is reset.
  DosClose(Reader.File);
  ResetGifReader();
  ResetLzwDecoder();
  ResetPixelSink();
  ResetLoadingScreen();
  ResetPictureStore();
  ResetAllState();
  ResetPool(harness.memory);
  PutMemoryFile(LoadFileName, harness.bytes.data(), harness.bytes.size());
  RegisterBGIdriver();
  Shell.SaveBuffer = PoolAllocate(SaveBufferSize);
  Shell.FileName = harness.fileName;
  Shell.ShortName = LoadShortName;
  Switches.allFormats = harness.allFormats;
}

// Whether FileName, as ResetForLoad sets it, opens the file with the bytes
// written. Checked once before loading, so that a name the file layer cannot
// resolve is never taken for the viewer's "Error opening file" answer to the
// bytes.
inline bool LoadNameResolves(const LoadHarnessState& harness) {
  ResetForLoad(harness);
  DosFile file;
  const bool opens = DosOpenFile(Shell.FileName, file) && DosFileSize(file) == harness.bytes.size();
  DosClose(file);
  return opens;
}

// Loads the file as it stands; a stop of the program is caught here.
inline LoadOutcome LoadWrittenPicture(const LoadHarnessState& harness) {
  ResetForLoad(harness);
  try {
    LoadGifPicture();
  } catch (const ProgramStopped&) {
    return LoadOutcome::Stopped;
  }
  return LoadOutcome::Loaded;
}

// What must hold once LoadGifPicture has returned; empty when all does,
// otherwise what is wrong.
inline std::string LoadFault() {
  const int32_t pages = Store.LastPage + 1;
  if (Store.LastPage < -1 || pages > MaxPages) return "LastPage out of range";
  if (View.RowsHeld > 0) {
    // Every held row, and the row after the last (which the store keeps
    // inside its pages), lies in pages that were taken.
    const int64_t needed = (static_cast<int64_t>(View.RowsHeld) + 1) * View.PicWidth;
    if (needed > static_cast<int64_t>(pages) * PageSize)
      return "RowsHeld " + std::to_string(View.RowsHeld) + " of width " +
             std::to_string(View.PicWidth) + " runs past " + std::to_string(pages) + " pages";
    // The last held pixel can be read (the address sanitizer watches it).
    static_cast<void>(ReadGray(static_cast<uint32_t>(needed - View.PicWidth - 1)));
  }
  if (DosFileOpen(Reader.File)) return "the file is still open after loading";
  if (!PictureReadersIdle()) return "a decoding library's object is still held after loading";
  const uint32_t held = SaveBufferSize + static_cast<uint32_t>(pages) * PageSize;
  if (Pool.inUse != held)
    return "pool holds " + std::to_string(Pool.inUse) + " bytes, want " + std::to_string(held) +
           " (save buffer and pages only)";
  return {};
}
