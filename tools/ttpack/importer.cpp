/*
 * Builds the embedded timetable from the source data: ImportTimetable reads trains through
 * ReadSourceTrains, maps the internal station names, derives or fills distances, merges trains
 * with equal stop lists into rows, records where each station is first met, resolves places,
 * orders and codes the station table, then writes each row's stop list and five-digit fare keys
 * drawn from one shared FareSets. GbkNames converts each name once and hands back the same cached
 * bytes to the station table, the places and the stop lists. The order of steps matters: firstSeen
 * must be complete before PlacesOfTimetable and the station ordering, which both drop stations no
 * row uses. TimetableText then writes the validated result as "#"-separated CR LF sections.
 */
#include "importer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "crawl.h"
#include "distance_files.h"
#include "distance_rules.h"
#include "distances.h"
#include "fares.h"
#include "pinyin.h"
#include "place_list.h"
#include "station_order.h"
#include "text_rules.h"
#include "timetable/gbk.h"
#include "timetable/parser.h"
#include "timetable/stations.h"
#include "trains_tsv.h"
#include "tsv.h"

namespace ttpack {

namespace {

// n below 100000, as five digits with leading zeros.
void AppendFiveDigits(std::string& out, std::size_t n) {
  // Digits are written from the last position backwards, so 42 becomes "00042"; append takes the
  // length, so buf needs no terminator.
  char buf[5];
  for (int i = 4; i >= 0; --i, n /= 10) buf[i] = static_cast<char>('0' + n % 10);
  out.append(buf, 5);
}

// ---------------------------------------------------------------------------
// Conversion to GBK with messages.

class GbkNames {
 public:
  // GBK of a station name; the message names the place where it was met.
  const std::string& Convert(const std::string& utf8, const std::string& where) {
    // A hit returns the stored bytes without checking again; references into an unordered_map stay
    // valid when it grows, so callers may keep the returned reference.
    auto it = cache_.find(utf8);
    if (it != cache_.end()) return it->second;
    std::string gbk;
    // Every check throws before anything is cached, so only names that passed all three checks are
    // ever stored.
    if (!tt::Utf8ToGbk(utf8, gbk)) throw ImportError(where + ": station name cannot be written in GBK");
    if (char c = ForbiddenByte(gbk))
      throw ImportError(where + ": the GBK bytes of the station name hold " + DescribeByte(c) +
                        ", which would split the record; give it a substitute in kSubstituteNames");
    if (gbk.size() > kMaxNameBytes)
      throw ImportError(where + ": station name is " + std::to_string(gbk.size()) + " GBK bytes, at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    return cache_.emplace(utf8, std::move(gbk)).first->second;
  }

 private:
  std::unordered_map<std::string, std::string> cache_;
};


// ---------------------------------------------------------------------------
// Fare sets, shared between stop pairs and trains.

class FareSets {
 public:
  // The limit is clamped to kFareKeyRange so that no set index can outgrow the fare keys that
  // address it.
  explicit FareSets(std::size_t maxSets) : maxSets_(std::min(maxSets, kFareKeyRange)) {}

  // The fare set of a journey; kFull when a new set would not fit.
  static constexpr std::size_t kFull = static_cast<std::size_t>(-1);
  std::size_t Of(Tariff tariff, bool sleepers, int km) {
    // Tariff goes above bit 40, sleepers into bit 32 and km into the low 32 bits; casting km to
    // uint32 keeps a value from spilling into the upper bits. Express (2) with sleepers over 300
    // km gives (2<<40)|(1<<32)|300.
    const std::uint64_t key = (static_cast<std::uint64_t>(tariff) << 40) | (static_cast<std::uint64_t>(sleepers) << 32) |
                              static_cast<std::uint32_t>(km);
    // byJourney_ remembers the set of each journey already met, so ComputeFares runs once per
    // tariff, sleeper flag and distance.
    auto hit = byJourney_.find(key);
    if (hit != byJourney_.end()) return hit->second;
    const FareAmounts a = ComputeFares(tariff, km, sleepers);
    std::string joined;
    // Sets are keyed by their joined text, so different journeys whose four fares print the same
    // share one set.
    for (int v : a) joined += FareText(v) + '|';
    // Each set appends exactly four entries, so fares_.size()/4 is the next index and set i
    // occupies fares_[4i] to fares_[4i+3].
    auto [it, fresh] = byText_.try_emplace(joined, fares_.size() / 4);
    if (fresh) {
      // The fresh entry is removed again so byText_ never holds an index with no fares behind it;
      // kFull is not memoized, so a later call for the same journey fails the same way.
      if (it->second >= maxSets_) {
        byText_.erase(it);
        return kFull;
      }
      for (int v : a) fares_.push_back(FareText(v));
    }
    byJourney_.emplace(key, it->second);
    return it->second;
  }
  std::size_t MaxSets() const { return maxSets_; }
  // Moves the entries out; call only after the last Of, since the maps still hold indices into
  // them.
  std::vector<std::string> Take() { return std::move(fares_); }

