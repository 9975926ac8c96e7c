// Journeys with one change: the stations where a change is possible between
// two stations, and the trains of both halves of a journey through one of
// them.
//
// Like the other queries these read the stop lists in the form they are in
// (TimetableDb::StopListsArePlain): the search keys are put into the same
// form, and only the pieces of a stop list that are walked are decoded, into a
// private buffer. A StopListsPlain bracket around a call changes no answer,
// and no call changes a stop list.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "timetable/model.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

inline constexpr std::size_t kTransferFields = 9;

// The nine texts of a change station, in the column order of the transfer
// list. Numbers are right-aligned in fixed widths, so that comparing two
// texts of one column as text gives their numeric order.
enum TransferField : int {
  kTransferStation = 0,         // 中转站: internal name, or the name of the station's place
  kTransferDistanceBefore = 1,  // 中转前里程: shortest km from A, "%7d"
  kTransferDistanceAfter = 2,   // 中转后里程: shortest km to B, "%7d"
  kTransferDistanceTotal = 3,   // 总里程: sum of the two, "%5d"
  kTransferTimeBefore = 4,      // 中转前历时: shortest time from A, "%5d" hours ":" "%.2d" minutes
  kTransferTimeAfter = 5,       // 中转后历时: shortest time to B, likewise
  kTransferTimeTotal = 6,       // 总历时: sum of the two, "%3d" hours ":" "%.2d" minutes
  kTransferTrainsFrom = 7,      // 发站车数: train passes from A reaching the station, "%5d"
  kTransferTrainsTo = 8,        // 到站车数: train passes from the station to B, "%5d"
};

struct TransferCandidate {
  std::array<std::string, kTransferFields> texts;  // GBK
};

struct TransferStations {
  // "|" followed by every text of every candidate, each followed by "|";
  // "*" when there is no candidate. This is what the transfer window reads.
  std::string packed;
  // The same candidates as records, in the same order.
  std::vector<TransferCandidate> candidates;
};

// The stations at which a journey from `from` to `to` (names as the user
// entered them, GBK) can change trains.
//
// Departure side: on every train serving `from` (PlaceOnTrain), the
// stop found and every stop after it, each with its distance from there and
// the running time from the departure there (arrival to arrival, each piece
// modulo one day). Arrival side: on every train that does not serve `from`
// but serves `to`, every stop before the one found, with its distance to
// there and the running time to the arrival there (departure to departure).
// The stations of a place of the place table count as the place (a
// timetable without places: every name containing 北京 counts as 北京). A
// station is a candidate when it
// is on both sides; its figures are the smallest of each side (the two halves
// may come from different trains) and their sums, and the counts of train
// passes on each side. Candidates come in the order in which the departure
// side first saw them.
//
// A distance that is not a decimal number counts as 0. Empty names find
// nothing.
TransferStations FindTransferStations(const TimetableDb& db, std::string_view from, std::string_view to);

// Fills the current rows with the legs of a journey from `from` to `to`
// changing at `station` (the name as the transfer list shows it, a place
// when it names one): every train from `from` to `station`, then every
// train from `station` to `to` marked "C" in field 15, each found and built
// as QueryBetweenStations finds and builds its rows (without the "Y" mark). Both halves end at row 1500 together.
// The rows are put in stored form, resultCount is set to their number, and
// they are ordered by their time at the change station, ascending by byte
// order: the arrival (field 8) of a first-half row, the departure (field 6)
// of a "C" row; rows with equal times keep their order, so at the same minute
// arrivals come before departures. savedResults is left empty.
// Returns the number of rows.
int BuildTransferLegs(const TimetableDb& db, ResultSet& results, StopTable& stops, std::string_view from,
                      std::string_view to, std::string_view station);

// The transfer list's comparison of two texts of one column: byte order with
// ASCII letters taken as upper case, except that an empty text comes after
// every other. Negative, 0 or positive.
int CompareTransferTexts(std::string_view a, std::string_view b);

// Orders candidates by one column (0 to 8) as the transfer list does, stable:
// ascending by CompareTransferTexts, or descending by its negation. A column
// outside 0 to 8 leaves the list as it is.
void SortTransferCandidates(std::vector<TransferCandidate>& candidates, int column, bool descending = false);

}  // namespace tt
