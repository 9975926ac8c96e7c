// Shared by the benchmark files: the embedded timetable, loaded once, and
// the reference figure every other figure is compared with.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>

#include "timetable/model.h"

namespace benchutil {

// The embedded timetable, or the resource file named by WEXUR_BENCH_TIMETABLE
// (to compare timetables in one session, e.g. the 2019 one).
std::string_view TimetableResource();
tt::TimetableDb& LoadedDb();

// CPU seconds of the calling thread.
double CpuSeconds();

// CPU seconds of one reference pass: one byte-substitution pass over all
// stop lists of LoadedDb(), the median of nine batches of 20 passes (an even
// number, so the lists end as they began). Measured once per run.
double ReferencePassSeconds();

// The counter x_reference of a benchmark: the CPU time of its iterations
// (between construction and Report, less the time paused with Pause and
// Resume) per iteration, divided by ReferencePassSeconds().
class ReferenceRatio {
 public:
  ReferenceRatio();
  void Pause() { paused_ -= CpuSeconds(); }
  void Resume() { paused_ += CpuSeconds(); }
  void Report(benchmark::State& state) const;

 private:
  double start_;
  double paused_ = 0;
};

// Runs `done` once every benchmark of the run has finished, before the
// program ends (the window benchmarks take their window down there).
void AtEndOfRun(std::function<void()> done);

}  // namespace benchutil
