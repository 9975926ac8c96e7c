#include "planner_bruteforce.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "timetable/records.h"
#include "timetable/stations.h"

namespace bruteforce {
namespace {

constexpr int kNever = INT_MAX / 4;
constexpr int kDay = 1440;

int FloorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

bool EndsWithCompass(const std::string& name, std::string& stem) {
  // Character boundaries of the GBK text.
  std::size_t i = 0, last = 0;
  while (i < name.size()) {
    last = i;
    i += (static_cast<unsigned char>(name[i]) >= 0x81 && i + 1 < name.size()) ? 2 : 1;
  }
  if (name.size() < 4 || name.size() - last != 2) return false;
  for (std::string_view c : tt::kCompassSuffixes)
    if (name.compare(last, 2, c) == 0) {
      stem = name.substr(0, last);
      return true;
    }
  return false;
}

}  // namespace

Enumerator::Enumerator(const tt::TimetableDb& db) {
  tt::StopTable table;
  for (int t = 0; t < db.TrainsToScan(); ++t) {
    Train train;
    train.days = db.trains[static_cast<std::size_t>(t)].days;
    const std::string& listText = db.trains[static_cast<std::size_t>(t)].stops;
    std::string plain = listText;
    if (!db.StopListsArePlain()) tt::DecodeStoredInPlace(plain);
    // LoadTrainStops keeps the last, incomplete group of tokens as a stop of
    // its own; count the complete groups.
    const std::size_t tokens = static_cast<std::size_t>(std::count(plain.begin(), plain.end(), ' ')) + 1;
    const int stops = static_cast<int>(tokens / 4);
    tt::LoadTrainStops(db, t, table);
    int clock = 0;
    for (int i = 0; i < stops; ++i) {
      Stop s;
      s.name = table.At(static_cast<std::size_t>(i), tt::kStopStation);
      const std::string& arr = table.At(static_cast<std::size_t>(i), tt::kStopArrival);
      const std::string& dep = table.At(static_cast<std::size_t>(i), tt::kStopDeparture);
      if (i == 0) {
        s.depart = tt::MinutesBetween(dep, "00:00");
        s.arrive = s.depart;
      } else {
        const std::string& before = table.At(static_cast<std::size_t>(i - 1), tt::kStopDeparture);
        s.arrive = clock + tt::MinutesBetween(arr, before);
        s.depart = s.arrive + tt::MinutesBetween(dep, arr);
      }
      clock = s.depart;
      s.km = tt::ReadDigits(table.At(static_cast<std::size_t>(i), tt::kStopDistance)).value_or(0);
      auto [it, added] = ids_.emplace(s.name, static_cast<int>(names_.size()));
      if (added) {
        names_.push_back(s.name);
        visits_.emplace_back();
      }
      s.station = it->second;
      visits_[static_cast<std::size_t>(s.station)].push_back({t, i});
      train.stops.push_back(s);
    }
    trains_.push_back(std::move(train));
  }
  // Rail km between neighbouring stops, both ways; then for every pair of
  // stations whose names give one city, the shortest rail km between them.
  const std::size_t n = names_.size();
  std::vector<std::map<int, int>> rails(n);
  for (const Train& train : trains_)
    for (std::size_t i = 0; i + 1 < train.stops.size(); ++i) {
      const int a = train.stops[i].station, b = train.stops[i + 1].station;
      const int km = std::abs(train.stops[i + 1].km - train.stops[i].km);
      for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        auto it = rails[static_cast<std::size_t>(x)].find(y);
        if (it == rails[static_cast<std::size_t>(x)].end() || km < it->second) rails[static_cast<std::size_t>(x)][y] = km;
      }
    }
  std::map<std::string, std::vector<int>> byStem;
  for (std::size_t id = 0; id < n; ++id) byStem[Stem(names_[id])].push_back(static_cast<int>(id));
  cities_.resize(n);
  for (std::size_t id = 0; id < n; ++id) {
    cities_[id].push_back(static_cast<int>(id));
    const std::vector<int>& group = byStem[Stem(names_[id])];
    if (group.size() < 2) continue;
    // Dijkstra over every station, plainly.
    std::vector<long long> dist(n, LLONG_MAX);
    std::set<std::pair<long long, int>> open{{0, static_cast<int>(id)}};
    dist[id] = 0;
    while (!open.empty()) {
      const auto [d, u] = *open.begin();
      open.erase(open.begin());
      for (const auto& [v, km] : rails[static_cast<std::size_t>(u)])
        if (d + km < dist[static_cast<std::size_t>(v)]) {
          open.erase({dist[static_cast<std::size_t>(v)], v});
          dist[static_cast<std::size_t>(v)] = d + km;
          open.insert({d + km, v});
        }
    }
    for (int other : group)
      if (other != static_cast<int>(id) && dist[static_cast<std::size_t>(other)] <= tt::kCityRailKm)
        cities_[id].push_back(other);
  }
}

