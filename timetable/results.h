// The query result set: the rows the grid shows, the complete answer of the
// last query (for the display filters) and the count of rows in use.
//
// A row is 20 GBK texts. Field 0 (train index, decimal) is always plain;
// fields 1 to 19 are in stored form at rest, so every reader decodes them
// (ReadableField does that and maps station fields to display names).
// Rows in use are contiguous from row 0: a row is in use while its field 0 is
// not empty.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tt {

class TimetableDb;

inline constexpr std::size_t kResultRows = 1501;  // rows 0 to 1500
inline constexpr std::size_t kResultFields = 20;

using ResultRow = std::array<std::string, kResultFields>;

// Field numbers of a ResultRow.
enum ResultField : int {
  kFieldTrain = 0,        // index in TrainTable, decimal, plain
  kFieldNumber = 1,       // train number(s) as stored
  kFieldOrigin = 2,       // first station of the train (internal name)
  kFieldTerminus = 3,     // last station of the train (internal name)
  kFieldType = 4,         // train type
  kFieldFrom = 5,         // departure station of the journey (internal name)
  kFieldDeparture = 6,    // departure time hh:mm
  kFieldTo = 7,           // arrival station of the journey (internal name)
  kFieldArrival = 8,      // arrival time hh:mm
  kFieldDistance = 9,     // km between fields 5 and 7
  kFieldTravelTime = 10,  // hh:mm
  kFieldHardSeat = 11,    // 硬座, or "-"
  kFieldSoftSeat = 12,    // 软座, or "-"
  kFieldHardSleeper = 13, // 硬卧中, or "-"
  kFieldSoftSleeper = 14, // 软卧下, or "-"
  kFieldMarker = 15,      // "Y": starts at the departure station; "C": transfer leg
  kFieldStopCount = 16,   // stops travelled from field 5 to field 7
  kFieldOnline1 = 17,     // fields 17 to 19: online remaining-ticket query
  kFieldOnline2 = 18,
  kFieldOnline3 = 19,
};

// One instance lives for the whole run; both tables always hold kResultRows
// rows and are never resized.
struct ResultSet {
  ResultSet() : rows(kResultRows), savedResults(kResultRows) {}

  std::vector<ResultRow> rows;          // current rows, in display order
  std::vector<ResultRow> savedResults;  // the last complete answer
  int resultCount = 0;                  // number of current rows in use
};

// Empties all fields of all rows of both tables. Every query calls it first.
// Leaves resultCount alone: the caller stores the query's count.
void ClearResults(ResultSet& results);

// Puts fields 1 to 19 of each current row in use (from row 0 while field 0 is
// not empty) into stored form. Every query calls it once when it wrote rows.
void EncodeResults(ResultSet& results);

// Number of rows from row 0 whose field 0 is not empty.
int RowsInUse(const std::vector<ResultRow>& table);

// Copies the current rows, all 20 fields, into the same rows of savedResults,
// from row 0 until a row whose field 0 is empty (the query panel does this
// after every query with at least one row).
void CopyToSavedResults(ResultSet& results);

// True for the fields holding station names (2, 3, 5, 7).
bool IsStationField(int field);

// A field as the user sees it: field 0 as it is, others decoded, station
// fields then mapped by DisplayStationName. Empty for a field number outside
// 0 to 19.
std::string ReadableField(const ResultRow& row, int field);
// The same with the station names as this timetable shows them
// (DisplayStationName of places.h, which knows the internal names it uses).
std::string ReadableField(const TimetableDb& db, const ResultRow& row, int field);

}  // namespace tt
