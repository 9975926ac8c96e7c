// The offline queries over TimetableDb. Each one clears the result set,
// scans all trains in table order, writes one row per answer in plain form
// from row 0, puts the rows in stored form when it wrote any and returns the
// number of rows. The caller stores that number in ResultSet::resultCount
// (RunPanelQuery in dispatch.h does the whole panel sequence).
//
// Stop lists may be in either form during a query: the search runs on the
// text as it is, with keys in the same form, and only the trains that are
// listed are decoded, into the StopTable. So no decode/encode bracket is
// needed around a query (a StopListsPlain bracket does no harm either), and
// a query never changes a stop list.
//
// An answer never goes past row 1500: once 1501 rows are written, the
// remaining trains are not looked at.
#pragma once

#include <string_view>

#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// Trains from one place to another (names as the user entered them, GBK;
// what a name stands for on a train: TypedPlace and PlaceOnTrain of
// timetable/places.h). A train is listed when it serves the departure place
// and, after that stop, the arrival place; on a train where a compass form
// only begins a longer station name, so that no stop carries the name found,
// the train is not listed.
int QueryBetweenStations(const TimetableDb& db, ResultSet& results, StopTable& stops,
                         std::string_view from, std::string_view to);

// The row of train n from its first stop named `fromName` to the next stop
// after it named `toName` (plain names as the train stores them), written
// as the station-to-station query writes it, without the "Y" mark. False,
// with the row untouched, when the train has no such pair of stops (a
// compass form found on the train only begins a longer station name).
bool WriteJourneyRow(const TimetableDb& db, StopTable& stops, int train, std::string_view fromName,
                     std::string_view toName, ResultRow& row);
// The same between the stops of indices `from` < `to` of the train; false,
// with the row untouched, when they are no such pair of its stops.
bool WriteJourneyRowAt(const TimetableDb& db, StopTable& stops, int train, int from, int to, ResultRow& row);

// Trains carrying the train number `number` (used unchanged; the panel trims
// and upper-cases it), each with its whole run.
int QueryTrainNumber(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view number);

// True when "/" + numberField + "/" contains one of the twenty search texts
// made of a letter or "/" before `query` and "/", "A" or "B" after it.
bool MatchesTrainNumber(std::string_view numberField, std::string_view query);

// Trains serving one place, each from the station found (as the
// station-to-station query finds the departure) to its last stop; a train
// ending there is listed with its whole run.
int QueryStation(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view station);

// The train records, mode "1" to "7": longest and shortest distance, longest
// and shortest running time, fastest and slowest average speed, longest stop
// list. Writes the chosen train's whole run as row 0 and returns 1.
// Trains with a running time of 0 take no part in modes "5" and "6". When no
// train beats the mode's starting value, train 10 is chosen if it exists,
// else train 0. An empty timetable or an unknown mode gives no row (0).
int QuerySuperlative(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view mode);

// The running time the records use: arrival at stop 1 minus departure at
// stop 0, plus each later arrival minus the arrival before it, every piece
// modulo one day, over the stops as LoadTrainStops lays them out. Computed
// in one pass over the stop list, without filling a StopTable. 0 for a train
// index outside the table.
int TrainRunningMinutes(const TimetableDb& db, int train);

}  // namespace tt
