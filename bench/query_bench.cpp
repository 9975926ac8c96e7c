// The offline queries on the embedded timetable, each as the query panel runs
// it (query, departure-time sort, copy to savedResults, filter pass), plus
// sorting a large answer and the train records. Compare with
// BM_ReferencePass of the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "query/dispatch.h"
#include "query/queries.h"
#include "query/sort.h"
#include "timetable/gbk.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace {

using benchutil::LoadedDb;

struct Tables {
  tt::ResultSet results;
  tt::StopTable stops;
};

// One heap-held set of tables serves every benchmark here, so each run overwrites the rows of the
// one before.
Tables& Shared() {
  static auto t = std::make_unique<Tables>();
  return *t;
}

std::string Gbk(const char* utf8) { return tt::Utf8ToGbkLossy(utf8); }

// The ratio is constructed just before the loop so its window covers only the iterations; rows
// reports the count found by the last iteration.
void RunPanel(benchmark::State& state, const tt::PanelQuery& q) {
  auto& db = LoadedDb();
  auto& t = Shared();
  int found = 0;
  benchutil::ReferenceRatio ratio;
  for (auto _ : state) {
    found = tt::RunPanelQuery(db, t.results, t.stops, q).found;
    benchmark::DoNotOptimize(found);
  }
  ratio.Report(state);
  state.counters["rows"] = found;
}

void BM_BetweenStations(benchmark::State& state, const char* from, const char* to) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kBetweenStations;
  q.from = Gbk(from);
  q.to = Gbk(to);
  RunPanel(state, q);
}
BENCHMARK_CAPTURE(BM_BetweenStations, BeijingShanghai, "北京", "上海")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BetweenStations, GuangzhouBeijing, "广州", "北京")->Unit(benchmark::kMicrosecond);

// The same query inside the eager decode/encode bracket, for comparison.
void BM_BetweenStationsEagerBracket(benchmark::State& state) {
  // The inner braces keep plain alive only around the query call; the count is stored in
  // resultCount and the rows are sorted by departure ascending after the bracket has closed.
  auto& db = LoadedDb();
  auto& t = Shared();
  const std::string from = Gbk("北京"), to = Gbk("上海");
  int found = 0;
  benchutil::ReferenceRatio ratio;
  for (auto _ : state) {
    {
      tt::StopListsPlain plain(db);
      found = tt::QueryBetweenStations(db, t.results, t.stops, from, to);
    }
    t.results.resultCount = found;
    tt::SortResults(t.results, tt::kFieldDeparture, "UP", "Str");
    benchmark::DoNotOptimize(found);
  }
  ratio.Report(state);
  state.counters["rows"] = found;
}
BENCHMARK(BM_BetweenStationsEagerBracket)->Unit(benchmark::kMicrosecond);

void BM_TrainNumber(benchmark::State& state, const char* number) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kTrainNumber;
  // Train numbers are passed as given, without the GBK conversion the station names get.
  q.number = number;
  RunPanel(state, q);
}
BENCHMARK_CAPTURE(BM_TrainNumber, G1, "G1")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_TrainNumber, 1461, "1461")->Unit(benchmark::kMicrosecond);

void BM_Station(benchmark::State& state, const char* station) {
  tt::PanelQuery q;
  q.mode = tt::PanelMode::kStation;
  q.station = Gbk(station);
  RunPanel(state, q);
}
BENCHMARK_CAPTURE(BM_Station, Beijing, "北京")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Station, Guangzhou, "广州")->Unit(benchmark::kMicrosecond);

// All trains at 广州, sorted by the hard-seat fare as the column button does;
// each iteration starts again from the answer in timetable order.
void BM_SortByFare(benchmark::State& state, const char* direction) {
  auto& db = LoadedDb();
  auto& t = Shared();
  // This query runs once before the loop and is not timed; n bounds both resultCount and the rows
  // copied into answer.
  const int n = tt::QueryStation(db, t.results, t.stops, Gbk("广州"));
  t.results.resultCount = n;
  const std::vector<tt::ResultRow> answer(t.results.rows.begin(), t.results.rows.begin() + n);
  benchutil::ReferenceRatio ratio;
  // Sorting in place would leave later iterations sorting an already sorted answer, so the rows
  // are restored from answer each time; both the framework clock and the ratio are paused around
  // the copy, so neither counts it.
  for (auto _ : state) {
    state.PauseTiming();
    ratio.Pause();
    std::copy(answer.begin(), answer.end(), t.results.rows.begin());
    ratio.Resume();
    state.ResumeTiming();
    tt::SortResults(t.results, tt::kFieldHardSeat, direction, "Float");
    benchmark::ClobberMemory();
  }
  ratio.Report(state);
  state.counters["rows"] = n;
}
BENCHMARK_CAPTURE(BM_SortByFare, Up, "UP")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SortByFare, Down, "DOWN")->Unit(benchmark::kMicrosecond);

void BM_Superlative(benchmark::State& state) {
  auto& db = LoadedDb();
  auto& t = Shared();
  // Each value 1 to 7 of the dense range becomes the mode string passed to RunRecordsQuery; the
  // label shows the train field of the first row left by the last iteration, or "no row" when that
  // field is empty.
  const std::string mode = std::to_string(state.range(0));
  benchutil::ReferenceRatio ratio;
  for (auto _ : state) benchmark::DoNotOptimize(tt::RunRecordsQuery(db, t.results, t.stops, mode));
  ratio.Report(state);
  state.SetLabel(t.results.rows[0][tt::kFieldTrain].empty()
                     ? "no row"
                     : "train " + t.results.rows[0][tt::kFieldTrain]);
}
BENCHMARK(BM_Superlative)->DenseRange(1, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
