// The loading screen and the progress bar that long operations share: the
// caption, an empty bar and its labels in the status area, marks as the work
// goes on, and the frame of the live preview.
#pragma once

#include <cstdint>
#include <string_view>

struct LoadingScreenState {
  int16_t PreviewLeft = 0;  // screen x of picture column 0 in the preview
};

extern LoadingScreenState LoadingScreen;

void ResetLoadingScreen();
void ShowLoadingScreen();
void StartProgressBar(std::string_view caption);
void MarkProgress(int32_t done, int32_t total);
// The keyboard's look at the end of a row while loading: a waiting key is
// read; ESC sounds the bell and answers true, any other key is dropped.
bool EscPressedWhileLoading();
// Row y of the live preview from its grays: the light pixels lit, as the
// decoder lights them. With `again` the row was shown before (a later pass
// of the same picture): its dots are cleared first and the frame's dot on
// it put back, so it shows this pass alone.
void DrawPreviewRow(int32_t y, const uint8_t* grays, uint32_t count, bool again);
// Column x of the live preview from its grays, top first: the same for a
// picture turned a quarter on its way into the store.
void DrawPreviewColumn(int32_t x, const uint8_t* grays, uint32_t count, bool again);
