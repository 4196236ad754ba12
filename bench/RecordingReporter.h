// A console reporter that also keeps each benchmark's fastest time per iteration, for the ratios
// the benchmarks print at the end: slower repetitions measure what else the shared machine was
// doing. And the main that runs the benchmarks with it.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Times {
    double real = 0;
    double cpu = 0;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const Times time{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      const auto [it, added] = times_.try_emplace(Key(run), time);
      if (!added) {
        it->second.real = std::min(it->second.real, time.real);
        it->second.cpu = std::min(it->second.cpu, time.cpu);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The times of the benchmark registered as `name` with `args` ("" when it has none).
  std::optional<Times> Find(const std::string& name, const std::string& args = "") const {
    const auto it = times_.find(args.empty() ? name : name + "/" + args);
    if (it == times_.end()) return std::nullopt;
    return it->second;
  }

 private:
  static std::string Key(const Run& run) {
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
  }

  std::map<std::string, Times> times_;
};

// The main of a benchmark program: runs what the command line selects, then hands the fastest
// times to `summarise`. `prepare` builds the shared inputs before the first timing, once the
// command line has been read. Returns the exit status.
inline int RunAndSummarise(int argc, char** argv,
                           const std::function<void(const RecordingReporter&)>& summarise,
                           const std::function<void()>& prepare = nullptr) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (prepare) prepare();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  summarise(reporter);
  benchmark::Shutdown();
  return 0;
}
