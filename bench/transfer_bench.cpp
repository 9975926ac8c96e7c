// Transfer search on the embedded timetable: the change stations of two long
// journeys, and the legs through one of them. Stop lists stay in stored form,
// as the program keeps them at rest.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "bench_util.h"
#include "query/transfer.h"
#include "timetable/gbk.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace {

std::string Gbk(std::string_view utf8) {
  std::string out;
  tt::Utf8ToGbk(utf8, out);
  return out;
}

void FindStations(benchmark::State& state, std::string_view from, std::string_view to) {
  auto& db = benchutil::LoadedDb();
  const std::string a = Gbk(from), b = Gbk(to);
  std::size_t candidates = 0;
  for (auto _ : state) {
    auto found = tt::FindTransferStations(db, a, b);
    candidates = found.candidates.size();
    benchmark::DoNotOptimize(found.packed.data());
  }
  state.counters["candidates"] = static_cast<double>(candidates);
}

void BM_FindTransferStations_BeijingUrumqi(benchmark::State& state) { FindStations(state, "北京", "乌鲁木齐"); }
BENCHMARK(BM_FindTransferStations_BeijingUrumqi)->Unit(benchmark::kMicrosecond);

void BM_FindTransferStations_GuangzhouHarbin(benchmark::State& state) { FindStations(state, "广州", "哈尔滨"); }
BENCHMARK(BM_FindTransferStations_GuangzhouHarbin)->Unit(benchmark::kMicrosecond);

// The legs of 北京 -> 乌鲁木齐 changing at 兰州, one of its candidates.
void BM_BuildTransferLegs_BeijingUrumqiViaLanzhou(benchmark::State& state) {
  auto& db = benchutil::LoadedDb();
  const std::string a = Gbk("北京"), b = Gbk("乌鲁木齐"), s = Gbk("兰州");
  bool listed = false;
  for (const auto& c : tt::FindTransferStations(db, a, b).candidates)
    listed = listed || c.texts[tt::kTransferStation] == s;
  if (!listed) {
    state.SkipWithError("兰州 is not a change station of 北京 -> 乌鲁木齐 in this timetable");
    return;
  }
  tt::ResultSet results;
  tt::StopTable stops;
  int legs = 0;
  for (auto _ : state) {
    legs = tt::BuildTransferLegs(db, results, stops, a, b, s);
    benchmark::DoNotOptimize(legs);
  }
  state.counters["legs"] = legs;
}
BENCHMARK(BM_BuildTransferLegs_BeijingUrumqiViaLanzhou)->Unit(benchmark::kMicrosecond);

}  // namespace
