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
