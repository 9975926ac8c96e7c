#include "transfer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "queries.h"
#include "timetable/places.h"

namespace tt {
namespace {

constexpr std::string_view kBeijing = "\xB1\xB1\xBE\xA9";  // 北京
constexpr int kMaxRows = static_cast<int>(kResultRows);

// All stations of a place are one change point, named by the place. A
// timetable without places knows one city: every station whose name holds
// 北京.
std::string_view MergeCity(const TimetableDb& db, std::string_view name) {
  if (db.places.Empty()) return name.find(kBeijing) != std::string_view::npos ? kBeijing : name;
  const std::string_view place = PlaceNameOfStation(db, name);
  return place.empty() ? name : place;
}

// A distance token: an optional sign and decimal digits within the range of
// a 32-bit integer. Anything else counts as 0.
std::int64_t DistanceValue(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return 0;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return 0;
  return v;
}

// The text of a stop list as plain text: the list itself when the lists are
// plain, else the piece decoded into `buffer`.
std::string_view PlainPiece(std::string_view piece, bool stored, std::string& buffer) {
  if (!stored) return piece;
  buffer.assign(piece);
  DecodeStoredInPlace(buffer);
  return buffer;
}

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The stations one side of the search has seen, in order of first sight,
// with the smallest distance and time found for each and the number of
// passes.
class Side {
 public:
  struct Record {
    std::string name;
    std::int64_t distance = 0;
    std::int64_t minutes = 0;
    std::int64_t count = 0;
  };

  // Counts one pass at `name`; a name seen for the first time gets a new
  // record (count 1) and `isNew` is set.
  std::size_t Visit(std::string_view name, bool& isNew) {
    if (auto it = index_.find(name); it != index_.end()) {
      isNew = false;
      ++records_[it->second].count;
      return it->second;
    }
    isNew = true;
    const std::size_t at = records_.size();
    records_.push_back(Record{std::string(name), 0, 0, 1});
    index_.emplace(records_.back().name, at);
    return at;
  }

  // The record of `name`, or nullptr when this side has not seen it.
  const Record* Find(std::string_view name) const {
    auto it = index_.find(name);
    return it == index_.end() ? nullptr : &records_[it->second];
  }

  Record& At(std::size_t i) { return records_[i]; }
  const std::vector<Record>& Records() const { return records_; }

 private:
  std::vector<Record> records_;
  std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> index_;
};

void KeepSmaller(std::int64_t& figure, std::int64_t value, bool isNew) {
  if (isNew || value < figure) figure = value;
}

// One train through the departure station: `text` is its stop list from the
// departure station's name to the end (plain). Tokens are counted from 0 at
// that name; token k is a name, arrival, departure or distance by k mod 4.
// Times run from the departure there, arrival to arrival; distances from
// its distance.
void WalkFromDeparture(const TimetableDb& db, std::string_view text, Side& side) {
  std::size_t k = 0, start = 0, current = 0;
  bool isNew = false;
  std::string_view previous;
  std::int64_t running = 0, base = 0;
  for (;;) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    const std::string_view token = text.substr(start, end - start);
    switch (k % 4) {
      case 0:
        current = side.Visit(MergeCity(db, token), isNew);
        break;
      case 1:
        if (k != 1) {
          running += MinutesBetween(token, previous);
          previous = token;
        }
        KeepSmaller(side.At(current).minutes, running, isNew);
        break;
      case 2:
        if (k == 2) previous = token;
        break;
      default: {
        const std::int64_t d = DistanceValue(token);
        if (k == 3) base = d;
        KeepSmaller(side.At(current).distance, d - base, isNew);
        break;
      }
    }
    if (blank == std::string_view::npos) break;
    ++k;
    start = blank + 1;
  }
}

// One train through the arrival station, not through the departure station:
// `before` is its stop list up to the blank before the arrival station's
// name (plain), walked from its end, so that token k counted from 0 there is
// a distance, departure, arrival or name by k mod 4. Times run to the
// arrival at the arrival station, departure to departure; distances to its
// distance.
void WalkToArrival(const TimetableDb& db, std::string_view before, std::string_view arrival,
                   std::int64_t arrivalDistance, Side& side) {
  if (before.empty()) return;
  std::size_t k = 0, end = before.size();
  std::string_view previous = arrival, departure;
  std::int64_t running = 0, distance = 0;
  for (;;) {
    const std::size_t blank = end == 0 ? std::string_view::npos : before.rfind(' ', end - 1);
    const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view token = before.substr(start, end - start);
    switch (k % 4) {
      case 0:
        distance = DistanceValue(token);
        break;
      case 1:
        departure = token;
        break;
      case 2:
        break;
      default: {
        bool isNew = false;
        Side::Record& r = side.At(side.Visit(MergeCity(db, token), isNew));
        running += MinutesBetween(previous, departure);
        previous = departure;
        KeepSmaller(r.minutes, running, isNew);
        KeepSmaller(r.distance, arrivalDistance - distance, isNew);
        break;
      }
    }
    if (blank == std::string_view::npos) break;
    ++k;
    end = blank;
  }
}

// Token `index` (from 0) of `text` split at blanks, or empty text.
std::string_view TokenAt(std::string_view text, int index) {
  std::size_t start = 0;
  for (int i = 0;; ++i) {
    const std::size_t blank = text.find(' ', start);
    if (i == index) return text.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start);
    if (blank == std::string_view::npos) return {};
    start = blank + 1;
  }
}

