/*
 * Builds the timetable's place table from the places section and answers, for every caller,
 * whether a station belongs to what the user typed. ParsePlaceRecord appends raw records while the
 * text is read. FinishPlaces then resolves them against the station table: it first settles which
 * display/internal name pairs this timetable uses, then fills each place's stop names, its other
 * stations, the two name lookups, the station-row map and, when the station index covers the
 * trains, the trains at the other stations. TypedPlace, PlaceOnTrain and TrainsThatMayServe only
 * read the finished table, so they must not run between ParsePlaceRecord and FinishPlaces.
 */
#include "places.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_set>

#include "gbk.h"
#include "parser.h"

namespace tt {

namespace {

// Whether `name` is `stem` or `stem` followed by one compass character.
bool IsNameOrCompassForm(std::string_view stem, std::string_view name) {
  if (name == stem) return true;
  // A compass form is strictly longer than the stem and is the stem plus exactly one whole entry
  // of kCompassSuffixes, so the stem followed by two suffixes is not a match.
  if (name.size() <= stem.size() || name.substr(0, stem.size()) != stem) return false;
  for (std::string_view c : kCompassSuffixes)
    if (name.substr(stem.size()) == c) return true;
  return false;
}

}  // namespace

class PlaceTableBuilder {
 public:
  static void Clear(PlaceTable& t) { t = PlaceTable(); }
  static void Add(PlaceTable& t, Place p) { t.places_.push_back(std::move(p)); }

  static void Finish(TimetableDb& db) {
    PlaceTable& t = db.places;
    std::unordered_set<std::string_view> stationNames;
    stationNames.reserve(db.stations.size());
    for (const StationRow& s : db.stations) stationNames.insert(s.name);

    const auto pairs = StationNamePairs();
    // A pair counts as used only when no station row carries its internal name. This must be set
    // before the loop below, because InternalStationName reads these flags.
    for (std::size_t i = 0; i < pairs.size() && i < kStationNamePairCount; ++i)
      t.usesPair_[i] = !stationNames.count(pairs[i].internal);

    // Finish rebuilds every derived field from the raw records, so calling it again gives the same
    // table.
    t.byName_.clear();
    t.byStopName_.clear();
    for (std::size_t i = 0; i < t.places_.size(); ++i) {
      Place& p = t.places_[i];
      const int index = static_cast<int>(i);
      p.nameIsStation = stationNames.count(p.name) > 0;
      p.stopNames.clear();
      p.others.clear();
      p.trains.clear();
      p.trainsKnown = false;
      // The place name in the form the stop lists hold, so the compass test below compares like
      // with like.
      const std::string stem = InternalStationName(db, p.name);
      for (const std::string& s : p.stations) {
        p.stopNames.push_back(InternalStationName(db, s));
        t.byStopName_.emplace(p.stopNames.back(), index);  // a station of two places: the first
        // Other stations are the place's stations that are neither the name nor one of its compass
        // forms. A place whose stations are all of that kind has no others.
        if (!IsNameOrCompassForm(stem, p.stopNames.back())) p.others.push_back(p.stopNames.back());
      }
      // For a duplicated place name, emplace keeps the first place.
      t.byName_.emplace(p.name, index);
    }
    // Rows that belong to no place keep -1. With no places at all, every row stays -1 and no
    // trains are looked up.
    t.placeOfRow_.assign(db.stations.size(), -1);
    if (t.places_.empty()) return;
    for (std::size_t r = 0; r < db.stations.size(); ++r)
      if (const Place* p = t.OfStopName(InternalStationName(db, db.stations[r].name)))
        t.placeOfRow_[r] = static_cast<int>(p - t.places_.data());
    FindTrains(db);
  }

