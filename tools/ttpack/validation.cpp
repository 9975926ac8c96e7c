// The check of every invariant the program relies on, before anything is packed.
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "importer.h"
#include "station_order.h"
#include "text_rules.h"
#include "timetable/parser.h"
#include "timetable/resource.h"
#include "timetable/stations.h"

namespace ttpack {

// Runs the checks in turn: header texts, table sizes, stations, fares, trains, then places. The
// first failure throws ImportError.
void ValidateTimetable(const BuiltTimetable& t, const ImportLimits& limits) {
  if (t.versionText.empty()) throw ImportError("empty version text");
  // Passing true lets the version text hold blanks, which the other fields may not.
  if (char c = ForbiddenByte(t.versionText, true)) throw ImportError("version text holds " + DescribeByte(c));
  const std::string& d = t.baseDate;
  // Checks the length and that the year, month and day groups are digits.
  if (d.size() != 10 || !IsDigits(d.substr(0, 4)) || !IsDigits(d.substr(5, 2)) || !IsDigits(d.substr(8, 2)))
    throw ImportError("base date " + Quoted(d) + " is not yyyy-mm-dd");

  if (t.stations.size() > limits.maxStations)
    throw ImportError(std::to_string(t.stations.size()) + " stations, the station table holds " +
                      std::to_string(limits.maxStations));
  if (t.trains.size() > limits.maxTrains)
    throw ImportError(std::to_string(t.trains.size()) + " trains, the train table holds " +
                      std::to_string(limits.maxTrains));
  // Fare entries come four per fare set. For example, 12 entries make 3 sets, so fare keys 0 to 2
  // are valid.
  if (t.fares.size() % 4 != 0)
    throw ImportError(std::to_string(t.fares.size()) + " fare entries, not four per fare set");
  const std::size_t sets = t.fares.size() / 4;
  // The five-digit keys cap the number of sets at kFareKeyRange, whatever the limits allow.
  const std::size_t maxSets = std::min(limits.maxFareSets, kFareKeyRange);
  if (sets > maxSets)
    throw ImportError(std::to_string(sets) + " fare sets, the five-digit fare keys address at most " +
                      std::to_string(maxSets));
  if (t.fares.size() > limits.maxFareEntries)
    throw ImportError(std::to_string(t.fares.size()) + " fare entries, the fare table holds " +
                      std::to_string(limits.maxFareEntries));

  std::unordered_set<std::string> stationNames;
  for (std::size_t i = 0; i < t.stations.size(); ++i) {
    const tt::StationRow& s = t.stations[i];
    const std::string what = "station " + std::to_string(i + 1) + " (" + U(s.name) + ")";
    if (s.name.empty()) throw ImportError(what + ": empty name");
    if (char c = ForbiddenByte(s.name)) throw ImportError(what + ": name holds " + DescribeByte(c));
    if (!IsWellFormedGbk(s.name)) throw ImportError(what + ": name is not GBK text");
    if (s.name.size() > kMaxNameBytes)
      throw ImportError(what + ": name is " + std::to_string(s.name.size()) + " bytes, at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    if (!IsStationCode(s.code))
      throw ImportError(what + ": pinyin code " + Quoted(s.code) + " is not 1 to " +
                        std::to_string(kMaxCodeBytes) + " letters A-Z");
    // Names must be unique. This set is also used later to resolve the stop names and the stations
    // of each place.
    if (!stationNames.insert(s.name).second) throw ImportError(what + ": the station table holds it twice");
  }

  for (std::size_t i = 0; i < t.fares.size(); ++i) {
    const std::string& f = t.fares[i];
    // The entry index is 0-based, and its fare set is i / 4.
    const std::string what = "fare entry " + std::to_string(i) + " (fare set " + std::to_string(i / 4) + ") " + Quoted(f);
    if (char c = ForbiddenByte(f)) throw ImportError(what + " holds " + DescribeByte(c));
    if (f.find_first_of(tt::format::kDigitCode) != std::string::npos)
      throw ImportError(what + " holds a character of the fare stream's digit code");
  }

  // The internal names in force: those the station table does not carry as
  // a station of their own (the loader decides the same way).
  std::unordered_map<std::string, std::string> displayOf;
  // A pair is left out when its internal name is a station in its own right, so that station keeps
  // resolving to itself.
  for (const tt::StationNamePair& p : tt::StationNamePairs())
    if (!stationNames.count(std::string(p.internal)))
      displayOf.emplace(std::string(p.internal), std::string(p.display));

  for (const tt::TrainRow& r : t.trains) {
    const std::string train = "train " + (r.number.empty() ? std::string("(no number)") : U(r.number));
    if (r.number.empty()) throw ImportError(train + ": empty train number");
    if (char c = ForbiddenByte(r.number)) throw ImportError(train + ": train number holds " + DescribeByte(c));
    {
      std::set<std::string_view> seen;
      std::string_view all(r.number);
      std::size_t start = 0;
      // Splits the numbers the same way ReadTrains does, but here a repeated number throws.
      while (start <= all.size()) {
        std::size_t p = std::min(all.find('/', start), all.size());
        std::string_view n = all.substr(start, p - start);
        if (n.empty()) throw ImportError(train + ": empty number between \"/\"");
        if (!seen.insert(n).second) throw ImportError(train + ": number " + std::string(n) + " appears twice");
        start = p + 1;
      }
    }
    if (char c = ForbiddenByte(r.type)) throw ImportError(train + ": train type holds " + DescribeByte(c));
    // The running days must be "Q" or a non-empty string of 0s and 1s.
    if (r.days != "Q" && (r.days.empty() || r.days.find_first_not_of("01") != std::string::npos))
      throw ImportError(train + ": running days " + Quoted(r.days) + " are neither Q nor a 0/1 pattern");
    if (r.stops.find_first_of("|#\r\n\t") != std::string::npos || r.stops.find('\0') != std::string::npos)
      throw ImportError(train + ": stop list holds \"|\", \"#\", a TAB, NUL or a line break");

    // The stop list is name, arrival, departure and km, separated by single blanks. Two blanks in
    // a row give an empty token, which is caught below.
    const std::vector<std::string_view> tok = SplitBlanks(r.stops);
    if (tok.size() % 4 != 0)
      throw ImportError(train + ": stop list has " + std::to_string(tok.size()) + " tokens, not four per stop");
    const std::size_t n = tok.size() / 4;
    if (n > limits.maxStops)
      throw ImportError(train + ": " + std::to_string(n) + " stops, the stop table holds " +
                        std::to_string(limits.maxStops));
    if (n < 2) throw ImportError(train + ": a single stop; a train needs at least two");
    for (std::size_t k = 0; k < n; ++k) {
      const std::string_view name = tok[4 * k], arr = tok[4 * k + 1], dep = tok[4 * k + 2], km = tok[4 * k + 3];
      const std::string where = train + ", stop " + std::to_string(k + 1) + " (" + U(name) + ")";
      if (name.empty()) throw ImportError(where + ": empty station name (two blanks in a row?)");
      if (!IsWellFormedGbk(name)) throw ImportError(where + ": station name is not GBK text");
      if (name.size() > kMaxNameBytes)
        throw ImportError(where + ": station name is " + std::to_string(name.size()) + " bytes, at most " +
                          std::to_string(kMaxNameBytes) + " fit");
      auto disp = displayOf.find(std::string(name));
      // A stop name is first mapped to its display name, if it has one, and then looked up in the
      // station table.
      if (!stationNames.count(disp != displayOf.end() ? disp->second : std::string(name)))
        throw ImportError(where + ": the station table lacks this station");
      // Both times are required here.
      if (!IsClockTime(arr)) throw ImportError(where + ": arrival time " + Quoted(arr) + " is not hh:mm");
      if (!IsClockTime(dep)) throw ImportError(where + ": departure time " + Quoted(dep) + " is not hh:mm");
      if (!IsDigits(km) || km.size() > 6)
        throw ImportError(where + ": distance " + Quoted(km) + " is not whole kilometres");
    }

    // There is one five-digit key per pair of stops i < j. Three stops give 3 pairs and 15 digits;
    // two stops give 5 digits.
    const std::size_t need = kFareKeyDigits * n * (n - 1) / 2;
    if (r.fareKeys.size() != need)
      throw ImportError(train + ": fare keys are " + std::to_string(r.fareKeys.size()) + " digits, a train of " +
                        std::to_string(n) + " stops needs exactly " + std::to_string(need));
    std::size_t pos = 0;
    // The pairs are read in order (1,2), (1,3) … (1,n), (2,3) …, with pos moving 5 digits per
    // pair.
    for (std::size_t i = 0; i + 1 < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j, pos += kFareKeyDigits) {
        const std::string_view key = std::string_view(r.fareKeys).substr(pos, kFareKeyDigits);
        const std::string where = train + ", stops " + std::to_string(i + 1) + " (" + U(tok[4 * i]) + ") to " +
                                  std::to_string(j + 1) + " (" + U(tok[4 * j]) + ")";
        if (!IsDigits(key)) throw ImportError(where + ": fare key " + Quoted(key) + " is not five digits");
        // A key is a 0-based fare set number and must lie below `sets`.
        const std::size_t set = static_cast<std::size_t>(std::stoul(std::string(key)));
        if (set >= sets)
          throw ImportError(where + ": fare key " + std::string(key) + " lies beyond the fare table (" +
                            std::to_string(sets) + " fare sets)");
      }
  }

  // placeNames keeps place names unique, and inPlace lets each station belong to at most one
  // place.
  std::unordered_set<std::string> placeNames, inPlace;
  for (const BuiltPlace& p : t.places) {
    const std::string what = "place " + Quoted(U(p.name));
    if (p.name.empty()) throw ImportError("a place without a name");
    if (char c = ForbiddenByte(p.name)) throw ImportError(what + ": name holds " + DescribeByte(c));
    if (!IsWellFormedGbk(p.name)) throw ImportError(what + ": name is not GBK text");
    if (p.name.size() > kMaxNameBytes)
      throw ImportError(what + ": name is " + std::to_string(p.name.size()) + " bytes, at most " +
                        std::to_string(kMaxNameBytes) + " fit");
    if (!IsStationCode(p.code))
      throw ImportError(what + ": pinyin code " + Quoted(p.code) + " is not 1 to " + std::to_string(kMaxCodeBytes) +
                        " letters A-Z");
    if (!placeNames.insert(p.name).second) throw ImportError(what + ": two places of this name");
    if (p.stations.empty()) throw ImportError(what + ": no station");
    for (const std::string& s : p.stations) {
      if (!stationNames.count(s)) throw ImportError(what + ": the station table lacks its station " + U(s));
      if (!inPlace.insert(s).second) throw ImportError(what + ": station " + U(s) + " is in another place too");
    }
  }
  // The place count is checked only after the per-place checks have run.
  if (t.places.size() > tt::kMaxPlaces)
    throw ImportError(std::to_string(t.places.size()) + " places, the place table holds " +
                      std::to_string(tt::kMaxPlaces));
}

}  // namespace ttpack
