/*
 * Builds StopEvents, the planner's numbered view of the timetable, and answers its day and station
 * lookups. The constructor reads each train's stop list into contiguous events with minute times.
 * It then derives two station-indexed tables in offset form, visits and boardings, each with a
 * start index per station plus one end entry. FindSiblings adds the stations that share a place.
 * Runs, FirstPatternRun and LastRunUpTo read each train's running-day pattern relative to the
 * calendar's travel day, which TravelDayOf computes as an offset from the timetable's base date.
 */
#include "planner_events.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "timetable/records.h"

namespace tt {
std::optional<int> TravelDayOf(std::string_view baseDate, std::string_view monthDay) {
  using namespace std::chrono;
  // Base date fields are read by fixed position: yyyy at 0, MM at 5, dd at 8. A shorter text
  // leaves a field empty, and the result is then empty.
  const auto y = ReadDigits(baseDate.substr(0, std::min<std::size_t>(4, baseDate.size())));
  const auto bm = baseDate.size() > 5 ? ReadDigits(baseDate.substr(5, 2)) : std::nullopt;
  const auto bd = baseDate.size() > 8 ? ReadDigits(baseDate.substr(8, 2)) : std::nullopt;
  const auto dot = monthDay.find('.');
  if (!y || !bm || !bd || dot == std::string_view::npos) return std::nullopt;
  const auto m = ReadDigits(monthDay.substr(0, dot));
  const auto d = ReadDigits(monthDay.substr(dot + 1));
  if (!m || !d) return std::nullopt;
  const year_month_day base{year{*y}, month{static_cast<unsigned>(*bm)}, day{static_cast<unsigned>(*bd)}};
  if (!base.ok()) return std::nullopt;
  const sys_days first{base};
  // Scans at most 366 days forward, and the first matching date wins. Base 2024-12-30 with "1.2"
  // gives 3; "2.30" never matches and gives empty.
  for (int k = 0; k <= 365; ++k) {
    const year_month_day date{first + days{k}};
    if (static_cast<unsigned>(date.month()) == static_cast<unsigned>(*m) &&
        static_cast<unsigned>(date.day()) == static_cast<unsigned>(*d))
      return k;
  }
  return std::nullopt;
}

int StopEvents::AddStation(std::string_view name) {
  if (auto it = ids_.find(name); it != ids_.end()) return it->second;
  const int id = static_cast<int>(names_.size());
  names_.emplace_back(name);
  ids_.emplace(std::string(name), id);
  return id;
}

StopEvents::StopEvents(const TimetableDb& db) {
  const int trains = db.TrainsToScan();
  const bool stored = !db.StopListsArePlain();
  trainFirst_.reserve(static_cast<std::size_t>(trains) + 1);
  pattern_.reserve(static_cast<std::size_t>(trains));
  daily_.reserve(static_cast<std::size_t>(trains));
  trainFirst_.push_back(0);
  std::string buffer;
  std::vector<std::string_view> tokens;
  for (int t = 0; t < trains; ++t) {
    const TrainRow& row = db.trains[static_cast<std::size_t>(t)];
    std::string_view text = row.stops;
    // Stored lists are decoded into the reused buffer, so text points into it only until the next
    // train is read.
    if (stored) {
      buffer.assign(text);
      DecodeStoredInPlace(buffer);
      text = buffer;
    }
    tokens.clear();
    std::size_t pos = 0;
    // Splits at each single blank, so two blanks in a row make an empty token. An empty list gives
    // one empty token and therefore no stop.
    while (pos <= text.size()) {
      std::size_t end = text.find(' ', pos);
      if (end == std::string_view::npos) end = text.size();
      tokens.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    // Integer division drops an incomplete last group of fewer than four tokens.
    const std::size_t stops = tokens.size() / 4;
    int previous = 0;
    for (std::size_t i = 0; i < stops; ++i) {
      const std::string_view name = tokens[4 * i];
      const std::string_view arr = tokens[4 * i + 1], dep = tokens[4 * i + 2];
      Event e{};
      e.station = AddStation(name);
      if (i == 0) {
        // Minutes after 00:00; a text that does not read gives 0.
        e.departure = std::max(0, ClockMinutes(dep));
        e.arrival = e.departure;
      } else {
        // Each piece is measured from the previous stop's departure clock and added to that stop's
        // accumulated minutes, so a run past midnight keeps growing. A departure at 23:50 (1430)
        // followed by an arrival at 00:10 gives 1430 + 20 = 1450.
        const std::string_view previousClock = tokens[4 * (i - 1) + 2];
        e.arrival = previous + MinutesBetween(arr, previousClock);
        e.departure = e.arrival + MinutesBetween(dep, arr);
      }
      previous = e.departure;
      events_.push_back(e);
      eventTrain_.push_back(t);
      km_.push_back(ReadDigits(tokens[4 * i + 3]).value_or(0));
    }
    trainFirst_.push_back(static_cast<int>(events_.size()));
    // daily_ and pattern_ are indexed by train. A daily train keeps an empty pattern, because Runs
    // and the run searches return before reading it.
    daily_.push_back(row.days == "Q");
    pattern_.push_back(row.days == "Q" ? std::string() : row.days);
  }

  // Visits.
  const int n = StationCount();
  // Counting sort into offsets: counts go one slot ahead, the prefix sum turns them into start
  // indices, and fill walks the events in ascending order. As a result, each station's visits stay
  // in train order.
  visitFirst_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (const Event& e : events_) ++visitFirst_[static_cast<std::size_t>(e.station) + 1];
  for (int s = 0; s < n; ++s) visitFirst_[static_cast<std::size_t>(s) + 1] += visitFirst_[static_cast<std::size_t>(s)];
  visitEvents_.resize(events_.size());
  std::vector<int> fill(visitFirst_.begin(), visitFirst_.end() - 1);
  for (int e = 0; e < EventCount(); ++e)
    visitEvents_[static_cast<std::size_t>(fill[static_cast<std::size_t>(events_[static_cast<std::size_t>(e)].station)]++)] = e;

  boardingFirst_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int s = 0; s < n; ++s) {
    boardingFirst_[static_cast<std::size_t>(s)] = static_cast<int>(boardings_.size());
    for (int e : Visits(s)) {
      const int t = TrainOf(e);
      // A train's last stop has no next arrival, so it gives no boarding. Boardings therefore keep
      // the train order of Visits.
      if (e + 1 == EndEvent(t)) continue;
      boardings_.push_back(Boarding{e, t, At(e).departure, At(e + 1).arrival});
    }
  }
  boardingFirst_[static_cast<std::size_t>(n)] = static_cast<int>(boardings_.size());
  // Siblings need every station name, so this runs after all stop lists have been read.
  FindSiblings(db);
}

void StopEvents::FindSiblings(const TimetableDb& db) {
  const int n = StationCount();
  // Stations by their place.
  std::unordered_map<std::string, std::vector<int>, Hash, std::equal_to<>> byPlace;
  for (int s = 0; s < n; ++s) {
    const std::string& name = names_[static_cast<std::size_t>(s)];
    // Without a place table, every station lands in a group, its own name when CityStem finds no
    // stem. With a place table, a station whose place is empty joins no group and has no siblings.
    if (db.places.Empty()) {
      byPlace[std::string(CityStem(name, [this](std::string_view x) { return FindStation(x) >= 0; }))].push_back(s);
    } else if (const std::string_view place = PlaceNameOfStation(db, name); !place.empty()) {
      byPlace[std::string(place)].push_back(s);
    }
  }
  std::vector<std::vector<int>> found(static_cast<std::size_t>(n));
  // Every ordered pair of distinct group members becomes a sibling link, so in a group of k
  // stations each station gets k-1 siblings. The work is quadratic in group size.
  for (const auto& entry : byPlace)
    for (int a : entry.second)
      for (int b : entry.second)
        if (a != b) found[static_cast<std::size_t>(a)].push_back(b);
  for (auto& f : found) std::sort(f.begin(), f.end());
  // Same offset layout as visits: the range siblingFirst_[s] to siblingFirst_[s+1] holds station
  // s's siblings.
  siblingFirst_.assign(static_cast<std::size_t>(n) + 1, 0);
  for (int s = 0; s < n; ++s) {
    siblingFirst_[static_cast<std::size_t>(s) + 1] = siblingFirst_[static_cast<std::size_t>(s)] + static_cast<int>(found[static_cast<std::size_t>(s)].size());
    siblings_.insert(siblings_.end(), found[static_cast<std::size_t>(s)].begin(), found[static_cast<std::size_t>(s)].end());
  }
}

std::span<const int> StopEvents::Siblings(int station) const {
  const auto s = static_cast<std::size_t>(station);
  return {siblings_.data() + siblingFirst_[s], static_cast<std::size_t>(siblingFirst_[s + 1] - siblingFirst_[s])};
}

std::span<const StopEvents::Boarding> StopEvents::Boardings(int station) const {
  const auto s = static_cast<std::size_t>(station);
  return {boardings_.data() + boardingFirst_[s], static_cast<std::size_t>(boardingFirst_[s + 1] - boardingFirst_[s])};
}

int StopEvents::FindStation(std::string_view name) const {
  auto it = ids_.find(name);
  return it == ids_.end() ? -1 : it->second;
}

std::span<const int> StopEvents::Visits(int station) const {
  const auto s = static_cast<std::size_t>(station);
  return {visitEvents_.data() + visitFirst_[s], static_cast<std::size_t>(visitFirst_[s + 1] - visitFirst_[s])};
}

bool StopEvents::Runs(int train, int day, const TravelCalendar& calendar) const {
  const std::string& p = pattern_[static_cast<std::size_t>(train)];
  // Without a travel day every run exists. Otherwise the pattern character at travelDay + day
  // decides, and a day outside the pattern has no run.
  if (daily_[static_cast<std::size_t>(train)] || !calendar.travelDay) return true;
  const long long k = static_cast<long long>(*calendar.travelDay) + day;
  return k >= 0 && k < static_cast<long long>(p.size()) && p[static_cast<std::size_t>(k)] == '1';
}

int StopEvents::FirstPatternRun(int train, int day, int limit, int travelDay) const {
  const std::string& p = pattern_[static_cast<std::size_t>(train)];
  const int base = travelDay;
  // Days before the pattern or after its end have no run.
  const int from = std::max(day, -base);
  const int to = std::min(limit, static_cast<int>(p.size()) - 1 - base);
  for (int d = from; d <= to; ++d)
    if (p[static_cast<std::size_t>(base + d)] == '1') return d;
  return kNoServiceDay;
}

int StopEvents::LastRunUpTo(int train, int day, int limit, const TravelCalendar& calendar) const {
  // Here limit is the lower bound. The scan goes downward from day, clamped to the pattern's last
  // index, and stops at limit or at the pattern's first day.
  if (day < limit) return kNoServiceDay;
  const std::string& p = pattern_[static_cast<std::size_t>(train)];
  if (daily_[static_cast<std::size_t>(train)] || !calendar.travelDay) return day;
  const int base = *calendar.travelDay;
  const int from = std::min(day, static_cast<int>(p.size()) - 1 - base);
  const int to = std::max(limit, -base);
  for (int d = from; d >= to; --d)
    if (p[static_cast<std::size_t>(base + d)] == '1') return d;
  return kNoServiceDay;
}

std::vector<int> StopEvents::StationsOf(const TypedPlace& place) const {
  std::vector<int> out;
  const std::string& name = place.StopName();
  if (name.empty()) return out;
  if (int s = FindStation(name); s >= 0) out.push_back(s);
  std::string key(name);
  // key is cut back to the bare name before each suffix is appended, so each lookup is the name
  // plus exactly one suffix.
  for (std::string_view c : kCompassSuffixes) {
    key.resize(name.size());
    key += c;
    if (int s = FindStation(key); s >= 0) out.push_back(s);
  }
  // Results keep the order name, compass forms, then other stations, and hold only names that some
  // stop list contains.
  for (const std::string& other : place.OtherStations())
    if (int s = FindStation(other); s >= 0) out.push_back(s);
  return out;
}

}  // namespace tt
