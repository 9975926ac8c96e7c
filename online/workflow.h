// What the windows ask of online rows and stop lists, without the window.
#pragma once

#include <string_view>

#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// True for a row of the online query (field 19 not empty).
bool IsOnlineRow(const ResultRow& row);

// Writes "Y" into field 6 of the stops of the travelled section among the
// first `count` stops (plain names): from the stop named `boarding` to the
// first later stop named `alighting`, both included. A train that does not
// call at `boarding` has only the alighting stop marked.
void MarkTravelledSection(StopTable& stops, int count, std::string_view boarding, std::string_view alighting);

// True when the current rows are rows of the online query (field 17 of row 0
// not empty).
bool RowsAreOnline(const ResultSet& results);

}  // namespace tt
