// Benchmarks on the embedded timetable. They print figures and assert nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/parser.h"
#include "timetable/resource.h"
#include "bench_util.h"

namespace {

std::string_view Duv() { return benchutil::TimetableResource(); }

}  // namespace

namespace benchutil {

std::string_view TimetableResource() {
  static const std::string file = [] {
    const char* path = std::getenv("WEXUR_BENCH_TIMETABLE");
    if (!path || !*path) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return file.empty() ? tt::EmbeddedResource("TXT", "DUV") : std::string_view(file);
}

}  // namespace benchutil

namespace {

using benchutil::LoadedDb;

void BM_Inflate(benchmark::State& state) {
  for (auto _ : state) {
    tt::ResourceBuffer b{std::string(Duv()), 0};
    tt::InflateResource(b);
    benchmark::DoNotOptimize(b.bytes.data());
  }
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

void BM_LoadTimetable(benchmark::State& state) {
  for (auto _ : state) {
    tt::TimetableDb db;
    auto r = tt::LoadTimetableFrom(Duv(), db);
    benchmark::DoNotOptimize(r.ok);
  }
}
BENCHMARK(BM_LoadTimetable)->Unit(benchmark::kMillisecond);

// The reference figure: one byte-substitution pass over all stop lists.
void BM_ReferencePass(benchmark::State& state) {
  auto& db = LoadedDb();
  std::size_t bytes = 0;
  for (const auto& t : db.trains) bytes += t.stops.size();
  int flip = 0;
  for (auto _ : state) {
    if (flip++ & 1) tt::EncodeAllStopLists(db);
    else tt::DecodeAllStopLists(db);
    benchmark::ClobberMemory();
  }
  if (flip & 1) tt::EncodeAllStopLists(db);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReferencePass)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace benchutil {

tt::TimetableDb& LoadedDb() {
  static tt::TimetableDb db;
  static bool loaded = [] {
    tt::LoadTimetableFrom(TimetableResource(), db);
    return true;
  }();
  (void)loaded;
  return db;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ReferencePassSeconds() {
  static const double seconds = [] {
    auto& db = LoadedDb();
    std::vector<double> batches;
    for (int b = 0; b < 9; ++b) {
      const double t0 = CpuSeconds();
      for (int i = 0; i < 20; ++i) {
        if (i & 1) tt::EncodeAllStopLists(db);
        else tt::DecodeAllStopLists(db);
        benchmark::ClobberMemory();
      }
      batches.push_back((CpuSeconds() - t0) / 20);
    }
    std::nth_element(batches.begin(), batches.begin() + 4, batches.end());
    return batches[4];
  }();
  return seconds;
}

void ReportTimesReference(benchmark::State& state) {
  // A rate of reference passes per CPU second of the iterations, inverted:
  // the CPU time of one iteration in reference passes.
  state.counters["x_reference"] = benchmark::Counter(
      ReferencePassSeconds(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

namespace {
std::vector<std::function<void()>>& EndOfRun() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}
}  // namespace

void AtEndOfRun(std::function<void()> done) { EndOfRun().push_back(std::move(done)); }

}  // namespace benchutil

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (auto it = benchutil::EndOfRun().rbegin(); it != benchutil::EndOfRun().rend(); ++it) (*it)();
  benchmark::Shutdown();
  return 0;
}
