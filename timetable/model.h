// The in-memory timetable: version text, base date, stations, trains and fares.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "byte_table.h"
#include "place_table.h"
#include "station_index.h"

namespace tt {

inline constexpr std::size_t kMaxStations = 8000;
inline constexpr std::size_t kMaxTrains = 16000;
inline constexpr std::size_t kMaxFareEntries = 900000;

struct StationRow {
  std::string name;  // GBK, at most 10 bytes
  std::string code;  // pinyin initials, at most 5 bytes
};

struct TrainRow {
  std::string number;    // one or more numbers joined by "/"
  std::string type;      // shown in the train-type column
  std::string days;      // "Q" = daily, else a 0/1 pattern from the base date
  std::string stops;     // "name arr dep km ..." ; stored form at rest
  std::string fareKeys;  // five digits per stop pair
};

class TimetableDb {
 public:
  std::string versionText;
  std::string baseDate;
  std::vector<StationRow> stations;
  std::vector<TrainRow> trains;
  std::vector<std::string> fares;
  // Cities and towns with their stations, and the internal names in use
  // (empty for a timetable that carries no places).
  PlaceTable places;
  // The trains at each station and the records' figures of each train,
  // found by the parser (for trains filled otherwise it covers nothing).
  StationIndex stationIndex;

  // Published train count: 0 until the loader has finished.
  int TrainCount() const { return trainCount_.load(std::memory_order_acquire); }
  bool Ready() const { return ready_.load(std::memory_order_acquire); }
  // Trains a scan over the timetable looks at: the published count, never
  // past the table.
  int TrainsToScan() const {
    const int n = TrainCount();
    const int rows = static_cast<int>(trains.size());
    return n < 0 ? 0 : n < rows ? n : rows;
  }

  // Loader side. PublishTrainCount must come after the stop lists are in stored form.
  void PublishTrainCount(int n) { trainCount_.store(n, std::memory_order_release); }
  void SetReady() { ready_.store(true, std::memory_order_release); }

  // The form the stop lists are in right now: plain after parsing and between
  // DecodeAllStopLists and EncodeAllStopLists, stored at rest. Readers that
  // search the lists without decoding them (the queries) pick their keys by it.
  bool StopListsArePlain() const { return stopListsPlain_; }

 private:
  friend void EncodeAllStopLists(TimetableDb& db);
  friend void DecodeAllStopLists(TimetableDb& db);
  friend class TimetableTextParser;  // puts the lists in stored form as it reads them

  std::atomic<int> trainCount_{0};
  std::atomic<bool> ready_{false};
  bool stopListsPlain_ = true;
};

// Whether a query takes `name` (GBK, trimmed): a station row's name, the name
// of a place of the place table, or one of these followed by 站 (QueryNameOf
// in places.h gives the name the query then takes).
bool StationExists(const TimetableDb& db, std::string_view name);

// Stored form: a fixed byte substitution, E (plain to stored) and its
// inverse D (stored to plain).
const ByteTable& StoredFormBytes();
const ByteTable& PlainFormBytes();
std::string EncodeStoredText(std::string_view text);
std::string DecodeStoredText(std::string_view text);
void EncodeStoredInPlace(std::string& text);
void DecodeStoredInPlace(std::string& text);

// Every row's stop list, in place.
void EncodeAllStopLists(TimetableDb& db);
void DecodeAllStopLists(TimetableDb& db);

// Brackets an operation that reads stop lists: decodes on construction and
// encodes again on destruction, also when the operation throws. The offline
// queries (query/queries.h) do not need it: they search the lists in the form
// they are in and decode only the trains they list.
class StopListsPlain {
 public:
  explicit StopListsPlain(TimetableDb& db) : db_(db) { DecodeAllStopLists(db_); }
  ~StopListsPlain() { EncodeAllStopLists(db_); }
  StopListsPlain(const StopListsPlain&) = delete;
  StopListsPlain& operator=(const StopListsPlain&) = delete;

 private:
  TimetableDb& db_;
};

}  // namespace tt