 private:
  // The trains of each place's other stations, from the station index, so
  // that a search for those stations looks only at the trains that call
  // there. Without an index (a text that failed to read) they stay unknown.
  static void FindTrains(TimetableDb& db) {
    const StationIndex& index = db.stationIndex;
    // Without coverage every trainsKnown stays false, so Trains() returns nullptr and PlaceOnTrain
    // searches every train.
    if (!index.Covers(db.trains.size())) return;
    for (Place& p : db.places.places_) {
      for (const std::string& s : p.others) {
        const auto trains = index.TrainsAt(s);
        p.trains.insert(p.trains.end(), trains.begin(), trains.end());
      }
      // Two or more lists can overlap, so they are sorted and duplicates removed. A single list is
      // kept in the order the index gives it.
      if (p.others.size() > 1) {
        std::sort(p.trains.begin(), p.trains.end());
        p.trains.erase(std::unique(p.trains.begin(), p.trains.end()), p.trains.end());
      }
      // This is set even for a place without other stations; its train list is then empty.
      p.trainsKnown = true;
    }
  }
};

const Place* PlaceTable::Find(std::string_view name) const {
  auto it = byName_.find(name);
  // The pointer points into places_, so it is valid only while the table is not cleared or added
  // to.
  return it == byName_.end() ? nullptr : &places_[static_cast<std::size_t>(it->second)];
}

const Place* PlaceTable::OfStopName(std::string_view stopName) const {
  auto it = byStopName_.find(stopName);
  return it == byStopName_.end() ? nullptr : &places_[static_cast<std::size_t>(it->second)];
}

std::string DisplayStationName(const TimetableDb& db, std::string_view name) {
  const auto pairs = StationNamePairs();
  // The first used pair whose internal name matches wins. A name that is not in a used pair comes
  // back unchanged.
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].internal == name && db.places.UsesNamePair(i)) return std::string(pairs[i].display);
  return std::string(name);
}

std::string InternalStationName(const TimetableDb& db, std::string_view name) {
  const auto pairs = StationNamePairs();
  for (std::size_t i = 0; i < pairs.size(); ++i)
    if (pairs[i].display == name && db.places.UsesNamePair(i)) return std::string(pairs[i].internal);
  return std::string(name);
}

namespace {

constexpr std::string_view kStationSuffix = "\xD5\xBE";  // 站

bool IsQueryName(const TimetableDb& db, std::string_view name) {
  // An empty name is never a query name, even if some row or place had an empty name.
  if (name.empty()) return false;
  for (const StationRow& s : db.stations)
    if (s.name == name) return true;
  return db.places.Find(name) != nullptr;
}

// Whether `name` ends with the GBK character `c` (on a character boundary).
bool EndsWithCharacter(std::string_view name, std::string_view c) {
  std::size_t i = 0, last = 0;
  while (i < name.size()) {
    last = i;
    // A byte of 0x81 or more starts a two-byte GBK character, unless it is the final byte. For
    // example, with bytes {0x41, 0xD5, 0xBE}: i goes 0→1→3 and last ends at 1, so the suffix
    // matches. A suffix byte pair that straddles two characters never matches.
    i += static_cast<unsigned char>(name[i]) >= 0x81 && i + 1 < name.size() ? 2 : 1;
  }
  return !name.empty() && name.substr(last) == c;
}

}  // namespace

std::string QueryNameOf(const TimetableDb& db, std::string_view typed) {
  if (IsQueryName(db, typed)) return std::string(typed);
  // A timetable built before timetables carried places takes the names of
  // its stations only, as it always did.
  if (db.places.Empty()) return {};
  // The 站 rule applies only to timetables with places. The shortened name must itself be a station
  // or a place name.
  if (EndsWithCharacter(typed, kStationSuffix)) {
    const std::string_view shorter = typed.substr(0, typed.size() - kStationSuffix.size());
    if (IsQueryName(db, shorter)) return std::string(shorter);
  }
  return {};
}

bool StationExists(const TimetableDb& db, std::string_view name) { return !QueryNameOf(db, name).empty(); }