bool Enumerator::OneCity(const std::string& a, const std::string& b) const {
  const auto ia = ids_.find(a), ib = ids_.find(b);
  if (ia == ids_.end() || ib == ids_.end()) return false;
  const auto& c = cities_[static_cast<std::size_t>(ia->second)];
  return std::find(c.begin(), c.end(), ib->second) != c.end();
}

std::string Enumerator::Stem(const std::string& name) const {
  std::string stem;
  if (EndsWithCompass(name, stem) && (stem.size() >= 4 || ids_.count(stem))) return stem;
  return name;
}

std::vector<std::string> Enumerator::Places(std::string_view name) const {
  const std::string n = tt::InternalStationName(name);
  std::vector<std::string> out;
  if (ids_.count(n)) out.push_back(n);
  for (std::string_view c : tt::kCompassSuffixes)
    if (ids_.count(n + std::string(c))) out.push_back(n + std::string(c));
  return out;
}

std::vector<int> Enumerator::PlaceIds(std::string_view name) const {
  std::vector<int> out;
  for (const std::string& n : Places(name)) out.push_back(ids_.at(n));
  return out;
}

bool Enumerator::Runs(int train, int day, const tt::PlanOptions& options) const {
  const std::string& days = trains_[static_cast<std::size_t>(train)].days;
  if (days == "Q" || !options.calendar.travelDay) return true;
  const long long k = static_cast<long long>(*options.calendar.travelDay) + day;
  return k >= 0 && k < static_cast<long long>(days.size()) && days[static_cast<std::size_t>(k)] == '1';
}

std::optional<int> Enumerator::FirstRun(int train, int day, const tt::PlanOptions& options) const {
  const std::string& days = trains_[static_cast<std::size_t>(train)].days;
  if (days == "Q" || !options.calendar.travelDay) return day;
  for (int d = day; *options.calendar.travelDay + d < static_cast<int>(days.size()); ++d)
    if (Runs(train, d, options)) return d;
  return std::nullopt;
}

