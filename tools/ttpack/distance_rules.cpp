/*
 * Implements the distance rules: speed caps per train type, the km span a run of a given time
 * allows, the fault check of one segment, and the measurement of a whole loaded timetable.
 * MeasureDistances turns each train's consecutive stops into SegmentRun values and first drops the
 * coordinates those runs contradict. It then counts faults, neighbouring pairs with several
 * lengths, and station pairs whose lengths diverge between trains. MeasuredTrainsOf prepares its
 * input from a TimetableDb, and FormatFigures turns the resulting DistanceFigures into the printed
 * text.
 */
#include "distance_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_set>

#include "text_rules.h"
#include "timetable/gbk.h"
#include "timetable/places.h"
#include "timetable/records.h"

namespace ttpack {
namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The straight line between two stations, or -1 when either has no coordinates.
double StraightKm(const std::unordered_map<std::string, Coordinates>& coordinates, const std::string& a,
                  const std::string& b) {
  auto ia = coordinates.find(a), ib = coordinates.find(b);
  if (ia == coordinates.end() || ib == coordinates.end()) return -1;
  return GreatCircleKm(ia->second, ib->second);
}

std::string Percent(std::size_t part, std::size_t whole) {
  char buf[32];
  // Prints one decimal and a percent sign: 3 of 40 gives "7.5 %". An empty whole gives 0.0 instead
  // of dividing by zero.
  std::snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return buf;
}

}  // namespace

int TopSpeedKmh(std::string_view typeText, std::string_view number) {
  // Either the type text or the number's first letter raises the cap, so a G number of any type
  // gets 350.
  if (typeText == "高速动车" || StartsWith(number, "G")) return 350;
  if (typeText == "动车组" || typeText == "城际动车" || StartsWith(number, "D") || StartsWith(number, "C")) return 250;
  return 160;
}

KmSpan AllowedKm(int minutes, int topKmh, double straightKm) {
  KmSpan s;
  // One minute is added for the whole-minute rounding: 10 minutes at 350 km/h gives
  // floor(350*11/60) = 64 km. Negative minutes count as 0.
  s.high = static_cast<int>(std::floor(static_cast<double>(topKmh) * (std::max(minutes, 0) + 1) / 60.0));
  double low = 1;
  // The floor is at least 1 km. It is also at least the straight line less the tolerance, rounded
  // up (50.3 km gives 49). Beyond one minute, it is at least the slowest speed over one minute
  // less: 30 minutes gives ceil(5*29/60) = 3. The span may come out empty.
  if (straightKm >= 0) low = std::max(low, std::ceil(straightKm - kStraightLineToleranceKm));
  if (minutes > 1) low = std::max(low, std::ceil(static_cast<double>(kSlowestKmh) * (minutes - 1) / 60.0));
  s.low = static_cast<int>(low);
  return s;
}

// Empty (low > high) when the spans do not overlap.
KmSpan Intersect(const KmSpan& a, const KmSpan& b) { return {std::max(a.low, b.low), std::min(a.high, b.high)}; }

SegmentFault CheckSegment(int km, int minutes, int topKmh, double straightKm) {
  // Faults are checked in this order, and the first one found is returned.
  if (km <= 0) return SegmentFault::kZero;
  if (straightKm >= 0 && km < straightKm - kStraightLineToleranceKm) return SegmentFault::kBelowStraightLine;
  // Called without the straight line, which was already checked above against the unrounded
  // distance, so the low bound here comes only from time.
  const KmSpan allowed = AllowedKm(minutes, topKmh, -1);
  if (km > allowed.high) return SegmentFault::kTooFast;
  if (km < allowed.low) return SegmentFault::kTooSlow;
  return SegmentFault::kNone;
}

std::string_view FaultText(SegmentFault fault) {
  switch (fault) {
    case SegmentFault::kZero: return "0 km between two stations";
    case SegmentFault::kBelowStraightLine: return "shorter than the straight line";
    case SegmentFault::kTooFast: return "faster than the train's top speed";
    case SegmentFault::kTooSlow: return "slower than 5 km/h";
    case SegmentFault::kNone: break;
  }
  // kNone gives an empty text.
  return "";
}

