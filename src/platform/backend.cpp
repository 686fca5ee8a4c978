// The screen in use, and the one standing in while none is: no keys ever
// come, so a wait for one switches the machine off.
#include "platform/backend.h"

#include "platform/platform.h"

namespace {

void NoKeyComes() { StopProgram(ExitGoodbye); }
void Nothing() {}
void NoText(int, int, std::string_view) {}
void NoReport(const std::string&) {}
bool NoScreen(std::string& reason) {
  reason = "no screen";
  return false;
}
bool Never() { return false; }
std::string NoLibrary() { return {}; }

constexpr Backend NoBackend = {"none",  Never,    NoScreen, NoKeyComes, Nothing,
                               Nothing, NoText,   NoReport, Nothing,    NoLibrary};

const Backend* InUse = &NoBackend;

}  // namespace

void UseBackend(const Backend* backend) { InUse = backend != nullptr ? backend : &NoBackend; }

const Backend& CurrentBackend() { return *InUse; }