std::vector<Outcome> Enumerator::All(std::string_view from, std::string_view to, int windowBegin, int windowEnd,
                                     const tt::PlanOptions& options) const {
  std::vector<char> isEnd(names_.size(), 0);
  for (int id : PlaceIds(to)) isEnd[static_cast<std::size_t>(id)] = 1;
  std::vector<int> starts;
  for (int id : PlaceIds(from))
    if (!isEnd[static_cast<std::size_t>(id)]) starts.push_back(id);
  const int changes = std::clamp(options.maxChanges, 0, 2);

  // For every stop of every train: the earliest arrival at the destination
  // further down the train (minutes of the run), or kNever.
  std::vector<std::vector<int>> toEnd(trains_.size());
  for (std::size_t t = 0; t < trains_.size(); ++t) {
    const auto& stops = trains_[t].stops;
    toEnd[t].assign(stops.size(), kNever);
    for (std::size_t i = 0; i < stops.size(); ++i)
      for (std::size_t j = i + 1; j < stops.size(); ++j)
        if (isEnd[static_cast<std::size_t>(stops[j].station)]) toEnd[t][i] = std::min(toEnd[t][i], stops[j].arrive);
  }
  // Only the boardings from which the destination can be reached matter for
  // the last train.
  std::vector<std::vector<Visit>> lastLegs(names_.size());
  for (std::size_t id = 0; id < names_.size(); ++id)
    for (const Visit& v : visits_[id])
      if (toEnd[static_cast<std::size_t>(v.train)][static_cast<std::size_t>(v.stop)] < kNever) lastLegs[id].push_back(v);

  auto departureOf = [&](const Visit& v) {
    return trains_[static_cast<std::size_t>(v.train)].stops[static_cast<std::size_t>(v.stop)].depart;
  };
  auto wait = [&](int a, int b) { return a == b ? options.minChange : options.cityChange; };

  // The earliest arrival at the destination with one more train, changing
  // at the station `at` reached at `time`.
  auto lastTrain = [&](int at, int time) {
    int best = kNever;
    for (int y : cities_[static_cast<std::size_t>(at)]) {
      const int ready = time + wait(at, y);
      for (const Visit& v : lastLegs[static_cast<std::size_t>(y)]) {
        const auto run = FirstRun(v.train, CeilDiv(ready - departureOf(v), kDay), options);
        if (!run) continue;
        best = std::min(best, *run * kDay + toEnd[static_cast<std::size_t>(v.train)][static_cast<std::size_t>(v.stop)]);
      }
    }
    return best;
  };

  std::vector<Outcome> out;
  for (int s : starts)
    for (const Visit& v1 : visits_[static_cast<std::size_t>(s)]) {
      const auto& stops1 = trains_[static_cast<std::size_t>(v1.train)].stops;
      const int dep = stops1[static_cast<std::size_t>(v1.stop)].depart;
      const int run1 = CeilDiv(windowBegin - dep, kDay);
      if (run1 * kDay + dep >= windowEnd || !Runs(v1.train, run1, options)) continue;
      int best[3] = {kNever, kNever, kNever};
      for (std::size_t j1 = static_cast<std::size_t>(v1.stop) + 1; j1 < stops1.size(); ++j1) {
        const int x = stops1[j1].station;
        const int a1 = run1 * kDay + stops1[j1].arrive;
        if (isEnd[static_cast<std::size_t>(x)]) best[0] = std::min(best[0], a1);
        if (changes >= 1) best[1] = std::min(best[1], lastTrain(x, a1));
        if (changes < 2) continue;
        // A second train from any station of the city, then a third.
        for (int y : cities_[static_cast<std::size_t>(x)]) {
          const int ready2 = a1 + wait(x, y);
          for (const Visit& v2 : visits_[static_cast<std::size_t>(y)]) {
            const auto& stops2 = trains_[static_cast<std::size_t>(v2.train)].stops;
            const auto run2 = FirstRun(v2.train, CeilDiv(ready2 - departureOf(v2), kDay), options);
            if (!run2) continue;
            for (std::size_t j2 = static_cast<std::size_t>(v2.stop) + 1; j2 < stops2.size(); ++j2)
              best[2] = std::min(best[2], lastTrain(stops2[j2].station, *run2 * kDay + stops2[j2].arrive));
          }
        }
      }
      for (int c = 0; c <= changes; ++c)
        if (best[c] < kNever) out.push_back({run1 * kDay + dep, best[c], c});
    }
  return out;
}

std::vector<Outcome> Enumerator::Earliest(std::string_view from, std::string_view to, int depart,
                                          const tt::PlanOptions& options) const {
  const std::vector<Outcome> all = All(from, to, depart, depart + kDay, options);
  std::vector<Outcome> out;
  int fewer = kNever;  // earliest arrival with fewer changes
  for (int c = 0; c <= std::clamp(options.maxChanges, 0, 2); ++c) {
    int arrive = kNever;
    for (const Outcome& o : all)
      if (o.changes == c) arrive = std::min(arrive, o.arrive);
    if (arrive < fewer) {
      int latest = INT_MIN;
      for (const Outcome& o : all)
        if (o.changes == c && o.arrive == arrive) latest = std::max(latest, o.depart);
      out.push_back({latest, arrive, c});
      fewer = arrive;
    }
  }
  return out;
}