TypedPlace::TypedPlace(const TimetableDb& db, std::string_view typed)
    : stopName_(InternalStationName(db, typed)), place_(db.places.Find(typed)) {}

const std::vector<std::string>& TypedPlace::OtherStations() const {
  // A static empty vector lets the function return a reference when there is no place.
  static const std::vector<std::string> kNone;
  return place_ ? place_->others : kNone;
}

const std::vector<int>* TypedPlace::Trains() const {
  return place_ && place_->trainsKnown ? &place_->trains : nullptr;
}

bool TypedPlace::Contains(std::string_view stopName) const {
  if (stopName.empty() || stopName_.empty()) return false;
  // Either name being empty means no match. The name and its compass forms are checked first, then
  // the other stations by exact equality.
  if (IsNameOrCompassForm(stopName_, stopName)) return true;
  const std::vector<std::string>& others = OtherStations();
  return std::find(others.begin(), others.end(), stopName) != others.end();
}

bool StationInPlace(const TimetableDb& db, std::string_view typed, std::string_view station) {
  // Without places, the rule is a plain byte prefix test. For example, typed "AB" matches "AB" and
  // "ABC", and an empty typed name matches nothing.
  if (db.places.Empty()) return !typed.empty() && station.substr(0, typed.size()) == typed;
  return TypedPlace(db, typed).Contains(InternalStationName(db, station));
}

std::string_view PlaceNameOfStation(const TimetableDb& db, std::string_view stopName) {
  const Place* p = db.places.OfStopName(stopName);
  return p ? std::string_view(p->name) : std::string_view();
}

PlaceOnTrain::PlaceOnTrain(const TypedPlace& place, bool storedForm)
    : stem_(place.StopName(), storedForm), otherPlain_(place.OtherStations()), blank_(' ') {
  // In stored form the keys and the blank are encoded once here, so Find can compare raw bytes of
  // stored lists.
  for (const std::string& s : otherPlain_) otherKeys_.push_back(storedForm ? EncodeStoredText(s) : s);
  if (storedForm) blank_ = EncodeStoredText(" ")[0];
  if (!otherPlain_.empty() && place.Trains()) {
    const std::vector<int>& trains = *place.Trains();
    // The train list is ascending, so its last entry is the largest index. For example, trains {3,
    // 7} give 8 flags, with flags 3 and 7 set. The filter is enabled only when there are other
    // stations to skip.
    callsThere_.assign(trains.empty() ? 0 : static_cast<std::size_t>(trains.back()) + 1, 0);
    for (int n : trains) callsThere_[static_cast<std::size_t>(n)] = 1;
    knowsTrains_ = true;
  }
}

// The first occurrence of `key` as a whole stop token in stops[from, end).
std::size_t PlaceOnTrain::FindToken(std::string_view stops, const std::string& key, std::size_t from,
                                    std::size_t end) const {
  const std::size_t n = key.size();
  for (std::size_t q = FindText(stops, key, from); q != std::string_view::npos && q < end;
       q = FindText(stops, key, q + 1)) {
    // A match counts only as a whole stop token. It must start at byte 0 or after a blank, and end
    // at the text's end or at a blank.
    if (q != 0 && stops[q - 1] != blank_) continue;
    if (q + n == stops.size() || stops[q + n] == blank_) return q;
  }
  return std::string_view::npos;
}

