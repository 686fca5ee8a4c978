// The screen in use, and the one standing in while none is: no keys ever
// come, so a wait for one switches the machine off.
#include "platform/screen.h"

#include "platform/platform.h"

namespace {

void NoKeyComes() { StopProgram(ExitGoodbye); }
void Nothing() {}
void NoText(int, int, std::string_view) {}
void NoReport(const std::string&) {}
bool CannotOpen(std::string& reason) {
  reason = "no screen";
  return false;
}
bool Never() { return false; }
std::string NoLibrary() { return {}; }

constexpr Screen NoScreen = {"none",  Never,  CannotOpen, NoKeyComes, Nothing,
                             Nothing, NoText, NoReport,   Nothing,    NoLibrary};

const Screen* InUse = &NoScreen;

}  // namespace

void UseScreen(const Screen* screen) { InUse = screen != nullptr ? screen : &NoScreen; }

const Screen& CurrentScreen() { return *InUse; }
