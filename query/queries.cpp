#include "queries.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "timetable/places.h"
#include "timetable/stations.h"

namespace tt {
namespace {

const std::string& Stop(const StopTable& stops, int row, StopField field) {
  return stops.At(static_cast<std::size_t>(row), static_cast<std::size_t>(field));
}

std::int64_t StopDistance(const StopTable& stops, int row) { return KilometreValue(Stop(stops, row, kStopDistance)); }

// The first stop from `start` whose station is `name`, or -1.
int FindStop(const StopTable& stops, int start, int last, std::string_view name) {
  for (int j = start; j <= last; ++j)
    if (Stop(stops, j, kStopStation) == name) return j;
  return -1;
}

// Fields 0, 1 and 4 of a row for train n.
void WriteTrainFields(const TimetableDb& db, int n, ResultRow& row) {
  const TrainRow& t = db.trains[static_cast<std::size_t>(n)];
  row[kFieldTrain] = std::to_string(n);
  row[kFieldNumber] = t.number;
  row[kFieldType] = t.type;
}

// A row spanning the train's whole run, as the train-number query and the
// records write it.
void WriteWholeRun(const TimetableDb& db, StopTable& stops, int n, ResultRow& row) {
  WriteTrainFields(db, n, row);
  const int last = LoadTrainStops(db, n, stops);
  row[kFieldOrigin] = row[kFieldFrom] = Stop(stops, 0, kStopStation);
  row[kFieldDeparture] = Stop(stops, 0, kStopDeparture);
  row[kFieldTerminus] = row[kFieldTo] = Stop(stops, last, kStopStation);
  row[kFieldArrival] = Stop(stops, last, kStopArrival);
  row[kFieldDistance] = std::to_string(StopDistance(stops, last) - StopDistance(stops, 0));
  row[kFieldStopCount] = std::to_string(last);
  row[kFieldTravelTime] = TravelTimeBetween(stops, 0, last, kTravelColon);
  FillFares(db, n, last, 0, row, last);
}

int Finish(ResultSet& results, int rows) {
  if (rows > 0) EncodeResults(results);
  return rows;
}

constexpr int kMaxRows = static_cast<int>(kResultRows);

}  // namespace

namespace {

// The row of train n between stops i < k; its stops are in `stops`.
void FillJourneyRow(const TimetableDb& db, const StopTable& stops, int n, int last, int i, int k, ResultRow& row) {
  WriteTrainFields(db, n, row);
  row[kFieldOrigin] = Stop(stops, 0, kStopStation);
  row[kFieldTerminus] = Stop(stops, last, kStopStation);
  row[kFieldFrom] = Stop(stops, i, kStopStation);
  row[kFieldDeparture] = Stop(stops, i, kStopDeparture);
  row[kFieldTo] = Stop(stops, k, kStopStation);
  row[kFieldArrival] = Stop(stops, k, kStopArrival);
  row[kFieldDistance] = std::to_string(std::llabs(StopDistance(stops, k) - StopDistance(stops, i)));
  row[kFieldStopCount] = std::to_string(k - i);
  row[kFieldTravelTime] = TravelTimeBetween(stops, i, k, kTravelColon);
  FillFares(db, n, last, i, row, k);
}

}  // namespace

bool WriteJourneyRow(const TimetableDb& db, StopTable& stops, int n, std::string_view fromName,
                     std::string_view toName, ResultRow& row) {
  const int last = LoadTrainStops(db, n, stops);
  const int i = FindStop(stops, 0, last, fromName);
  const int k = i < 0 ? -1 : FindStop(stops, i + 1, last, toName);
  if (k < 0) return false;
  FillJourneyRow(db, stops, n, last, i, k, row);
  return true;
}

bool WriteJourneyRowAt(const TimetableDb& db, StopTable& stops, int n, int from, int to, ResultRow& row) {
  const int last = LoadTrainStops(db, n, stops);
  if (from < 0 || from >= to || to > last) return false;
  FillJourneyRow(db, stops, n, last, from, to, row);
  return true;
}

namespace {

// A result field in stored form from text in the form `stored` says: a
// plain text is translated while it is copied, in one pass.
void SetStored(std::string& field, std::string_view text, bool stored) {
  if (stored) {
    field.assign(text);
    return;
  }
  static const ByteTable& toStored = StoredFormBytes();
  field.resize(text.size());
  char* out = field.data();
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(toStored[static_cast<unsigned char>(text[i])]);
}

// The trains a query looks at for a place: those the station index names,
// or every train when it cannot tell.
class TrainsToLookAt {
 public:
  TrainsToLookAt(const TimetableDb& db, const TypedPlace& place) : all_(db.TrainsToScan()) {
    indexed_ = TrainsThatMayServe(db, place, trains_);
    if (indexed_) trains_.erase(std::lower_bound(trains_.begin(), trains_.end(), all_), trains_.end());
  }
  // Those of two places (a train must serve both).
  TrainsToLookAt(const TimetableDb& db, const TypedPlace& a, const TypedPlace& b) : TrainsToLookAt(db, a) {
    if (!indexed_) return;
    std::vector<int> other;
    if (!TrainsThatMayServe(db, b, other)) return;
    std::vector<int> both;
    std::set_intersection(trains_.begin(), trains_.end(), other.begin(), other.end(), std::back_inserter(both));
    trains_ = std::move(both);
  }
  template <class Each>
  void ForEach(Each each) const {
    if (indexed_) {
      for (int n : trains_)
        if (!each(n)) return;
    } else {
      for (int n = 0; n < all_; ++n)
        if (!each(n)) return;
    }
  }

