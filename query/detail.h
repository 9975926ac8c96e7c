// The detail of one train of the offline answer: its stops with day labels,
// running times, leg lengths and speeds, as the station window shows them;
// and where the train is at a given clock time.
#pragma once

#include <string>
#include <string_view>

#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// Fields 4 to 10 of a StopTable row as the detail writes them.
enum StopDetailField : int {
  kStopRunningTime = 4,  // from the departure at the first stop, hh:mm
  kStopDay = 5,          // 当天, 第2天, ...
  kStopTravelled = 6,    // "Y" on the travelled section
  kStopNumber = 7,       // from 1
  kStopLegSpeed = 8,     // km/h of the leg from the previous stop, "%3.1f"
  kStopLegTime = 9,      // hh:mm
  kStopLegLength = 10,   // km, the absolute difference of the two stops' distances
};

struct TrainDetail {
  int train = -1;         // the train whose running days the date strip marks
  int lastStop = -1;      // index of the last stop
  std::string trainLine;  // 车次：K1 全程1463公里 平均时速：... (GBK)
  std::string whole;      // the whole run: 12小时00分钟 共3站
  std::string section;    // the travelled section: 10小时00分钟
  bool complete = false;  // false when a step met data it could not read and the rest was skipped
};

// Fills `stops` with the train of the offline result row `row` (field 0 the
// train index, fields 5 and 7 the journey, field 1 the number shown), then
// puts fields 0 to 3 of its stops into stored form. A step that meets data
// it cannot read (a distance that is not a number, a speed over a running
// time of zero) ends the work there; what was written stays.
TrainDetail FillOfflineDetail(const TimetableDb& db, StopTable& stops, const ResultRow& row);

// The station window's ten columns: 站序, 车站, 到时, 发时, 天数, 历时, 里程,
// 区间历时, 区间均速, 区间里程. The text of a cell (GBK): the stop table field
// of its column, decoded where the table holds it in stored form, station
// names as shown; empty for a row without a departure time (below the last
// stop) or a column outside 0 to 9. The station names are those this
// timetable shows (DisplayStationName of timetable/places.h).
inline constexpr int kStopColumns = 10;
std::string StopColumnText(const TimetableDb& db, const StopTable& stops, int row, int column);

// Whether the train of `stops` is at stop `b` or running next to it at clock
// time `now` ("hh:mm"): standing there, running towards it from the
// previous stop, or away from it to the next one. Times are compared as
// text; an interval whose start is later than its end crosses midnight.
// Fields 1 and 2 are read decoded (the table is in stored form once filled).
// The last stop has no leg after it.
bool TrainNearStop(const StopTable& stops, int b, std::string_view now);

}  // namespace tt