std::vector<std::string> DropContradictingCoordinates(std::unordered_map<std::string, Coordinates>& coordinates,
                                                      const std::vector<SegmentRun>& runs) {
  // The pairs of stations some run contradicts, each with its worst run.
  struct Conflict {
    std::string a, b;
    double km;
    int minutes;
    std::string train;
  };
  std::map<std::pair<std::string, std::string>, Conflict> conflicts;
  std::set<std::pair<std::string, std::string>> agreeing;
  for (const SegmentRun& r : runs) {
    if (r.from == r.to) continue;
    const double km = StraightKm(coordinates, r.from, r.to);
    if (km < 0) continue;
    auto key = r.from < r.to ? std::make_pair(r.from, r.to) : std::make_pair(r.to, r.from);
    // A pair agrees when this run's time could cover the straight line less the tolerance.
    // Otherwise it conflicts, and the run with the fewest minutes, which is the strictest, is kept
    // as the pair's example.
    if (km - kStraightLineToleranceKm <= AllowedKm(r.minutes, r.topKmh, -1).high) {
      agreeing.insert(key);
      continue;
    }
    auto [it, fresh] = conflicts.try_emplace(key, Conflict{r.from, r.to, km, r.minutes, r.train});
    if (!fresh && r.minutes < it->second.minutes) it->second = Conflict{r.from, r.to, km, r.minutes, r.train};
  }
  // A pair that any run contradicts no longer counts as agreeing, even when other runs agree.
  for (const auto& [key, c] : conflicts) agreeing.erase(key);
  // Neighbours whose coordinates agree with a station's: the fewer, the
  // likelier its own are the wrong ones.
  std::map<std::string, std::size_t> agreed;
  for (const auto& key : agreeing) {
    ++agreed[key.first];
    ++agreed[key.second];
  }
  std::vector<std::string> dropped;
  // Conflicts are not recomputed after a drop; each round removes every conflict pair of the
  // chosen station, so the map shrinks and the loop ends. Example: if X conflicts with A, B and C,
  // and A only with X, then X counts 3, is dropped first and clears all three conflicts.
  while (!conflicts.empty()) {
    std::map<std::string, std::size_t> neighbours;
    for (const auto& [key, c] : conflicts) {
      ++neighbours[key.first];
      ++neighbours[key.second];
    }
    // The most contradicted station, then the least confirmed; then by
    // name, for the same outcome every time.
    std::string worst = neighbours.begin()->first;
    for (const auto& [name, n] : neighbours)
      if (n > neighbours[worst] || (n == neighbours[worst] && agreed[name] < agreed[worst])) worst = name;
    std::string text = worst + ":";
    for (auto it = conflicts.begin(); it != conflicts.end();) {
      if (it->first.first != worst && it->first.second != worst) {
        ++it;
        continue;
      }
      const Conflict& c = it->second;
      char buf[96];
      std::snprintf(buf, sizeof buf, " %.0f km from %s, %d min (%s);", c.km, (c.a == worst ? c.b : c.a).c_str(),
                    c.minutes, c.train.c_str());
      text += buf;
      it = conflicts.erase(it);
    }
    // Removes the trailing semicolon. The text always holds at least one entry, because worst came
    // from a conflict.
    text.pop_back();
    coordinates.erase(worst);
    dropped.push_back(std::move(text));
  }
  return dropped;
}