 private:
  int all_;
  bool indexed_ = false;
  std::vector<int> trains_;
};

}  // namespace

int QueryBetweenStations(const TimetableDb& db, ResultSet& results, StopTable& stops,
                         std::string_view from, std::string_view to) {
  ClearResults(results);
  const bool stored = !db.StopListsArePlain();
  const TypedPlace fromPlace(db, from), toPlace(db, to);
  const PlaceOnTrain fromOnTrain(fromPlace, stored), toOnTrain(toPlace, stored);
  int r = 0;
  TrainsToLookAt(db, fromPlace, toPlace).ForEach([&](int n) {
    const std::string_view list = db.trains[static_cast<std::size_t>(n)].stops;
    const auto hf = fromOnTrain.Find(list, 0, n);
    if (hf.position == 0) return true;
    // The arrival is looked for after the departure, so that a train that
    // comes back (济南 ... 泰山 ... 济南) serves its second visit.
    const auto ht = toOnTrain.Find(list, hf.position - 1 + fromOnTrain.NameLength(hf), n);
    if (ht.position == 0) return true;

    ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    if (!WriteJourneyRow(db, stops, n, fromOnTrain.NameOf(hf), toOnTrain.NameOf(ht), row)) return true;
    if (row[kFieldFrom] == row[kFieldOrigin]) row[kFieldMarker].assign(1, 'Y');
    return ++r < kMaxRows;
  });
  return Finish(results, r);
}

bool MatchesTrainNumber(std::string_view numberField, std::string_view query) {
  std::string padded;
  padded.reserve(numberField.size() + 2);
  padded += '/';
  padded += numberField;
  padded += '/';
  const std::string_view text = padded;
  // Each search text is one byte before the query and one after it; look at
  // every occurrence of the query with room for both.
  for (std::size_t j = text.find(query, 1); j != std::string_view::npos; j = text.find(query, j + 1)) {
    const std::size_t after = j + query.size();
    if (after >= text.size()) break;
    const char b = text[j - 1], a = text[after];
    switch (b) {
      case '/': case 'K': case 'T': case 'L':
        if (a == '/' || a == 'A' || a == 'B') return true;
        break;
      case 'N': case 'Z': case 'D': case 'S': case 'G': case 'C': case 'A': case 'Y':
        if (a == '/') return true;
        break;
      default:
        break;
    }
  }
  return false;
}

int QueryTrainNumber(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view number) {
  ClearResults(results);
  const int limit = db.TrainsToScan();
  int r = 0;
  for (int n = 0; n < limit && r < kMaxRows; ++n) {
    if (!MatchesTrainNumber(db.trains[static_cast<std::size_t>(n)].number, number)) continue;
    WriteWholeRun(db, stops, n, results.rows[static_cast<std::size_t>(r)]);
    ++r;
  }
  return Finish(results, r);
}

int QueryStation(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view station) {
  (void)stops;  // the rows are read from the lists in place
  ClearResults(results);
  const TypedPlace place(db, station);
  const bool stored = !db.StopListsArePlain();
  const PlaceOnTrain onTrain(place, stored);
  StopListTokens tokens;
  std::vector<int> clocks;  // arrival and departure minutes of each stop
  int r = 0;
  TrainsToLookAt(db, place).ForEach([&](int n) {
    const std::string_view list = db.trains[static_cast<std::size_t>(n)].stops;
    const auto hit = onTrain.Find(list, 0, n);
    if (hit.position == 0) return true;
    const int last = tokens.Load(db, n);
    // The first stop named as found: none when the name found only begins
    // a longer station name.
    std::string key = onTrain.NameOf(hit);
    if (stored) EncodeStoredInPlace(key);
    int j = tokens.RowAtOrAfter(hit.position - 1);
    while (j <= last && tokens.Field(j, kStopStation) != key) ++j;
    if (j > last) return true;

    // Written in stored form.
    ResultRow& row = results.rows[static_cast<std::size_t>(r)];
    const TrainRow& t = db.trains[static_cast<std::size_t>(n)];
    row[kFieldTrain] = std::to_string(n);
    SetStored(row[kFieldNumber], t.number, false);
    SetStored(row[kFieldType], t.type, false);
    SetStored(row[kFieldOrigin], tokens.Field(0, kStopStation), stored);
    SetStored(row[kFieldTerminus], tokens.Field(last, kStopStation), stored);
    // A train ending at the station is listed with its whole run.
    const int i = j == last ? 0 : j;
    const std::int64_t base = j == last ? 0 : tokens.Kilometres(j);
    SetStored(row[kFieldFrom], tokens.Field(i, kStopStation), stored);
    SetStored(row[kFieldDeparture], tokens.Field(i, kStopDeparture), stored);
    SetStored(row[kFieldTo], tokens.Field(last, kStopStation), stored);
    SetStored(row[kFieldArrival], tokens.Field(last, kStopArrival), stored);
    SetStored(row[kFieldDistance], std::to_string(tokens.Kilometres(last) - base), false);
    SetStored(row[kFieldStopCount], std::to_string(last - i), false);
    // Each stop's two clocks read once (the sum takes each twice).
    clocks.resize(2 * static_cast<std::size_t>(last + 1));
    for (int s = i; s <= last; ++s) {
      clocks[2 * static_cast<std::size_t>(s)] = tokens.Clock(s, kStopArrival);
      clocks[2 * static_cast<std::size_t>(s) + 1] = tokens.Clock(s, kStopDeparture);
    }
    const int minutes = TravelMinutesOver(
        [&clocks](int s, int f) { return clocks[2 * static_cast<std::size_t>(s) + (f == kStopDeparture)]; }, i, last);
    SetStored(row[kFieldTravelTime], FormatTravelTime(minutes, kTravelColon), false);
    if (tokens.Field(i, kStopStation) == tokens.Field(0, kStopStation)) SetStored(row[kFieldMarker], "Y", false);
    FillFares(db, n, last, i, row, last);
    for (int f = kFieldHardSeat; f <= kFieldSoftSleeper; ++f) EncodeStoredInPlace(row[static_cast<std::size_t>(f)]);
    return ++r < kMaxRows;
  });
  return r;
}

namespace {

// Distance of the last stop: the last token of the stop list, read without
// decoding the rest of the list.
std::int64_t LastTokenDistance(std::string_view list, bool stored) {
  static const char kStoredBlank = EncodeStoredText(" ")[0];
  const std::size_t blank = list.rfind(stored ? kStoredBlank : ' ');
  const std::string_view token = blank == std::string_view::npos ? list : list.substr(blank + 1);
  if (!stored) return KilometreValue(token);
  return KilometreValue(DecodeStoredText(token));
}

// Byte translation from the stop lists' current form to plain text.
struct PlainBytes {
  unsigned char table[256];
  explicit PlainBytes(bool stored) {
    std::string all(256, '\0');
    for (int b = 0; b < 256; ++b) all[static_cast<std::size_t>(b)] = static_cast<char>(b);
    const std::string enc = stored ? EncodeStoredText(all) : all;
    for (int b = 0; b < 256; ++b) table[static_cast<unsigned char>(enc[static_cast<std::size_t>(b)])] = static_cast<unsigned char>(b);
  }
};

// A clock token as MinutesBetween reads it: hours from bytes 1-2, minutes
// from bytes 4-5, each 1 or 2 digits; -1 when it does not read.
class ClockToken {
 public:
  void Reset() { len_ = 0; }
  void Add(unsigned char c) {
    if (len_ < sizeof head_) head_[len_] = c;
    ++len_;
  }
  int Minutes() const {
    const std::size_t n = std::min(len_, sizeof head_);
    if (n < 4) return -1;
    const int h = Digits(0, std::min<std::size_t>(n, 2)), m = Digits(3, n);
    return h < 0 || m < 0 ? -1 : h * 60 + m;
  }

