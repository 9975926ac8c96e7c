// Decoding of one train's record: its stops, clock times, travel times and
// the fares of a stop pair.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "results.h"

namespace tt {

inline constexpr std::size_t kStopRows = 256;
inline constexpr std::size_t kStopFields = 11;

// Fields 0 to 3 of a StopTable row; 4 to 10 belong to the train detail.
enum StopField : int {
  kStopStation = 0,    // internal name
  kStopArrival = 1,    // hh:mm
  kStopDeparture = 2,  // hh:mm
  kStopDistance = 3,   // km from the first stop
};

// The stops of one train at a time: 256 rows of 11 texts. One instance lives
// for the whole run. Rows are filled from row 0 without gaps; the first row
// whose station field is empty ends the used part. The offline operations
// fill it in plain form; the train detail puts fields 0 to 3 of its rows in
// stored form afterwards (EncodeStopTable).
class StopTable {
 public:
  StopTable();

  // A field; empty text for a row or field outside the table.
  const std::string& At(std::size_t row, std::size_t field) const;
  // A field to write; throws std::out_of_range outside the table.
  std::string& Cell(std::size_t row, std::size_t field);

  // Rows from row 0 whose station field is not empty.
  std::size_t UsedRows() const;

 private:
  friend void ClearStopTable(StopTable& stops);
  friend int LoadTrainStops(const TimetableDb& db, int train, StopTable& stops);

  std::vector<std::array<std::string, kStopFields>> rows_;
  // Every row at or past this index is empty in all fields, so clearing the
  // table only needs to walk the rows below it.
  std::size_t touched_ = 0;
};

// Sets all 256 x 11 fields to empty text.
void ClearStopTable(StopTable& stops);

// Clears `stops` and splits the train's stop list into tokens at each blank
// (the end of the text ends the last token; an empty list is one empty
// token). Token k goes to row k / 4, field k % 4. Returns the index of the
// last stop row, (tokens - 1) / 4.
//
// The list is read in the form it is in (TimetableDb::StopListsArePlain); a
// stored list is decoded into a private buffer, never in place.
// Beyond the data's limits: a list of more than 256 stops loads its first
// 256 and returns 255; a train index outside the table loads as an empty list
// (one stop with an empty name) and returns 0.
int LoadTrainStops(const TimetableDb& db, int train, StopTable& stops);

// One train's stop list split into tokens as LoadTrainStops splits it, but
// without copying them: the tokens are views of the list in the form it is
// in (TimetableDb::StopListsArePlain), and fields are decoded one by one
// where they are read. Valid while the list is unchanged.
class StopListTokens {
 public:
  // Splits train `train`'s list (outside the table: an empty list) and
  // returns the index of its last stop row, as LoadTrainStops.
  int Load(const TimetableDb& db, int train);
  int Last() const { return last_; }
  bool Stored() const { return stored_; }
  // Field `field` (0 to 3) of stop row `row` in the list's form; empty text
  // past the tokens LoadTrainStops reads.
  std::string_view Field(int row, int field) const {
    const std::size_t k = 4 * static_cast<std::size_t>(row) + static_cast<std::size_t>(field);
    if (row < 0 || k + 1 >= count_) return {};
    return list_.substr(starts_[k], starts_[k + 1] - 1 - starts_[k]);
  }
  // The stop row whose station field begins at byte `offset` of the list or
  // after it, the first one: the row of a PlaceOnTrain hit at offset + 1.
  int RowAtOrAfter(std::size_t offset) const;
  // ClockMinutes and KilometreValue of a field, plain.
  int Clock(int row, int field) const;
  std::int64_t Kilometres(int row) const;

 private:
  std::string_view list_;
  bool stored_ = false;
  const ByteTable* plain_ = nullptr;  // stored form to plain, when stored_
  int last_ = 0;
  std::vector<std::uint32_t> starts_;  // of each token read, then one past the last one's end
  std::size_t count_ = 0;              // entries of starts_ in use
};

// A run of 1 to 9 decimal digits as a number; nothing for any other text.
std::optional<int> ReadDigits(std::string_view s);

// A byte the texts count as blank: a space or any control byte (0x00-0x20).
inline bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// `s` without its blank bytes at both ends.
inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlankByte(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlankByte(s.back())) s.remove_suffix(1);
  return s;
}

// Minutes of the day of an "hh:mm" text: bytes 1-2 are the hours, bytes 4-5
// the minutes (the separator is not looked at); midnight gives 1 instead of 0.
// A text whose hour or minute part is missing or not all decimal digits
// gives 0.
int MinutesOfDay(std::string_view time);

