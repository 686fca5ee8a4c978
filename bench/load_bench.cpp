// The loading benchmark: photo-like pictures made with the project's GIF87a
// writer are loaded through the viewer's whole loading path (reader, decoder,
// store, preview and progress bar on the in-memory screen) and, beside them,
// decoded from memory by giflib's DGifSlurp. Rates are pixels per second; the
// table at the end gives the viewer's rate over giflib's for each picture.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "load_harness.h"
#include "median_reporter.h"
#include "photo_gif.h"
#include "gif87a_writer.h"
#include "platform/screen.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "quiet_screen.h"

// The benchmark's own screen: nothing is typed and nothing sounds. Loading
// never waits for a key; should it ever, ESC lets it go on.
const bool QuietInUse = UseQuietScreen(KeyEsc);

namespace {

std::vector<BenchPicture> Pictures;
LoadHarnessState Harness;
const BenchPicture* WrittenPicture = nullptr;

void WritePicture(const BenchPicture& pic) {
  if (WrittenPicture == &pic) return;
  WriteLoadFile(Harness, pic.file.data(), pic.file.size());
  WrittenPicture = &pic;
}

double PixelCount(const BenchPicture& pic) { return static_cast<double>(pic.width) * pic.height; }

// The viewer's loading path, file to preview, as the main loop runs it.
// Note: every load starts from power-on state; putting every subsystem back
// is not part of loading (the main loop never does it), so it is left out of
// the time.
void LoadInViewer(benchmark::State& state, const BenchPicture* pic) {
  WritePicture(*pic);
  for (auto _ : state) {
    state.PauseTiming();
    ResetForLoad(Harness);
    state.ResumeTiming();
    bool stopped = false;
    try {
      LoadGifPicture();
    } catch (const ProgramStopped&) {
      stopped = true;
    }
    if (stopped) {
      state.SkipWithError("the viewer stopped instead of loading");
      break;
    }
    benchmark::DoNotOptimize(Store.PageTable[0][0]);
  }
  // The store holds one row less than fit, so the last row of a picture held
  // whole is decoded but not kept.
  if (View.RowsHeld < pic->height - 1) {
    const std::string what = "only " + std::to_string(View.RowsHeld) + " rows held";
    state.SkipWithError(what.c_str());
  }
  state.counters["pixels"] = benchmark::Counter(PixelCount(*pic), benchmark::Counter::kIsIterationInvariantRate);
}

// What the file services alone cost (the memory drive's, where the harness
// keeps the file): open by DOS name, 32 KB blocks, close.
void ReadFileOnly(benchmark::State& state, const BenchPicture* pic) {
  WritePicture(*pic);
  ResetForLoad(Harness);
  std::vector<uint8_t> buffer(FileBufferSize);
  for (auto _ : state) {
    DosFile file;
    if (!DosOpenFile(Shell.FileName, file)) {
      state.SkipWithError("cannot open the file");
      break;
    }
    while (!DosEof(file)) DosReadBlock(file, buffer.data(), FileBufferSize);
    DosClose(file);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["pixels"] = benchmark::Counter(PixelCount(*pic), benchmark::Counter::kIsIterationInvariantRate);
}

struct MemoryFile {
  const std::vector<uint8_t>* bytes = nullptr;
  size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* into, int want) {
  MemoryFile& in = *static_cast<MemoryFile*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(want), in.bytes->size() - in.pos);
  std::copy_n(in.bytes->data() + in.pos, n, into);
  in.pos += n;
  return static_cast<int>(n);
}

// giflib's whole-file decoder on the same bytes, read from memory.
void DecodeWithGiflib(benchmark::State& state, const BenchPicture* pic) {
  for (auto _ : state) {
    MemoryFile in{&pic->file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&in, ReadFromMemory, &error);
    if (gif == nullptr) {
      state.SkipWithError("giflib cannot open the file");
      break;
    }
    const int result = DGifSlurp(gif);
    const bool whole = result == GIF_OK && gif->ImageCount >= 1;
    if (whole) benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits[0]);
    DGifCloseFile(gif, &error);
    if (!whole) {
      state.SkipWithError("giflib cannot decode the file");
      break;
    }
  }
  state.counters["pixels"] = benchmark::Counter(PixelCount(*pic), benchmark::Counter::kIsIterationInvariantRate);
}


void PrintRatios(const MedianReporter& reporter) {
  std::printf("\n| Picture | File bytes | Bits/pixel | Viewer Mpx/s | giflib Mpx/s | Viewer / giflib "
              "| Time over giflib's | File read share |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const BenchPicture& pic : Pictures) {
    auto rate = [&](const std::string& kind) {
      const auto it = reporter.timings.find(kind + "/" + pic.name);
      return it == reporter.timings.end() ? 0.0 : it->second.rate;
    };
    const double viewer = rate("load"), giflib = rate("giflib"), read = rate("read");
    if (viewer <= 0 || giflib <= 0) continue;
    std::printf("| %s | %zu | %.2f | %.1f | %.1f | %.2f | %.2f | %s |\n", pic.name.c_str(), pic.file.size(),
                pic.file.size() * 8.0 / PixelCount(pic), viewer / 1e6, giflib / 1e6, viewer / giflib,
                giflib / viewer,
                read > 0 ? (std::to_string(static_cast<int>(std::lround(100 * viewer / read))) + "%").c_str() : "-");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!WriteLoadFile(Harness, nullptr, 0) || !LoadNameResolves(Harness)) {
    std::fprintf(stderr, "load bench: the memory drive's file does not open as %s\n", Shell.FileName.c_str());
    return 1;
  }
  // 16 colours: 4 x 2 x 2 levels; 256 colours: 8 x 8 x 4 levels.
  Pictures.push_back(MakePicture(320, 200, 4, 2, 2));
  Pictures.push_back(MakePicture(640, 480, 8, 8, 4));
  Pictures.push_back(MakePicture(720, 700, 8, 8, 4));
  for (const BenchPicture& pic : Pictures) {
    if (pic.file.empty()) return 1;
    benchmark::RegisterBenchmark(("load/" + pic.name).c_str(), LoadInViewer, &pic)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("giflib/" + pic.name).c_str(), DecodeWithGiflib, &pic)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("read/" + pic.name).c_str(), ReadFileOnly, &pic)->Unit(benchmark::kMicrosecond);
  }
  RunBenchmarksWithTable(PrintRatios);
  return 0;
}
