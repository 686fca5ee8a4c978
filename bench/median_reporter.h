// The console reporter every benchmark here prints its table with: the usual
// output, and for each benchmark its time per iteration, its pixel rate and
// pixels per run, from the median when there are repetitions.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

struct Timing {
  double seconds = 0;  // per iteration
  double rate = 0;     // the pixels counter, per second
  double pixels = 0;   // pixels per run
};

// Prints the usual console output and keeps every time and rate for the
// table: with repetitions the median, otherwise the one run.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  explicit MedianReporter(OutputOptions options) : ConsoleReporter(options) {}

  std::map<std::string, Timing> timings;

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && run.run_type != Run::RT_Iteration) continue;
      const std::string name = run.run_name.str();
      if (!median && medians.count(name) != 0) continue;
      Timing& t = timings[name];
      t.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto it = run.counters.find("pixels");
      t.rate = it == run.counters.end() ? 0 : it->second.value;
      const auto per = run.counters.find("per_run");
      t.pixels = per == run.counters.end() ? 0 : per->second.value;
      if (median) medians.insert(name);
    }
  }

 private:
  std::set<std::string> medians;
};

// The pixels one run handles: as a rate, and as they are for the table.
inline void CountPixels(benchmark::State& state, double pixels) {
  state.counters["pixels"] = benchmark::Counter(pixels, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["per_run"] = pixels;
}

// Runs the registered benchmarks through a MedianReporter (in colour on a
// terminal), prints the program's table from it and shuts the library down.
inline void RunBenchmarksWithTable(void (*printTable)(const MedianReporter&)) {
  MedianReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printTable(reporter);
  benchmark::Shutdown();
}
