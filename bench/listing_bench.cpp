// The listing benchmark: the file picker's first screen of a folder of 10,000
// pictures, read and named afresh as a viewer just started does (folder
// pass, file pass, sort, frame and cells, then ESC). Long names that share
// their first letters all need aliases numbered past 9, 99 and 999; 8.3 names
// need none, and list the same folder size as the reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "median_reporter.h"
#include "picker/file_picker.h"
#include "platform/screen.h"
#include "platform/dos_files.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "quiet_screen.h"
#include "shell/main_loop.h"

// The benchmark's own screen: the picker waits for a key once its first
// screen is drawn and gets ESC. Nothing sounds.
const bool QuietInUse = UseQuietScreen(KeyEsc);

namespace {

constexpr int NameCount = 10000;

std::string FolderRoot;  // made by main, removed at the end

// A folder of NameCount empty pictures named by name(i).
template <typename NameOf>
std::string MakeFolder(const std::string& leaf, NameOf name) {
  const std::string folder = FolderRoot + "/" + leaf;
  std::filesystem::create_directory(folder);
  for (int i = 1; i <= NameCount; ++i) std::ofstream(folder + "/" + name(i));
  return folder;
}

std::string Numbered(const char* format, int i) {
  char text[64];
  std::snprintf(text, sizeof text, format, i);
  return text;
}

// The picker started in folder with nothing kept from an earlier listing,
// as in a fresh process: every name is read, attributed and named again.
void FirstScreen(benchmark::State& state, const std::string* folder) {
  ResetAllState();
  ResetDosFiles(*folder);
  for (auto _ : state) {
    DosFiles.known = KnownFolders{};
    ResetPicker();
    if (!PickFile("").empty()) {
      state.SkipWithError("the picker chose a file");
      break;
    }
    benchmark::DoNotOptimize(Picker.Count);
  }
  state.counters["per_run"] = NameCount;
}

void PrintTable(const MedianReporter& reporter) {
  const auto longNames = reporter.timings.find("listing/10000-long-names");
  const auto shortNames = reporter.timings.find("listing/10000-short-names");
  if (longNames == reporter.timings.end() || shortNames == reporter.timings.end()) return;
  const double longMs = longNames->second.seconds * 1e3, shortMs = shortNames->second.seconds * 1e3;
  std::printf("\n| Folder of 10,000 | First screen ms | / 8.3 names |\n|---|---:|---:|\n");
  std::printf("| long names sharing their first letters | %.1f | %.2f |\n", longMs, longMs / shortMs);
  std::printf("| 8.3 names | %.1f | 1.00 |\n", shortMs);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string root = (std::filesystem::temp_directory_path() / "duoscope-listing-XXXXXX").string();
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("listing_bench: mkdtemp");
    return 1;
  }
  FolderRoot = root;
  static const std::string longFolder = MakeFolder(
      "long", [](int i) { return Numbered("holiday photograph %05d.gif", i); });
  static const std::string shortFolder =
      MakeFolder("short", [](int i) { return Numbered("p%07d.gif", i); });
  // A folder changed in the last two seconds is listed but not kept, so it
  // would be read twice a screen (folder pass, file pass); any folder a user
  // lists has stood still longer than that.
  std::this_thread::sleep_for(std::chrono::seconds(3));

  benchmark::RegisterBenchmark("listing/10000-long-names", FirstScreen, &longFolder)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("listing/10000-short-names", FirstScreen, &shortFolder)
      ->Unit(benchmark::kMillisecond);
  RunBenchmarksWithTable(PrintTable);
  std::error_code ec;
  std::filesystem::remove_all(FolderRoot, ec);
  return 0;
}
