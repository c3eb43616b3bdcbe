#pragma once
// The goal figures a benchmark program prints beside their goals, for scripts/bench.sh to gather.
//
// FigureReporter keeps the CPU time per iteration of every repetition of every benchmark, so
// that a figure is a ratio of medians of CPU time: on the shared, loaded build machine a busy
// neighbour stretches wall time far more than CPU time, and one disturbed repetition barely
// moves a median. Each figure is printed as one line that nothing else in the output starts
// with:
//   FIGURE <figure>|<ours against the reference>|<value>|<goal>|<met or NOT MET>|<how it was taken>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchfigures {

// Repetitions of each benchmark that a figure takes the median of.
inline constexpr int kRepetitions = 5;

class FigureReporter : public benchmark::ConsoleReporter {
 public:
  // Seconds per iteration of each repetition of one benchmark, or the median Google Benchmark
  // computed when the benchmark reports its aggregates only.
  struct Times {
    std::vector<double> repetitions;
    double median = 0;
    int count = 0;

    double Median() const {
      if (repetitions.empty()) return median;
      std::vector<double> sorted = repetitions;
      std::sort(sorted.begin(), sorted.end());
      return sorted[sorted.size() / 2];
    }
  };

  // Takes each repetition's time, or the median that Google Benchmark computed when a benchmark
  // reports its aggregates only.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations <= 0) continue;
      const double perIteration = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      Times& times = times_[Key(run)];
      if (run.run_type == Run::RT_Iteration) {
        times.repetitions.push_back(perIteration);
      } else if (run.aggregate_name == "median") {
        times.median = perIteration;
        times.count = static_cast<int>(run.repetitions);
      }
    }
  }

  // Median CPU seconds per iteration of benchmark `name` ("BM_X", or "BM_X/arg" as the console
  // shows it without the repetitions), or 0 when it did not run.
  double MedianCpu(const std::string& name) const {
    auto it = times_.find(name);
    return it == times_.end() ? 0 : it->second.Median();
  }
  // How many repetitions of `name` ran.
  int Repetitions(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end()) return 0;
    return it->second.repetitions.empty() ? it->second.count : static_cast<int>(it->second.repetitions.size());
  }
  // "CPU time, median of N repetitions" for the benchmarks a figure compares.
  std::string How(const std::string& name, const char* clock = "CPU time") const {
    return std::string(clock) + ", median of " + std::to_string(Repetitions(name)) + " repetitions";
  }
  // The two medians a ratio compares, as the table shows them: "41.2 ms against 35.0 ms".
  std::string Against(const std::string& ours, const std::string& reference) const {
    return Milliseconds(MedianCpu(ours)) + " against " + Milliseconds(MedianCpu(reference));
  }
  static std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
  }
  // Median CPU time of `ours` over that of `reference`, or 0 when either did not run.
  double Ratio(const std::string& ours, const std::string& reference) const {
    const double a = MedianCpu(ours), b = MedianCpu(reference);
    return a > 0 && b > 0 ? a / b : 0;
  }

 private:
  static std::string Key(const Run& run) {
    const auto& name = run.run_name;
    return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
  }

  std::map<std::string, Times> times_;
};

enum class Goal { AtMost, AtLeast };

// Prints one figure line (a value of 0 means the benchmarks behind it did not run: not met).
// Returns whether the goal is met.
// `measured` gives the two figures the ratio compares (ours against the reference).
inline bool PrintFigure(const std::string& figure, double value, Goal goal, double target, const std::string& how,
                        const std::string& aim, const std::string& measured) {
  const bool met = value > 0 && (goal == Goal::AtMost ? value <= target : value >= target);
  std::printf("FIGURE %s|%s|%.2fx|%s %gx%s|%s|%s\n", figure.c_str(), measured.c_str(), value,
              goal == Goal::AtMost ? "at most" : "at least", target, aim.empty() ? "" : (" (aim " + aim + ")").c_str(),
              met ? "met" : "NOT MET", how.c_str());
  std::fflush(stdout);
  return met;
}

}  // namespace benchfigures
