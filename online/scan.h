// Readers of the ticketing service's and the vendor's answers. They are pure
// functions over the answer text and never fetch anything themselves.
//
// The service answers in UTF-8 JSON, but nothing here parses JSON: an answer
// is converted to GBK text (AnswerText) and read by a fixed character-pattern
// scan. At each position the keys are tried in a fixed order; a key that
// matches is followed by a fixed number of characters that are skipped
// unchecked, and its value runs from there to the next double quote. So a
// compact answer ("key":"value") is read and a pretty-printed one
// ("key": "value") gives empty values. A value without a closing quote runs
// to the end of the text. Values are cut to kMaxAnswerValueBytes.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// Longest value kept from an answer (a cut never splits a GBK character).
// Real values are a few dozen bytes; the cut only bounds the memory that a
// malformed answer can take.
inline constexpr std::size_t kMaxAnswerValueBytes = 1024;

// The body read as UTF-8, blanks and control characters (bytes up to 0x20)
// removed at both ends, converted to GBK; a character GBK cannot hold and a
// byte that is not UTF-8 become "?".
std::string AnswerText(std::string_view bodyUtf8);

// The class of a train from the first character of its code (GBK):
// D 动车, G 高铁, C 城际高速, T 特快, K and Y 快速, Z 特快, anything else 普快.
std::string TrainClassFromCode(std::string_view code);

// Scans a remaining-ticket answer into `results`, one row per train object
// of the answer, in the answer's order, and returns the number of rows.
// An answer text shorter than 10 bytes returns 0 and leaves `results` as it
// was; otherwise the set is cleared (ClearResults) first. Rows are written
// in plain form and then, when there is at least one, put into stored form
// (EncodeResults). Field 0 of each row is "0". Trains beyond the last row of
// the set are left out. resultCount is not changed.
//
// Row fields: 1 station_train_code, 2 start_station_name, 3
// end_station_name, 4 train_class_name (or TrainClassFromCode when blank), 5
// from_station_name, 6 start_time, 7 to_station_name, 8 arrive_time, 9 "-",
// 10 lishi, 11 to 14 the seat columns, 15 and 16 empty, 17 train_no, 18 the
// fare-query arguments, 19 the stop-list arguments (18 and 19 are query
// strings whose values are percent-encoded, UrlEncode). Collected values are
// kept from one train to the next; a train object ends at a "}" while a
// train code has been collected.
int ScanRemainingTickets(std::string_view answerUtf8, ResultSet& results);

// Scans a stop-list answer into `stops` (cleared first), one row per stop
// object, and returns the number of stops (at most kStopRows; further stops
// are left out). Fields: 0 station, 1 arrival, 2 departure (each with
// "----" replaced by "-"), 3 and 5 "-", 6 empty, 7 the stop number from 1;
// the last stop's departure becomes "-". The rows are in plain form.
int ScanTrainStops(std::string_view answerUtf8, StopTable& stops);

// Scans a fare answer into the seat fields 11 to 14 of `row`, each written in
// stored form, and returns true; returns false and leaves the row alone
// when the answer holds no fare. Yen signs and every ".0" are removed from
// the text before the scan (the removal is textual: 10.05 reads 105).
// At the first "}" after at least one of A1, A2, A3, A4, O, M: 11 = O, else
// A1; 12 = M, else A2; 13 = A3 + "元"; 14 = A4 + "元"; a missing fare is "-".
bool ScanRowFares(std::string_view answerUtf8, ResultRow& row);

// ---------------------------------------------------------------- shared by the readers of every answer shape

// The remaining-ticket counts of one train as an answer gives them: "有", a
// number, "无", "--" or an empty text for a class the train lacks, "*" for
// one not on sale yet.
struct SeatCounts {
  std::string_view standing;     // 无座
  std::string_view hardSeat;     // 硬座
  std::string_view softSeat;     // 软座
  std::string_view hardSleeper;  // 硬卧 (or 二等卧)
  std::string_view softSleeper;  // 软卧 (or 一等卧)
  std::string_view second;       // 二等座
  std::string_view first;        // 一等座
};

