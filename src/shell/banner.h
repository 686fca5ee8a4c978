// The console banner that opens every return to the text screen, and the
// fatal stop that ends the program after an error it does not recover from.
#pragma once

#include <string_view>

// The maker's notice: the banner's second line, the goodbye line and the
// help box's title all carry it.
constexpr std::string_view MakersNotice = "(c) 2026 The Duoscope Team";
constexpr std::string_view BannerTitle = "Duoscope GIF viewer - Version 1.31";

void ShowBanner();
[[noreturn]] void FatalStop(std::string_view message);
// The fatal stop when the memory pool cannot give what the viewer must have,
// with the one message all such stops show.
[[noreturn]] void StopForMemory();
