// The loading fuzzers: every input is taken as a picture file, the one file
// of the memory drive (never written to disk), and run through
// LoadGifPicture on the in-memory screen, from power-on state each time. A
// fatal stop is a good answer; a crash, a sanitizer report, a hang, a key wait
// or a broken store is a finding. Its screen is its own: no keys, no bell.
// Built once a reader: DUOSCOPE_FUZZ_FORMAT names the format (a
// PictureFormat; 0 is GIF, without --all-formats), and an input whose first
// bytes name another format is passed over, so each target stays on its
// reader.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "load_harness.h"
#include "platform/screen.h"

#ifndef DUOSCOPE_FUZZ_FORMAT
#define DUOSCOPE_FUZZ_FORMAT 0
#endif

namespace {

LoadHarnessState Harness;

[[noreturn]] void Finding(const std::string& what) {
  std::fprintf(stderr, "load fuzzer: %s\n", what.c_str());
  std::abort();
}

// Loading looks at the keyboard but never waits on it: a wait means the
// loader went somewhere it should not.
void WaitForKey() { Finding("the loader waited for a key"); }
void Nothing() {}
bool Suits() { return true; }
bool Open(std::string&) { return true; }
void Text(int, int, std::string_view) {}
void Report(const std::string&) {}
std::string Library() { return {}; }

constexpr Screen FuzzScreen = {"fuzz", Suits, Open, WaitForKey, Nothing, Nothing, Text, Report, Nothing, Library};

}  // namespace

constexpr PictureFormat FuzzedFormat = static_cast<PictureFormat>(DUOSCOPE_FUZZ_FORMAT);

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseScreen(&FuzzScreen);
  Harness.allFormats = FuzzedFormat != PictureFormat::Unknown;
  if (!WriteLoadFile(Harness, nullptr, 0) || !LoadNameResolves(Harness))
    Finding("the file layer does not open the memory drive's file as " + Shell.FileName);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FuzzedFormat != PictureFormat::Unknown &&
      DetectPictureFormat(data, static_cast<uint32_t>(std::min<size_t>(size, 64))) != FuzzedFormat)
    return 0;
  // Note: an input past the memory drive's largest file is passed over, as
  // one the loader never sees; libFuzzer's inputs are far below it.
  if (!WriteLoadFile(Harness, data, size)) return 0;
  if (LoadWrittenPicture(Harness) == LoadOutcome::Loaded) {
    const std::string fault = LoadFault();
    if (!fault.empty()) Finding(fault);
  }
  return 0;
}