std::string Printed(const char* format, long long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// Minutes as hours (at least `width` characters, right-aligned) ":" and two
// minute digits.
std::string HoursMinutes(int width, std::int64_t minutes) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%*lld:%.2lld", width, static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  return buf;
}

TransferCandidate MakeCandidate(const Side::Record& d, const Side::Record& a) {
  TransferCandidate c;
  c.texts[kTransferStation] = d.name;
  c.texts[kTransferDistanceBefore] = Printed("%7lld", d.distance);
  c.texts[kTransferDistanceAfter] = Printed("%7lld", a.distance);
  c.texts[kTransferDistanceTotal] = Printed("%5lld", d.distance + a.distance);
  c.texts[kTransferTimeBefore] = HoursMinutes(5, d.minutes);
  c.texts[kTransferTimeAfter] = HoursMinutes(5, a.minutes);
  c.texts[kTransferTimeTotal] = HoursMinutes(3, d.minutes + a.minutes);
  c.texts[kTransferTrainsFrom] = Printed("%5lld", d.count);
  c.texts[kTransferTrainsTo] = Printed("%5lld", a.count);
  return c;
}

// --- legs --------------------------------------------------------------------

struct Leg {
  int train;
  std::string fromName;
  std::string toName;
};

}  // namespace

TransferStations FindTransferStations(const TimetableDb& db, std::string_view from, std::string_view to) {
  TransferStations out;
  const TypedPlace a(db, from), b(db, to);
  if (!a.StopName().empty() && !b.StopName().empty()) {
    const bool stored = !db.StopListsArePlain();
    const PlaceOnTrain aOnTrain(a, stored), bOnTrain(b, stored);
    Side departures, arrivals;
    std::string buffer;
    const int limit = db.TrainsToScan();
    for (int n = 0; n < limit; ++n) {
      const std::string_view list = db.trains[static_cast<std::size_t>(n)].stops;
      if (const auto ha = aOnTrain.Find(list, 0, n); ha.position > 0) {
        WalkFromDeparture(db, PlainPiece(list.substr(ha.position - 1), stored, buffer), departures);
        continue;  // a train through the departure station never serves the second half
      }
      const auto hb = bOnTrain.Find(list, 0, n);
      if (hb.position == 0) continue;
      const std::size_t q = hb.position - 1;  // offset of the arrival station's name
      const std::string_view plain = PlainPiece(list.substr(0, q + 30), stored, buffer);
      const std::string_view entry = plain.substr(q);  // its first 30 characters
      WalkToArrival(db, plain.substr(0, q == 0 ? 0 : q - 1), TokenAt(entry, 1), DistanceValue(TokenAt(entry, 3)),
                    arrivals);
    }
    for (const auto& d : departures.Records())
      if (const auto* r = arrivals.Find(d.name)) out.candidates.push_back(MakeCandidate(d, *r));
  }
  if (out.candidates.empty()) {
    out.packed.assign(1, '*');  // no candidate
    return out;
  }
  out.packed.assign(1, '|');
  for (const auto& c : out.candidates)
    for (const auto& t : c.texts) {
      out.packed += t;
      out.packed += '|';
    }
  return out;
}

