/*
 * Builds its own copy of the timetable as trains of stops with running minute counts, stations
 * numbered by first appearance, per-station lists of calls and per-station place groups, then
 * enumerates journeys over that copy. All walks every first leg inside a window and every
 * catchable second and third train up to the change limit. For each first leg it keeps the
 * earliest arrival per number of changes. Earliest and Day reduce that list to the planner's two
 * kinds of answer. EndsOf marks the departure and arrival stations that both All and Check rely
 * on, and Runs and FirstRun map run numbers onto the train's day string.
 */
#include "planner_bruteforce.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <set>

#include "query/planner_events.h"
#include "timetable/places.h"
#include "timetable/records.h"

namespace bruteforce {
namespace {

// Marks an unreachable arrival; every real arrival compares below it, so std::min with it keeps
// the real one.
constexpr int kNever = INT_MAX / 4;
// Minutes in a day; run number r shifts every time of a train by r * kDay.
constexpr int kDay = 1440;

// Rounds toward minus infinity, unlike C++ truncation: FloorDiv(-7, 2) first gives q = -3, the
// remainder -1 is non-zero and the signs differ, so it returns -4.
int FloorDiv(int a, int b) {
  int q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
// Rounds up by flooring the negated numerator: CeilDiv(300, 1440) = -FloorDiv(-300, 1440) = 1, and
// CeilDiv(-900, 1440) = -FloorDiv(900, 1440) = 0.
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

}  // namespace

// Reads every train the database offers for scanning into trains_, numbering station names in
// order of first appearance, then groups the stations into places for cities_.
Enumerator::Enumerator(const tt::TimetableDb& db) : db_(db) {
  tt::StopTable table;
  for (int t = 0; t < db.TrainsToScan(); ++t) {
    Train train;
    train.days = db.trains[static_cast<std::size_t>(t)].days;
    const std::string& listText = db.trains[static_cast<std::size_t>(t)].stops;
    std::string plain = listText;
    // The stored list is decoded on a copy only to count its tokens; the stop fields themselves
    // come from LoadTrainStops.
    if (!db.StopListsArePlain()) tt::DecodeStoredInPlace(plain);
    // LoadTrainStops keeps the last, incomplete group of tokens as a stop of
    // its own; count the complete groups.
    const std::size_t tokens = static_cast<std::size_t>(std::count(plain.begin(), plain.end(), ' ')) + 1;
    // Integer division drops the trailing incomplete group, so table rows past `stops` are never
    // read.
    const int stops = static_cast<int>(tokens / 4);
    tt::LoadTrainStops(db, t, table);
    int clock = 0;
    for (int i = 0; i < stops; ++i) {
      Stop s;
      s.name = table.At(static_cast<std::size_t>(i), tt::kStopStation);
      const std::string& arr = table.At(static_cast<std::size_t>(i), tt::kStopArrival);
      const std::string& dep = table.At(static_cast<std::size_t>(i), tt::kStopDeparture);
      // The first stop's departure, in minutes after midnight, starts the train's clock, and its
      // arrival is set equal to it.
      if (i == 0) {
        s.depart = tt::MinutesBetween(dep, "00:00");
        s.arrive = s.depart;
      } else {
        const std::string& before = table.At(static_cast<std::size_t>(i - 1), tt::kStopDeparture);
        // Each later stop adds the MinutesBetween gap from the previous departure to this arrival,
        // then from this arrival to this departure, so times are minutes of the run counted on
        // from the first stop rather than read as clock times.
        s.arrive = clock + tt::MinutesBetween(arr, before);
        s.depart = s.arrive + tt::MinutesBetween(dep, arr);
      }
      clock = s.depart;
      // A distance that does not read as digits counts as 0 km.
      s.km = tt::ReadDigits(table.At(static_cast<std::size_t>(i), tt::kStopDistance)).value_or(0);
      // emplace keeps the number of a name already seen, so names_, visits_ and cities_ all index
      // stations by the same first-seen number.
      auto [it, added] = ids_.emplace(s.name, static_cast<int>(names_.size()));
      if (added) {
        names_.push_back(s.name);
        visits_.emplace_back();
      }
      s.station = it->second;
      // Every call is recorded so that All can find each boarding at a station.
      visits_[static_cast<std::size_t>(s.station)].push_back({t, i});
      train.stops.push_back(s);
    }
    trains_.push_back(std::move(train));
  }
  // The stations of one place: the place table's, or by their names.
  const std::size_t n = names_.size();
  std::map<std::string, std::vector<int>> byPlace;
  for (std::size_t id = 0; id < n; ++id) {
    std::string place;
    // With no place table, CityStem names the town, given a test of which names are stations;
    // otherwise the place table answers.
    if (db.places.Empty())
      place = tt::CityStem(names_[id], [this](std::string_view x) { return ids_.count(std::string(x)) > 0; });
    else
      place = tt::PlaceNameOfStation(db, names_[id]);
    // A station without a place joins no group and later changes only with itself.
    if (!place.empty()) byPlace[place].push_back(static_cast<int>(id));
  }
  cities_.resize(n);
  // Each list starts with the station itself, so OneCity(a, a) is true for a known name and loops
  // over cities_ also try a change at the same station.
  for (std::size_t id = 0; id < n; ++id) cities_[id].push_back(static_cast<int>(id));
  for (const auto& [place, members] : byPlace)
    for (int a : members)
      for (int b : members)
        if (a != b) cities_[static_cast<std::size_t>(a)].push_back(b);
}

// A name that is not a station of the timetable gives false.
bool Enumerator::OneCity(const std::string& a, const std::string& b) const {
  const auto ia = ids_.find(a), ib = ids_.find(b);
  if (ia == ids_.end() || ib == ids_.end()) return false;
  const auto& c = cities_[static_cast<std::size_t>(ia->second)];
  return std::find(c.begin(), c.end(), ib->second) != c.end();
}

Enumerator::Ends Enumerator::EndsOf(std::string_view from, std::string_view to) const {
  const tt::TypedPlace origin(db_, from), destination(db_, to);
  Ends e;
  e.start.assign(names_.size(), 0);
  e.end.assign(names_.size(), 0);
  for (std::size_t id = 0; id < names_.size(); ++id) {
    const std::string& name = names_[id];
    // Destination membership wins, so no station is marked both; the origin's own stop name is
    // kept out of the end set and can still be a start.
    if (destination.Contains(name) && name != origin.StopName()) e.end[id] = 1;
    else if (origin.Contains(name)) e.start[id] = 1;
  }
  return e;
}

bool Enumerator::Runs(int train, int day, const tt::PlanOptions& options) const {
  const std::string& days = trains_[static_cast<std::size_t>(train)].days;
  // A days string of "Q", or no travel day in the options, lets every run count; otherwise run
  // `day` is position travelDay + day, taken in long long, and any position outside the string is
  // a day without the train.
  if (days == "Q" || !options.calendar.travelDay) return true;
  const long long k = static_cast<long long>(*options.calendar.travelDay) + day;
  return k >= 0 && k < static_cast<long long>(days.size()) && days[static_cast<std::size_t>(k)] == '1';
}

std::optional<int> Enumerator::FirstRun(int train, int day, const tt::PlanOptions& options) const {
  const std::string& days = trains_[static_cast<std::size_t>(train)].days;
  // Without a calendar the requested run is the answer; with one, the search stops at the end of
  // the days string and gives nullopt.
  if (days == "Q" || !options.calendar.travelDay) return day;
  for (int d = day; *options.calendar.travelDay + d < static_cast<int>(days.size()); ++d)
    if (Runs(train, d, options)) return d;
  return std::nullopt;
}

std::vector<Outcome> Enumerator::All(std::string_view from, std::string_view to, int windowBegin, int windowEnd,
                                     const tt::PlanOptions& options) const {
  const Ends places = EndsOf(from, to);
  const std::vector<char>& isStart = places.start;
  const std::vector<char>& isEnd = places.end;
  // A change is allowed only at a station outside both the departure and the arrival set.
  auto changeAt = [&](int s) { return !isStart[static_cast<std::size_t>(s)] && !isEnd[static_cast<std::size_t>(s)]; };
  // More than two changes are never enumerated, and a negative limit means direct trains only.
  const int changes = std::clamp(options.maxChanges, 0, 2);

  // For every stop of every train: the arrival at the first station of the
  // arrival place further down the train (minutes of the run), or kNever
  // when the train calls at the departure place before it (or never there).
  std::vector<std::vector<int>> toEnd(trains_.size());
  for (std::size_t t = 0; t < trains_.size(); ++t) {
    const auto& stops = trains_[t].stops;
    toEnd[t].assign(stops.size(), kNever);
    for (std::size_t i = 0; i < stops.size(); ++i)
      for (std::size_t j = i + 1; j < stops.size(); ++j) {
        const auto s = static_cast<std::size_t>(stops[j].station);
        // Reaching the departure place first makes the rest of this train useless as a later leg.
        if (isStart[s]) break;
        if (isEnd[s]) {
          toEnd[t][i] = stops[j].arrive;
          break;
        }
      }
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
  // Staying at the same station costs minChange; walking to another station of the place costs
  // cityChange.
  auto wait = [&](int a, int b) { return a == b ? options.minChange : options.cityChange; };

  // The earliest arrival at the destination with one more train, changing
  // at the station `at` reached at `time`.
  auto lastTrain = [&](int at, int time) {
    int best = kNever;
    for (int y : cities_[static_cast<std::size_t>(at)]) {
      if (!changeAt(y)) continue;
      const int ready = time + wait(at, y);
      for (const Visit& v : lastLegs[static_cast<std::size_t>(y)]) {
        // The earliest catchable run: ready at 1500 for a boarding that departs at minute 1400
        // gives CeilDiv(100, 1440) = 1, run 1 leaving at 2840; ready at 1300 gives run 0, leaving
        // at 1400.
        const auto run = FirstRun(v.train, CeilDiv(ready - departureOf(v), kDay), options);
        if (!run) continue;
        // The arrival is the run's day offset plus the minutes of the run stored in toEnd.
        best = std::min(best, *run * kDay + toEnd[static_cast<std::size_t>(v.train)][static_cast<std::size_t>(v.stop)]);
      }
    }
    return best;
  };

  std::vector<Outcome> out;
  for (std::size_t s = 0; s < names_.size(); ++s) {
    if (!isStart[s]) continue;
    for (const Visit& v1 : visits_[s]) {
      const auto& stops1 = trains_[static_cast<std::size_t>(v1.train)].stops;
      const int dep = stops1[static_cast<std::size_t>(v1.stop)].depart;
      // The first run leaving at or after windowBegin: windowBegin 600 and a departure at minute
      // 300 give run 1, leaving at 1740. Both callers pass windows one day wide, so no other run
      // of this boarding can fall inside.
      const int run1 = CeilDiv(windowBegin - dep, kDay);
      if (run1 * kDay + dep >= windowEnd || !Runs(v1.train, run1, options)) continue;
      // Earliest arrival for this first leg with 0, 1 and 2 changes.
      int best[3] = {kNever, kNever, kNever};
      for (std::size_t j1 = static_cast<std::size_t>(v1.stop) + 1; j1 < stops1.size(); ++j1) {
        const int x = stops1[j1].station;
        const int a1 = run1 * kDay + stops1[j1].arrive;
        if (isEnd[static_cast<std::size_t>(x)]) {
          best[0] = std::min(best[0], a1);
          break;  // no train passes the arrival place
        }
        if (isStart[static_cast<std::size_t>(x)]) continue;  // the first train may pass, not stop, there
        if (changes >= 1) best[1] = std::min(best[1], lastTrain(x, a1));
        if (changes < 2) continue;
        // A second train from any station of the place, then a third.
        for (int y : cities_[static_cast<std::size_t>(x)]) {
          if (!changeAt(y)) continue;
          const int ready2 = a1 + wait(x, y);
          for (const Visit& v2 : visits_[static_cast<std::size_t>(y)]) {
            const auto& stops2 = trains_[static_cast<std::size_t>(v2.train)].stops;
            // The same catchable-run rule as in lastTrain, for the middle train.
            const auto run2 = FirstRun(v2.train, CeilDiv(ready2 - departureOf(v2), kDay), options);
            if (!run2) continue;
            for (std::size_t j2 = static_cast<std::size_t>(v2.stop) + 1; j2 < stops2.size(); ++j2) {
              if (!changeAt(stops2[j2].station)) break;  // back in the departure place, or in the arrival place
              best[2] = std::min(best[2], lastTrain(stops2[j2].station, *run2 * kDay + stops2[j2].arrive));
            }
          }
        }
      }
      // One outcome per change count that reached the destination, all sharing this first leg's
      // departure.
      for (int c = 0; c <= changes; ++c)
        if (best[c] < kNever) out.push_back({run1 * kDay + dep, best[c], c});
    }
  }
  return out;
}

std::vector<Outcome> Enumerator::Earliest(std::string_view from, std::string_view to, int depart,
                                          const tt::PlanOptions& options) const {
  // The window is one day from `depart`, the same window Check is given for these journeys.
  const std::vector<Outcome> all = All(from, to, depart, depart + kDay, options);
  std::vector<Outcome> out;
  int fewer = kNever;  // earliest arrival with fewer changes
  for (int c = 0; c <= std::clamp(options.maxChanges, 0, 2); ++c) {
    int arrive = kNever;
    for (const Outcome& o : all)
      if (o.changes == c) arrive = std::min(arrive, o.arrive);
    // A count is kept only when it arrives strictly earlier than any count with fewer changes: 0
    // changes at 900 and 1 change at 800 are both kept, while 1 change at 900 is dropped.
    if (arrive < fewer) {
      int latest = INT_MIN;
      // Among first legs reaching that same arrival, the one leaving last is reported.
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
  // Removing duplicates first matters: two equal outcomes from different first legs would
  // otherwise beat each other and both be dropped.
  const std::set<Outcome> unique(all.begin(), all.end());
  std::vector<Outcome> out;
  for (const Outcome& o : unique) {
    bool beaten = false;
    for (const Outcome& p : unique) {
      if (p == o) continue;
      // p differs from o and is no worse in any figure, so o is dropped; for example, (600, 900,
      // 1) is beaten by (610, 900, 1) and by (600, 900, 0).
      if (p.depart >= o.depart && p.arrive <= o.arrive && p.changes <= o.changes) {
        beaten = true;
        break;
      }
    }
    if (!beaten) out.push_back(o);
  }
  return out;  // a std::set is ordered by departure, arrival, changes
}

// The tests run in order and the text of the first one that fails is returned, so a journey with
// several faults reports only one.
std::string Enumerator::Check(const tt::Journey& journey, std::string_view from, std::string_view to, int windowBegin,
                              int windowEnd, const tt::PlanOptions& options) const {
  const auto& legs = journey.legs;
  if (legs.empty()) return "no leg";
  if (legs.front().train < 0 || legs.back().train < 0) return "begins or ends with a change between stations";
  const Ends places = EndsOf(from, to);
  // A name that is not a station of the timetable counts as outside every set.
  const auto in = [this](const std::vector<char>& v, const std::string& s) {
    const auto it = ids_.find(s);
    return it != ids_.end() && v[static_cast<std::size_t>(it->second)] != 0;
  };
  if (!in(places.start, legs.front().from)) return "first train leaves no departure station";
  if (!in(places.end, legs.back().to)) return "last train arrives at no arrival station";
  if (legs.front().depart < windowBegin || legs.front().depart >= windowEnd) return "first train outside the window";
  int trains = 0, km = 0;
  const tt::JourneyLeg* previous = nullptr;  // the previous train leg
  const tt::JourneyLeg* change = nullptr;    // a change leg since then
  for (const tt::JourneyLeg& l : legs) {
    if (l.train < 0) {
      // A change leg needs a train leg before it and no other change leg since that train.
      if (!previous || change) return "change leg not between two trains";
      if (l.from != previous->to || l.from == l.to || !OneCity(l.from, l.to)) return "change leg between other stations";
      // Its times are exact: it starts at the previous train's arrival and lasts exactly
      // cityChange minutes.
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
    // The boarding time must be the stop's departure shifted by whole days, and the quotient is
    // the run: leaving at 1740 from a stop departing at minute 300 is run 1.
    if ((l.depart - b.depart) % kDay != 0) return "departure is not the train's";
    const int run = (l.depart - b.depart) / kDay;
    if (!Runs(l.train, run, options)) return "the train does not run that day";
    if (l.arrive != run * kDay + a.arrive) return "arrival is not the train's";
    // Distances are cumulative along the train, so a leg's distance is the difference of the two
    // readings.
    if (l.km != std::abs(a.km - b.km)) return "leg distance";
    // Only the stops passed between boarding and alighting are checked here; the ends are checked
    // below.
    for (int i = l.boardStop + 1; i < l.alightStop; ++i) {
      const std::string& name = stops[static_cast<std::size_t>(i)].name;
      if (in(places.end, name)) return "a train passes the arrival place";
      if (previous && in(places.start, name)) return "a later train comes back to the departure place";
    }
    // Trains after the first may not board in either end place, and any train but the last may not
    // alight in one.
    if (previous && (in(places.start, l.from) || in(places.end, l.from))) return "a change in the departure or arrival place";
    if (&l != &legs.back() && (in(places.start, l.to) || in(places.end, l.to)))
      return "a change in the departure or arrival place";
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
  // The journey totals must agree with its first and last legs and with the sums gathered over the
  // train legs.
  if (journey.depart != legs.front().depart || journey.arrive != legs.back().arrive) return "journey times";
  if (journey.changes != trains - 1 || journey.changes > options.maxChanges) return "number of changes";
  if (journey.km != km) return "journey distance";
  return {};
}

}  // namespace bruteforce
