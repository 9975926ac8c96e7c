#include "workflow.h"

#include <algorithm>

#include "online/scan.h"
#include "timetable/model.h"

namespace tt {
namespace {

// A first answer shorter than this sends the query to the second endpoint.
constexpr std::size_t kFirstAnswerMinBytes = 20;

constexpr std::size_t kStopTravelledField = 6;

constexpr std::string_view kTrainLinePrefix = "\xB3\xB5\xB4\xCE\xA3\xBA";  // 车次：

}  // namespace

int QueryRemainingTickets(const Fetcher& fetch, const OnlineHosts& hosts, std::string_view date,
                          std::string_view fromCode, std::string_view toCode, ResultSet& results) {
  std::string body = fetch(RemainingTicketsUrl(hosts, date, fromCode, toCode));
  if (body.size() < kFirstAnswerMinBytes) body = fetch(RemainingTicketsSecondUrl(hosts, date, fromCode, toCode));
  return ScanRemainingTickets(body, results);
}

OnlineTicketOutcome QueryRemainingTicketsBetween(const Fetcher& fetch, const OnlineHosts& hosts,
                                                 std::string_view fromGbk, std::string_view toGbk,
                                                 std::string_view date, std::string_view timeText,
                                                 ResultSet& results) {
  OnlineTicketOutcome outcome;
  const auto codes = ParseStationCodeAnswer(fetch(StationCodeLookupUrl(hosts, fromGbk, toGbk, timeText)));
  if (codes) {
    outcome.asked = true;
    outcome.rows = QueryRemainingTickets(fetch, hosts, date, codes->from, codes->to, results);
  }
  // No usable answer leaves no row of an earlier query or another day behind.
  if (outcome.rows == 0) ClearResults(results);
  results.resultCount = outcome.rows;
  return outcome;
}

bool IsOnlineRow(const ResultRow& row) { return !row[kFieldOnline3].empty(); }

int QueryTrainStops(const Fetcher& fetch, const std::string& url, StopTable& stops) {
  return ScanTrainStops(fetch(url), stops);
}

void MarkTravelledSection(StopTable& stops, int count, std::string_view boarding, std::string_view alighting) {
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), kStopRows);
  bool on = false;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = stops.At(i, kStopStation);
    if (name == boarding) on = true;
    if (name != boarding && name == alighting) {
      stops.Cell(i, kStopTravelledField) = "Y";
      break;
    }
    if (on) stops.Cell(i, kStopTravelledField) = "Y";
  }
}

OnlineDetail FillOnlineDetail(const Fetcher& fetch, const OnlineHosts& hosts, const ResultRow& row,
                              std::string_view date, StopTable& stops) {
  OnlineDetail detail;
  detail.stops = QueryTrainStops(fetch, TrainStopsUrl(hosts, DecodeStoredText(row[kFieldOnline3]), date), stops);
  MarkTravelledSection(stops, detail.stops, DecodeStoredText(row[kFieldFrom]), DecodeStoredText(row[kFieldTo]));
  EncodeStopTable(stops);
  detail.trainLine = std::string(kTrainLinePrefix) + DecodeStoredText(row[kFieldNumber]);
  return detail;
}

bool RowsAreOnline(const ResultSet& results) {
  return !results.rows.empty() && !results.rows[0][kFieldOnline1].empty();
}

bool QueryRowFares(const Fetcher& fetch, ResultSet& results, int row, const std::string& url) {
  if (row < 0 || static_cast<std::size_t>(row) >= results.rows.size()) return false;
  return ScanRowFares(fetch(url), results.rows[static_cast<std::size_t>(row)]);
}

int QueryOnlineFares(const Fetcher& fetch, const OnlineHosts& hosts, std::string_view date, ResultSet& results) {
  const int n = std::min(results.resultCount, static_cast<int>(results.rows.size()));
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    const ResultRow& r = results.rows[static_cast<std::size_t>(i)];
    if (DecodeStoredText(r[kFieldOnline1]).empty()) continue;
    const std::string url = RowFaresUrl(hosts, DecodeStoredText(r[kFieldOnline2]), date);
    if (QueryRowFares(fetch, results, i, url)) ++changed;
  }
  return changed;
}

}  // namespace tt
