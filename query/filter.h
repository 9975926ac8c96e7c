// The display filter: rebuilds the current rows from savedResults under a
// filter code, the exact station-name match and the running day; and the
// expansion of a running-day code into dates.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "timetable/model.h"
#include "timetable/results.h"

namespace tt {

// The query panel's three modes (the checked mode radio button).
enum class PanelMode { kBetweenStations, kTrainNumber, kStation };

// Filter codes and the rows they keep:
//   All   every row
//   SF    the origin (field 2) is in the place fromStation names
//   ZD    the terminus (field 3) is in the place toStation names
//   SFZD  both SF and ZD
//   GLC   neither: the origin is not in the first place and the terminus not
//         in the second
//   D     train number (field 1) begins with D or C
//   G     ... with G
//   DG    ... with G, D or C
//   Z     ... with Z
//   TK    ... with anything else: T, K, Y, a digit, S ...
// Any other code keeps nothing. "In the place" is StationInPlace of
// timetable/places.h; an empty station name has no place.
inline constexpr std::array<std::string_view, 10> kFilterCodes = {"All", "SF", "ZD", "SFZD", "GLC",
                                                                  "D",   "G",  "DG", "Z",    "TK"};

struct ResultFilterOptions {
  std::string_view code = "All";
  // Exact station-name match (站名精确匹配): in station-to-station mode the
  // boarding station (field 5) must be fromStation and the alighting station
  // (field 7) toStation; in station mode either one suffices; in train-number
  // mode it changes nothing. Names as this timetable shows them, whole
  // texts: only the typed station itself, none of its place's others.
  bool exact = false;
  PanelMode mode = PanelMode::kBetweenStations;
  // The stations of the last station-to-station or station query, as typed
  // (GBK, trimmed); a station query sets both to its station.
  std::string_view fromStation;
  std::string_view toStation;
  // Travel date "M.d": keep only trains running that day (daily trains, "Q",
  // always run). Empty: no running-day filter (the "全部" box is checked or
  // an online price mode is on).
  std::string_view runningDay;
};

// Copies the rows of savedResults that pass, in their order, into the
// current rows from row 0 (from savedResults row 0 while its field 1 is not
// empty), empties every current row after them, sets resultCount to the
// number kept and returns it.
// A row whose field 0 is not the index of a train in `db` has no running
// days to test and is kept by the running-day filter.
int ApplyResultFilter(const TimetableDb& db, ResultSet& results, const ResultFilterOptions& options);

// For every position k of a running-day code holding "1", in order, a blank
// and the date base date + k days as "M.d" (no leading zeros). Other
// characters, "Q" included, add nothing. The base date is "yyyy-MM-dd"
// (year in bytes 1-4, month 6-7, day 9-10); when it is not a valid date the
// result is empty.
std::string ExpandRunningDays(std::string_view baseDate, std::string_view code);

// The same with the timetable's base date.
std::string ExpandRunningDays(const TimetableDb& db, std::string_view code);

}  // namespace tt