std::vector<MeasuredTrain> MeasuredTrainsOf(const tt::TimetableDb& db) {
  std::vector<MeasuredTrain> out;
  std::unordered_map<std::string, std::string> shown;  // stop-list name -> shown name, UTF-8
  for (int n = 0; n < db.TrainsToScan(); ++n) {
    const tt::TrainRow& row = db.trains[static_cast<std::size_t>(n)];
    std::string list = row.stops;
    // TrainsToScan bounds the rows read. Each row's stop list is decoded in place unless the
    // database stores lists plain.
    if (!db.StopListsArePlain()) tt::DecodeStoredInPlace(list);
    MeasuredTrain t;
    t.numbers = tt::GbkToUtf8(row.number);
    t.topKmh = TopSpeedKmh(tt::GbkToUtf8(row.type), t.numbers);
    const std::vector<std::string_view> tok = SplitBlanks(list);
    std::string_view previousDeparture;
    // Tokens come in fours: station, arrival, departure and km; an incomplete last group is
    // ignored. A leg is added for every stop but the first, so legMinutes has one entry fewer than
    // stops.
    for (std::size_t k = 0; k + 3 < tok.size(); k += 4) {
      // Caches the shown name for each stop-list name, so each name is converted once.
      auto [it, fresh] = shown.try_emplace(std::string(tok[k]));
      if (fresh) it->second = tt::GbkToUtf8(tt::DisplayStationName(db, tok[k]));
      if (k > 0) t.legMinutes.push_back(tt::MinutesBetween(tok[k + 1], previousDeparture));
      previousDeparture = tok[k + 2];
      // An unreadable km becomes 0.
      t.stops.push_back({it->second, static_cast<int>(tt::ReadDigits(tok[k + 3]).value_or(0))});
    }
    out.push_back(std::move(t));
  }
  return out;
}

DistanceFigures MeasureDistances(const std::vector<MeasuredTrain>& trains,
                                 std::unordered_map<std::string, Coordinates> coordinates) {
  DistanceFigures f;
  std::vector<SegmentRun> runs;
  // legMinutes[k] relies on there being one leg per pair of consecutive stops. km is the absolute
  // difference, so the direction of travel does not matter.
  for (const MeasuredTrain& t : trains)
    for (std::size_t k = 0; k + 1 < t.stops.size(); ++k)
      runs.push_back({t.numbers, t.stops[k].name, t.stops[k + 1].name, std::abs(t.stops[k + 1].km - t.stops[k].km),
                      t.legMinutes[k], t.topKmh});
  f.droppedCoordinates = DropContradictingCoordinates(coordinates, runs);

  // Per unordered pair, stores each distinct length with the first train that ran it; std::map
  // lists the lengths in ascending order.
  std::map<std::pair<std::string, std::string>, std::map<int, std::string>> lengths;  // pair -> km -> a train
  std::map<std::pair<std::string, std::string>, std::size_t> shared;
  for (const SegmentRun& r : runs) {
    if (r.from == r.to) continue;
    ++f.segments;
    const double straight = StraightKm(coordinates, r.from, r.to);
    if (straight < 0) ++f.withoutCoordinates;
    const SegmentFault fault = CheckSegment(r.km, r.minutes, r.topKmh, straight);
    switch (fault) {
      case SegmentFault::kZero: ++f.zero; break;
      case SegmentFault::kBelowStraightLine: ++f.belowStraightLine; break;
      case SegmentFault::kTooFast: ++f.tooFast; break;
      case SegmentFault::kTooSlow: ++f.tooSlow; break;
      case SegmentFault::kNone: break;
    }
    if (fault != SegmentFault::kNone) {
      std::string s = r.train + " " + r.from + " -> " + r.to + ": " + std::to_string(r.km) + " km in " +
                      std::to_string(r.minutes) + " min";
      if (straight >= 0) s += " (straight line " + std::to_string(static_cast<int>(std::lround(straight))) + " km)";
      f.faults.push_back(s + ": " + std::string(FaultText(fault)));
    }
    const auto key = r.from < r.to ? std::make_pair(r.from, r.to) : std::make_pair(r.to, r.from);
    lengths[key].try_emplace(r.km, r.train);
    ++shared[key];
  }
  // A pair run twice at the same length counts as shared but not as having several lengths.
  for (const auto& [key, n] : shared) {
    if (n < 2) continue;
    ++f.sharedSegments;
    const auto& kms = lengths.at(key);
    if (kms.size() < 2) continue;
    std::string s = key.first + " - " + key.second + ":";
    for (const auto& [km, train] : kms) s += " " + std::to_string(km) + " km (" + train + ")";
    f.severalLengths.push_back(s);
  }

  // Every two stations of a train, the first before the second.
  std::unordered_map<std::string, std::uint32_t> ids;
  struct Range {
    int low, high;
    std::uint32_t trains;
  };
  std::unordered_map<std::uint64_t, Range> served;
  for (const MeasuredTrain& t : trains) {
    std::vector<std::uint32_t> id;
    // Ids are assigned in first-seen order across all trains, so two names pack into one 64-bit
    // key.
    for (const MeasuredStop& s : t.stops) id.push_back(ids.try_emplace(s.name, static_cast<std::uint32_t>(ids.size())).first->second);
    std::unordered_set<std::uint64_t> seen;
    for (std::size_t i = 0; i < t.stops.size(); ++i)
      for (std::size_t j = i + 1; j < t.stops.size(); ++j) {
        if (id[i] == id[j]) continue;
        // The key is ordered with stop i before stop j, so A to B and B to A are separate pairs.
        const std::uint64_t key = (static_cast<std::uint64_t>(id[i]) << 32) | id[j];
        // A train passing the same two stations twice counts once, using its first occurrence.
        if (!seen.insert(key).second) continue;
        const int km = std::abs(t.stops[j].km - t.stops[i].km);
        auto [it, fresh] = served.try_emplace(key, Range{km, km, 1});
        if (!fresh) {
          it->second.low = std::min(it->second.low, km);
          it->second.high = std::max(it->second.high, km);
          ++it->second.trains;
        }
      }
  }
  for (const auto& [key, r] : served) {
    if (r.trains < 2) continue;
    ++f.servedPairs;
    const int spread = r.high - r.low;
    // Both thresholds must be exceeded. Low 100 and high 125 gives a spread of 25, which is > 20
    // and > 15, so the pair diverges. Low 200 and high 225 fails, since 25 is not > 30.
    if (spread > 20 && spread > 0.15 * r.low) ++f.divergingPairs;
  }
  return f;
}