 private:
  int Digits(std::size_t from, std::size_t to) const {
    int v = 0;
    for (std::size_t i = from; i < to; ++i) {
      if (head_[i] < '0' || head_[i] > '9') return -1;
      v = v * 10 + (head_[i] - '0');
    }
    return v;
  }
  unsigned char head_[5] = {};
  std::size_t len_ = 0;
};

int Between(int later, int earlier) {
  if (later < 0 || earlier < 0 || later == earlier) return 0;
  return later > earlier ? later - earlier : later - earlier + 1440;
}

}  // namespace

int TrainRunningMinutes(const TimetableDb& db, int train) {
  if (train < 0 || static_cast<std::size_t>(train) >= db.trains.size()) return 0;
  static const PlainBytes kFromStored(true), kFromPlain(false);
  const unsigned char* plain = (db.StopListsArePlain() ? kFromPlain : kFromStored).table;
  const std::string& list = db.trains[static_cast<std::size_t>(train)].stops;

  // One pass over the tokens as LoadTrainStops lays them out: token k is
  // field k % 4 of stop k / 4, at most 256 stops. Kept: the departure of
  // stop 0 and the arrival of every stop.
  constexpr std::size_t kMaxTokens = kStopRows * 4;
  int arrival[kStopRows];
  int departure0 = -1;
  std::size_t k = 0;
  ClockToken token;
  auto endToken = [&] {
    if (k == 2) departure0 = token.Minutes();
    if (k % 4 == 1) arrival[k / 4] = token.Minutes();
    token.Reset();
  };
  for (char ch : list) {
    const unsigned char c = plain[static_cast<unsigned char>(ch)];
    if (c != ' ') {
      token.Add(c);
      continue;
    }
    endToken();
    if (++k == kMaxTokens) break;
  }
  if (k < kMaxTokens) endToken();  // the end of the text ends the last token
  const std::size_t tokens = std::min(k + 1, kMaxTokens);
  const int last = static_cast<int>((tokens - 1) / 4);
  // With 4 * last + 1 tokens the last stop has only its station.
  if (tokens % 4 == 1) arrival[last] = -1;

  int minutes = Between(last >= 1 ? arrival[1] : -1, departure0);
  for (int b = 1; b < last; ++b) minutes += Between(arrival[b + 1], arrival[b]);
  return minutes;
}

int QuerySuperlative(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view mode) {
  ClearResults(results);
  if (mode.size() != 1 || mode[0] < '1' || mode[0] > '7') return 0;
  const int limit = db.TrainsToScan();
  if (limit == 0) return 0;
  const char m = mode[0];
  const bool stored = !db.StopListsArePlain();

  int chosen = limit > 10 ? 10 : 0;
  // Starting values per mode, "1" to "7".
  constexpr double kStart[] = {1000, 1000, 1, 1000, 2.0, 50.0, 1};
  const bool greater = m == '1' || m == '3' || m == '5' || m == '7';
  double best = kStart[m - '1'];

  // The figures the station index found for every train, or each train's.
  const StationIndex& index = db.stationIndex;
  const bool indexed = index.Covers(db.trains.size());
  for (int n = 0; n < limit; ++n) {
    const std::string_view list = db.trains[static_cast<std::size_t>(n)].stops;
    double value = 0;
    switch (m) {
      case '1':
      case '2':
        value = static_cast<double>(indexed ? index.LastDistance(n) : LastTokenDistance(list, stored));
        break;
      case '7':
        value = static_cast<double>(list.size());
        break;
      default: {
        const int minutes = indexed ? index.RunningMinutes(n) : TrainRunningMinutes(db, n);
        if (m == '3' || m == '4') {
          value = minutes;
        } else {
          if (minutes == 0) continue;  // no speed without a running time
          value = static_cast<double>(indexed ? index.LastDistance(n) : LastTokenDistance(list, stored)) / minutes;
        }
        break;
      }
    }
    if (greater ? value > best : value < best) {
      best = value;
      chosen = n;
    }
  }

  WriteWholeRun(db, stops, chosen, results.rows[0]);
  return Finish(results, 1);
}

}  // namespace tt
