// The loading fuzzer: every input is taken as a picture file and run through
// LoadGifPicture on the in-memory screen, from power-on state each time. A
// fatal stop is a good answer; a crash, a sanitizer report, a hang, a key wait
// or a broken store is a finding. Its backend is its own: no keys, no bell.
#include <cstdio>
#include <cstdlib>

#include "load_harness.h"
#include "platform/backend.h"

namespace {

LoadHarnessState Harness;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "load fuzzer: %s\n", what.c_str());
  std::abort();
}

void RemoveFolder() { CloseLoadFolder(Harness); }

// Loading looks at the keyboard but never waits on it: a wait means the
// loader went somewhere it should not.
void WaitForKey() { Finding("the loader waited for a key"); }
void Nothing() {}
bool Suits() { return true; }
bool Open(std::string&) { return true; }
void Text(int, int, std::string_view) {}
void Report(const std::string&) {}
std::string Library() { return {}; }

constexpr Backend FuzzBackend = {"fuzz", Suits, Open, WaitForKey, Nothing, Nothing, Text, Report, Nothing, Library};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseBackend(&FuzzBackend);
  if (!OpenLoadFolder(Harness)) Finding("cannot make a scratch folder in $TMPDIR or /tmp");
  std::atexit(RemoveFolder);
  if (!WriteLoadFile(Harness, nullptr, 0) || !LoadNameResolves(Harness))
    Finding("the file layer does not find " + Harness.hostFile + " as " + Shell.FileName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteLoadFile(Harness, data, size)) Finding("cannot write " + Harness.hostFile);
  if (LoadWrittenPicture(Harness) == LoadOutcome::Loaded) {
    const std::string fault = LoadFault();
    if (!fault.empty()) Finding(fault);
  }
  return 0;
}
