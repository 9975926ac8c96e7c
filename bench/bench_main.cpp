// Benchmarks on the embedded timetable. They print figures and assert nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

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
  // Read once per process; an unset or empty variable, a file that cannot be opened and an empty
  // file all leave `file` empty, and the embedded resource is returned instead.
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

// zlib inflating the resource into its N bytes, as zlib does it (header,
// data, checksum): the yardstick of the load.
std::string ZlibInflate(std::string_view resource) {
  // The buffer is sized before inflating and filled in one Z_FINISH call; the first four bytes of
  // the resource never reach zlib, and a stream that does not end within the buffer yields an
  // empty string.
  std::string out(tt::AnnouncedTextBytes(resource), '\0');
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(resource.data() + 4));
  zs.avail_in = static_cast<uInt>(resource.size() - 4);
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&zs, Z_FINISH);
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) out.clear();
  return out;
}

void BM_Inflate(benchmark::State& state) {
  for (auto _ : state) {
    const std::string text = ZlibInflate(Duv());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_Inflate)->Unit(benchmark::kMillisecond);

// CPU seconds of BM_Inflate's work, the median of nine runs.
double InflateSeconds() {
  // Measured on the first call only; nth_element puts the fifth smallest of nine runs at index 4,
  // so eight runs of 10 ms and one of 40 ms give 10 ms.
  static const double seconds = [] {
    std::vector<double> runs;
    for (int i = 0; i < 9; ++i) {
      const double t0 = benchutil::CpuSeconds();
      const std::string text = ZlibInflate(Duv());
      benchmark::DoNotOptimize(text.data());
      runs.push_back(benchutil::CpuSeconds() - t0);
    }
    std::nth_element(runs.begin(), runs.begin() + 4, runs.end());
    return runs[4];
  }();
  return seconds;
}

// The whole load; x_inflate is its CPU time in BM_Inflate's.
void BM_LoadTimetable(benchmark::State& state) {
  // Called before the timed loop so the nine yardstick runs fall outside this benchmark's
  // iterations.
  InflateSeconds();
  double seconds = 0;
  for (auto _ : state) {
    auto db = std::make_unique<tt::TimetableDb>();
    const double t0 = benchutil::CpuSeconds();
    auto r = tt::LoadTimetableFrom(Duv(), *db);
    seconds += benchutil::CpuSeconds() - t0;
    benchmark::DoNotOptimize(r.ok);
    // The program never drops its timetable: taking it down is not timed.
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  // Mean load time over the inflate median: 30 ms per load against 10 ms of inflate gives
  // x_inflate 3.0.
  if (state.iterations() > 0)
    state.counters["x_inflate"] = seconds / static_cast<double>(state.iterations()) / InflateSeconds();
}
BENCHMARK(BM_LoadTimetable)->Unit(benchmark::kMillisecond);

// The parts of the load: the plain text (inflate and unscramble), and
// reading it into the tables (with the station index and the places).
void BM_UnpackResource(benchmark::State& state) {
  for (auto _ : state) {
    const std::string text = tt::UnpackResource(Duv());
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_UnpackResource)->Unit(benchmark::kMillisecond);

void BM_ParseTimetableText(benchmark::State& state) {
  // Unpacked once outside the loop, so the iterations time only the parse into a fresh db.
  const std::string text = tt::UnpackResource(Duv());
  for (auto _ : state) {
    auto db = std::make_unique<tt::TimetableDb>();
    benchmark::DoNotOptimize(tt::ParseTimetableText(text, *db, tt::StopListForm::kStored).trains);
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ParseTimetableText)->Unit(benchmark::kMillisecond);

// The station index alone, from the plain stop lists of the timetable.
void BM_BuildStationIndex(benchmark::State& state) {
  // All trains' plain lists go into one buffer, with ends holding each train's cumulative end
  // offset; this decoding is done before the loop and is not timed.
  std::string lists;
  std::vector<std::size_t> ends;
  for (const auto& t : LoadedDb().trains) {
    lists += tt::DecodeStoredText(t.stops);
    ends.push_back(lists.size());
  }
  std::size_t names = 0;
  for (auto _ : state) {
    tt::StationIndexBuilder builder;
    std::size_t start = 0;
    for (std::size_t end : ends) {
      builder.AddTrain(std::string_view(lists).substr(start, end - start), lists.data() + lists.size());
      start = end;
    }
    names = builder.Finish().NameCount();
  }
  state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_BuildStationIndex)->Unit(benchmark::kMillisecond);

// The reference figure: one byte-substitution pass over all stop lists.
void BM_ReferencePass(benchmark::State& state) {
  auto& db = LoadedDb();
  std::size_t bytes = 0;
  for (const auto& t : db.trains) bytes += t.stops.size();
  // The shared db is decoded and encoded in turn: iteration 0 decodes, 1 encodes, 2 decodes, and
  // after n iterations flip equals n.
  int flip = 0;
  for (auto _ : state) {
    if (flip++ & 1) tt::EncodeAllStopLists(db);
    else tt::DecodeAllStopLists(db);
    benchmark::ClobberMemory();
  }
  // An odd count means the last pass decoded, so one encode returns the lists to stored form for
  // the other benchmarks that reuse LoadedDb().
  if (flip & 1) tt::EncodeAllStopLists(db);
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_ReferencePass)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace benchutil {

tt::TimetableDb& LoadedDb() {
  static tt::TimetableDb db;
  // The static initializer loads the db on the first call only; the load's result is ignored.
  static bool loaded = [] {
    tt::LoadTimetableFrom(TimetableResource(), db);
    return true;
  }();
  (void)loaded;
  return db;
}

double CpuSeconds() {
  timespec t{};
  // Per-thread CPU time, so time spent blocked or in other threads is not counted.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ReferencePassSeconds() {
  static const double seconds = [] {
    auto& db = LoadedDb();
    std::vector<double> batches;
    // Each batch of twenty alternating passes starts with a decode and ends with an encode,
    // leaving the lists stored; the fifth of the nine sorted per-pass means is kept.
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

ReferenceRatio::ReferenceRatio() {
  // Forces the one-time reference measurement before start_ is read, keeping its 180 passes out of
  // this benchmark's window.
  ReferencePassSeconds();
  start_ = CpuSeconds();
}

void ReferenceRatio::Report(benchmark::State& state) const {
  // paused_ holds the total paused time once every Pause is matched by a Resume.
  const double seconds = CpuSeconds() - start_ - paused_;
  if (state.iterations() > 0)
    state.counters["x_reference"] = seconds / static_cast<double>(state.iterations()) / ReferencePassSeconds();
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
  // Hooks run after every benchmark, newest first, and before Shutdown.
  for (auto it = benchutil::EndOfRun().rbegin(); it != benchutil::EndOfRun().rend(); ++it) (*it)();
  benchmark::Shutdown();
  return 0;
}