// Fields 11 to 14 of `row`, in plain form, from the counts. Each count is
// normalised first ("--" becomes "-", "无" becomes "售完"). The first two
// columns take second and first class when the train has either, else hard
// and soft seat. Field 11: "*" gives `note`, "售完" gives "站票:" and the
// standing count, "-", "候补" and the empty text stay, anything else gets
// "张". Field 12: "*" gives the note, anything else stays. Field 13 as field
// 11 without the standing rule; field 14 as field 12.
void WriteSeatCountCells(const SeatCounts& counts, std::string_view note, ResultRow& row);

// One train of a remaining-ticket answer, whatever the answer's shape, as
// GBK texts.
struct OnlineTrain {
  std::string_view trainNo;    // internal number
  std::string_view number;     // train code
  std::string_view origin;     // the train's first station
  std::string_view terminus;   // its last station
  std::string_view className;  // blank: from the train code
  std::string_view from;       // boarding station
  std::string_view departure;
  std::string_view to;         // alighting station
  std::string_view arrival;
  std::string_view duration;
  std::string_view fromNo;     // stop numbers of the boarding and alighting stations
  std::string_view toNo;
  std::string_view seatTypes;  // seat codes, for the fare query
  std::string_view fromCode;   // telegraph codes of the boarding and alighting stations
  std::string_view toCode;
  SeatCounts counts;
  std::string_view note;       // shown for a count "*"
};

// The 20 fields of an online row, in plain form: 0 "0", 1 train code, 2
// origin, 3 terminus, 4 class (TrainClassFromCode when blank), 5 boarding
// station, 6 departure, 7 alighting station, 8 arrival, 9 "-", 10 duration,
// 11 to 14 the counts (WriteSeatCountCells), 15 and 16 empty, 17 internal
// number, 18 the fare query's arguments, 19 the stop list's (their values
// percent-encoded, UrlEncode).
void WriteOnlineRow(const OnlineTrain& train, ResultRow& row);

// Fares of one train by seat code, as yuan texts without yen sign or zero
// fraction ("669", "210.5"). Codes as the service writes them: '1' 硬座,
// '2' 软座, '3' 硬卧, '4' 软卧, '6' 高级软卧, '9' 商务座, 'P' 特等座, 'M' 一等座,
// 'D' 优选一等座, 'O' 二等座, 'I' 一等卧, 'J' 二等卧, 'F' 动卧, 'W' 无座.
using SeatPrices = std::map<char, std::string>;

// Seat classes the four columns have no place of their own for. On a train
// without the sleeper of a column, the column shows the first of its stand-ins
// the train has, after a short label: "商务:1" (a count), "商务:2337" (a fare).
struct StandInClass {
  char code;
  std::string_view label;  // GBK
};
inline constexpr StandInClass kHardSleeperStandIns[] = {
    {'F', "\xB6\xAF\xCE\xD4"},  // 动卧
    {'D', "\xD3\xC5\xD1\xA1"},  // 优选 (优选一等座)
};
inline constexpr StandInClass kSoftSleeperStandIns[] = {
    {'6', "\xB8\xDF\xC8\xED"},  // 高软 (高级软卧)
    {'9', "\xC9\xCC\xCE\xF1"},  // 商务 (商务座)
    {'P', "\xCC\xD8\xB5\xC8"},  // 特等 (特等座)
};

// Fields 11 to 14 of `row`, each written in stored form, from the fares:
// 11 = 二等座, else 硬座; 12 = 一等座, else 软座; 13 = 硬卧 (else 二等卧) + "元",
// else a stand-in; 14 = 软卧 (else 一等卧) + "元", else a stand-in; "-" where
// the train has none. Returns false and leaves the row alone when no fare of
// these classes is there.
bool WriteFareCells(const SeatPrices& prices, ResultRow& row);

// A fare value of an answer (UTF-8) as the cells show it (GBK): yen signs
// removed, a fraction of only zeros removed ("¥54.0" reads 54).
std::string FareValueText(std::string_view valueUtf8);

// Writes stop `n` of an online stop list in plain form: the station, arrival
// and departure (each with "----" replaced by "-"), fields 3 and 5 "-",
// field 6 empty, field 7 the stop number from 1.
void WriteOnlineStop(StopTable& stops, std::size_t n, std::string_view station, std::string_view arrival,
                     std::string_view departure);

}  // namespace tt