std::vector<Outcome> Enumerator::Day(std::string_view from, std::string_view to, const tt::PlanOptions& options) const {
  const std::vector<Outcome> all = All(from, to, 0, kDay, options);
  const std::set<Outcome> unique(all.begin(), all.end());
  std::vector<Outcome> out;
  for (const Outcome& o : unique) {
    bool beaten = false;
    for (const Outcome& p : unique) {
      if (p == o) continue;
      if (p.depart >= o.depart && p.arrive <= o.arrive && p.changes <= o.changes) {
        beaten = true;
        break;
      }
    }
    if (!beaten) out.push_back(o);
  }
  return out;  // a std::set is ordered by departure, arrival, changes
}

std::string Enumerator::Check(const tt::Journey& journey, std::string_view from, std::string_view to, int windowBegin,
                              int windowEnd, const tt::PlanOptions& options) const {
  const auto& legs = journey.legs;
  if (legs.empty()) return "no leg";
  if (legs.front().train < 0 || legs.back().train < 0) return "begins or ends with a change between stations";
  const std::vector<std::string> starts = Places(from), ends = Places(to);
  const auto in = [](const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
  };
  if (!in(starts, legs.front().from) || in(ends, legs.front().from)) return "first train leaves no departure station";
  if (!in(ends, legs.back().to)) return "last train arrives at no arrival station";
  if (legs.front().depart < windowBegin || legs.front().depart >= windowEnd) return "first train outside the window";
  int trains = 0, km = 0;
  const tt::JourneyLeg* previous = nullptr;  // the previous train leg
  const tt::JourneyLeg* change = nullptr;    // a change leg since then
  for (const tt::JourneyLeg& l : legs) {
    if (l.train < 0) {
      if (!previous || change) return "change leg not between two trains";
      if (l.from != previous->to || l.from == l.to || !OneCity(l.from, l.to)) return "change leg between other stations";
      if (l.depart != previous->arrive || l.arrive != l.depart + options.cityChange) return "change leg times";
      change = &l;
      continue;
    }
    if (l.train >= static_cast<int>(trains_.size())) return "no such train";
    const auto& stops = trains_[static_cast<std::size_t>(l.train)].stops;
    if (l.boardStop < 0 || l.boardStop >= l.alightStop || l.alightStop >= static_cast<int>(stops.size()))
      return "stops out of order";
    const Stop& b = stops[static_cast<std::size_t>(l.boardStop)];
    const Stop& a = stops[static_cast<std::size_t>(l.alightStop)];
    if (l.from != b.name || l.to != a.name) return "station names do not match the stops";
    if ((l.depart - b.depart) % kDay != 0) return "departure is not the train's";
    const int run = (l.depart - b.depart) / kDay;
    if (!Runs(l.train, run, options)) return "the train does not run that day";
    if (l.arrive != run * kDay + a.arrive) return "arrival is not the train's";
    if (l.km != std::abs(a.km - b.km)) return "leg distance";
    if (previous) {
      if (change) {
        if (change->to != l.from) return "change leg leads elsewhere";
        if (l.depart < previous->arrive + options.cityChange) return "change between stations too short";
      } else {
        if (previous->to != l.from) return "next train leaves another station";
        if (l.depart < previous->arrive + options.minChange) return "change too short";
      }
    }
    previous = &l;
    change = nullptr;
    ++trains;
    km += l.km;
  }
  if (journey.depart != legs.front().depart || journey.arrive != legs.back().arrive) return "journey times";
  if (journey.changes != trains - 1 || journey.changes > options.maxChanges) return "number of changes";
  if (journey.km != km) return "journey distance";
  return {};
}

}  // namespace bruteforce
