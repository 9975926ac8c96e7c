// The online operations behind the main window's buttons, without the
// window: they build the requests, fetch through a Fetcher and scan the
// answers into ResultSet and StopTable. The window keeps its message boxes,
// the price mode and its colours, the browser panes and the repainting.
//
// Every failure is silent: an empty or unusable answer gives no rows, no
// stops or unchanged fares.
#pragma once

#include <string>
#include <string_view>

#include "online/fetch.h"
#include "online/urls.h"
#include "timetable/records.h"
#include "timetable/results.h"

namespace tt {

// ---------------------------------------------------------------- remaining tickets

// Asks the ticketing service for the trains from `fromCode` to `toCode` on
// `date` ("yyyy-MM-dd") and scans the answer into `results`
// (ScanRemainingTickets). The first endpoint is asked first; only when its
// body is shorter than 20 bytes is the second one asked, and then only the
// second answer is used. Returns the number of rows; does not set
// resultCount.
int QueryRemainingTickets(const Fetcher& fetch, const OnlineHosts& hosts, std::string_view date,
                          std::string_view fromCode, std::string_view toCode, ResultSet& results);

struct OnlineTicketOutcome {
  // The lookup gave two station codes and the ticketing service was asked.
  bool asked = false;
  int rows = 0;  // rows now in the result set (when asked)
};

// The online remaining-ticket query for a journey from `fromGbk` to `toGbk`
// (station names as GBK bytes, already in travel direction): looks the two
// station codes up on the vendor's server and, when it answers with two
// codes, runs QueryRemainingTickets and stores its count in resultCount.
// Without a usable answer (failed lookup, empty, short or error answer) the
// result set is emptied and resultCount is 0.
// `timeText` is the current local date and time (RequestTimeText).
OnlineTicketOutcome QueryRemainingTicketsBetween(const Fetcher& fetch, const OnlineHosts& hosts,
                                                 std::string_view fromGbk, std::string_view toGbk,
                                                 std::string_view date, std::string_view timeText,
                                                 ResultSet& results);

// ---------------------------------------------------------------- train detail

// True for a row of the online query (field 19 not empty).
bool IsOnlineRow(const ResultRow& row);

// Fetches `url` and scans the stop list into `stops` (ScanTrainStops).
// Returns the number of stops.
int QueryTrainStops(const Fetcher& fetch, const std::string& url, StopTable& stops);

// Writes "Y" into field 6 of the stops of the travelled section among the
// first `count` stops (plain names): from the stop named `boarding` to the
// first later stop named `alighting`, both included. A train that does not
// call at `boarding` has only the alighting stop marked.
void MarkTravelledSection(StopTable& stops, int count, std::string_view boarding, std::string_view alighting);

struct OnlineDetail {
  int stops = 0;          // stops in the table
  std::string trainLine;  // "车次：" + train code (GBK), for the station window
};

// The detail of the online row `row` for the travel date `date`
// ("yyyy-MM-dd"): its stop list from the ticketing service, the travelled
// section marked, fields 0 to 3 put into stored form (EncodeStopTable).
OnlineDetail FillOnlineDetail(const Fetcher& fetch, const OnlineHosts& hosts, const ResultRow& row,
                              std::string_view date, StopTable& stops);

// ---------------------------------------------------------------- online fares

// True when the current rows are rows of the online query (field 17 of row 0
// not empty).
bool RowsAreOnline(const ResultSet& results);

// Fetches `url` and scans the fares into the seat fields of row `row`
// (ScanRowFares). False, with nothing changed, for an answer without fares
// or a row outside the set.
bool QueryRowFares(const Fetcher& fetch, ResultSet& results, int row, const std::string& url);

// The fares of every online row among the first resultCount rows (those
// whose field 17 is not empty), one fetch per row in row order, for the
// travel date `date` ("yyyy-MM-dd"). Returns the number of rows changed.
int QueryOnlineFares(const Fetcher& fetch, const OnlineHosts& hosts, std::string_view date, ResultSet& results);

}  // namespace tt