PlaceOnTrain::Hit PlaceOnTrain::Find(std::string_view stops, std::size_t from, int train) const {
  if (from > stops.size()) return {};
  const auto stem = stem_.Find(stops.substr(from));
  // The stem resolver searches from `from`, so its position is shifted back into the whole list.
  if (stem.position > 0) return {stem.position + from, stem.form};
  // The index filter guards only the search for other stations. The name and compass forms are
  // always looked for.
  if (knowsTrains_ && train >= 0 &&
      (static_cast<std::size_t>(train) >= callsThere_.size() || !callsThere_[static_cast<std::size_t>(train)]))
    return {};
  Hit best;
  std::size_t end = stops.size();
  for (std::size_t i = 0; i < otherKeys_.size(); ++i) {
    // Each hit narrows `end` to its start, so a later key must begin earlier to replace it. For
    // example, with key 0 at byte 20 and key 1 at byte 8: best becomes {21, 5}, then {9, 6}.
    const std::size_t q = FindToken(stops, otherKeys_[i], from, end);
    if (q == std::string_view::npos) continue;
    best = {q + 1, static_cast<int>(5 + i)};
    end = q;
  }
  return best;
}

std::string PlaceOnTrain::NameOf(const Hit& hit) const {
  // Forms 5 and above index otherPlain_. Lower forms belong to the stem resolver.
  if (hit.form >= 5) return otherPlain_[static_cast<std::size_t>(hit.form - 5)];
  return stem_.NameOf(hit.form);
}

std::size_t PlaceOnTrain::NameLength(const Hit& hit) const {
  if (hit.form >= 5) return otherPlain_[static_cast<std::size_t>(hit.form - 5)].size();
  return stem_.NameOf(hit.form).size();
}

bool TrainsThatMayServe(const TimetableDb& db, const TypedPlace& place, std::vector<int>& trains) {
  trains.clear();
  const StationIndex& index = db.stationIndex;
  const std::size_t count = db.trains.size();
  // The function gives up if any name it would look up could also match inside a time or a
  // distance, because the index could then miss or add trains.
  if (!index.Covers(count) || !index.FindsOnlyStops(place.StopName())) return false;
  for (const std::string& other : place.OtherStations())
    if (!index.FindsOnlyStops(other)) return false;
  // A bit per train: the lists are merged in table order.
  std::vector<std::uint64_t> bits((count + 63) / 64, 0);
  auto mark = [&bits](std::span<const int> list) {
    for (int n : list) bits[static_cast<std::size_t>(n) >> 6] |= std::uint64_t{1} << (n & 63);
  };
  mark(index.TrainsAt(place.StopName()));
  for (std::string_view compass : kCompassSuffixes)
    index.ForEachNameBeginning(place.StopName() + std::string(compass), mark);
  for (const std::string& other : place.OtherStations()) mark(index.TrainsAt(other));
  for (std::size_t w = 0; w < bits.size(); ++w)
    for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
      trains.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(b))));
  return true;
}

void ParsePlaceRecord(std::string_view record, TimetableDb& db) {
  Place p;
  std::size_t start = 0, piece = 0;
  while (start < record.size()) {
    std::size_t blank = record.find(' ', start);
    if (blank == std::string_view::npos) blank = record.size();
    const std::string_view token = record.substr(start, blank - start);
    start = blank + 1;
    // Runs of spaces give empty tokens, which are skipped. For example, "N  C S1 S2" gives name N,
    // code C and stations S1 and S2.
    if (token.empty()) continue;
    if (piece == 0) p.name.assign(token);
    else if (piece == 1) p.code.assign(token);
    else p.stations.emplace_back(token);
    ++piece;
  }
  // A record with only a name and a code is rejected. Its number in the message is one more than
  // the places already read.
  if (p.stations.empty())
    throw ParseError("place record " + std::to_string(db.places.Places().size() + 1) +
                     " without a station: " + QuoteGbkForMessage(record));
  // The limit is checked before the place is added, so the table never exceeds kMaxPlaces.
  if (db.places.Places().size() >= kMaxPlaces) throw ParseError("more places than the table holds");
  PlaceTableBuilder::Add(db.places, std::move(p));
}

void FinishPlaces(TimetableDb& db) { PlaceTableBuilder::Finish(db); }

void ClearPlaces(TimetableDb& db) { PlaceTableBuilder::Clear(db.places); }

}  // namespace tt
