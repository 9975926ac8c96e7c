// One query run the way the query panel runs it, for every front end (the
// desktop window and wexur-cli call the same functions, so both show the same
// rows for the same question).
//
//   PanelQuery q;
//   q.mode = PanelMode::kBetweenStations;
//   q.from = fromBoxText;  q.to = toBoxText;   // GBK, in query direction
//   if (auto check = CheckPanelInput(db, q); check.error != PanelInputError::kNone)
//     ShowMessage(check.message);               // the panel's GBK message text
//   else
//     PanelOutcome out = RunPanelQuery(db, results, stops, q);
//
// What stays with the front end: the message boxes and focus, the query
// histories (prepend when out.found > 0), QueryFromStation/QueryToStation
// (set to from/to, or both to the station, before the run), the transfer
// search when a station-to-station query found nothing, the grid and labels.
#pragma once

#include <string>
#include <string_view>

#include "filter.h"
#include "queries.h"
#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

struct PanelQuery {
  PanelMode mode = PanelMode::kBetweenStations;
  std::string from;     // station-to-station: departure, already in query direction
  std::string to;       // station-to-station: arrival
  std::string number;   // train number
  std::string station;  // station query
  // "M.d" when the display is limited to trains running on the travel date
  // ("全部" unchecked in the offline price mode); empty otherwise.
  std::string runningDay;
};

enum class PanelInputError {
  kNone,
  kFromEmpty,       // 【发站】内容不能为空。
  kToEmpty,         // 【到站】内容不能为空。
  kFromUnknown,     // 【发站】站名输入错误。
  kToUnknown,       // 【到站】站名输入错误。
  kSameStations,    // 【发站】、【到站】站名重复。
  kNumberEmpty,     // 【车次】内容不能为空。
  kStationEmpty,    // 【站名】内容不能为空。
  kStationUnknown,  // 【站名】输入错误。
};

struct PanelInputCheck {
  PanelInputError error = PanelInputError::kNone;
  std::string message;  // GBK; empty when the input is fine
};

// The panel's trim: drops bytes up to and including the blank (control
// characters too) at both ends.
std::string TrimPanelText(std::string_view text);

// Normalises the fields of the query's mode as the panel does (trims them;
// upper-cases the ASCII letters of a train number; a station name ending in
// 站 loses it when no station carries the longer name, QueryNameOf) and
// validates them, first failure wins: empty names, names the queries do not
// take (StationExists: no station and no place), the same text in both
// station boxes, an empty train number.
PanelInputCheck CheckPanelInput(const TimetableDb& db, PanelQuery& query);

struct PanelOutcome {
  int found = 0;  // rows the query wrote
  int shown = 0;  // rows after the display filter pass (= results.resultCount)
};

// Runs the query of `query.mode` with its input used as given (call
// CheckPanelInput first), in the panel's order: the query (stop lists stay in
// stored form throughout, see queries.h), its count into resultCount, the
// departure-time sort (field 6, "UP", "Str"); then, when it found rows, the
// copy into savedResults and ClearStopTable; last the filter pass with code
// "All", no exact match and query.runningDay.
PanelOutcome RunPanelQuery(const TimetableDb& db, ResultSet& results, StopTable& stops, const PanelQuery& query);

// A train-record label's click: QuerySuperlative(mode) and its count into
// resultCount. Nothing is sorted, filtered or copied to savedResults (which
// the query has emptied).
int RunRecordsQuery(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view mode);

}  // namespace tt
