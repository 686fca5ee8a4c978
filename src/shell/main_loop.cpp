// Start-up, the loop over pictures and the goodbye line. Each iteration lets
// the user pick a file; an empty name leads to the exit.
#include "shell/main_loop.h"

#include <string>

#include "loading/gif_reader.h"
#include "loading/loading_screen.h"
#include "loading/lzw_decoder.h"
#include "loading/picture_formats.h"
#include "loading/picture_store.h"
#include "picker/file_picker.h"
#include "platform/dos_files.h"
#include "platform/graphics_surface.h"
#include "platform/exchange.h"
#include "platform/keyboard.h"
#include "platform/memory_files.h"
#include "platform/memory_pool.h"
#include "platform/platform.h"
#include "platform/text_console.h"
#include "render/band_renderer.h"
#include "render/random_below.h"
#include "render/threshold_matrices.h"
#include "render/tone_curve.h"
#include "shell/banner.h"
#include "shell/picture_defaults.h"
#include "shell/redraw_cycle.h"
#include "shell/view_state.h"
#include "tools/histogram.h"
#include "tools/overview_map.h"

namespace {

void StartUp() {
  RegisterBGIdriver();
  Shell.SaveBuffer = PoolAllocate(SaveBufferSize);
  // Note: the original never looked at this allocation. A budget too small
  // for the screen-save buffer could hold no picture either, so it ends the
  // program the way too little memory always does.
  if (Shell.SaveBuffer == nullptr) StopForMemory();
  Store.LastPage = -1;
  View.StatusShown = true;
  View.StatusTop = 338;
  View.StatusBottom = 347;
}

[[noreturn]] void SayGoodbye() {
  CloseGraph();
  RestoreCrtMode();
  TextAttribute(7);
  ClearScreen();
  TextAttribute(120);
  ClearToLineEnd();
  WriteText("Goodbye from DUOSCOPE 1.31");
  WriteText(" - ");
  WriteText(MakersNotice);
  WriteLine();
  TextAttribute(7);
  CursorTo(1, 23);
  StopProgram(ExitGoodbye);
}

[[noreturn]] void MainLoop() {
  for (;;) {
    ReleasePictureStore();
    RestoreCrtMode();
    ShowBanner();
    Shell.FileName = PickFile("*.gif");
    if (Shell.FileName.empty()) SayGoodbye();
    LoadGifPicture();
    FlipPage();
    SetPictureDefaults(View);
    ViewPicture();
  }
}

}  // namespace

void ResetAllState() {
  ResetSurface();
  ResetConsole();
  ResetKeyboard();
  ResetPool();
  ResetViewState();
  ResetRandom();
  ResetToneCurve();
  ResetMatrices();
  ResetBandRenderer();
  ResetOverviewMap();
  ResetHistogram();
  ResetPictureStore();
  ResetGifReader();
  ResetPictureReaders();
  ResetLzwDecoder();
  ResetPixelSink();
  ResetLoadingScreen();
  // Note: a working folder the host cannot tell (one above it unreadable, or
  // itself removed) leaves C:'s root current; duoscope-headless refuses such
  // a start with the reason.
  ResetDosFilesToWorkingFolder();
  ClearMemoryFiles();
  ResetExchange();
}

ProgramStopped RunDuoscope() {
  try {
    StartUp();
    MainLoop();
  } catch (const ProgramStopped& stop) {
    return stop;
  }
}