 private:
  std::size_t maxSets_;
  std::unordered_map<std::uint64_t, std::size_t> byJourney_;
  std::unordered_map<std::string, std::size_t> byText_;
  std::vector<std::string> fares_;
};

// A place on the stations of one timetable (UTF-8 names as the station
// table holds them).
struct TimetablePlace {
  std::string name;
  // Station names as the timetable spells them, not as the place list does.
  std::vector<std::string> stations;
};

// The place list with its overrides applied, each listed station taken as
// the timetable names it: itself, else the station shown for an internal
// name (咸阳西 is 咸阳秦都 in 2019), else the name it had before a renaming
// (临平南 was 余杭); stations the timetable lacks are left out, and so are
// places left without a station. A station in two places is an error.
std::vector<TimetablePlace> PlacesOfTimetable(const SourceData& source,
                                              const std::unordered_map<std::string, std::string>& firstSeen,
                                              const std::unordered_map<std::string_view, std::string_view>& displayOf,
                                              ImportReport& report) {
  std::vector<TimetablePlace> out;
  // Without a place list nothing is read and the overrides are not applied.
  if (source.places.empty()) return out;
  std::vector<ListedPlace> listed = ReadPlaceList(source.places, source.placesFile);
  report.placeOverrides = ApplyPlaceOverrides(listed, source.placeOverrides, source.placeOverridesFile);
  // Maps a station's current name to the name it had in the trains, for the last fallback below.
  std::unordered_map<std::string, std::string> formerName;
  if (!source.renamed.empty()) {
    TsvTable t(source.renamed, source.renamedFile);
    const std::size_t cOld = t.Column("old_name_in_trains"), cNew = t.Column("name_in_2026_list");
    for (std::size_t r = 0; r < t.Rows(); ++r) formerName.emplace(t.Cell(r, cNew), t.Cell(r, cOld));
  }
  std::unordered_map<std::string, std::string> placeOfStation;
  for (const ListedPlace& lp : listed) {
    TimetablePlace p{lp.name, {}};
    for (const ListedStation& s : lp.stations) {
      std::string name = s.name;
      // A listed station is tried as written, then as the display name of an internal name, then
      // under its former name; the first that some train uses wins.
      if (!firstSeen.count(name)) {
        if (auto d = displayOf.find(name); d != displayOf.end() && firstSeen.count(std::string(d->second)))
          name = d->second;
        else if (auto f = formerName.find(name); f != formerName.end() && firstSeen.count(f->second))
          name = f->second;
        else
          continue;
      }
      // The same station listed twice in one place is simply skipped; only a second, different
      // place is an error.
      auto [it, fresh] = placeOfStation.try_emplace(name, lp.name);
      if (!fresh) {
        if (it->second == lp.name) continue;
        throw ImportError(source.placesFile + ": station " + name + " is in two places, " + it->second + " and " +
                          lp.name);
      }
      p.stations.push_back(name);
    }
    // Places none of whose stations this timetable uses are dropped.
    if (!p.stations.empty()) out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

std::vector<SourceTrain> ReadSourceTrains(const SourceData& source, const ImportLimits& limits, ImportReport& report) {
  std::vector<SourceTrain> trains;
  // A non-empty crawl takes precedence over the trains TSV, and its counts come from the crawl
  // report.
  if (!source.crawl.empty()) {
    report.crawl = true;
    trains = ReadCrawl(source.crawl, report.crawlReport);
    report.sourceTrains = report.crawlReport.answers;
    report.sourceStops = report.crawlReport.stops;
    for (SourceTrain& tr : trains) {
      // Stops are numbered from 1 in messages; the location text is handed over as a lambda, so it
      // is only built if CheckStopName calls it.
      if (tr.stops.size() > limits.maxStops)
        throw ImportError("train " + tr.key + ": " + std::to_string(tr.stops.size()) + " stops, more than " +
                          std::to_string(limits.maxStops) + ", the stop table holds no more");
      for (std::size_t k = 0; k < tr.stops.size(); ++k)
        CheckStopName(tr.stops[k], [&] { return TrainStop(tr.key, k + 1, tr.stops[k].name); }, report);
    }
  } else {
    trains = ReadTrains(source.trains, source.trainsFile, limits, report);
  }
  // The message names trainsFile even when the trains came from a crawl.
  if (trains.empty()) throw ImportError(source.trainsFile + ": no trains");
  return trains;
}

ImportResult ImportTimetable(const SourceData& source, const ImportOptions& options) {
  ImportResult result;
  ImportReport& report = result.report;
  BuiltTimetable& out = result.timetable;

  // Only the length and the digits at positions 0-3, 5-6 and 8-9 are checked.
  if (options.baseDate.size() != 10 || !IsDigits(options.baseDate.substr(0, 4)) ||
      !IsDigits(options.baseDate.substr(5, 2)) || !IsDigits(options.baseDate.substr(8, 2)))
    throw ImportError("base date " + Quoted(options.baseDate) + " is not yyyy-mm-dd");
  out.versionText = ToGbk(options.versionText, "version text");
  out.baseDate = options.baseDate;

  // The eleven stations stored under an internal compass name. The source
  // data is UTF-8; the program's table of these names is GBK.
  std::vector<std::pair<std::string, std::string>> utf8Pairs;  // display, internal
  // utf8Pairs owns the strings; the two maps below hold views into it, so it must outlive them.
  for (const tt::StationNamePair& p : tt::StationNamePairs())
    utf8Pairs.emplace_back(tt::GbkToUtf8(p.display), tt::GbkToUtf8(p.internal));
  std::unordered_map<std::string_view, std::string_view> internalOf, displayOf;
  for (const auto& [display, internal] : utf8Pairs) {
    internalOf.emplace(display, internal);
    displayOf.emplace(internal, display);
  }

  // Read the source into the model.
  std::vector<SourceTrain> trains = ReadSourceTrains(source, options.limits, report);
  const StationSource current = ReadStationList(source.stationOrder, source.stationOrderFile);

  // A station the source calls by one of the internal names is the station
  // the program shows under its display name (咸阳秦都 of 2019) unless
  // today's station list carries the name: then it is that station, shown
  // and typed as it is (咸阳西 of 2023).
  for (SourceTrain& tr : trains)
    for (SourceStop& s : tr.stops)
      if (auto d = displayOf.find(s.name); d != displayOf.end()) {
        // own: today's list carries the internal name itself, so the station keeps that name.
        const bool own = current.initials.count(s.name) > 0;
        std::vector<std::string>& list = own ? report.ownNamed : report.internalNamed;
        const std::string note = own ? s.name : s.name + " (shown as " + std::string(d->second) + ")";
        // Each station is noted once however many stops use it.
        if (std::find(list.begin(), list.end(), note) == list.end()) list.push_back(note);
        // Renamed stops carry the display name from here on; the stop lists map it back to the
        // internal name when written.
        if (!own) s.name = d->second;
      }

  // Distances: derived for trains that have none, filled where some are unknown.
  if (std::any_of(trains.begin(), trains.end(), [](const SourceTrain& t) {
        return std::all_of(t.stops.begin(), t.stops.end(), [](const SourceStop& s) { return s.km == kUnknownKm; });
      })) {
    report.derived = true;
    DistanceInputs inputs = ReadDistanceInputs(source, trains, options.limits);
    std::vector<int> topKmh;
    for (const SourceTrain& t : trains) topKmh.push_back(TopSpeedOfTrain(t));
    DeriveDistances(trains, topKmh, inputs, report.distances);
    report.distances.referenceRefused = inputs.referenceRefused;
  }
  {
    const Segments segments(source.segments, source.segmentsFile);
    for (SourceTrain& tr : trains) FillDistances(tr, segments, report);
  }

  // Merge trains with equal stop lists; rows keep the order of first appearance.
  struct Row {
    std::vector<std::string> numbers;
    const SourceTrain* train;
  };
  std::vector<Row> rows;
  {
    std::unordered_map<std::string, std::size_t> rowOf;
    for (const SourceTrain& tr : trains) {
      std::string sig;
      // The signature holds names and times but not distances or numbers, so trains that differ
      // only in km or number still merge.
      for (const SourceStop& s : tr.stops) sig += s.name + '\t' + s.arrive + '\t' + s.depart + '\n';
      auto [it, fresh] = rowOf.try_emplace(std::move(sig), rows.size());
      // The first train keeps the row; later equal ones only contribute numbers and a note. The
      // stored pointers stay valid because trains is not changed after this point.
      if (fresh) rows.push_back({{}, &tr});
      else
        report.mergedRuns.push_back(rows[it->second].train->numbers.front() + " (" + rows[it->second].train->key +
                                    ") and " + tr.numbers.front() + " (" + tr.key + ")");
      auto& nums = rows[it->second].numbers;
      // Numbers are kept once each in first-met order, so numbers.front() is the first train's
      // first number.
      for (const std::string& n : tr.numbers)
        if (std::find(nums.begin(), nums.end(), n) == nums.end()) nums.push_back(n);
    }
  }

  // Stations used by the trains, where each is first met.
  std::unordered_map<std::string, std::string> firstSeen;
  std::vector<std::string> usedInOrder;
  std::vector<std::vector<std::string>> stationsOfRows;
  GbkNames gbkNames;
  for (const Row& row : rows) {
    const SourceTrain& tr = *row.train;
    stationsOfRows.emplace_back();
    for (std::size_t k = 0; k < tr.stops.size(); ++k) {
      const std::string& name = tr.stops[k].name;
      stationsOfRows.back().push_back(name);
      // Only a station's first occurrence is converted and recorded; where names that train and
      // stop in later messages.
      if (firstSeen.count(name)) continue;
      const std::string where = TrainStop(tr.key, k + 1, name);
      gbkNames.Convert(name, where);
      auto in = internalOf.find(name);
      // The internal name is converted too, because the stop lists write it instead of the display
      // name.
      if (in != internalOf.end()) gbkNames.Convert(std::string(in->second), where);
      firstSeen.emplace(name, where);
      usedInOrder.push_back(name);
    }
  }

  // Places: the place list with its overrides, on the stations of this
  // timetable.
  const StationSource all = ReadStationList(source.stations, source.stationsFile);
  // Initials for places: non-empty initials of the current list, else made ones, else the full
  // station list's; empty when none.
  auto initialsOf = [&](const std::string& name) -> std::string {
    if (auto listed = current.initials.find(name); listed != current.initials.end() && !listed->second.empty())
      return UpperAscii(listed->second);
    if (const std::optional<std::string> made = MakeInitials(name)) return *made;
    if (auto it = all.initials.find(name); it != all.initials.end()) return UpperAscii(it->second);
    return {};
  };
  std::vector<TimetablePlace> places = PlacesOfTimetable(source, firstSeen, displayOf, report);
  std::unordered_map<std::string, std::string> placeOf;
  for (const TimetablePlace& p : places)
    for (const std::string& s : p.stations) placeOf.emplace(s, p.name);

  // Station table: pinyin initials from the current list, else made by the
  // importer; ordered for the typing lists.
  {
    std::unordered_set<std::string> placed;
    // Candidates are gathered so each used station appears once, in the current list's order
    // first, then the station table's, then first-met.
    std::vector<std::string> ordered;  // the former order: the current list's, the station table's, first seen
    auto place = [&](const std::vector<std::string>& names) {
      for (const std::string& n : names)
        if (firstSeen.count(n) && placed.insert(n).second) ordered.push_back(n);
    };
    place(current.order);
    place(all.order);
    place(usedInOrder);
    // The order returned here is the station table's row order, which later also orders each
    // place's stations.
    for (const std::string& name : OrderStations(ordered, internalOf, stationsOfRows, placeOf)) {
      std::string code;
      auto listed = current.initials.find(name);
      // Initials are taken from the current list first; made initials are only compared with them,
      // counting checks and recording mismatches.
      if (listed != current.initials.end()) code = UpperAscii(listed->second);
      const std::optional<std::string> made = MakeInitials(name);
      if (!code.empty() && made) {
        ++report.initialsChecked;
        if (*made != code) report.initialsMismatches.push_back({name, code, *made});
      }
      if (code.empty() && made) {
        code = *made;
        report.initialsMade.push_back(name + " " + code);
      }
      // The full station list is the last source, for stations neither listed nor makeable.
      if (code.empty()) {
        auto it = all.initials.find(name);
        if (it != all.initials.end()) code = UpperAscii(it->second);
      }
      if (code.empty())
        throw ImportError("station " + name + " (first at " + firstSeen[name] +
                          ") has no pinyin initials; add its pinyin to tools/ttpack/pinyin.cpp");
      if (!IsStationCode(code))
        throw ImportError("station " + name + ": pinyin initials " + Quoted(code) + " are not 1 to " +
                          std::to_string(kMaxCodeBytes) + " letters A-Z");
      // The table stores the display name, converted by the same cache used for first-seen names.
      out.stations.push_back({gbkNames.Convert(name, firstSeen[name]), code});
    }
  }
  {
    std::unordered_map<std::string, std::size_t> row;
    // Maps each station table name to its row so place stations can be sorted into table order.
    for (std::size_t i = 0; i < out.stations.size(); ++i) row.emplace(out.stations[i].name, i);
    for (TimetablePlace& p : places) {
      BuiltPlace b;
      b.name = ToGbk(p.name, "place");
      b.code = initialsOf(p.name);
      if (!IsStationCode(b.code))
        throw ImportError("place " + p.name + " has no pinyin initials (" + Quoted(b.code) +
                          "); add its pinyin to tools/ttpack/pinyin.cpp");
      for (const std::string& s : p.stations) b.stations.push_back(gbkNames.Convert(s, firstSeen[s]));
      std::sort(b.stations.begin(), b.stations.end(),
                [&](const std::string& x, const std::string& y) { return row.at(x) < row.at(y); });
      report.placeStations += b.stations.size();
      out.places.push_back(std::move(b));
    }
    report.places = out.places.size();
  }

  // Train rows with stop lists and fare keys.
  std::vector<MeasuredTrain> measured;
  std::unordered_map<std::string, std::string> typeGbk;
  std::set<std::string> unknownClasses;
  FareSets fareSets(options.limits.maxFareSets);
  std::set<std::string> allNumbers;
  for (const Row& row : rows) {
    const SourceTrain& tr = *row.train;
    tt::TrainRow t;
    std::string number;
    for (const std::string& n : row.numbers) {
      if (!number.empty()) number += '/';
      number += n;
      allNumbers.insert(n);
    }
    t.number = ToGbk(number, "train number");
    if (row.numbers.size() > 1) ++report.mergedRows;
    // The ticketing class decides the kind when known; otherwise the first number does, and
    // non-empty classes that were not recognized are reported.
    const std::optional<TrainKind> ofClass = KindOfClass(tr.trainClass, row.numbers.front());
    if (!ofClass && !tr.trainClass.empty()) unknownClasses.insert(tr.trainClass);
    const TrainKind kind = ofClass ? *ofClass : KindOfTrain(row.numbers.front());
    // Each type text is converted to GBK once and reused for every row of that type.
    auto ty = typeGbk.find(std::string(kind.typeText));
    if (ty == typeGbk.end())
      ty = typeGbk.emplace(std::string(kind.typeText), ToGbk(kind.typeText, "train type")).first;
    t.type = ty->second;
    // Every row is marked with the same days code "Q".
    t.days = "Q";

    // Sleepers depend on the span of distances, not the last value: stops from 120 km to 980 km
    // give 860 km.
    int minKm = tr.stops.front().km, maxKm = minKm;
    for (std::size_t k = 0; k < tr.stops.size(); ++k) {
      const SourceStop& s = tr.stops[k];
      minKm = std::min(minKm, s.km);
      maxKm = std::max(maxKm, s.km);
      auto in = internalOf.find(s.name);
      // The eleven compass stations are written under their internal names; messages still show
      // the source name.
      const std::string& name =
          gbkNames.Convert(in != internalOf.end() ? std::string(in->second) : s.name, TrainStop(tr.key, k + 1, s.name));
      if (k) t.stops += ' ';
      t.stops += name + ' ' + s.arrive + ' ' + s.depart + ' ' + std::to_string(s.km);
    }
    const bool sleepers = CarriesSleepers(kind.tariff, maxKm - minKm);
    const std::size_t n = tr.stops.size();
    // n stops give n(n-1)/2 pairs, so 4 stops reserve room for 6 keys of kFareKeyDigits each.
    t.fareKeys.reserve(kFareKeyDigits * n * (n - 1) / 2);
    // Keys follow the pair order (1,2), (1,3) ... (1,n), (2,3) ..., so a key's position identifies
    // its stop pair.
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) {
        // The absolute difference keeps a pair's distance positive whichever way the km run.
        const int km = std::abs(tr.stops[j].km - tr.stops[i].km);
        const std::size_t set = fareSets.Of(kind.tariff, sleepers, km);
        if (set == FareSets::kFull)
          throw ImportError(TrainStop(tr.key, i + 1, tr.stops[i].name) + " to stop " + std::to_string(j + 1) +
                            ": more than " + std::to_string(fareSets.MaxSets()) +
                            " distinct fare sets, the five-digit fare keys cannot address them");
        AppendFiveDigits(t.fareKeys, set);
        ++report.stopPairs;
      }

    // The segments as the rules of distances measure them.
    MeasuredTrain& m = measured.emplace_back();
    m.numbers = number;
    m.topKmh = TopSpeedKmh(kind.typeText, row.numbers.front());
    for (std::size_t k = 0; k < n; ++k) {
      m.stops.push_back({tr.stops[k].name, tr.stops[k].km});
      if (k + 1 < n) m.legMinutes.push_back(RunningMinutes(tr.stops[k], tr.stops[k + 1]));
    }
    out.trains.push_back(std::move(t));
  }
  report.distanceFigures = MeasureDistances(measured, ReadCoordinates(source));
  report.numbers = allNumbers.size();
  report.unknownClasses.assign(unknownClasses.begin(), unknownClasses.end());
  // Fares are taken only after the last row has asked for its sets, so every key index is in the
  // list.
  out.fares = fareSets.Take();

  // Nothing is returned unless every invariant holds.
  ValidateTimetable(out, options.limits);
  return result;
}

std::string TimetableText(const BuiltTimetable& t) {
  // Only an estimate for reserve; the text is correct whatever the guess.
  std::size_t size = 64;
  for (const auto& r : t.trains) size += r.number.size() + r.type.size() + r.stops.size() + r.fareKeys.size() + 8;
  std::string out;
  out.reserve(size + t.fares.size() * 6 + t.stations.size() * 12);
  // Sections follow in order: version, base date, stations, trains, fares, then places when there
  // are any.
  out += t.versionText + "\r\n#\r\n";
  out += t.baseDate + "\r\n#\r\n";
  for (const auto& s : t.stations) out += s.name + ' ' + s.code + "\r\n";
  out += "#\r\n";
  for (const auto& r : t.trains) {
    out += r.number;
    out += '|';
    out += r.type;
    out += '|';
    out += r.days;
    out += '|';
    out += r.stops;
    out += '|';
    out += r.fareKeys;
    out += "\r\n";
  }
  out += "#\r\n";
  // Every fare entry, the last included, is followed by '|' before the stream is coded.
  std::string stream;
  for (const auto& f : t.fares) {
    stream += f;
    stream += '|';
  }
  out += tt::EncodeFareStream(stream);
  out += "\r\n";
  // With no places the text ends after the fare stream, with no closing "#" line.
  if (t.places.empty()) return out;
  out += "#\r\n";
  for (const BuiltPlace& p : t.places) {
    out += p.name + ' ' + p.code;
    for (const std::string& s : p.stations) out += ' ' + s;
    out += "\r\n";
  }
  return out;
}

}  // namespace ttpack
