// Benchmarks on the embedded timetable. They print figures and assert nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "timetable/embedded.h"
#include "timetable/loader.h"
#include "timetable/model.h"
#include "timetable/parser.h"
#include "timetable/resource.h"
#include "bench_util.h"

namespace {

// The embedded timetable, or the resource file named by WEXUR_BENCH_TIMETABLE
// (to compare timetables in one session, e.g. the 2019 one).
std::string_view Duv() {
  static const std::string file = [] {
    const char* path = std::getenv("WEXUR_BENCH_TIMETABLE");
    if (!path || !*path) return std::string();
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  return file.empty() ? tt::EmbeddedResource("TXT", "DUV") : std::string_view(file);
}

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
    tt::LoadTimetableFrom(Duv(), db);
    return true;
  }();
  (void)loaded;
  return db;
}
}  // namespace benchutil

BENCHMARK_MAIN();