// Minutes from `earlier` to `later`, taken modulo one day: 0 when equal,
// later - earlier when later is greater, else later - earlier + 1440.
// 0 when either text does not read as a time.
int MinutesBetween(std::string_view later, std::string_view earlier);

// The minutes MinutesBetween reads from an "hh:mm" text: hours from bytes
// 1-2 and minutes from bytes 4-5, each part 1 or 2 decimal digits, the text
// at least 4 bytes long; -1 when it does not read.
inline int ClockMinutes(std::string_view t) {
  if (t.size() < 4) return -1;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(t[0]) || !digit(t[1]) || !digit(t[3])) return -1;
  const int h = (t[0] - '0') * 10 + (t[1] - '0');
  if (t.size() == 4) return h * 60 + (t[3] - '0');
  if (!digit(t[4])) return -1;
  return h * 60 + (t[3] - '0') * 10 + (t[4] - '0');
}
// MinutesBetween of two texts by their ClockMinutes (-1: does not read).
inline int MinutesBetweenClocks(int later, int earlier) {
  if (later < 0 || earlier < 0 || later == earlier) return 0;
  return later > earlier ? later - earlier : later - earlier + 1440;
}

// A distance field as a decimal integer: an optional "-", then 1 to 15
// digits; anything else counts 0.
std::int64_t KilometreValue(std::string_view s);

// Selectors of TravelTime (GBK).
inline constexpr std::string_view kTravelHours = "\xD0\xA1\xCA\xB1";    // 小时: "02小时05分钟"
inline constexpr std::string_view kTravelColon = ":";                   // "02:05"
inline constexpr std::string_view kTravelDot = ".";                     // "02.05"
inline constexpr std::string_view kTravelMinutes = "\xB7\xD6\xD6\xD3";  // 分钟: "125"

// Travel time between two stops of the train in `stops` (rows 0 to `last`),
// as the sum of the legs (arrival minus previous departure) and the dwells at
// the stops between (departure minus arrival), each modulo one day.
// With both names empty the range is the whole run; otherwise it ends at the
// first stop that is `to` (and not `from`) and starts at the last stop named
// `from` before it; when `to` is not found the range is empty (0 minutes).
// Formatted by the selector; an unknown selector gives empty text.
std::string TravelTime(const StopTable& stops, std::string_view from, std::string_view to, int last,
                       std::string_view selector);

// The travel minutes behind TravelTime.
int TravelMinutes(const StopTable& stops, std::string_view from, std::string_view to, int last);

// The same between two stop rows given by their indices, from `from` to
// `to` (an empty range, 0 minutes, when `to` is not after `from`). A train
// that comes back to a station (a loop from 济南 to 济南) has its journeys
// only by their rows.
int TravelMinutesBetween(const StopTable& stops, int from, int to);
// The same over any layout of the stops: clock(row, field) gives the
// ClockMinutes of the arrival (kStopArrival) or departure (kStopDeparture)
// of stop row `row` (0 to 255).
template <class Clock>
int TravelMinutesOver(const Clock& clock, int from, int to) {
  constexpr int kLastRow = static_cast<int>(kStopRows) - 1;
  from = from < 0 ? 0 : from > kLastRow ? kLastRow : from;
  to = to < 0 ? 0 : to > kLastRow ? kLastRow : to;
  int minutes = 0;
  for (int i = from; i < to; ++i) minutes += MinutesBetweenClocks(clock(i + 1, kStopArrival), clock(i, kStopDeparture));
  for (int j = from + 1; j < to; ++j) minutes += MinutesBetweenClocks(clock(j, kStopDeparture), clock(j, kStopArrival));
  return minutes;
}
// Formats travel minutes by a TravelTime selector.
std::string FormatTravelTime(int minutes, std::string_view selector);
std::string TravelTimeBetween(const StopTable& stops, int from, int to, std::string_view selector);

// 1-based position of the stop pair (from, to), from < to, in the order of
// the fare keys: (0,1), (0,2) ... (0,n-1), (1,2) ... (n-2,n-1).
std::int64_t FarePairIndex(std::int64_t from, std::int64_t to, std::int64_t stops);

// Writes fields 11 to 14 of `row` (plain form) with the four fares of the
// stop pair (from, to) of the train: the fare set whose number is the pair's
// five-digit key; an empty fare is written as "-".
// Beyond the data's limits every fare that cannot be found is written as
// "-": a pair without a key (not 0 <= from < to <= last, keys too short), a
// key that is not five decimal digits, a train index outside the table, a
// fare entry past the end of the fare table.
void FillFares(const TimetableDb& db, int train, int last, int from, ResultRow& row, int to);

// Puts fields 0 to 3 of every used row (from row 0 while field 0 is not
// empty) into stored form.
void EncodeStopTable(StopTable& stops);

}  // namespace tt