int BuildTransferLegs(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view from,
                      std::string_view to, std::string_view station) {
  ClearResults(results);
  results.resultCount = 0;
  const TypedPlace a(db, from), b(db, to), s(db, station);
  if (a.StopName().empty() || b.StopName().empty() || s.StopName().empty()) return 0;

  const bool stored = !db.StopListsArePlain();
  const PlaceOnTrain aOnTrain(a, stored), bOnTrain(b, stored), sOnTrain(s, stored);
  std::vector<Leg> firstHalf, secondHalf;
  const int limit = db.TrainsToScan();
  // Each half as the station-to-station query finds a journey: the second
  // place after the first. Only a train through the change station has a
  // half.
  for (int n = 0; n < limit; ++n) {
    const std::string_view list = db.trains[static_cast<std::size_t>(n)].stops;
    const auto hs = sOnTrain.Find(list, 0, n);
    if (hs.position == 0) continue;
    if (const auto ha = aOnTrain.Find(list, 0, n); ha.position > 0)
      if (const auto hsAfter = sOnTrain.Find(list, ha.position - 1 + aOnTrain.NameLength(ha), n); hsAfter.position > 0)
        firstHalf.push_back({n, aOnTrain.NameOf(ha), sOnTrain.NameOf(hsAfter)});
    if (const auto hb = bOnTrain.Find(list, hs.position - 1 + sOnTrain.NameLength(hs), n); hb.position > 0)
      secondHalf.push_back({n, sOnTrain.NameOf(hs), bOnTrain.NameOf(hb)});
  }

  int r = 0;
  std::vector<bool> marked;
  for (const auto* half : {&firstHalf, &secondHalf}) {
    const bool second = half == &secondHalf;
    for (const Leg& leg : *half) {
      if (r == kMaxRows) break;
      ResultRow& row = results.rows[static_cast<std::size_t>(r)];
      if (!WriteJourneyRow(db, stops, leg.train, leg.fromName, leg.toName, row)) continue;
      if (second) row[kFieldMarker].assign(1, 'C');
      marked.push_back(second);
      ++r;
    }
  }
  if (r == 0) return 0;
  EncodeResults(results);
  results.resultCount = r;

  // Order by the time at the change station. An exchange sort that swaps
  // neighbours only when the upper key is greater is a stable sort.
  std::vector<std::string> keys(static_cast<std::size_t>(r));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ResultRow& row = results.rows[i];
    const bool c = DecodeStoredText(row[kFieldMarker]) == "C";
    keys[i] = DecodeStoredText(row[c ? kFieldDeparture : kFieldArrival]);
  }
  std::vector<std::size_t> order(keys.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return keys[x] < keys[y]; });
  std::vector<ResultRow> sorted;
  sorted.reserve(order.size());
  for (std::size_t i : order) sorted.push_back(std::move(results.rows[i]));
  std::move(sorted.begin(), sorted.end(), results.rows.begin());
  return r;
}

int CompareTransferTexts(std::string_view a, std::string_view b) {
  auto upper = [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<int>(c);
  };
  int c = 0;
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n && c == 0; ++i) c = upper(a[i]) - upper(b[i]);
  if (c == 0) c = a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
  c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  if (c > 0 && b.empty()) return -1;
  if (c < 0 && a.empty()) return 1;
  return c;
}

void SortTransferCandidates(std::vector<TransferCandidate>& candidates, int column, bool descending) {
  if (column < 0 || column >= static_cast<int>(kTransferFields)) return;
  const auto f = static_cast<std::size_t>(column);
  std::stable_sort(candidates.begin(), candidates.end(), [&](const TransferCandidate& x, const TransferCandidate& y) {
    const int c = CompareTransferTexts(x.texts[f], y.texts[f]);
    return descending ? c > 0 : c < 0;
  });
}

}  // namespace tt
