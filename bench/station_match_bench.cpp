// Station entry: matching the typed pinyin initials on every key.
#include <benchmark/benchmark.h>

#include "bench_util.h"
#include "timetable/station_match.h"

namespace {

// Each iteration matches the station codes for `letters` against the shared timetable. Only the
// size of the last iteration's result survives the loop, and it is reported as the "matches"
// counter.
void BM_MatchStations(benchmark::State& state, const char* letters) {
  const auto& db = benchutil::LoadedDb();
  std::size_t n = 0;
  for (auto _ : state) {
    auto names = tt::MatchStationCodes(db, letters);
    n = names.size();
    benchmark::DoNotOptimize(names.data());
  }
  state.counters["matches"] = static_cast<double>(n);
}
BENCHMARK_CAPTURE(BM_MatchStations, one_letter_B, "B")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MatchStations, two_letters_BJ, "BJ")->Unit(benchmark::kMicrosecond);

}  // namespace
