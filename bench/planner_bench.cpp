// Journey planning on the embedded timetable: building the stop-event view,
// one earliest-arrival query (leaving at 08:00, up to two changes) and one
// whole day of journeys, for three long journeys. The counter x_reference is
// the CPU time of one query divided by the CPU time of one reference pass
// over all stop lists (as BM_ReferencePass), measured in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "query/planner.h"
#include "timetable/gbk.h"
#include "timetable/model.h"

namespace {

using benchutil::CpuSeconds;
using benchutil::ReferencePassSeconds;

std::string Gbk(std::string_view utf8) {
  std::string out;
  tt::Utf8ToGbk(utf8, out);
  return out;
}

tt::JourneyPlanner& Planner() {
  static tt::JourneyPlanner planner(benchutil::LoadedDb());
  return planner;
}

template <class Query>
void Run(benchmark::State& state, Query query) {
  ReferencePassSeconds();
  Planner();
  std::size_t journeys = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    const std::vector<tt::Journey> js = query(Planner());
    seconds += CpuSeconds() - t0;
    journeys = js.size();
    benchmark::DoNotOptimize(js.data());
  }
  state.counters["journeys"] = static_cast<double>(journeys);
  if (state.iterations() > 0)
    state.counters["x_reference"] = seconds / static_cast<double>(state.iterations()) / ReferencePassSeconds();
}

void BM_PlanEarliest(benchmark::State& state, const char* from, const char* to) {
  const std::string a = Gbk(from), b = Gbk(to);
  Run(state, [&](tt::JourneyPlanner& p) { return p.Earliest(a, b, 8 * 60, {}); });
}
BENCHMARK_CAPTURE(BM_PlanEarliest, BeijingUrumqi, "北京", "乌鲁木齐")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanEarliest, GuangzhouHarbin, "广州", "哈尔滨")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanEarliest, LhasaSanya, "拉萨", "三亚")->Unit(benchmark::kMillisecond);

void BM_PlanDay(benchmark::State& state, const char* from, const char* to) {
  const std::string a = Gbk(from), b = Gbk(to);
  Run(state, [&](tt::JourneyPlanner& p) { return p.Day(a, b, {}); });
}
BENCHMARK_CAPTURE(BM_PlanDay, BeijingUrumqi, "北京", "乌鲁木齐")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanDay, GuangzhouHarbin, "广州", "哈尔滨")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlanDay, LhasaSanya, "拉萨", "三亚")->Unit(benchmark::kMillisecond);

// Building the stop-event view once after loading.
void BM_PlannerBuild(benchmark::State& state) {
  const auto& db = benchutil::LoadedDb();
  for (auto _ : state) {
    tt::JourneyPlanner planner(db);
    benchmark::DoNotOptimize(&planner);
  }
  state.counters["stations"] = Planner().Events().StationCount();
  state.counters["events"] = Planner().Events().EventCount();
}
BENCHMARK(BM_PlannerBuild)->Unit(benchmark::kMillisecond);

}  // namespace