// Writes each figure on its own line. With list, the detailed texts follow their figure, indented
// by two spaces.
std::string FormatFigures(const DistanceFigures& f, bool list) {
  std::string s;
  s += "segments between two different stations: " + std::to_string(f.segments) + " (" +
       std::to_string(f.withoutCoordinates) + " with a station without coordinates)\n";
  s += "coordinates dropped as another station's (a neighbour farther than a train could go): " +
       std::to_string(f.droppedCoordinates.size()) + "\n";
  if (list)
    for (const std::string& d : f.droppedCoordinates) s += "  " + d + "\n";
  s += "segments at 0 km: " + std::to_string(f.zero) + "\n";
  s += "segments shorter than the straight line (less " + std::to_string(static_cast<int>(kStraightLineToleranceKm)) +
       " km): " + std::to_string(f.belowStraightLine) + "\n";
  s += "segments faster than the train type's top speed (350 km/h 高速动车 and G, 250 动车组 and 城际动车, 160 "
       "the others; one minute's margin): " +
       std::to_string(f.tooFast) + "\n";
  s += "segments slower than " + std::to_string(kSlowestKmh) + " km/h: " + std::to_string(f.tooSlow) + "\n";
  if (list)
    for (const std::string& x : f.faults) s += "  " + x + "\n";
  s += "neighbouring stations run between by two or more runs: " + std::to_string(f.sharedSegments) +
       ", with more than one length: " + std::to_string(f.severalLengths.size()) + "\n";
  if (list)
    for (const std::string& x : f.severalLengths) s += "  " + x + "\n";
  s += "stations (one before the other) served by two or more trains: " + std::to_string(f.servedPairs) +
       ", their lengths differing by more than 15 % and 20 km: " + std::to_string(f.divergingPairs) + " (" +
       Percent(f.divergingPairs, f.servedPairs) + ")\n";
  return s;
}

}  // namespace ttpack
